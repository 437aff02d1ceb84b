/*
 * Works out where programs and assets lie around a program folder and maps configured names onto
 * those places. ofProgramFolder probes the disk once and fixes the folders; resolve then picks a
 * part for each name and leaves the path checks to ResolveInstallPath.
 */
#include "toolkit/InstallLayout.h"

#include <QDir>
#include <QFileInfo>

#include "toolkit/ToolPaths.h"

namespace zam::tools {

InstallLayout InstallLayout::ofProgramFolder(const QString &programFolder)
{
    InstallLayout l;
    l.m_programs = AddBackslash(QDir::cleanPath(programFolder));
    // Equal folders mean a flat layout; split() is true only if a branch below changes this.
    l.m_assets = l.m_programs;
    const QString programs = QDir::cleanPath(programFolder);
    const QString shared = QDir::cleanPath(programs + QStringLiteral("/../share/zamtrel"));
    const QFileInfo sharedInfo(shared);
    // For /opt/zamtrel/bin/ the assets become /opt/zamtrel/share/zamtrel/ and the prefix
    // /opt/zamtrel/. The cleaned path is used because with a trailing slash fileName() would be
    // empty.
    if (QFileInfo(programs).fileName() == QLatin1String("bin") && sharedInfo.isDir() && !sharedInfo.isSymLink()) {
        l.m_assets = shared + u'/';
        l.m_prefix = AddBackslash(QDir::cleanPath(programs + QStringLiteral("/..")));
    } else if (QFileInfo(programs + QStringLiteral("/assets")).isDir() &&
               !QFileInfo(programs + QStringLiteral("/assets")).isSymLink()) {
        // A build folder: the main program reads the assets beside itself.
        l.m_assets = programs + QStringLiteral("/assets/");
    }
    return l;
}

QString InstallLayout::libraryFile() const
{
    return m_prefix.isEmpty() ? QString() : m_prefix + QStringLiteral("lib/") + libraryName();
}

QString InstallLayout::busFile() const
{
    return m_prefix.isEmpty() ? QString() : m_prefix + QStringLiteral("share/dbus-1/services/") + busFileName();
}

QString InstallLayout::resolve(const QString &relative, QString *reason) const
{
    if (!split())
        return ResolveInstallPath(m_programs, relative, reason);
    const QString rel = FromWindowsPath(relative.trimmed());
    const QStringList levels = rel.split(u'/', Qt::SkipEmptyParts);
    // A trailing slash marks a folder, so "skins/" goes to the assets although it has one level.
    const bool topLevelFile = levels.size() == 1 && !rel.endsWith(u'/') && levels[0] != QLatin1String(".") &&
                              levels[0] != QLatin1String("..");
    if (!topLevelFile)
        return ResolveInstallPath(m_assets, relative, reason);
    const QString name = levels[0];
    // Any letter case matches, but the path gets the library's exact spelling.
    if (name.compare(libraryName(), Qt::CaseInsensitive) == 0)
        return ResolveInstallPath(m_prefix + QStringLiteral("lib/"), libraryName(), reason);
    const QString program = ResolveInstallPath(m_programs, name, reason);
    // The programs win over the assets when both hold the name. A link whose target is missing
    // does not "exist", so links are tested separately.
    if (!program.isEmpty() && (QFileInfo::exists(program) || QFileInfo(program).isSymLink()))
        return program;
    const QString asset = ResolveInstallPath(m_assets, name, reason);
    if (!asset.isEmpty() && (QFileInfo::exists(asset) || QFileInfo(asset).isSymLink() ||
                             name.compare(QLatin1String("VekConfig.ini"), Qt::CaseInsensitive) == 0))
        return asset;
    // A name found in neither place is taken as a new file of the program folder.
    return ResolveInstallPath(m_programs, name, reason);
}

} // namespace zam::tools
