/*
 * Checks the parts of the uninstaller that decide what it may do, without running a removal:
 * command-line switches, the removal script, the folder guard and the filter for link names. The
 * helpers get plain strings, while the script reader and the guard work on small temporary
 * folders. Most cases pair an accepted input with near misses that have to be refused or cut
 * short.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "base/Gbk.h"
#include "common/TestUtil.h"
#include "drevik/InstallGuard.h"
#include "drevik/RemovalScript.h"

using namespace zam::drevik;

TEST(DrevikConfig, SwitchesAreFoundAnywhereInAnyCase)
{
    struct Case
    {
        const char *line;
        // A switch is a slash directly followed by its letter, wherever it stands. "/HQ" therefore
        // sets hidden alone, since no slash precedes the Q, and "x/Fy" still sets wipe.
        bool hidden, quiet, wipe;
    } cases[] = {
        {"", false, false, false},   {"/q", false, true, false},     {"\"/Q\"", false, true, false},
        {"/HQ", true, false, false}, {"/h /q /f", true, true, true}, {"x/Fy", false, false, true},
    };
    for (const Case &c : cases) {
        const Switches s = Switches::parse(QString::fromLatin1(c.line));
        EXPECT_EQ(s.hidden, c.hidden) << c.line;
        EXPECT_EQ(s.quiet, c.quiet) << c.line;
        EXPECT_EQ(s.wipe, c.wipe) << c.line;
    }
}

TEST(DrevikConfig, ListCountsAndStatusShortening)
{
    EXPECT_EQ(CountListItems(QString()), 0);
    EXPECT_EQ(CountListItems(QStringLiteral("A")), 1);
    // An empty item between two commas counts as well: two commas, three items.
    EXPECT_EQ(CountListItems(QStringLiteral("A,,B")), 3);

    const QString ascii68(68, u'a'), ascii70(70, u'a');
    EXPECT_EQ(ShortenForDisplay(ascii68), ascii68);
    EXPECT_EQ(ShortenForDisplay(ascii70), ascii70.left(65) + QStringLiteral("..."));
    // A Chinese character counts as two columns: 34 of them fill 68 and fit, 35 make 70 and are
    // cut. The cut keeps whole characters until 65 columns are reached, hence 33 of them, or 66
    // columns.
    const QString han34(34, QChar(0x5378)), han35(35, QChar(0x5378));
    EXPECT_EQ(ShortenForDisplay(han34), han34);
    EXPECT_EQ(ShortenForDisplay(han35), han35.left(33) + QStringLiteral("..."));
}

TEST(DrevikConfig, ScriptListsStopAtTheFirstGapAndKeptPathsAreAbsolute)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    zamtest::writeFile(folder + QStringLiteral("Drevik.ini"),
                       zam::gbkEncode(QStringLiteral("[Main]\nTitle=Unknown\nFBack=True\nSave1=a\nSave2=b\\\n"
                                                     "Save4=d\nExp1=bin\\\\x.dll\nReg1=HKLM,K,V\nGLink=A,B\n")));
    const RemovalScript s = RemovalScript::read(folder);
    EXPECT_TRUE(s.found);
    // The title "Unknown" is read as no title at all.
    EXPECT_TRUE(s.Title.isEmpty());
    EXPECT_TRUE(s.FBack);
    // Save3 is missing, so Save4 is not read. The closing backslash of the second item is kept.
    EXPECT_EQ(s.SaveList, (QStringList{QStringLiteral("a"), QStringLiteral("b\\")}));
    // The script holds two backslashes in a row; they become a single slash below the script's
    // folder.
    EXPECT_EQ(s.ExpList, QStringList{QDir::cleanPath(folder + QStringLiteral("bin/x.dll"))});
    EXPECT_EQ(s.progressBase(), 2 + 0 + 1 + 1);

    // An empty first entry ends the list just as a missing one does, so Save2 is ignored.
    zamtest::writeFile(folder + QStringLiteral("Drevik.ini"), "[Main]\nSave1=\nSave2=b\n");
    EXPECT_TRUE(RemovalScript::read(folder).SaveList.isEmpty());
    EXPECT_FALSE(RemovalScript::read(dir.path() + QStringLiteral("/none/")).found);
}

TEST(DrevikConfig, RefusesFoldersThatAreNoInstallation)
{
    QTemporaryDir dir;
    const QString good = dir.path() + QStringLiteral("/Product");
    zamtest::writeFile(good + QStringLiteral("/Drevik.ini"), "[Main]\n");
    // An existing folder without a Drevik.ini, while the link below leads to the good folder and
    // has to be refused all the same.
    QDir().mkpath(dir.path() + QStringLiteral("/Bare"));
    QFile::link(good, dir.path() + QStringLiteral("/Linked"));
    EXPECT_TRUE(IsRemovableInstallFolder(good + u'/'));
    QString reason;
    for (const QString &bad :
         {QStringLiteral("/"), QStringLiteral("/usr"), QStringLiteral("/etc/"), QDir::homePath(),
          QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), dir.path() + QStringLiteral("/Bare"),
          dir.path() + QStringLiteral("/Linked"), dir.path() + QStringLiteral("/Missing")}) {
        // Cleared each time, so that a text left by the previous folder cannot pass for this one's
        // reason.
        reason.clear();
        EXPECT_FALSE(IsRemovableInstallFolder(bad, &reason)) << bad.toStdString();
        EXPECT_FALSE(reason.isEmpty()) << bad.toStdString();
    }
}

TEST(DrevikConfig, LinkItemsStayBelowTheirFolder)
{
    EXPECT_TRUE(IsSafeLinkItem(QStringLiteral("Maker\\Product")));
    // The third item enters a, leaves it again and then climbs one level above the start, so
    // looking at its first part is not enough.
    for (const char *bad : {" ", "..\\x", "a/../../b", "/usr/share", "C:\\x"})
        EXPECT_FALSE(IsSafeLinkItem(QString::fromLatin1(bad))) << bad;
}
