#pragma once

#include <QString>

// The system services of the tool programs that have no file of their own: privileges, component registration,
// special folders, version texts, file digests, the operating-system code of the reports and the string unscrambler.
namespace zam::tools {

// Nothing needs a special right here: the tool programs act as the user who owns the installation. Always true;
// kept so that the reports carry the same field.
bool EnablePrivilege();
// There is no component registrar on this system; a component file is in place once it is copied. Does nothing.
void RegisterComponent(const QString &path, const QString &switches);
// 0 desktop, 2 the user's program menu, 5 documents, 23 the machine's program menu, 26 application data, 41 the
// system's program folder; each with a trailing "/". Empty for any other number.
QString GetSpecialFolder(int folderNumber);

// Programs on this system carry no version resource: "0.0.0.0" for a missing file, "1.0.0.1000" for any other.
QString GetFileVersionText(const QString &path);

// MD5 text of a file: 32 upper-case hexadecimal digits, empty when the file is missing or cannot be read.
QString FileMd5Text(const QString &path);
// Compares two MD5 texts ignoring case; two empty texts are not equal to a real digest.
inline bool SameMd5(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The operating system's name as the reports test it (lower case); empty when unknown.
QString GetOsCaption();
// The code of an operating-system caption by the words "nt" 4, "2000" 5, "xp" 6, "2003" 7, "vista" 8, "7" 9, "2008" 10,
// tested in that order, the last hit deciding; 0 without a hit.
int GetOsCaptionCode(const QString &caption);

// The library's string unscrambler: a scrambled literal and its key give the plain text (a negative key counts as
// its absolute value); empty on failure. ScrambleText is the build tool's side: empty when the key cannot be used
// for that text (a stored character would be NUL).
QString UnscrambleText(int key, const QString &scrambled);
QString ScrambleText(int key, const QString &plain);

} // namespace zam::tools
