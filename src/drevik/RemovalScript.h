#pragma once

#include <QString>
#include <QStringList>

// The uninstaller's configuration "Drevik.ini" beside it, its command line and the small texts of its window.
namespace zam::drevik {

inline constexpr char kRemovalScriptFile[] = "Drevik.ini";

struct RemovalScript
{
    QString Title;
    QString GLink; // menu groups, separated by ","
    QString DLink; // desktop shortcuts, separated by ","
    bool FBack = false;
    QStringList SaveList; // relative to the installation, as written ("Users\")
    QStringList RegList;  // "ROOT,SubKey,ValueName"
    QStringList ExpList;  // absolute paths of components that are not unregistered
    bool found = false;   // the file exists

    // Reads programFolder + "Drevik.ini" (programFolder ends in "/"); missing keys give the defaults.
    static RemovalScript read(const QString &programFolder);
    // GLink items + DLink items + Reg entries + 1.
    int progressBase() const;
};

// The switches of the command line: searched anywhere in it, any case, quotes ignored.
struct Switches
{
    bool hidden = false; // "/H"
    bool quiet = false;  // "/Q"
    bool wipe = false;   // "/F"
    QString text;        // trimmed, without quotes, upper case
    static Switches parse(const QString &commandLine);
};

// 0 for an empty text, else 1 + the number of ",".
int CountListItems(const QString &text);

// The status line's form: whole while its width (2 per double-width or non-ASCII character, 1 otherwise) stays
// below 69, else the characters up to where the width passed 64, followed by "...".
QString ShortenForDisplay(const QString &text);

} // namespace zam::drevik
