/*
 * Exercises the block transfer code without a network: frames are built and parsed back, the block
 * table is checked on its own, and a receiver and a sender work on files in a temporary folder. A
 * table turns a size, a block size and a resume position into block indexes and offsets. The
 * receiver uses it to place blocks and move its written prefix forward, and the sender is handed
 * one to send from. In the stream test a callback joins the two: it parses a data frame, gives the
 * block to the receiver and returns the acknowledgement.
 */
#include "common/TestUtil.h"

#include "base/Gbk.h"
#include "client/protocol/MessageFrame.h"
#include "client/transfer/BlockReceiver.h"
#include "client/transfer/BlockSender.h"
#include "client/transfer/BlockTable.h"
#include "client/transfer/TransferCodes.h"
#include "client/transfer/TransferFrames.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

using namespace zam::transfer;

namespace {

// Typed as 64 bits so that products such as 5 * GiB are not computed in a 32-bit int.
constexpr int64_t GiB = int64_t(1) << 30;

// The parsers take the payload alone, while the builders return it behind three header bytes, the
// first of which is the command code.
QByteArray payloadOf(const QByteArray &frame)
{
    return frame.mid(3);
}

// The fixed seed gives the same bytes in every run, so a failure can be repeated.
QByteArray randomBytes(int n, quint32 seed)
{
    QByteArray b(n, '\0');
    QRandomGenerator gen(seed);
    // Whole 32-bit words are filled, so up to three bytes at the end keep their zero. For n =
    // 307217 that is 76804 words, and the last byte stays 0.
    gen.fillRange(reinterpret_cast<quint32 *>(b.data()), n / 4);
    return b;
}

} // namespace

TEST(TransferFrames, OfferAndStartCarrySizesAndOffsetsAbove4GiB)
{
    TOfferFrame offer;
    offer.name = "bob";
    offer.kind = 0;
    offer.transfer = 0xDEADBEEF;
    // A size field of 32 bits would bring this back as 1 GiB + 123.
    offer.size = 5 * GiB + 123;
    offer.key = QByteArray(16, '\x5a');
    offer.fileName = QStringLiteral("大文件.iso");
    // The expected size adds up as 3 for "bob", the GBK bytes of the file name, and 36, which is
    // the three header bytes and 33 payload bytes of fixed length.
    const QByteArray frame = BuildFileOffer(offer);
    EXPECT_EQ(uint8_t(frame[0]), zam::cmd::transfer::FileOffer);
    // n + m + 36 with the preview flag 0.
    EXPECT_EQ(frame.size(), 3 + zam::gbkEncode(offer.fileName).size() + 36);
    auto back = ParseFileOffer(payloadOf(frame));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size, 5 * GiB + 123);
    EXPECT_EQ(back->transfer, 0xDEADBEEFu);
    EXPECT_EQ(back->fileName, offer.fileName);
    EXPECT_FALSE(back->hasPreview);

    TStartFrame start{"alice", 7, 9, 4096, 4 * GiB + 8192};
    const QByteArray startFrame = BuildStreamStart(start);
    EXPECT_EQ(startFrame.size(), 5 + 22); // n + 22
    auto s = ParseStreamStart(payloadOf(startFrame));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->resumePosition, 4 * GiB + 8192);
    EXPECT_EQ(s->blockSize, 4096);
    EXPECT_EQ(s->boxId, 9u);
}

