#include "client/settings/ClientFolders.h"

#include "base/Logging.h"
#include "base/Paths.h"
#include "client/settings/SettingsXml.h"

#include <QDir>
#include <QMutex>

namespace {

QMutex g_mutex;
QString g_loginName;

// The user's folders hold settings, caches and history: for the user alone.
QString ensured(const QString &path)
{
    if (!zam::settings::makePrivatePath(path))
        qCWarning(lcClient) << "cannot create folder" << path;
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString sub(const QString &parent, const char *name)
{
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
    const qsizetype plus = loginName.indexOf(QLatin1Char('+'));
    return zam::paths::sanitizeFolderName(plus >= 0 ? loginName.mid(plus + 1) : loginName);
}

QString TZamtrelClientFolders::GetUserPath()
{
    // The name is one safe folder level, so resolving it (case-insensitively, like the desktop's file system) never
    // leaves the Users folder.
    return ensured(zam::paths::dataPath(QStringLiteral("Users/") + UserFolderName(CurrentLoginName())));
}

QString TZamtrelClientFolders::GetDownloadFilesPath()
{
    return sub(GetUserPath(), "DownloadFiles");
}

QString TZamtrelClientFolders::GetFileExtImagesPath()
{
    return sub(GetUserPath(), "FileExtImages");
}

QString TZamtrelClientFolders::GetReceivedFacesPath()
{
    return sub(GetUserPath(), "ReceivedFaces");
}

QString TZamtrelClientFolders::GetMyFacesPath()
{
    return sub(GetUserPath(), "MyFaces");
}

QString TZamtrelClientFolders::GetCacheFacesPath()
{
    return sub(GetMyFacesPath(), "CacheFaces");
}

QString TZamtrelClientFolders::GetHeadImagesPath()
{
    return sub(GetUserPath(), "HeadImages");
}

QString TZamtrelClientFolders::GetUserInformationsPath()
{
    return sub(GetUserPath(), "UserInformations");
}

QString TZamtrelClientFolders::SafeHashName(const QString &hash)
{
    if (hash.size() != 32)
        return {};
    for (const QChar c : hash) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return {};
    }
    return hash.toLower();
}
