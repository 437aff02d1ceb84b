/*
 * Keeps at most one message history store open, together with the login it belongs to. Open
 * replaces whatever was open before, Close forgets both store and login, and the readers reach the
 * store through Store(), which hides one that is not open. Failures to open or read are logged and
 * reported as false or empty results instead of being thrown on.
 */
#include "app/services/LoginHistory.h"

#include "base/Logging.h"
#include "base/Paths.h"
#include "client/history/ZamtrelDBHistory.h"
#include "client/settings/UserContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zam::app {

TLoginHistory::TLoginHistory()
    : TLoginHistory([](const QString &login) { return TUserContext(login).UserPath(); })
{
}

TLoginHistory::TLoginHistory(FolderOf userFolderOf)
    : m_userFolderOf(std::move(userFolderOf))
{
}

// Defined here, where TZamtrelDBHistory is a complete type, because the unique_ptr member needs
// that to delete it.
TLoginHistory::~TLoginHistory() = default;

bool TLoginHistory::Open(const QString &ownLogin)
{
    // Closing comes before any check, so a failed Open, even with an empty login, leaves no
    // earlier user's history reachable.
    Close();
    if (ownLogin.isEmpty())
        return false;
    QString folder = m_userFolderOf ? m_userFolderOf(ownLogin) : QString();
    // One trailing slash is removed because the file path below adds its own.
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (folder.isEmpty()) {
        qCWarning(lcHistory) << "no folder for the history of" << ownLogin;
        return false;
    }
    QDir().mkpath(folder);
    const QString file = folder + QLatin1Char('/') + zam::TZamtrelDBHistory::DefaultFileName;
    // The seed is copied only when the login has no file yet, so existing messages are never
    // replaced by the empty history.
    if (!QFileInfo::exists(file)) {
        const QString seed = paths::assetPath(QStringLiteral("History.dat"));
        if (QFileInfo::exists(seed))
            QFile::copy(seed, file);
    }
    try {
        auto store = std::make_unique<zam::TZamtrelDBHistory>();
        store->SetUserID(ownLogin);
        store->Open(file);
        if (!store->IsOpen())
            return false;
        // The members are set only once the store is open. On an earlier return or an exception
        // the local pointer frees the store and both members stay empty.
        m_store = std::move(store);
        m_ownLogin = ownLogin;
    } catch (const std::exception &e) {
        qCWarning(lcHistory) << "history store not opened:" << e.what();
        return false;
    }
    qCInfo(lcHistory) << "history store of" << ownLogin << "open:" << file;
    return true;
}

void TLoginHistory::Close()
{
    if (m_store)
        m_store->Close();
    m_store.reset();
    m_ownLogin.clear();
}

zam::TZamtrelDBHistory *TLoginHistory::Store() const
{
    // Callers get a borrowed pointer, which the next Open or Close makes invalid.
    return m_store && m_store->IsOpen() ? m_store.get() : nullptr;
}

QString TLoginHistory::FileName() const
{
    const zam::TZamtrelDBHistory *store = Store();
    return store ? store->FileName() : QString();
}

QStringList TLoginHistory::RecentContacts() const
{
    // The latest contacts are a convenience: a history that cannot be read leaves the list empty.
    try {
        zam::TZamtrelDBHistory *store = Store();
        return store ? store->GetRecentContacts(m_ownLogin) : QStringList();
    } catch (const std::exception &e) {
        qCWarning(lcHistory) << "recent contacts not read:" << e.what();
        return {};
    }
}

} // namespace zam::app
