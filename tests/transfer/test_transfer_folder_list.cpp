/*
 * Checks the parts of a folder offer without a server: walking the tree, writing its list as text,
 * compressing it, cutting it into pieces, and building and parsing the frames that carry pieces
 * and items. The tests go both ways, so that what one side builds the other reads back unchanged.
 * Input that is cut short, out of range or too large has to come back as no result.
 */
#include "base/Gbk.h"
#include "client/transfer/FolderFrames.h"
#include "client/transfer/FolderList.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

using namespace zam::transfer;

namespace {

// Incompressible bytes whose zlib form is exactly `size` bytes long: stored blocks cost a fixed overhead.
QByteArray compressedOfSize(int size)
{
    // Tries raw lengths until one compresses to the wanted size. A single stored block adds 11
    // bytes in zlib (2 header, 5 block, 4 checksum), so 8181 raw bytes give 8192, inside the range
    // 8172 to 8191.
    for (int raw = size - 20; raw < size; ++raw) {
        QByteArray bytes(raw, '\0');
        // Seeded with the length, so each run gets the same bytes. Only whole 32-bit words are
        // filled; the loop below sets the up to three bytes left over, for 8181 the one at index
        // 8180.
        QRandomGenerator(uint32_t(raw)).fillRange(reinterpret_cast<quint32 *>(bytes.data()), raw / 4);
        for (int i = raw / 4 * 4; i < raw; ++i)
            bytes[i] = char(i * 37);
        const QByteArray z = CompressFolderList(bytes);
        if (z.size() == size)
            return z;
    }
    // No length fitted: the caller's check of the size fails on the empty array.
    return {};
}

} // namespace

TEST(FolderList, TheCompressedListIsCutIntoPiecesOf8192AndJoinsWithoutLoss)
{
    // Both sides of the limit: 8192 bytes must stay one piece with no empty second one, and 8193
    // leave a single byte for the second.
    for (int size : {8192, 8193}) {
        const QByteArray z = compressedOfSize(size);
        ASSERT_EQ(z.size(), size);
        const QList<QByteArray> pieces = SplitPieces(z);
        ASSERT_EQ(pieces.size(), size == 8192 ? 1 : 2);
        EXPECT_EQ(pieces.first().size(), 8192);
        if (size == 8193)
            EXPECT_EQ(pieces.last().size(), 1);
    }
    QByteArray text;
    for (int i = 0; i < 5000; ++i)
        text += zam::gbkEncode(QStringLiteral("文件%1-%2.txt\r\n").arg(i).arg(QRandomGenerator(i).generate()));
    const QByteArray z = CompressFolderList(text);
    const QList<QByteArray> pieces = SplitPieces(z);
    ASSERT_GE(pieces.size(), 3);
    QByteArray joined;
    for (const QByteArray &p : pieces)
        joined += p;
    EXPECT_EQ(InflateFolderList(joined), text);
    // The text ends in a line break, which must not count as one more, empty line.
    EXPECT_EQ(FolderListLines(text).size(), 5000);
}

TEST(FolderList, BytesThatAreNoWholeListOrInflateTooFarAreRefused)
{
    const QByteArray z = CompressFolderList("<a>\r\nb.txt\r\n");
    // The last four bytes of a zlib stream are its checksum, so this cut leaves the packed data
    // whole but the stream unfinished.
    EXPECT_FALSE(InflateFolderList(z.left(z.size() - 3)));
    EXPECT_FALSE(InflateFolderList("not zlib at all"));
    EXPECT_FALSE(InflateFolderList({}));
    // A small offer that would fill memory.
    const QByteArray zeros(MaxFolderListSize + 1, '\0');
    const QByteArray bomb = CompressFolderList(zeros);
    EXPECT_LT(bomb.size(), 200000);
    EXPECT_FALSE(InflateFolderList(bomb));
}

TEST(FolderList, TheTreeIsWalkedFoldersFirstWithoutFollowingLinks)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("Docs");
    QDir().mkpath(root + "/Old/empty");
    QFile(root + "/a.txt").open(QIODevice::WriteOnly);
    QFile f(root + "/Old/b.txt");
    f.open(QIODevice::WriteOnly);
    f.write("12345");
    f.close();
    QFile::link(root, root + "/Old/loop"); // would never end if followed
    const QList<TFolderNode> nodes = WalkFolderTree({root});
    QStringList seen;
    for (const TFolderNode &n : nodes)
        seen << (n.isDirectory ? "D " : "F ") + n.relativePath + " " + n.name;
    // A folder's subfolders come with all their contents before its own files, so a.txt is last.
    // The link "loop" does not appear at all.
    EXPECT_EQ(seen, (QStringList{"D Docs <Docs>", "D Docs\\Old <Old>", "D Docs\\Old\\empty <empty>",
                                 "F Docs\\Old\\b.txt b.txt", "F Docs\\a.txt a.txt"}));
    EXPECT_EQ(nodes[3].size, 5);
    EXPECT_EQ(nodes[3].localPath, root + "/Old/b.txt");
    EXPECT_EQ(FolderListText(nodes), QByteArray("<Docs>\r\n<Old>\r\n<empty>\r\nb.txt\r\na.txt\r\n"));
    // A single file as the root is its own item.
    const QList<TFolderNode> single = WalkFolderTree({root + "/a.txt"});
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single[0].relativePath, "a.txt");
}

TEST(FolderFrames, ItemsAndOffersRoundTripAndBadPiecesAreRefused)
{
    // The size, 5368709121, needs more than 32 bits, and the Chinese name and path have to survive
    // the encoding.
    const TFolderItemFrame file{QStringLiteral("小明"),         7, true, 99, (int64_t(5) << 30) + 1,
                                QStringLiteral("根\\子\\f.bin")};
    auto parsed = ParseFolderItem(216, BuildFolderItem(file).mid(3));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->name, file.name);
    EXPECT_EQ(parsed->pair, 99u);
    EXPECT_EQ(parsed->size, file.size);
    EXPECT_EQ(parsed->relativePath, file.relativePath);
    auto dir = ParseFolderItem(218, BuildFolderItem({"bob", 7, false, 0, 0, "d"}).mid(3));
    ASSERT_TRUE(dir);
    EXPECT_FALSE(dir->isFile);
    // Ten bytes of the payload end inside the item, which must be refused and not read past its
    // end.
    EXPECT_FALSE(ParseFolderItem(216, BuildFolderItem(file).mid(3, 10)));

    const QByteArray piece(100, 'p');
    // The third and fourth values are the number of pieces and the index, counted from 0. Index 1
    // of 2 is the last valid one; index 2 of 2, a count of 0 and a piece of 8193 bytes are
    // refused.
    EXPECT_TRUE(ParseFolderOffer(BuildFolderOffer({"bob", 1, 2, 1, 5, piece}).mid(3)));
    EXPECT_FALSE(ParseFolderOffer(BuildFolderOffer({"bob", 1, 2, 2, 5, piece}).mid(3)));
    EXPECT_FALSE(ParseFolderOffer(BuildFolderOffer({"bob", 1, 0, 0, 5, piece}).mid(3)));
    EXPECT_FALSE(ParseFolderOffer(BuildFolderOffer({"bob", 1, 1, 0, 5, QByteArray(8193, 'x')}).mid(3)));
    auto done = ParseFolderItemDone(BuildFolderItemDone({"alice", "bob", 3}).mid(3));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->receiver, "bob");
    EXPECT_EQ(done->folder, 3u);
}
