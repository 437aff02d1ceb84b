/*
 * Checks how names sent by a peer are turned into paths below a local folder. ResolveBelow takes
 * relative paths that may contain subfolders, ResolveFileName a bare name, and both return a
 * TSafePath that holds either a path or an error. Each test works on a fresh temporary folder from
 * the fixture, with accepted results compared as full path strings.
 */
#include "client/transfer/SafeNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zam::transfer;

namespace {

struct NameCase
{
    const char *name;
    // Input as the peer would send it; backslashes count as separators just like slashes.
    QString relative;
    bool accepted;
    QString expected; // below the folder, when accepted
};

} // namespace

class SafeNames : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Canonical because the temporary folder may itself be reached through a link, and the
    // expected paths are compared as plain strings.
    QString root() const { return QDir(dir.path()).canonicalPath(); }
};

TEST_F(SafeNames, RelativePathsStayBelowTheFolderOrAreRefused)
{
    const NameCase cases[] = {
        {"plain", "a.txt", true, "a.txt"},
        {"nested backslash", "docs\\old\\b.txt", true, "docs/old/b.txt"},
        {"nested slash", "docs/b.txt", true, "docs/b.txt"},
        {"chinese", QStringLiteral("文件夹\\报告.doc"), true, QStringLiteral("文件夹/报告.doc")},
        {"dot dot", "..\\evil.txt", false, {}},
        {"dot dot inside", "a/../../evil.txt", false, {}},
        {"single dot", "./a.txt", false, {}},
        {"absolute slash", "/etc/passwd", false, {}},
        {"absolute backslash", "\\windows\\x", false, {}},
        {"drive", "C:\\x.txt", false, {}},
        {"empty", "", false, {}},
        {"empty part", "a\\\\b", false, {}},
        {"trailing separator", "a/", false, {}},
        {"nul", QString("a") + QChar(0) + "b", false, {}},
        // Control characters reach terminals and logs as they are: each becomes '_'.
        {"newline", "a\nb.txt", true, "a_b.txt"},
        {"escape and bell in a folder", "x\x1b[2J\x07/b.txt", true, "x_[2J_/b.txt"},
        {"delete, tab and return", QString("d") + QChar(0x7F) + "\t\r.txt", true, "d___.txt"},
        {"only controls", "\x01\x1f", true, "__"},
        {"control dot dot", "\x01/../../evil", false, {}},
    };
    // A refused name must also leave the path empty, so a caller who skips ok() gets no usable
    // path.
    for (const auto &c : cases) {
        const TSafePath p = ResolveBelow(dir.path(), c.relative);
        EXPECT_EQ(p.ok(), c.accepted) << c.name << ": " << p.error.toStdString();
        if (c.accepted)
            EXPECT_EQ(p.path, root() + "/" + c.expected) << c.name;
        else
            EXPECT_TRUE(p.path.isEmpty()) << c.name;
    }
}

TEST_F(SafeNames, DriveRootOfAFolderItemBecomesAFullWidthColonFolder)
{
    // The third argument admits the drive form, which the table above shows refused without it:
    // "C:" turns into a folder named with U+FF1A.
    const TSafePath p = ResolveBelow(dir.path(), "C:\\a.txt", true);
    ASSERT_TRUE(p.ok()) << p.error.toStdString();
    EXPECT_EQ(p.path, root() + QStringLiteral("/C：/a.txt"));
}

TEST_F(SafeNames, ALinkInsideTheFolderCannotLeadOutOfIt)
{
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath("out")));
    EXPECT_FALSE(ResolveBelow(dir.path(), "out/x.txt").ok());
    // The target does not exist, so the refusal cannot depend on resolving the link to a real
    // place.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling")));
    EXPECT_FALSE(ResolveBelow(dir.path(), "dangling").ok());
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    ASSERT_TRUE(QFile::link(dir.filePath("real"), dir.filePath("in")));
    // A link as such is no reason to refuse: this one ends below the folder.
    EXPECT_TRUE(ResolveBelow(dir.path(), "in/x.txt").ok());
}

TEST_F(SafeNames, AnOfferedFileNameHasNoFolderParts)
{
    EXPECT_TRUE(ResolveFileName(dir.path(), QStringLiteral("报告 1.doc")).ok());
    EXPECT_FALSE(ResolveFileName(dir.path(), "sub/a.txt").ok());
    EXPECT_FALSE(ResolveFileName(dir.path(), "sub\\a.txt").ok());
    EXPECT_FALSE(ResolveFileName(dir.path(), "..").ok());
    // The folder itself has to exist, even when the name is fine.
    EXPECT_FALSE(ResolveFileName(dir.path() + "/missing", "a.txt").ok());
    // Bell and escape give two underscores, the final newline a third.
    const TSafePath bell = ResolveFileName(dir.path(), "ring\a\x1b.sh\n");
    ASSERT_TRUE(bell.ok());
    EXPECT_EQ(bell.path, root() + "/ring__.sh_");
}
