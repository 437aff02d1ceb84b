#pragma once

#include <QString>
#include <QStringList>

// Files, folders and paths of the tool programs. Folder paths end with the separator; on this system that is "/",
// and texts from configuration files written the Windows way go through FromWindowsPath or ResolveInstallPath first.
namespace zam::tools {

// ---- path texts ----------------------------------------------------------------------------------------------------

// The path ending in "/" (the empty path gives "/").
QString AddBackslash(const QString &path);
// What follows the last separator, after dropping everything from the first "?"; the whole text without separator.
QString GetFileNamePart(const QString &path, QChar separator = u'/');
// Everything up to and including the last separator; empty when there is none.
QString GetFolderPart(const QString &path, QChar separator = u'/');
// "\\" and "\" become "/".
QString FromWindowsPath(const QString &path);

// The real path of a path named by outside text (a feature file, a cabinet member) relative to root: letter case of
// existing levels is matched as the Windows installation would. Refused (empty result, reason set) when the text is
// absolute or has a drive letter, climbs with "..", passes through a symbolic link, or names root itself or nothing.
// A trailing separator is kept (folder paths stay folder paths).
QString ResolveInstallPath(const QString &root, const QString &relative, QString *reason = nullptr);

// ---- tests ---------------------------------------------------------------------------------------------------------

bool IsExistingFile(const QString &path);
bool IsExistingFolder(const QString &path);
// Length in bytes, or -1 when it is not an existing file.
qint64 GetFileLength(const QString &path);

// ---- changing files ------------------------------------------------------------------------------------------------

// Deletes the file (or the link itself); failures are not reported.
void ForceDeleteFile(const QString &path);
// Creates the folder with every missing parent; false only for the empty path.
bool CreateFolderTree(const QString &path);
// Places a copy of source at target: written to a temporary file in the target's folder and renamed over the target,
// so a reader never sees half a file and a running program keeps its old file. The new file takes the old target's
// mode; a new target gets `newMode`, or with -1 the mode its content asks for (PlacedFileMode). False when the source
// is missing or anything fails; the target is then as it was.
bool CopyFileCreatingFolder(const QString &source, const QString &target, int newMode = -1);
// As CopyFileCreatingFolder, but an empty source is refused (false, target untouched).
bool CopyFileByContent(const QString &source, const QString &target);
// On this system a file in use can always be replaced by rename, so the replacement happens now; false only when it
// could not be made at all (the caller then reports that a restart is needed).
bool ReplaceFileNowOrAtReboot(const QString &source, const QString &target);
// Puts source in place of target by renaming it (one file system: no second copy, so a full disk cannot stop it half
// way); across file systems by a copy beside the target renamed over it, the source deleted after. The file takes
// the mode PlacedFileMode gives. False, with the target as it was and the source kept, when it could not be placed.
bool MoveFileIntoPlace(const QString &source, const QString &target);
// The mode of a file about to be placed at target: the mode of the regular file it replaces; for a new file
// `newMode`, or with -1 0755 when its content (read through fd) is a program (a native program or a "#!" script) and
// 0644 otherwise.
int PlacedFileMode(const QString &target, int fd, int newMode = -1);
// There is no list of operations pending at restart here: logged and left.
void DeleteAtReboot(const QString &path);

// Files of the tree below folder (its own files first, then each subfolder depth first), as full paths. `extension`
// "*" takes every file, else files whose names end in those three characters (any case). Symbolic links to folders
// are not entered.
QStringList ListFilesInFolder(const QString &folder, const QString &extension = QStringLiteral("*"));
// Deletes the listed files, then everything left below folder (links removed, never followed), then the folder
// itself when removeFolder. Nothing at all when the list is empty.
void DeleteFilesAndFolder(const QStringList &files, const QString &folder, bool removeFolder);

// Deletes everything below folder (links removed, never followed) and keeps the folder itself. Nothing when folder
// is itself a link.
void RemoveFolderContents(const QString &folder);

// Starts the program detached with the arguments (a text split like a command line), when it is an existing
// executable file; its working folder is its own folder. Returns the process id, 0 when nothing was started.
qint64 ShellOpenFile(const QString &path, const QString &parameters = {});
qint64 ShellOpenFile(const QString &path, const QStringList &arguments);

} // namespace zam::tools
