/*
 * Checks the disk protocol's byte layouts, parsers and path rule, and the bookkeeping of the
 * folder tree, by direct calls without a server or an event loop. Frames are built and compared
 * with bytes written out by hand, while answers and listings are parsed from literals, including
 * ones that are cut short. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/Digests.h"
#include "base/Gbk.h"
#include "client/disk/NetWorkDiskProtocol.h"
#include "client/disk/NetWorkDiskTree.h"

using namespace zam::disk;

TEST(DiskProtocol, QuotaInBytesBeyondThirtyTwoBits)
{
    EXPECT_EQ(QuotaBytes(1), 1048576);
    EXPECT_EQ(QuotaBytes(2000), 2097152000LL);
    EXPECT_EQ(QuotaBytes(2001), 2098200576LL);
    // The product needs more than 32 bits: cut to 32, 65535 MiB would come out as 4293918720
    // bytes.
    EXPECT_EQ(QuotaBytes(65535), 68718428160LL);
}

TEST(DiskProtocol, DownloadAddressBuckets)
{
    const struct
    {
        uint32_t id;
        const char *bucket;
    } cases[] = {{12345, "20000"}, {9999, "10000"}, {10000, "20000"}, {0, "10000"}, {4294967295u, "4294970000"}};
    for (const auto &c : cases) {
        const QString expected =
            "http://h/d/" + zam::StringToMD5Hex(c.bucket) + "/" + zam::StringToMD5Hex(QString::number(c.id)) + ".ZIP";
        EXPECT_EQ(DownloadUrl("http://h/d", c.id), expected) << c.id;
    }
}

TEST(DiskProtocol, LoginFrameLayout)
{
    const QByteArray f = LoginFrame(0x00010001, "alice", "secret");
    // The 47 bytes are 3 of header, 4 for the number, 1 + 5 for the name, 1 + 32 for the digest
    // and a closing zero.
    ASSERT_EQ(f.size(), 5 + 32 + 10);
    EXPECT_EQ(uint8_t(f[0]), 1);
    // The two length bytes, low byte first, count the whole frame with its header, not just the
    // payload.
    EXPECT_EQ(uint8_t(f[1]) | uint8_t(f[2]) << 8, f.size());
    EXPECT_EQ(f.mid(3, 4), QByteArray("\x01\x00\x01\x00", 4));
    EXPECT_EQ(f[7], char(5));
    EXPECT_EQ(f.mid(8, 5), "alice");
    EXPECT_EQ(f[13], char(32));
    // The password leaves only as the 32 hex digits of its MD5, so the length byte before it is 32
    // whatever its real length.
    EXPECT_EQ(f.mid(14, 32), zam::StringToMD5Hex("secret").toLatin1());
    EXPECT_EQ(f.back(), '\0');
}

TEST(DiskProtocol, SmallFramesAndTheirLengths)
{
    EXPECT_EQ(ListFrame(7), QByteArray("\x02\x07\x00\x07\x00\x00\x00", 7));
    const QByteArray nd = NewDirectoryFrame(3, "新建");
    // Names travel in GBK, where each of these two characters takes two bytes; in UTF-8 they would
    // take six.
    EXPECT_EQ(nd.size(), 7 + 4);
    EXPECT_EQ(nd.mid(7), zam::gbkEncode("新建"));
    const QByteArray rn = RenameFrame(1, 9, "b");
    // The name stands in a literal of its own because b is a hex digit and would join the escape
    // before it. The 9 is needed to keep the zero bytes.
    EXPECT_EQ(rn, QByteArray("\x05\x09\x00\x01\x09\x00\x00\x00"
                             "b",
                             9));
    // With the three header bytes this is one byte over the limit. An oversized frame comes back
    // empty and is not cut short.
    EXPECT_TRUE(MakeFrame(3, QByteArray(MaxFrameSize - 2, 'x')).isEmpty());
}

TEST(DiskProtocol, LongDeleteBatchesSplitAtLineEnds)
{
    QStringList keys;
    for (int i = 0; i < 20000; ++i)
        keys << QStringLiteral("F%1").arg(100000 + i);
    // Each key takes 7 characters plus a line end, 159999 bytes in all, more than two frames can
    // carry with a two-byte length.
    const auto frames = DeleteFrames(keys.join('\n'));
    ASSERT_GT(frames.size(), 1u);
    QStringList back;
    for (const QByteArray &f : frames) {
        EXPECT_LE(f.size(), MaxFrameSize);
        // Joining the payloads without their headers must give the keys back in order. A key cut
        // in two, or a line end left at a split, would show up as an extra entry.
        back += QString::fromLatin1(f.mid(3)).split('\n');
    }
    EXPECT_EQ(back, keys);
}

TEST(DiskProtocol, ListingRecordsAndWhereReadingStops)
{
    // Folders take four lines and files six. The size x12 is not a number, and reading stops there
    // for good: the well-formed folder 8 behind it is not reported.
    const QByteArray text = "0\n5\nDocs\n45000,5\n1\n6\nnote.txt\n12\n45001.25\n45002.75\n1\n7\nbad\nx12\n1\n1\n"
                            "0\n8\nnever\n1";
    const auto records = ParseListing(text);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].isDirectory);
    EXPECT_EQ(records[0].id, 5u);
    // The time was written 45000,5, so a comma is accepted as the decimal sign as well as a point.
    EXPECT_DOUBLE_EQ(records[0].createTime, 45000.5);
    EXPECT_FALSE(records[1].isDirectory);
    EXPECT_EQ(records[1].name, "note.txt");
    EXPECT_EQ(records[1].size, 12);
    EXPECT_DOUBLE_EQ(records[1].modifyTime, 45002.75);
    // A record cut short at the end is not read.
    EXPECT_EQ(ParseListing("1\n6\nx\n12\n1").size(), 0u);
    EXPECT_EQ(ParseListing("").size(), 0u);
    EXPECT_EQ(ParseListing("2\n1\n").size(), 0u);
}

TEST(DiskProtocol, ShortPayloadsAreRefused)
{
    EXPECT_FALSE(ParseListingPage(QByteArray("\x05"
                                             "ab",
                                             3))
                     .has_value());
    EXPECT_FALSE(ParseLoginAnswer({}).has_value());
    // A result of 0 must be followed by the account data, so two bytes are too short, while a
    // refusal such as 3 is complete as a single byte.
    EXPECT_FALSE(ParseLoginAnswer(QByteArray("\x00\x01", 2)).has_value());
    const auto rejected = ParseLoginAnswer(QByteArray("\x03", 1));
    ASSERT_TRUE(rejected.has_value());
    EXPECT_EQ(rejected->result, 3);
}

TEST(DiskProtocol, RemoteNamesStayInsideTheFolder)
{
    QTemporaryDir dir;
    // Expected paths are built on the canonical folder because SafeLocalPath resolves links in the
    // folder it is given, and the temporary folder may itself lie behind one.
    const QString base = QDir(dir.path()).canonicalPath();
    QDir(base).mkdir("sub");
    // The name link looks harmless, but it leads out of the folder, so the check has to look at
    // what exists on disk and not only at the text.
    QFile::link("/etc/passwd", base + "/link");
    const struct
    {
        QString name;
        bool ok;
    } cases[] = {
        {"report.doc", true},
        {"报告 1.txt", true},
        {"..", false},
        {".", false},
        {"", false},
        {"../evil", false},
        {"a/b", false},
        {"/etc/passwd", false},
        {"..\\evil", false},
        {"a\\b", false},
        {QString("a") + QChar(0) + "b", false},
        {"link", false},
        {"..hidden", true},
    };
    // Two dots are refused only as the whole name, which is why ..hidden passes. A zero character
    // is refused because system calls would end the path there.
    for (const auto &c : cases) {
        const QString path = SafeLocalPath(dir.path(), c.name);
        EXPECT_EQ(!path.isEmpty(), c.ok) << c.name.toStdString();
        if (!path.isEmpty())
            EXPECT_EQ(path, base + "/" + c.name);
    }
    EXPECT_TRUE(SafeLocalPath(dir.path() + "/missing", "a").isEmpty());
}

TEST(DiskTree, FreeingKeepsTheIndexInStep)
{
    TZamtrelNetWorkDiskTree tree;
    auto *a = tree.AddDirectory(tree.Root(), 1, "a", 0);
    auto *b = tree.AddDirectory(a, 2, "b", 0);
    tree.AddFile(b, 10, "f", 5, 0, 0);
    tree.AddFile(a, 11, "g", 5, 0, 0);
    EXPECT_EQ(tree.FindDirectory(2), b);
    // Freeing a also frees b and both files, and their ids must leave the lookup with them, or
    // later searches would return dangling pointers. From here on a and b must not be
    // dereferenced.
    tree.FreeDirectory(a);
    EXPECT_EQ(tree.FindDirectory(1), nullptr);
    EXPECT_EQ(tree.FindDirectory(2), nullptr);
    EXPECT_EQ(tree.FindFile(10), nullptr);
    EXPECT_EQ(tree.DirectoryCount(), 1);
    EXPECT_EQ(tree.FileCount(), 0);
    // The root cannot be freed: the call leaves it in place and findable under id 0.
    tree.FreeDirectory(tree.Root());
    EXPECT_EQ(tree.FindDirectory(0), tree.Root());
}
