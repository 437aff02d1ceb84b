/*
 * Checks folder creation, sizes, time texts and deletion on real files in a temporary folder, with
 * backslashes and trailing separators accepted in paths. Symbolic links get special care: sizes do
 * not count what lies behind them, and deletion removes the link but leaves its target. Most
 * failures come back as false, 0 or an empty text, but GetFileSizeByName throws.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "base/Exception.h"
#include "base/FileUtils.h"
#include "common/TestUtil.h"

using namespace zam;

TEST(FileUtils, CreateFolderPathWindowsStyle)
{
    QTemporaryDir dir;
    const QString deep = dir.path() + "\\Users\\alice\\MyFaces\\";
    EXPECT_TRUE(CreateFolderPath(deep));
    EXPECT_TRUE(QFileInfo(dir.path() + "/Users/alice/MyFaces").isDir());
    EXPECT_TRUE(CreateFolderPath(deep)) << "all levels exist: nothing to do, still true";
    ASSERT_TRUE(zamtest::writeFile(dir.path() + "/file", "x"));
    // A plain file stands where a folder is needed, so the path cannot be made.
    EXPECT_FALSE(CreateFolderPath(dir.path() + "/file/sub"));
    EXPECT_FALSE(CreateFolderPath(""));
}

TEST(FileUtils, SizesOfFilesAndFolders)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/tree";
    ASSERT_TRUE(QDir().mkpath(root + "/empty"));
    EXPECT_EQ(GetFolderSize(root + "/empty/"), 0);
    ASSERT_TRUE(zamtest::writeFile(root + "/a.bin", QByteArray(100, 'a')));
    ASSERT_TRUE(zamtest::writeFile(root + "/sub/b.bin", QByteArray(20, 'b')));
    ASSERT_TRUE(zamtest::writeFile(root + "/sub/.hidden", QByteArray(3, 'c')));
    // Lies beside the tree, so its 5000 bytes could get into the sum only through the link.
    ASSERT_TRUE(zamtest::writeFile(dir.path() + "/outside/big.bin", QByteArray(5000, 'o')));
    // A link to a folder outside is neither followed nor counted.
    ASSERT_TRUE(QFile::link(dir.path() + "/outside", root + "/link"));
    // 100 + 20 + 3 = 123: subfolders and hidden files count.
    EXPECT_EQ(GetFolderSize(root + "\\"), 123);
    EXPECT_EQ(GetFolderSize(root + "/missing/"), 0);

    EXPECT_EQ(GetFileSizeByMapping(root + "\\a.bin"), 100);
    // A missing file looks like an empty one here; a caller that must tell them apart needs
    // GetFileSizeByName, which throws.
    EXPECT_EQ(GetFileSizeByMapping(root + "/none"), 0);
    EXPECT_EQ(GetFileSizeByName(root + "/sub/b.bin"), 20);
    EXPECT_THROW(GetFileSizeByName(root + "/none"), Exception);
    EXPECT_EQ(GetWordDocumentPageCount(root + "/a.bin"), 0);
}

TEST(FileUtils, FileTimeTexts)
{
    QTemporaryDir dir;
    const QString f = dir.path() + "/t.txt";
    ASSERT_TRUE(zamtest::writeFile(f, "x"));
    // The odd number of seconds is on purpose: 7 has to come out as 6 when times are kept in steps
    // of two seconds.
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 7));
    {
        // The block closes the file before its time is read back.
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    const QString text = GetFileTimeText(f, 2);
    const QLocale loc = QLocale::system();
    EXPECT_TRUE(text.startsWith(loc.toString(when.date(), QLocale::ShortFormat))) << text.toStdString();
    EXPECT_TRUE(text.contains("06")) << "seconds to two-second resolution: " << text.toStdString();
    EXPECT_FALSE(text.contains("07")) << text.toStdString();
    EXPECT_FALSE(GetFileTimeText(f, 1).isEmpty());
    EXPECT_FALSE(GetFileTimeText(f, 3).isEmpty());
    // The selector runs from 1 to 3, with 2 for the modification time; other values, folders and
    // missing files give an empty text.
    EXPECT_TRUE(GetFileTimeText(f, 4).isEmpty());
    EXPECT_TRUE(GetFileTimeText(dir.path(), 2).isEmpty());
    EXPECT_TRUE(GetFileTimeText(dir.path() + "/none", 2).isEmpty());
}

TEST(FileUtils, DeleteRefusesEscapingNames)
{
    QTemporaryDir dir;
    const QString base = dir.path() + "/base/";
    ASSERT_TRUE(zamtest::writeFile(base + "keep.txt", "k"));
    ASSERT_TRUE(zamtest::writeFile(dir.path() + "/sibling.txt", "s"));
    // The empty name, "." and "./" would mean the base folder itself, the others climb out of it.
    // "a/../../sibling.txt" does so only after first going down a level.
    for (const char *name : {"", ".", "..", "./", "../sibling.txt", "a/../../sibling.txt", "..\\sibling.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(DeleteFileOrFolder(base, QString::fromLatin1(name)));
    }
    EXPECT_TRUE(QFile::exists(base + "keep.txt"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/sibling.txt"));
    // Nothing to delete counts as a failure, not as success.
    EXPECT_FALSE(DeleteFileOrFolder(base, "missing"));
}

TEST(FileUtils, DeleteRemovesTreesButNeverFollowsLinks)
{
    QTemporaryDir dir;
    const QString base = dir.path() + "/base";
    const QString outside = dir.path() + "/outside";
    ASSERT_TRUE(zamtest::writeFile(outside + "/precious.txt", "p"));
    ASSERT_TRUE(zamtest::writeFile(base + "/victim/a/b.txt", "b"));
    ASSERT_TRUE(zamtest::writeFile(base + "/victim/.hidden", "h"));
    // The links sit at three places: deep in the tree, beside its files, and as the item to be
    // deleted itself.
    ASSERT_TRUE(QFile::link(outside, base + "/victim/a/linkdir"));
    ASSERT_TRUE(QFile::link(outside + "/precious.txt", base + "/victim/linkfile"));
    ASSERT_TRUE(QFile::link(outside, base + "/toplink"));
    ASSERT_TRUE(zamtest::writeFile(base + "/single.txt", "s"));

    EXPECT_TRUE(DeleteFileOrFolder(base + "\\", "victim"));
    EXPECT_FALSE(QFileInfo::exists(base + "/victim"));
    EXPECT_TRUE(DeleteFileOrFolder(base, "toplink"));
    // Asks about the link itself, since an existence check would follow it to the target.
    EXPECT_FALSE(QFileInfo(base + "/toplink").isSymLink());
    EXPECT_TRUE(DeleteFileOrFolder(base, "single.txt"));
    EXPECT_FALSE(QFile::exists(base + "/single.txt"));
    // The file behind the links must still have its content after all three deletions.
    EXPECT_EQ(zamtest::readFile(outside + "/precious.txt"), QByteArray("p"));

    // A dangling link is removed too.
    ASSERT_TRUE(QFile::link(dir.path() + "/nowhere", base + "/dangling"));
    EXPECT_TRUE(DeleteFileOrFolder(base, "dangling"));
    // exists() would be false for a dangling link even if it were still there, so isSymLink has to
    // be asked.
    EXPECT_FALSE(QFileInfo(base + "/dangling").isSymLink());
}
