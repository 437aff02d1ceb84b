// Uploads to the network disk through the stop-and-wait stream, end to end against the loopback disk server.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include "DiskClientFixture.h"
#include "base/Exception.h"
#include "base/TickClock.h"
#include "client/disk/NetWorkDiskClient.h"
#include "client/disk/NetWorkDiskProtocol.h"
#include "client/transfer/DiskUpload.h"
#include "common/TestUtil.h"

using namespace zam::disk;
using zamtest::waitFor;

namespace {

// Fills a buffer with repeatable pseudo-random bytes from a 32-bit xorshift. Neighbouring blocks
// differ, so a block lost, doubled or swapped on the way changes the digest, which a constant fill
// could hide.
QByteArray pattern(qint64 size, uint32_t seed)
{
    QByteArray b(size, Qt::Uninitialized);
    // Xorshift never leaves a state of zero, so the lowest bit is forced on. An even seed
    // therefore gives the same bytes as the odd one after it, for instance 4 and 5.
    uint32_t x = seed | 1;
    for (qint64 i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x);
    }
    return b;
}

// Waits in the event loop itself, as the application does, so each frame is handled as soon as it arrives (the
// polling wait of the other tests costs a millisecond a block).
bool waitInLoop(const std::function<bool()> &pred, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (pred())
            loop.quit();
    });
    // Naming the loop as the context ties the timer to it: if the wait ends early and the loop is
    // gone, the late timeout is not delivered.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(20);
    // A condition that already holds skips the loop; otherwise it is looked at every 20 ms.
    if (!pred())
        loop.exec();
    // The loop ends in the same way on success and on timeout, so the condition is asked once more
    // to tell them apart.
    return pred();
}

QString md5(const QByteArray &b)
{
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex());
}

} // namespace

// Adds uploads to the disk client fixture. Every test gets a transmitter factory and two callbacks
// that record how each upload ended, by its mission name: finished ones with their new file id in
// uploaded, the others in aborted. The helpers read the server's side of the same uploads.
class DiskUploadTest : public DiskClientTest
{
protected:
    void SetUp() override
    {
        // The base class has to go first, as the client used below comes from it.
        DiskClientTest::SetUp();
        factory = std::make_shared<zam::transfer::TNetWorkFileTransmitterFactory>();
        // The test keeps its own share of the factory so that it can later see from Count that no
        // transmitter is left behind.
        client->SetUploadFactory(factory);
        client->OnUploadedFile = [this](auto *, TZamtrelNetWorkDiskFile *f, const QString &m) { uploaded[m] = f->Id; };
        client->OnUploadFileAborted = [this](auto *, const QString &m) { aborted << m; };
    }

    QString local(const QString &name, const QByteArray &content)
    {
        const QString path = folder.filePath(name);
        // EXPECT is used because the fatal ASSERT form cannot stand in a function that returns a
        // value; a failed write is still reported.
        EXPECT_TRUE(zamtest::writeFile(path, content));
        return path;
    }
    QJsonArray uploads() { return cmd({{"op", "uploads"}}).value("uploads").toArray(); }
    // Adds up the blocks of every upload the server lists, ended ones included, so with several
    // uploads in a test the figure keeps growing.
    int blocksTaken()
    {
        int n = 0;
        for (const auto &u : uploads())
            n += u.toObject().value("blocks").toInt();
        return n;
    }
    // Frames of one command the server received, as hex payloads (data blocks as their lengths).
    QStringList received(int command)
    {
        // The log is not cleared here, so counts cover the whole test so far and callers compare
        // them with earlier ones.
        QStringList out;
        for (const auto &f : cmd({{"op", "received"}}).value("frames").toArray())
            if (f.toArray().at(0).toInt() == command)
                out << f.toArray().at(1).toString();
        return out;
    }

    std::shared_ptr<zam::transfer::TNetWorkFileTransmitterFactory> factory;
    QTemporaryDir folder;
    std::map<QString, uint32_t> uploaded;
    QStringList aborted;
};

