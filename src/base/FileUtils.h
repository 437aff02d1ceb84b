#pragma once

#include <QString>

// File and folder helpers. Paths may be written the Windows way ("a\b\"); "\" is taken as a separator.
namespace zam {

// Creates every missing level of the path; true when the folder exists afterwards.
bool CreateFolderPath(const QString &path);

// Size of a file that can be opened for reading (64-bit); 0 when it cannot be opened.
qint64 GetFileSizeByMapping(const QString &fileName);

// Size of a file; raises zam::Exception with the system's reason when it cannot be opened.
qint64 GetFileSizeByName(const QString &fileName);

// Sum of the sizes of all files under the folder, descending into subfolders but never through symbolic links
// (a link adds nothing). 64-bit.
qint64 GetFolderSize(const QString &path);

// Kind 1 creation, 2 last write, 3 last access time of a file (not a folder), local time to two seconds, written
// with the system's short date and long time format; empty when missing, a folder or another kind.
QString GetFileTimeText(const QString &fileName, int kind);

// Pages are not counted: always 0 (callers put the number into their texts).
int GetWordDocumentPageCount(const QString &fileName);

// Deletes path + name permanently, a folder with everything in it. Refuses a name that is empty, ".", ".." or that
// climbs out of path with ".."; a symbolic link is removed itself, never followed. False when refused or when
// something could not be deleted.
bool DeleteFileOrFolder(const QString &path, const QString &name);

} // namespace zam
