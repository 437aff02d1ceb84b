/*
 * Turns the configuration file and the command line into plain values, and holds the counting and
 * shortening of texts that go with them. The keys are read whether or not the file exists; found
 * records which case it was. List items are counted by their separators, and that count feeds the
 * progress total.
 */
#include "drevik/RemovalScript.h"

#include <QDir>

#include "toolkit/ProfileIni.h"
#include "toolkit/ToolPaths.h"

namespace zam::drevik {

namespace {
const QString kMain = QStringLiteral("Main");

// Reads prefix1, prefix2 and so on up to the first blank value. With Save1 and Save3 filled and
// Save2 blank, only Save1 is returned.
QStringList readList(const tools::ProfileIni &ini, const QString &prefix)
{
    QStringList out;
    for (int n = 1;; ++n) {
        const QString v = ini.ReadValue(kMain, prefix + QString::number(n));
        if (v.isEmpty())
            break;
        out.append(v);
    }
    return out;
}
} // namespace

RemovalScript RemovalScript::read(const QString &programFolder)
{
    RemovalScript s;
    const QString path = programFolder + QLatin1String(kRemovalScriptFile);
    s.found = tools::IsExistingFile(path);
    const tools::ProfileIni ini(path);
    s.Title = ini.ReadValue(kMain, QStringLiteral("Title"));
    s.GLink = ini.ReadValue(kMain, QStringLiteral("GLink"));
    s.DLink = ini.ReadValue(kMain, QStringLiteral("DLink"));
    s.FBack = ini.ReadBool(kMain, QStringLiteral("FBack"), false);
    s.SaveList = readList(ini, QStringLiteral("Save"));
    s.RegList = readList(ini, QStringLiteral("Reg"));
    for (const QString &e : readList(ini, QStringLiteral("Exp")))
        s.ExpList.append(QDir::cleanPath(programFolder + tools::FromWindowsPath(e)));
    return s;
}

int RemovalScript::progressBase() const
{
    // GLink "A,B", an empty DLink and three Reg entries give 2 + 0 + 3 + 1 = 6.
    return CountListItems(GLink) + CountListItems(DLink) + int(RegList.size()) + 1;
}

Switches Switches::parse(const QString &commandLine)
{
    Switches s;
    s.text = commandLine.trimmed().remove(u'"').toUpper();
    // Each switch is a plain text search, so "/quiet" counts as "/Q" too.
    s.hidden = s.text.contains(QLatin1String("/H"));
    s.quiet = s.text.contains(QLatin1String("/Q"));
    s.wipe = s.text.contains(QLatin1String("/F"));
    return s;
}

int CountListItems(const QString &text)
{
    return text.isEmpty() ? 0 : 1 + int(text.count(u','));
}

QString ShortenForDisplay(const QString &text)
{
    int width = 0;
    qsizetype cut = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is counted once, as 2, at its first half.
        if (c.isLowSurrogate())
            continue;
        width += c.unicode() > 127 ? 2 : 1;
        // The character that passes 64 is kept: 70 ASCII letters reach width 65 at index 64, so 65
        // letters and "..." remain, while 68 letters come back whole.
        if (cut == 0 && width > 64)
            cut = i + 1;
    }
    if (width < 69)
        return text;
    return text.left(cut) + QStringLiteral("...");
}

} // namespace zam::drevik