TEST(TransferFrames, MalformedFramesAreRefused)
{
    // A block of 0 or more than 8192 bytes, a short payload, a digest that does not match.
    const QByteArray empty = BuildDataBlock("a", 1, 2, "", 0, false);
    EXPECT_FALSE(ParseDataBlock(payloadOf(empty), false));
    const QByteArray big(8193, 'x');
    // Written field by field with the frame writer, so the refusal of 8193 bytes is tested on the
    // parser and does not depend on what the builder would accept.
    QByteArray oversized = zam::MessageFrameWriter(65).s8("a").u32(1).u32(2).bytes(big).frame();
    EXPECT_FALSE(ParseDataBlock(payloadOf(oversized), false));
    // The frame ends two bytes into the transfer id. The literal is split because "\x01a" would be
    // read as one hex escape, and the length 4 is given because the data ends in a zero byte.
    EXPECT_FALSE(ParseBlockAck(QByteArray("\x01"
                                          "a"
                                          "\x01\x00",
                                          4)));
    QByteArray udp = BuildDataBlock("a", 1, 2, "hello", 5, true);
    // Parsing the untouched frame first shows that the refusal two lines further down comes from
    // the changed byte.
    ASSERT_TRUE(ParseDataBlock(payloadOf(udp), true));
    udp[udp.size() - 20] = 'j';
    EXPECT_FALSE(ParseDataBlock(payloadOf(udp), true));
    // A start with block size 0 or above 8192.
    EXPECT_FALSE(ParseStreamStart(payloadOf(BuildStreamStart({"a", 1, 1, 0, 0}))));
    EXPECT_FALSE(ParseStreamStart(payloadOf(BuildStreamStart({"a", 1, 1, 9000, 0}))));
    // The resume position is signed when parsed, so a negative one has to be refused instead of
    // becoming a huge offset.
    EXPECT_FALSE(ParseStreamStart(payloadOf(BuildStreamStart({"a", 1, 1, 4096, -5}))));
}

// With "bob" a refusal has 9 payload bytes: the length byte, three letters, the accept flag and
// the transfer id. Accepting adds the four bytes of the receiver id, which makes 13.
TEST(TransferFrames, AnswerCarriesTheReceiverIdOnlyWhenAccepting)
{
    EXPECT_EQ(BuildFileAnswer({"bob", true, 1, 2}).size(), 3 + 13);
    EXPECT_EQ(BuildFileAnswer({"bob", false, 1, 2}).size(), 3 + 9);
    auto a = ParseFileAnswer(payloadOf(BuildFileAnswer({"bob", true, 11, 22})));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->accept);
    EXPECT_EQ(a->receiverId, 22u);
}

TEST(BlockTable, CountsLengthsAndResume)
{
    // firstOpen is the resume position divided by the block size, rounded down: 12288 / 4096 and
    // 12289 / 4096 both give 3, so a partly written block counts as open. 20000 bytes make four
    // full blocks and a last one of 3616.
    struct Case
    {
        int64_t size;
        int64_t resume;
        uint32_t count;
        int lastLength;
        uint32_t firstOpen;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {4096, 0, 1, 4096, 0},
        {4097, 0, 2, 1, 0},
        {20000, 12288, 5, 20000 - 4 * 4096, 3},
        {20000, 12289, 5, 20000 - 4 * 4096, 3},
        {5 * GiB + 1, 5 * GiB, uint32_t(5 * GiB / 4096 + 1), 1, uint32_t(5 * GiB / 4096)},
    };
    for (const auto &c : cases) {
        TBlockTable t;
        ASSERT_TRUE(t.Init(c.size, 4096, c.resume)) << c.size;
        EXPECT_EQ(t.Count(), c.count) << c.size;
        // With an empty file Count() is 0, and c.count - 1 would wrap round to the highest 32-bit
        // index.
        if (c.count) {
            EXPECT_EQ(t.Length(c.count - 1), c.lastLength) << c.size;
        }
        EXPECT_EQ(t.FirstOpen(), c.firstOpen) << c.size;
        // One past the last index has length 0, so an index outside the table can be told by its
        // length.
        EXPECT_EQ(t.Length(c.count), 0);
    }
    TBlockTable t;
    // A resume position may equal the size but not pass it. The block size must lie in 1 to 8192,
    // so 0 and 8193 are the first values outside on either side.
    EXPECT_FALSE(t.Init(100, 4096, 101));
    EXPECT_FALSE(t.Init(100, 0, 0));
    EXPECT_FALSE(t.Init(100, 8193, 0));
    EXPECT_FALSE(t.Init(int64_t(1) << 45, 1, 0)); // more blocks than 32 bits count
}