TEST_F(DiskUploadTest, SizesAroundTheBlockArriveWholeInOneBlockPerStep)
{
    ASSERT_TRUE(login());
    ASSERT_TRUE(open(client->RootDirectory()));
    const struct
    {
        qint64 size;
        // An empty file still costs one block, and an exact multiple of 4096 does not add an empty
        // one. 3 * 4096 + 17 is 12305 bytes: three full blocks and one of 17.
        int blocks;
    } cases[] = {{0, 1}, {1, 1}, {4096, 1}, {4097, 2}, {3 * 4096 + 17, 4}};
    qint64 total = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray content = pattern(c.size, uint32_t(c.size) + 7);
        const QString mission = QStringLiteral("m%1").arg(c.size);
        client->UploadFile(local(QStringLiteral("f%1.bin").arg(c.size), content), 0, mission);
        // Each upload has to finish before the next starts, because the check below takes the last
        // entry on the server to be this one.
        ASSERT_TRUE(waitFor([&] { return uploaded.count(mission); }));
        const auto stored = cmd({{"op", "file"}, {"id", int(uploaded[mission])}});
        EXPECT_EQ(stored.value("size").toInteger(), c.size);
        EXPECT_EQ(stored.value("md5").toString(), md5(content));
        const QJsonObject up = uploads().last().toObject();
        EXPECT_EQ(up.value("blocks").toInt(), c.blocks);
        EXPECT_EQ(up.value("name").toString(), QStringLiteral("f%1.bin").arg(c.size));
        EXPECT_EQ(uint32_t(up.value("fid").toInt()), uploaded[mission]);
        total += c.size;
    }
    EXPECT_EQ(client->RootDirectory()->Files.size(), std::size(cases));
    // The client adds each finished size to the used space by itself: 0 + 1 + 4096 + 4097 + 12305
    // = 20499.
    EXPECT_EQ(client->UsedSpace(), total);
    EXPECT_TRUE(aborted.isEmpty());
    // The completion callback can come before the upload and its transmitter are released, hence
    // the wait.
    EXPECT_TRUE(waitFor([&] { return client->Uploads().empty() && factory->Count() == 0; }));
}

TEST_F(DiskUploadTest, OfferNamesTheFolderSizeOwnIdAndTheNameWithoutItsFolder)
{
    const uint32_t sub = mkdir(0, "子目录");
    ASSERT_TRUE(login());
    ASSERT_TRUE(open(client->RootDirectory()));
    // Opening the subfolder first makes it the current one, so the new file has to show up in its
    // cached listing without another request.
    ASSERT_TRUE(open(child(client->RootDirectory(), "子目录")));
    client->UploadFile(local("报告 一.txt", "hello"), sub, "m1");
    ASSERT_TRUE(waitFor([&] { return uploaded.count("m1"); }));
    const QStringList offers = received(cmdUploadOffer);
    ASSERT_EQ(offers.size(), 1);
    const QByteArray p = QByteArray::fromHex(offers[0].toLatin1());
    // The fixed part is 4 bytes of folder id, 8 of size and 4 of the client's own upload id. A
    // shorter payload has to stop the test before those offsets are read.
    ASSERT_GE(p.size(), 16);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(p.constData()), sub);
    EXPECT_EQ(qFromLittleEndian<quint64>(p.constData() + 4), 5u);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(p.constData() + 12),
              uint32_t(uploads()[0].toObject().value("uid").toInteger()));
    // The name follows without a length, so it runs to the end of the frame, and none of the local
    // path may stand before it.
    EXPECT_EQ(p.mid(16), QByteArray("\xb1\xa8\xb8\xe6 \xd2\xbb.txt")); // GBK, spaces kept on the disk
    EXPECT_EQ(client->CurrentDirectory()->Files.size(), 1u);
    EXPECT_EQ(client->CurrentDirectory()->Files.front()->Name, "报告 一.txt");
}

TEST_F(DiskUploadTest, SameNameReplacesTheCachedFileAndKeepsUsedSpace)
{
    const uint32_t old = addFile(0, "Photo.JPG", 1000);
    cmd({{"op", "config"}, {"used", 1000}});
    ASSERT_TRUE(login());
    ASSERT_TRUE(open(client->RootDirectory()));
    const QByteArray content = pattern(100 * 1024 + 3, 3);
    client->UploadFile(local("photo.jpg", content), 0, "m1");
    ASSERT_TRUE(waitFor([&] { return uploaded.count("m1"); }, 30000));
    // The names differ only in case, which the disk treats as the same file. The old id must leave
    // the tree, or the folder would show both.
    EXPECT_EQ(client->Tree().FindFile(old), nullptr);
    ASSERT_EQ(client->RootDirectory()->Files.size(), 1u);
    EXPECT_EQ(client->RootDirectory()->Files.front()->Size, content.size());
    // The replaced 1000 bytes are taken off before the new size is added: 1000 - 1000 + 102403.
    EXPECT_EQ(client->UsedSpace(), content.size());
}

