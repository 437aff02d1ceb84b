/*
 * Builds the per-user folder paths and creates the folders on the way. A TUserContext derives them
 * from the login name it was made with, while the static functions make a short-lived context from
 * the process-wide login name, which a mutex guards. Each subfolder is resolved under its parent's
 * path, so asking for a deep folder also creates the ones above it.
 */
#include "client/settings/ClientFolders.h"

#include "client/settings/UserContext.h"

#include "base/Logging.h"
#include "base/Paths.h"
#include "client/settings/SettingsXml.h"

#include <QDir>
#include <QMutex>

namespace {

// Guards g_loginName; both accessors hold it while they copy the string.
QMutex g_mutex;
QString g_loginName;

// The user's folders hold settings, caches and history: for the user alone.
QString ensured(const QString &path)
{
    // A failure is only logged and the path is returned all the same, so callers meet the error
    // when they use the folder.
    if (!zam::settings::makePrivatePath(path))
        qCWarning(lcClient) << "cannot create folder" << path;
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString sub(const QString &parent, const char *name)
{
    // The parent comes with the trailing "/" that ensured adds; cleanPath takes it off before the
    // name is resolved.
    return ensured(zam::paths::resolveUnder(QDir::cleanPath(parent), QString::fromLatin1(name)));
}

} // namespace

QString TZamtrelClientFolders::CurrentLoginName()
{
    QMutexLocker lock(&g_mutex);
    return g_loginName;
}

void TZamtrelClientFolders::SetCurrentLoginName(const QString &loginName)
{
    QMutexLocker lock(&g_mutex);
    g_loginName = loginName;
}

QString TZamtrelClientFolders::UserFolderName(const QString &loginName)
{
    // Only the first "+" separates: "dom+anna+x" gives "anna+x", and a name without one is used
    // whole.
    const qsizetype plus = loginName.indexOf(QLatin1Char('+'));
    return zam::paths::sanitizeFolderName(plus >= 0 ? loginName.mid(plus + 1) : loginName);
}

TUserContext::TUserContext(const QString &loginName)
    : m_loginName(loginName)
{
}

std::shared_ptr<const TUserContext> TUserContext::Current()
{
    // The context holds the name as it is now; a later SetCurrentLoginName does not change it.
    return std::make_shared<const TUserContext>(TZamtrelClientFolders::CurrentLoginName());
}

QString TUserContext::UserPath() const
{
    // The name is one safe folder level, so resolving it (case-insensitively, like the desktop's file system) never
    // leaves the Users folder.
    return ensured(zam::paths::dataPath(QStringLiteral("Users/") + TZamtrelClientFolders::UserFolderName(m_loginName)));
}

QString TUserContext::DownloadFilesPath() const
{
    return sub(UserPath(), "DownloadFiles");
}

QString TUserContext::FileExtImagesPath() const
{
    return sub(UserPath(), "FileExtImages");
}

QString TUserContext::ReceivedFacesPath() const
{
    return sub(UserPath(), "ReceivedFaces");
}

QString TUserContext::MyFacesPath() const
{
    return sub(UserPath(), "MyFaces");
}

QString TUserContext::CacheFacesPath() const
{
    // Goes through MyFacesPath, so the user folder and MyFaces are made first.
    return sub(MyFacesPath(), "CacheFaces");
}

QString TUserContext::HeadImagesPath() const
{
    return sub(UserPath(), "HeadImages");
}

QString TUserContext::UserInformationsPath() const
{
    return sub(UserPath(), "UserInformations");
}

QString TZamtrelClientFolders::GetUserPath()
{
    // The name is read anew at each call, so two calls around a login can give folders of
    // different users.
    return TUserContext(CurrentLoginName()).UserPath();
}

QString TZamtrelClientFolders::GetDownloadFilesPath()
{
    return TUserContext(CurrentLoginName()).DownloadFilesPath();
}

QString TZamtrelClientFolders::GetFileExtImagesPath()
{
    return TUserContext(CurrentLoginName()).FileExtImagesPath();
}

QString TZamtrelClientFolders::GetReceivedFacesPath()
{
    return TUserContext(CurrentLoginName()).ReceivedFacesPath();
}

QString TZamtrelClientFolders::GetMyFacesPath()
{
    return TUserContext(CurrentLoginName()).MyFacesPath();
}

QString TZamtrelClientFolders::GetCacheFacesPath()
{
    return TUserContext(CurrentLoginName()).CacheFacesPath();
}

QString TZamtrelClientFolders::GetHeadImagesPath()
{
    return TUserContext(CurrentLoginName()).HeadImagesPath();
}

QString TZamtrelClientFolders::GetUserInformationsPath()
{
    return TUserContext(CurrentLoginName()).UserInformationsPath();
}

QString TZamtrelClientFolders::SafeHashName(const QString &hash)
{
    // Exactly 32 hex digits leave no room for a separator or a dot. Upper case is accepted and
    // lowered, so both spellings of a digest name the same file.
    if (hash.size() != 32)
        return {};
    for (const QChar c : hash) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return {};
    }
    return hash.toLower();
}