class BlockFiles : public ::testing::Test
{
protected:
    // Must stay above the two files: their initializers ask it for paths, and it has to outlive
    // them so that they are closed before the folder is removed.
    QTemporaryDir dir;
    QFile data{dir.filePath("k.DATA")};
    QFile resume{dir.filePath("k.RSUM")};
    // ReadWrite creates the files when they are missing. A failed assertion here keeps the test
    // body from running on closed files.
    void SetUp() override
    {
        ASSERT_TRUE(data.open(QIODevice::ReadWrite));
        ASSERT_TRUE(resume.open(QIODevice::ReadWrite));
    }
    // Cutting the file to nothing first matters when the new content is shorter, as leftover bytes
    // would change the length that ReadResumePosition judges.
    void storeResume(const QByteArray &raw)
    {
        resume.resize(0);
        resume.seek(0);
        resume.write(raw);
        resume.flush();
    }
    // Fixes the byte order of the resume file, whatever the order of the machine running the test.
    static QByteArray le64(int64_t v)
    {
        QByteArray raw(8, '\0');
        qToLittleEndian<qint64>(v, raw.data());
        return raw;
    }
};

TEST_F(BlockFiles, ResumeFileRules)
{
    // A position inside the file is taken as it stands. One beyond the size, 25000 of 20000, or
    // below zero counts as 0.
    storeResume(le64(12288));
    EXPECT_EQ(ReadResumePosition(&resume, 20000), 12288);
    storeResume(le64(25000));
    EXPECT_EQ(ReadResumePosition(&resume, 20000), 0);
    storeResume(le64(-1));
    EXPECT_EQ(ReadResumePosition(&resume, 20000), 0);
    // A resume file that is not exactly eight bytes long is no position. It reads as 0 and is
    // rewritten as eight zero bytes, so that the next reader finds a valid file.
    for (int n : {7, 9}) {
        storeResume(QByteArray(n, '\x01'));
        EXPECT_EQ(ReadResumePosition(&resume, 20000), 0);
        EXPECT_EQ(resume.size(), 8);
        resume.seek(0);
        EXPECT_EQ(resume.readAll(), QByteArray(8, '\0'));
    }
    // The resume file is optional, and without one the transfer begins at 0.
    EXPECT_EQ(ReadResumePosition(nullptr, 20000), 0);
}

TEST_F(BlockFiles, BlocksInAnyOrderAreWrittenInPlaceAndTheWrittenPrefixIsKept)
{
    const QByteArray content = randomBytes(20000, 1);
    TBlockReceiver r(&data, &resume);
    ASSERT_TRUE(r.Start(content.size(), 4096));
    // mid() stops at the end of the content, so block(4) yields the last 3616 bytes rather than
    // 4096.
    auto block = [&](uint32_t i) { return content.mid(i * 4096, 4096); };
    EXPECT_EQ(r.Accept(5, QByteArray("x")), TBlockReceiver::Result::Dropped);      // index beyond the table
    EXPECT_EQ(r.Accept(0, QByteArray(100, 'x')), TBlockReceiver::Result::Dropped); // wrong length
    EXPECT_EQ(r.Accept(1, block(1)), TBlockReceiver::Result::Accepted);
    // Block 1 is still held in a slot at this point and not yet written, so repeats must be
    // recognised from acceptance on, not from the file.
    EXPECT_EQ(r.Accept(1, block(1)), TBlockReceiver::Result::Repeated);
    EXPECT_EQ(r.Accept(2, block(2)), TBlockReceiver::Result::Accepted);
    EXPECT_EQ(r.Accept(4, block(4)), TBlockReceiver::Result::Accepted); // third slot: flushed, prefix still 0
    // Blocks 1, 2 and 4 are on disk, but the prefix counts bytes without a gap from the start, and
    // block 0 is missing.
    EXPECT_EQ(r.WrittenBytes(), 0);
    // The test shares this QFile with the receiver, so it sets the position itself before reading.
    resume.seek(0);
    EXPECT_EQ(resume.readAll(), le64(0));
    EXPECT_EQ(r.Accept(0, block(0)), TBlockReceiver::Result::Accepted);
    // The last missing block causes a flush although just two slots are in use, so the prefix
    // reaches 20000 without a call to Flush.
    EXPECT_EQ(r.Accept(3, block(3)), TBlockReceiver::Result::Finished);
    EXPECT_EQ(r.WrittenBytes(), 20000);
    EXPECT_TRUE(r.Complete());
    data.seek(0);
    EXPECT_EQ(data.readAll(), content);
    resume.seek(0);
    EXPECT_EQ(resume.readAll(), le64(20000));
}