TEST_F(DiskUploadTest, FiftyMegabytesArriveByteIdenticalWithProgressOnTheMainThread)
{
    cmd({{"op", "config"}, {"quota_mib", 1000}});
    ASSERT_TRUE(login());
    const QByteArray content = pattern(50 * 1000 * 1000 + 123, 50);
    std::vector<qint64> progress;
    bool offMain = false;
    client->OnUploadingFile = [&](auto *, INetWorkDiskUpload *u, qint64 position) {
        // The flag gathers every call, so a single report from another thread is enough to fail
        // the check after the upload.
        offMain |= QThread::currentThread() != qApp->thread();
        progress.push_back(position);
        EXPECT_EQ(u->MissionID(), "big");
    };
    client->UploadFile(local("big.bin", content), 0, "big");
    // An abort ends the wait as well, so a failed upload does not sit out the two minutes; the
    // next line then tells which it was.
    ASSERT_TRUE(waitInLoop([&] { return uploaded.count("big") || !aborted.isEmpty(); }, 120000));
    ASSERT_TRUE(uploaded.count("big"));
    const auto stored = cmd({{"op", "file"}, {"id", int(uploaded["big"])}});
    EXPECT_EQ(stored.value("size").toInteger(), content.size());
    EXPECT_EQ(stored.value("md5").toString(), md5(content));
    EXPECT_FALSE(offMain);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // A position is the start of a block still to come. The 50000123 bytes make 12207 full blocks
    // and one of 251, so the highest position is 49999872; the end itself is reported by
    // OnUploadedFile and not as progress.
    for (qint64 p : progress)
        EXPECT_TRUE(p > 0 && p < content.size() && p % 4096 == 0) << p;
    EXPECT_EQ(client->UsedSpace(), content.size());
}

TEST_F(DiskUploadTest, CancelStopsTheBlocksTellsTheServerAndReportsOnce)
{
    cmd({{"op", "config"}, {"stall_after_blocks", 5}});
    ASSERT_TRUE(login());
    client->UploadFile(local("c.bin", pattern(100000, 9)), 0, "mc");
    // The file needs 25 blocks and the server stops answering after 5, so the upload is sure to be
    // in the middle when it is cancelled.
    ASSERT_TRUE(waitFor([&] { return blocksTaken() == 5; }));
    ASSERT_EQ(client->Uploads().size(), 1u);
    client->CancelUpload("mc");
    // No wait is needed: CancelUpload reports the abort and drops the upload before it returns.
    EXPECT_EQ(aborted, QStringList{"mc"});
    EXPECT_TRUE(client->Uploads().empty());
    ASSERT_TRUE(waitFor([&] { return uploads()[0].toObject().value("cancelled").toBool(); }));
    const QJsonObject up = uploads()[0].toObject();
    const QStringList ends = received(cmdUploadCancel);
    ASSERT_EQ(ends.size(), 1);
    // The cancel frame starts with the client's own upload id, the one the server stored from the
    // offer.
    EXPECT_EQ(qFromLittleEndian<uint32_t>(QByteArray::fromHex(ends[0].toLatin1()).constData()),
              uint32_t(up.value("uid").toInteger()));
    // The server lets blocks through again: nothing more comes for the cancelled upload. Another upload on the same
    // link goes through whole; when it is done, every block that left came from it.
    const int sent = received(cmdDataBlock).size();
    cmd({{"op", "config"}, {"stall_after_blocks", -1}});
    client->UploadFile(local("d.bin", pattern(30000, 3)), 0, "md");
    // 30000 bytes make 8 blocks, so exactly 8 more frames are expected below.
    ASSERT_TRUE(waitFor([&] { return uploaded.count("md"); }));
    ASSERT_TRUE(roundTrip());
    ASSERT_EQ(uploads().size(), 2);
    EXPECT_EQ(received(cmdDataBlock).size(), sent + uploads()[1].toObject().value("blocks").toInt());
    EXPECT_EQ(uploaded.size(), 1u);
    EXPECT_EQ(aborted.size(), 1);
    EXPECT_TRUE(waitFor([&] { return factory->Count() == 0; }));
    client->CancelUpload("mc"); // nothing left to cancel
    EXPECT_EQ(aborted.size(), 1);
}

TEST_F(DiskUploadTest, AStalledUploadIsNoticedThroughItsLastActiveTick)
{
    auto clock = std::make_shared<PollWatchedClock>(1000, false);
    // The clock goes in before login and stands at 1000 until it is moved, so the idle times below
    // are exact.
    zam::setTickClock(clock);
    cmd({{"op", "config"}, {"stall_after_blocks", 3}});
    ASSERT_TRUE(login());
    client->UploadFile(local("s.bin", pattern(50000, 4)), 0, "ms");
    ASSERT_TRUE(waitFor([&] { return blocksTaken() == 3; }));
    // The last acknowledgement counts as activity: the idle time runs from there.
    ASSERT_TRUE(waitFor([&] { return received(cmdDataBlock).size() == 4; }));
    // The fourth block is sent only after the third acknowledgement was handled, so no more
    // activity can come and the tick is final.
    EXPECT_EQ(client->Uploads().front()->LastActiveTick(), 1000u);
    // At 15000 the upload has been idle for 14000 ms and must go on; the 2000 more make 16000,
    // which is past the limit. The wait for a poll shows that the shorter time was really judged.
    ASSERT_TRUE(clock->advanceAndWaitForPoll(14000));
    EXPECT_TRUE(aborted.isEmpty());
    clock->advance(2000);
    ASSERT_TRUE(waitFor([&] { return !aborted.isEmpty(); }));
    EXPECT_EQ(aborted, QStringList{"ms"});
    EXPECT_TRUE(client->Uploads().empty());
    EXPECT_TRUE(waitFor([&] { return received(cmdUploadCancel).size() == 1; }));
    // Only the upload is given up. The link is healthy and the session has to go on.
    EXPECT_TRUE(client->LoggedIn());
}

