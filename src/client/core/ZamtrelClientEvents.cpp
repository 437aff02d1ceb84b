#include "client/core/ZamtrelClientEvents.h"

#include "base/Exception.h"
#include "client/settings/UserInfoCache.h"

#include <QFile>

void TZamtrelClientEvents::fireOnRemovedUser(const QString &ALoginName) const
{
    fire(OnRemovedUser, ALoginName);
    // The user is gone from our lists; what we cached about them goes too.
    QFile::remove(zam::settings::UserInfoCacheFile(ALoginName));
    QFile::remove(zam::settings::UserExInfoCacheFile(ALoginName));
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

QString exceptionText(const std::exception &E)
{
    if (const auto *own = dynamic_cast<const zam::Exception *>(&E))
        return own->message();
    return QString::fromUtf8(E.what());
}