TEST_F(BlockFiles, ResumeAbove4GiBOnASparseFile)
{
    // A file of 5 GiB + 1 byte of which everything below 4 GiB + 8 KiB was received before the cut.
    const int64_t size = 5 * GiB + 1;
    const int64_t kept = 4 * GiB + 8192;
    // The data file ends 100 bytes short of the resume position and is still usable: those bytes
    // belong to block 1048578, which is fetched again from its start at `kept`.
    ASSERT_TRUE(data.resize(kept));
    storeResume(le64(kept + 100)); // a written prefix that ends inside a block
    TBlockReceiver r(&data, &resume);
    ASSERT_TRUE(r.Start(size, 4096));
    EXPECT_EQ(r.ResumePosition(), kept + 100);
    EXPECT_EQ(r.Table().FirstOpen(), uint32_t(kept / 4096)); // the partly written block comes again whole
    // Received bytes count whole blocks, so the 100 bytes of the open block are left out.
    EXPECT_EQ(r.ReceivedBytes(), kept);

    TBlockSender::BuildFrame build = [](uint32_t i, const char *d, int n) {
        return BuildDataBlock("b", 3, i, d, n, false);
    };
    // The sender's table from the receiver's start frame.
    TBlockTable sent;
    ASSERT_TRUE(sent.Init(size, 4096, r.ResumePosition()));
    // Both sides derive the first open block from the same three numbers. If they rounded
    // differently, the sender could skip a block the receiver still lacks.
    EXPECT_EQ(sent.FirstOpen(), r.Table().FirstOpen());

    // The last block (1 byte at 5 GiB) and the first open one land at their 64-bit offsets.
    const uint32_t last = r.Table().Count() - 1;
    EXPECT_EQ(r.Table().Offset(last), 5 * GiB);
    EXPECT_EQ(r.Accept(last, QByteArray("Z")), TBlockReceiver::Result::Accepted);
    EXPECT_EQ(r.Accept(sent.FirstOpen(), QByteArray(4096, 'Q')), TBlockReceiver::Result::Accepted);
    // Two blocks are held, one fewer than triggers a write, so they have to be flushed by hand.
    ASSERT_TRUE(r.Flush());
    EXPECT_EQ(data.size(), size);
    data.seek(5 * GiB);
    EXPECT_EQ(data.read(1), QByteArray("Z"));
    data.seek(kept);
    EXPECT_EQ(data.read(4096), QByteArray(4096, 'Q'));
    // The prefix grows by the first open block alone, since the last block lies behind a gap of
    // almost 1 GiB.
    EXPECT_EQ(r.WrittenBytes(), kept + 4096);
    resume.seek(0);
    EXPECT_EQ(resume.readAll(), le64(kept + 4096));
}

TEST_F(BlockFiles, AResumeFileAheadOfTheDataFileStartsAgainFromZero)
{
    storeResume(le64(12288));
    TBlockReceiver r(&data, &resume); // the data file is empty
    ASSERT_TRUE(r.Start(20000, 4096));
    // Trusting 12288 here would leave three blocks that nobody sends again, because the data file
    // does not hold them.
    EXPECT_EQ(r.ResumePosition(), 0);
    EXPECT_EQ(r.Table().FirstOpen(), 0u);
}

