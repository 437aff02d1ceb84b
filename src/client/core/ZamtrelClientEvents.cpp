/*
 * Carries out the event sequences that do more than call one handler, and supplies the thread
 * check and logging used by the fireEvent template. Handler exceptions stop inside fireEvent, so
 * the later steps of a sequence still run.
 */
#include "client/core/ZamtrelClientEvents.h"

#include "base/Exception.h"
#include "base/Logging.h"
#include "base/MainThread.h"
#include "client/settings/UserContext.h"
#include "client/settings/UserInfoCache.h"

#include <QFile>

void TZamtrelClientEvents::fireOnRemovedUser(const QString &ALoginName, const TUserContext &context) const
{
    // Handlers run before the files go; the deletion follows even when no handler is assigned.
    fire(OnRemovedUser, ALoginName);
    // The user is gone from our lists; what we cached about them goes too.
    QFile::remove(zam::settings::UserInfoCacheFile(context, ALoginName));
    QFile::remove(zam::settings::UserExInfoCacheFile(context, ALoginName));
}

void TZamtrelClientEvents::fireOnRemovedUser(const QString &ALoginName) const
{
    fireOnRemovedUser(ALoginName, *TUserContext::Current());
}

void TZamtrelClientEvents::fireOnRegResult(const QString &ALoginName, TZamtrelRegResultType RegResultType,
                                           const QString &ResultMessage) const
{
    fire(OnRegResult, ALoginName, RegResultType, ResultMessage);
    fire(OnLoginStateChanged);
}

void TZamtrelClientEvents::fireOnRegFailed(const std::exception &E) const
{
    fire(OnRegFailed, E);
    fire(OnLoginStateChanged);
}

namespace zam::events {

bool onEventThread(const char *type)
{
    if (zam::isMainThread())
        return true;
    qCCritical(lcClient) << "event" << type << "fired off the main thread; dropped";
    // Aborts a debug build; with asserts compiled out, the false below makes fireEvent skip the
    // handler.
    Q_ASSERT_X(false, "fireEvent", "events are fired on the main thread only");
    return false;
}

// The type text identifies the std::function type, not the member, so all TNotifyEvent events log
// alike.
void handlerFailed(const char *type, const char *what)
{
    qCWarning(lcClient) << "handler of event" << type << "failed:" << what;
}

} // namespace zam::events

QString exceptionText(const std::exception &E)
{
    // The pointer cast yields null for other exception types, whose what() is then decoded as
    // UTF-8.
    if (const auto *own = dynamic_cast<const zam::Exception *>(&E))
        return own->message();
    return QString::fromUtf8(E.what());
}