// Runs four bad outcomes one after another on a single login and one manual clock. Each upload has
// its own mission name, and the server's setting is put back before the next case, so the order of
// the cases matters.
TEST_F(DiskUploadTest, ServerRefusals)
{
    auto clock = std::make_shared<zam::ManualTickClock>(1000, false);
    zam::setTickClock(clock);
    const QByteArray content = pattern(40000, 5);

    SCOPED_TRACE("a full disk answers 9 instead of the offer's answer; the upload goes after the idle time");
    cmd({{"op", "config"}, {"full", true}});
    ASSERT_TRUE(login());
    bool noSpace = false;
    client->OnNoSpace = [&](auto *) { noSpace = true; };
    client->UploadFile(local("a.bin", content), 0, "full");
    ASSERT_TRUE(waitFor([&] { return noSpace; }));
    // Blocks may leave only after the server has accepted the offer, and a full disk never does.
    EXPECT_TRUE(received(cmdDataBlock).isEmpty());
    clock->advance(16000);
    ASSERT_TRUE(waitFor([&] { return aborted == QStringList{"full"}; }));
    cmd({{"op", "config"}, {"full", false}});

    SCOPED_TRACE("a server asking for other bytes than the next block gets nothing more");
    // After the first block the server should ask for offset 4096 but asks for 8192. Following it
    // would leave a hole in the stored file.
    cmd({{"op", "config"}, {"ack_offset_delta", 4096}});
    client->UploadFile(local("b.bin", content), 0, "wrong");
    ASSERT_TRUE(waitFor([&] { return blocksTaken() == 1; }));
    // The first round trip has the client handle the wrong answer, the second brings what it sent on it.
    ASSERT_TRUE(roundTrip());
    ASSERT_TRUE(roundTrip());
    // The count covers the whole test. It can be 1 because the refused upload before this one sent
    // no block.
    EXPECT_EQ(received(cmdDataBlock).size(), 1);
    clock->advance(16000);
    ASSERT_TRUE(waitFor([&] { return aborted.contains("wrong"); }));
    cmd({{"op", "config"}, {"ack_offset_delta", 0}});

    SCOPED_TRACE("an answer naming no upload of ours is ignored");
    QByteArray stray(9, '\0');
    // The length byte 15 matches the 9 + 6 bytes, so the frame is well formed and is ignored for
    // the ids it names, not for its shape.
    stray[0] = 6;
    stray[1] = 15;
    cmd({{"op", "raw"}, {"hex", QString::fromLatin1((stray + QByteArray(6, '\x01')).toHex())}});

    SCOPED_TRACE("the server closing the link mid-upload aborts it and leaves no file");
    cmd({{"op", "config"}, {"close_after_blocks", 2}});
    client->UploadFile(local("c.bin", content), 0, "closed");
    // The clock is not moved here: losing the link aborts the upload at once, without the idle
    // time.
    ASSERT_TRUE(waitFor([&] { return aborted.contains("closed"); }));
    EXPECT_FALSE(client->LoggedIn());
    EXPECT_TRUE(client->Uploads().empty());
    // None of the uploads in this test finished, so neither the record of finished ones nor the
    // cached root may hold a file.
    EXPECT_TRUE(uploaded.empty());
    EXPECT_TRUE(client->RootDirectory()->Files.empty());
}

TEST_F(DiskUploadTest, AFileThatCannotBeReadRaisesAndSendsNothing)
{
    ASSERT_TRUE(login());
    // The file is opened before the upload is registered or offered, so the caller gets the
    // exception directly and no abort callback follows.
    EXPECT_THROW(client->UploadFile(folder.filePath("missing.bin"), 0, "mx"), zam::Exception);
    EXPECT_TRUE(client->Uploads().empty());
    EXPECT_EQ(factory->Count(), 0);
    // A wrongly sent offer would reach the server before this round trip ends, so the empty log
    // below is proof and not just a matter of timing.
    ASSERT_TRUE(roundTrip());
    EXPECT_TRUE(received(cmdUploadOffer).isEmpty());
}