// Sender and receiver over an in-memory link that loses frames: the file arrives byte for byte, every block is
// acknowledged, and with no loss each block leaves once.
class BlockStream : public BlockFiles, public ::testing::WithParamInterface<int>
{
};

TEST_P(BlockStream, ArrivesWholeDespiteLoss)
{
    const int dropEvery = GetParam();
    // 307217 bytes are 75 full blocks and a last one of 17 bytes, 76 in all.
    const QByteArray content = randomBytes(300 * 1024 + 17, 7);
    QFile source(dir.filePath("source"));
    ASSERT_TRUE(source.open(QIODevice::ReadWrite));
    source.write(content);
    source.flush();

    TBlockReceiver receiver(&data, &resume);
    ASSERT_TRUE(receiver.Start(content.size(), 4096));
    TBlockTable table;
    ASSERT_TRUE(table.Init(content.size(), 4096, receiver.ResumePosition()));

    std::mutex linkMutex;
    int frames = 0;
    // The send callback needs the sender that is still being constructed, so it goes through this
    // pointer, which must be set before Start().
    TBlockSender *senderPtr = nullptr;
    // Data frames and acknowledgements share one counter, so both kinds get lost. With dropEvery 3
    // the third, sixth and ninth frames vanish; with 0 the test stops before the modulo.
    auto lossy = [&] {
        std::lock_guard lock(linkMutex);
        return dropEvery > 0 && ++frames % dropEvery == 0;
    };
    TBlockSender sender(
        &source, table, [](uint32_t i, const char *d, int n) { return BuildDataBlock("bob", 5, i, d, n, false); },
        [&](const QByteArray &frame) {
            // A lost frame is reported as sent, so the sender can notice the loss through the
            // missing acknowledgement alone.
            if (lossy())
                return true;
            auto block = ParseDataBlock(payloadOf(frame), false);
            if (!block || block->transfer != 5)
                return false;
            // A dropped block gets no acknowledgement and so comes again. A repeated one is
            // acknowledged once more, because the first acknowledgement may be what got lost;
            // without that the sender would never finish.
            if (receiver.Accept(block->index, block->data) == TBlockReceiver::Result::Dropped)
                return true;
            if (!lossy())
                senderPtr->HandleAck(ParseBlockAck(payloadOf(BuildBlockAck("alice", 9, block->index)))->index);
            return true;
        });
    senderPtr = &sender;
    sender.Start();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!sender.AllAcknowledged() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Stopping first keeps the callback from touching the receiver and the data file while the
    // results are read.
    sender.Stop();
    ASSERT_TRUE(sender.AllAcknowledged());
    EXPECT_TRUE(receiver.Complete());
    EXPECT_EQ(sender.AcknowledgedBytes(), content.size());
    data.seek(0);
    EXPECT_EQ(QCryptographicHash::hash(data.readAll(), QCryptographicHash::Md5),
              QCryptographicHash::hash(content, QCryptographicHash::Md5));
    // Without loss a second send of a block would mean that the sender repeats too early, so the
    // count must be exactly 76.
    if (dropEvery == 0) {
        EXPECT_EQ(sender.Sends(), table.Count());
    }
}

// 0 is the link without loss, 7 and 3 lose every seventh and every third frame.
INSTANTIATE_TEST_SUITE_P(Loss, BlockStream, ::testing::Values(0, 7, 3));

TEST_F(BlockFiles, AnAcknowledgementOfABlockNeverSentCountsNothing)
{
    // A stale acknowledgement (of an earlier file of a folder, on the same ids) must not mark bytes done.
    QFile source(dir.filePath("source"));
    ASSERT_TRUE(source.open(QIODevice::ReadWrite));
    source.write(randomBytes(20 * 4096, 3));
    source.flush();
    TBlockTable table;
    ASSERT_TRUE(table.Init(source.size(), 4096, 0));
    TBlockSender sender(
        &source, table, [](uint32_t i, const char *d, int n) { return BuildDataBlock("bob", 5, i, d, n, false); },
        [](const QByteArray &) { return true; });
    EXPECT_FALSE(sender.HandleAck(15));
    EXPECT_EQ(sender.AcknowledgedBytes(), 0);
    sender.Start();
    // The callback acknowledges nothing, so the sender fills its window of ten blocks and waits
    // there.
    ASSERT_TRUE(zamtest::waitFor([&] { return sender.Sends() >= 10; }));
    EXPECT_TRUE(sender.HandleAck(0));
    EXPECT_FALSE(sender.HandleAck(0));
    // Acknowledging block 0 makes room for another block at most, which leaves 19 far from being
    // sent.
    EXPECT_FALSE(sender.HandleAck(19)); // beyond the ten in flight
    EXPECT_EQ(sender.AcknowledgedBytes(), 4096);
    sender.Stop();
}

