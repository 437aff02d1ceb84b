#pragma once

#include <QString>

// Desktop entries (the ".desktop" files of the XDG menus and desktops): the shortcuts and menu groups of this system.
namespace zam::tools {

// The program that the entry starts: the first word of its "Exec" line (quotes taken off), as an absolute path; empty
// when the file is not a desktop entry, has no Exec line, or names a program by a bare name to be found on PATH.
// `group` names the group that holds the Exec line (a bus activation file's is "D-BUS Service").
QString DesktopEntryProgram(const QString &desktopFile, const QString &group = QStringLiteral("Desktop Entry"));

// True when path (a file or folder, links resolved) lies below folder. The folder itself does not count.
bool IsPathInside(const QString &folder, const QString &path);

} // namespace zam::tools
