/*
 * Decides by path checks which folder may be removed and which link entries may be used, without
 * changing anything on disk. The folder is first resolved to its real path, then tested against a
 * fixed system list, the user's standard folders and the home folder. The first test that fails
 * ends the check and gives the reason. The configuration file is looked for last.
 */
#include "drevik/InstallGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "drevik/RemovalScript.h"
#include "toolkit/ToolPaths.h"

namespace zam::drevik {

namespace {
// canonicalFilePath is empty for a path that does not exist; the given path is then cleaned as
// text, so a standard folder not yet created still takes part in the comparison.
QString cleanReal(const QString &path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return QDir::cleanPath(c.isEmpty() ? path : c);
}

bool isAtOrAbove(const QString &folder, const QString &other)
{
    if (other.isEmpty())
        return false;
    const QString o = cleanReal(other);
    // The added slash keeps the match to whole names: "/home/u" covers "/home/u/Desktop" but not
    // "/home/u2". folder must already be a real path without a trailing slash.
    return o == folder || o.startsWith(folder == QLatin1String("/") ? folder : folder + u'/');
}
} // namespace

bool IsRemovableInstallFolder(const QString &folder, QString *reason)
{
    auto refuse = [&](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    QString f = folder;
    // With a trailing slash a link would be followed to its target, so the slashes go before
    // isSymLink is asked. A lone "/" is kept for the root test.
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    const QFileInfo info(f);
    if (f.isEmpty() || !info.isDir())
        return refuse(QStringLiteral("the folder does not exist"));
    if (info.isSymLink())
        return refuse(QStringLiteral("the folder is a symbolic link"));
    const QString real = cleanReal(f);
    if (real == QLatin1String("/"))
        return refuse(QStringLiteral("the folder is the root folder"));
    // System folders, and the folders that hold homes or mounts, are never an installation of their own.
    static const char *const system[] = {
        "/bin", "/boot", "/dev",     "/etc",     "/home",      "/lib",           "/lib32",     "/lib64",  "/media",
        "/mnt", "/opt",  "/proc",    "/root",    "/run",       "/sbin",          "/srv",       "/sys",    "/tmp",
        "/usr", "/var",  "/usr/bin", "/usr/lib", "/usr/local", "/usr/local/bin", "/usr/share", "/var/tmp"};
    // Only an exact match is refused here: "/opt" is, "/opt/app" goes on to the next tests.
    for (const char *s : system)
        if (real == QLatin1String(s))
            return refuse(QStringLiteral("the folder is a system folder"));
    const QStandardPaths::StandardLocation user[] = {
        QStandardPaths::HomeLocation,          QStandardPaths::DesktopLocation,
        QStandardPaths::DocumentsLocation,     QStandardPaths::DownloadLocation,
        QStandardPaths::ApplicationsLocation,  QStandardPaths::GenericDataLocation,
        QStandardPaths::GenericConfigLocation, QStandardPaths::GenericCacheLocation};
    for (auto loc : user)
        if (isAtOrAbove(real, QStandardPaths::writableLocation(loc)))
            return refuse(QStringLiteral("the folder is a home or standard user folder or holds one"));
    if (isAtOrAbove(real, QDir::homePath()))
        return refuse(QStringLiteral("the folder is a home folder or holds one"));
    if (!tools::IsExistingFile(real + u'/' + QLatin1String(kRemovalScriptFile)))
        return refuse(QStringLiteral("the folder holds no ") + QLatin1String(kRemovalScriptFile));
    return true;
}

bool IsSafeLinkItem(const QString &item)
{
    const QString p = tools::FromWindowsPath(item);
    if (p.trimmed().isEmpty() || QDir::isAbsolutePath(p) || p.contains(u':'))
        return false;
    // Only a whole step of ".." is refused: "a/../b" fails, "a..b" passes.
    for (const QString &part : p.split(u'/'))
        if (part == QLatin1String(".."))
            return false;
    return true;
}

} // namespace zam::drevik