TEST_F(BlockFiles, PerBlockStateStaysWithinTheWindowWhateverTheAnnouncedSize)
{
    // The size is the other side's word: a table for 1 TiB (or 2^32 blocks of one byte) is a window of bits.
    const size_t windowBytes = ReceiveWindowBlocks / 8;
    // One bit for each block would take 32 MiB for the 2^28 blocks of the first case and 512 MiB
    // for the second.
    for (auto [size, blockSize] : {std::pair<int64_t, uint16_t>{int64_t(1) << 40, 4096}, {int64_t(UINT32_MAX), 1}}) {
        TBlockReceiver r(&data, nullptr);
        ASSERT_TRUE(r.Start(size, blockSize));
        EXPECT_LE(r.TableBytes(), windowBytes) << size;
    }
    // A file smaller than the window gets a table for its own blocks: five bits fit in eight
    // bytes.
    TBlockReceiver small(&data, nullptr);
    ASSERT_TRUE(small.Start(20000, 4096));
    EXPECT_LE(small.TableBytes(), 8u);
}

TEST_F(BlockFiles, ABlockBeyondTheWindowWaitsUntilThePrefixMovesOn)
{
    // One-byte blocks, a few more than the window holds.
    const int64_t size = int64_t(ReceiveWindowBlocks) + 10;
    TBlockReceiver r(&data, &resume);
    ASSERT_TRUE(r.Start(size, 1));
    // The window starts at the written prefix, so with prefix 0 it ends at ReceiveWindowBlocks -
    // 1. This index comes into reach once the prefix is 3.
    const uint32_t beyond = ReceiveWindowBlocks + 2;
    EXPECT_FALSE(r.Takes(beyond, 1));
    EXPECT_EQ(r.Accept(beyond, "z"), TBlockReceiver::Result::Dropped);
    // The last block the window holds now is taken, and so is the first once three blocks were written.
    EXPECT_EQ(r.Accept(ReceiveWindowBlocks - 1, "y"), TBlockReceiver::Result::Accepted);
    EXPECT_EQ(r.Accept(0, "a"), TBlockReceiver::Result::Accepted);
    EXPECT_EQ(r.Accept(1, "b"), TBlockReceiver::Result::Accepted); // third slot: written, the prefix is 2
    EXPECT_EQ(r.WrittenBytes(), 2);
    EXPECT_EQ(r.Accept(2, "c"), TBlockReceiver::Result::Accepted);
    ASSERT_TRUE(r.Flush());
    EXPECT_EQ(r.WrittenBytes(), 3);
    EXPECT_TRUE(r.Takes(beyond, 1));
    EXPECT_EQ(r.Accept(beyond, "z"), TBlockReceiver::Result::Accepted);
    // Block 1 now lies below the window and has no bit of its own any more; being under the prefix
    // is what marks it as received.
    EXPECT_EQ(r.Accept(1, "b"), TBlockReceiver::Result::Repeated);
    // This block was received before the window moved, so its mark has to survive the move.
    EXPECT_EQ(r.Accept(ReceiveWindowBlocks - 1, "y"), TBlockReceiver::Result::Repeated);
    ASSERT_TRUE(r.Flush());
    data.seek(0);
    EXPECT_EQ(data.read(3), "abc");
    data.seek(ReceiveWindowBlocks - 1);
    EXPECT_EQ(data.read(1), "y");
    data.seek(beyond);
    EXPECT_EQ(data.read(1), "z");
    EXPECT_FALSE(r.Complete());
}

TEST_F(BlockFiles, TheSendersPerBlockStateStaysWithinItsWindowWhateverTheBlockSize)
{
    // The block size comes from the receiver's start frame: one byte makes a table of 2^32 blocks.
    QFile source(dir.filePath("source"));
    ASSERT_TRUE(source.open(QIODevice::ReadWrite));
    TBlockTable table;
    ASSERT_TRUE(table.Init(int64_t(UINT32_MAX), 1, 0));
    TBlockSender sender(
        &source, table, [](uint32_t i, const char *d, int n) { return BuildDataBlock("bob", 5, i, d, n, false); },
        [](const QByteArray &) { return true; });
    // Checked on a sender that is not started, since the table is made on construction. A bit for
    // each block would need 512 MiB.
    EXPECT_LE(sender.TableBytes(), size_t(SendWindowBlocks / 8 + 1024));
}

// A source that can no longer be read ends the sending at once, told once with the reason: a file cut short after
// its size was offered, and a file the system refuses to read.
TEST_F(BlockFiles, ASourceThatCannotBeReadEndsTheSendingWithTheReason)
{
    struct Case
    {
        const char *what;
        QIODevice::OpenMode mode;
        bool cutShort;
    };
    // The second case opens the file for writing, so reading from it fails whatever rights the
    // user has. Append keeps the content, which WriteOnly alone would truncate.
    const Case cases[] = {
        {"cut short", QIODevice::ReadOnly, true},
        {"refused by the system", QIODevice::WriteOnly | QIODevice::Append, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QString::fromLatin1(c.what));
        {
            // The inner scope closes this file, so all 40 blocks are on disk before the path is
            // opened again.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(randomBytes(40 * 4096, 5));
        }
        QFile source(path);
        ASSERT_TRUE(source.open(c.mode));
        TBlockTable table;
        ASSERT_TRUE(table.Init(40 * 4096, 4096, 0));
        if (c.cutShort)
            ASSERT_TRUE(QFile::resize(path, 20 * 4096)); // on disk, under the open file
        std::mutex m;
        QStringList told;
        uint32_t highestSent = 0;
        TBlockSender *senderPtr = nullptr;
        TBlockSender sender(
            &source, table, [](uint32_t i, const char *d, int n) { return BuildDataBlock("bob", 5, i, d, n, false); },
            [&](const QByteArray &frame) {
                const auto block = ParseDataBlock(payloadOf(frame), false);
                if (!block)
                    return false;
                {
                    std::lock_guard lock(m);
                    highestSent = std::max(highestSent, block->index);
                }
                // Acknowledging at once keeps the window moving, so the sending gets as far as
                // block 20, where the cut file ends. The lock is released by then, so it is not
                // held inside the sender.
                senderPtr->HandleAck(block->index);
                return true;
            });
        senderPtr = &sender;
        // Set before Start(), since the second case fails on its very first read.
        sender.SetOnReadFailed([&](const QString &error) {
            std::lock_guard lock(m);
            told << error;
        });
        sender.Start();
        ASSERT_TRUE(zamtest::waitFor([&] { return sender.Broken(); }, 20000));
        sender.Stop();
        std::lock_guard lock(m);
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(sender.ReadError(), told[0]);
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("读取文件失败："))) << told[0].toStdString();
        if (c.cutShort) {
            EXPECT_EQ(told[0], SourceCutShortText());
            EXPECT_LT(highestSent, 20u) << "nothing past the new end leaves";
        } else {
            EXPECT_NE(told[0], SourceCutShortText()) << "the system's reason, not a guess";
            EXPECT_EQ(sender.Sends(), 0u);
        }
        // In the first case the blocks that left were acknowledged, yet the transfer must not
        // count as whole while others could not be read.
        EXPECT_FALSE(sender.AllAcknowledged());
    }
}
