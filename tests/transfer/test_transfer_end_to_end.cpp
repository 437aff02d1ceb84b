/*
 * Runs whole file transfers between two clients, alice as `a` and bob as `b`, through a scripted
 * server and, where a test allows it, over a direct link. A test makes a file, has alice offer it
 * and bob accept it, and then waits until the callbacks gathered in an Outcome show how each side
 * ended. Some tests inject frames in the name of a peer instead, to present offers and requests
 * that a normal client would not make. Faults are set up before the step they should hit, and
 * time-outs are reached by advancing protocol time rather than by waiting.
 */
#include "TransferFixture.h"

#include "base/Exception.h"
#include "base/Gbk.h"
#include "client/transfer/BlockSender.h"
#include "client/transfer/FileKey.h"
#include "client/transfer/PtoPFileTransmitter.h"
#include "client/transfer/TransferFrames.h"

#include <QDir>
#include <QJsonArray>
#include <QStorageInfo>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <tuple>

#include <sys/resource.h>

#include <csignal>
#include <deque>

using namespace zam;
using namespace zamtest;

namespace {

// Counts how one side of a transfer ended, so that a test can also see an event that came twice or
// on the wrong side.
struct Outcome
{
    int accepted = 0, refused = 0, canceled = 0, completed = 0;
    QStringList failed;
    // The callbacks keep the address of this object, so it must neither move nor go away while
    // they can still fire. Call it before the request or the receiving starts, or early events are
    // missed.
    void watch(TPtoPFileTransmitter *t)
    {
        t->OnAccepted = [this](TPtoPFileTransmitter *) { ++accepted; };
        t->OnRefused = [this](TPtoPFileTransmitter *) { ++refused; };
        t->OnCanceled = [this](TPtoPFileTransmitter *) { ++canceled; };
        t->OnCompleted = [this](TPtoPFileTransmitter *) { ++completed; };
        t->OnFailed = [this](TFastStreamTransmitter *, const QString &m) { failed << m; };
    }
};

// Files of this process may not grow beyond a size while it lives (the writes past it fail instead of raising the
// signal).
struct FileSizeLimit
{
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // By default this signal ends the process. When it is ignored, a write past the limit
        // returns an error that the code under test can handle.
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Lowering just the soft limit lets the destructor raise it again without special rights.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back first, so no write can meet it once the signal has its old handler
    // again.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }
    rlimit m_old{};
    void (*m_oldSignal)(int) = nullptr;
};

} // namespace

// Adds the usual opening of a transfer to the fixture, so that a test can concentrate on what
// happens after the acceptance.
class TransferEndToEnd : public TransferFixture
{
protected:
    // Alice offers the file, Bob accepts it into his inbox; both transmitters are returned watched.
    std::pair<TPtoPFileTransmitter *, TPtoPFileTransmitter *> sendAndAccept(const QString &path, Outcome &sent,
                                                                            Outcome &got, bool resumeFiles = true)
    {
        // Offers pile up over a test that sends several times, so the new one is recognised by the
        // growing count and not by a fixed number.
        const size_t before = b.offers.size();
        // The last argument holds the offer back until SendRequest(), which leaves time to attach
        // the callbacks.
        TPtoPFileTransmitter *s = a.files->SendFile("bob", path, 0, false);
        sent.watch(s);
        s->SendRequest();
        if (!waitFor([&] { return b.offers.size() > before; }))
            return {s, nullptr};
        // Here too the last argument delays the start: nothing is received until Begin(), after
        // the callbacks are in place.
        TPtoPFileTransmitter *r =
            b.files->AcceptFile(*b.offers.back(), b.inbox.path(), resumeFiles, b.resume.path(), false);
        got.watch(r);
        r->Begin();
        return {s, r};
    }
};

TEST_F(TransferEndToEnd, AFileThroughTheRelayArrivesByteForByte)
{
    // Called before the logins so that no direct link can come up and the blocks have to take the
    // relay.
    refuseDirectLinks();
    loginBoth();
    const QString path = makeFile(source.filePath(QStringLiteral("报告 1.bin")), 3 * 1024 * 1024 + 123, 1);
    Outcome sent, got;
    TPtoPFileTransmitter *s, *r; // named, not bound: lambdas capture them
    std::tie(s, r) = sendAndAccept(path, sent, got);
    ASSERT_TRUE(r);
    ASSERT_TRUE(waitFor([&] { return sent.completed == 1 && got.completed == 1; }, 60000))
        << sent.failed.join(";").toStdString() << got.failed.join(";").toStdString();
    EXPECT_EQ(sent.accepted, 1);
    const QString target = b.inbox.filePath(QStringLiteral("报告 1.bin"));
    EXPECT_EQ(md5File(target), md5File(path));
    // The division rounds down to 768 while the file has 769 blocks, the last of 123 bytes, so
    // this is a lower bound that leaves room for repeats.
    EXPECT_GE(relayedBlocks(), (3 * 1024 * 1024 + 123) / 4096);
    // The partial files are gone once the file is in place.
    EXPECT_TRUE(QDir(b.resume.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(TransferEndToEnd, AFileOverADirectLinkArrivesByteForByte)
{
    loginBoth();
    // The links must stand before the offer is made, otherwise the first blocks could go through
    // the relay and the count of 0 below would fail.
    waitDirectLinks();
    const QString path = makeFile(source.filePath("direct.bin"), 5 * 1024 * 1024 + 7, 2);
    Outcome sent, got;
    TPtoPFileTransmitter *s, *r; // named, not bound: lambdas capture them
    // Without resume files the partial data is kept in the inbox beside the target, which is why
    // the test looks for "direct.bin.DATA" there at the end.
    std::tie(s, r) = sendAndAccept(path, sent, got, false);
    ASSERT_TRUE(r);
    ASSERT_TRUE(waitFor([&] { return sent.completed == 1 && got.completed == 1; }, 60000))
        << sent.failed.join(";").toStdString() << got.failed.join(";").toStdString();
    EXPECT_EQ(md5File(b.inbox.filePath("direct.bin")), md5File(path));
    EXPECT_TRUE(r->DirectLink());
    EXPECT_EQ(relayedBlocks(), 0);
    EXPECT_FALSE(QFile::exists(b.inbox.filePath("direct.bin.DATA")));
}

TEST_F(TransferEndToEnd, BothSidesFreeThePeerLinkBoxesOfFinishedTransfers)
{
    loginBoth();
    waitDirectLinks();
    // Taken after the direct links are up, because the link of the chat holds a box as well and
    // that one has to remain.
    const int boxesA = a.client->ChatPart().Core.Boxes.Count();
    const int boxesB = b.client->ChatPart().Core.Boxes.Count();
    // A deque leaves its elements in place when it grows. In a vector the outcomes would move and
    // the callbacks would point at their old addresses.
    std::deque<Outcome> outcomes;
    std::vector<uint32_t> sentIds, gotIds;
    for (int i = 0; i < 3; ++i) {
        const QString path = makeFile(source.filePath(QString("f%1.bin").arg(i)), 50000 + i, 20 + i);
        Outcome &sent = outcomes.emplace_back();
        Outcome &got = outcomes.emplace_back();
        TPtoPFileTransmitter *s, *r; // named, not bound: lambdas capture them
        std::tie(s, r) = sendAndAccept(path, sent, got, false);
        ASSERT_TRUE(r);
        ASSERT_TRUE(waitFor([&] { return sent.completed == 1 && got.completed == 1; }, 60000))
            << sent.failed.join(";").toStdString() << got.failed.join(";").toStdString();
        // Ids are kept instead of pointers, since Cancel() looks a transfer up by its id and the
        // object goes away with it.
        sentIds.push_back(s->ID);
        gotIds.push_back(r->ID);
    }
    // The chat windows let the finished transfers go; each side's box of a transfer goes with it.
    for (uint32_t id : sentIds)
        a.files->Cancel(id);
    for (uint32_t id : gotIds)
        b.files->Cancel(id);
    EXPECT_TRUE(waitFor([&] { return a.client->ChatPart().Core.Boxes.Count() == boxesA; }))
        << "the sender holds " << a.client->ChatPart().Core.Boxes.Count() << " boxes, " << boxesA << " before";
    EXPECT_TRUE(waitFor([&] { return b.client->ChatPart().Core.Boxes.Count() == boxesB; }))
        << "the receiver holds " << b.client->ChatPart().Core.Boxes.Count() << " boxes, " << boxesB << " before";
    // The box counts alone would not show which box was freed, so the link of the chat is checked
    // separately.
    EXPECT_TRUE(holdsDirectLink(*a.client, "bob")) << "the chat's own link stays";
}

TEST_F(TransferEndToEnd, AWriteThatFailsAfterItsBlockWasAcknowledgedFailsTheTransferAndNeverCompletes)
{
    loginBoth();
    // The 2 MiB file has to exist before the limit is set, as the limit applies to the whole
    // process and would stop makeFile as well.
    const QString path = makeFile(source.filePath("w.bin"), 2 * 1024 * 1024, 9);
    waitDirectLinks();
    // The receiver acknowledges a block before writing it: its writes past 256 KiB fail after the acknowledgement.
    const FileSizeLimit limit(256 * 1024);
    Outcome sent, got;
    TPtoPFileTransmitter *s, *r; // named, not bound: lambdas capture them
    std::tie(s, r) = sendAndAccept(path, sent, got);
    ASSERT_TRUE(r);
    ASSERT_TRUE(waitFor([&] { return !got.failed.isEmpty(); }, 60000));
    EXPECT_TRUE(r->DirectLink());
    // No acknowledgement comes after the failure: the sender ends when the link stays silent.
    EXPECT_TRUE(advance(40000, [&] { return !sent.failed.isEmpty(); }));
    // Several blocks may fail to be written, but the failure is reported once.
    EXPECT_EQ(got.failed.size(), 1);
    EXPECT_EQ(sent.completed + got.completed, 0);
    // The file must not appear under its final name, as the user would take it for a complete one.
    EXPECT_FALSE(QFile::exists(b.inbox.filePath("w.bin")));
}

// The file being sent is cut short after it was offered: the sender fails as soon as it reads past the new end, and
// says why, instead of going silent until the link is declared lost thirty seconds later. Protocol time stands still
// here, so no time-out can end it.
TEST_F(TransferEndToEnd, ASourceFileCutShortWhileSendingFailsTheTransferAtOnceWithTheReason)
{
    refuseDirectLinks();
    loginBoth();
    const QString path = makeFile(source.filePath("cut.bin"), 2 * 1024 * 1024, 11);
    Outcome sent, got;
    const size_t before = b.offers.size();
    // The steps of sendAndAccept are spelled out here because the file has to be cut between the
    // offer and the acceptance.
    TPtoPFileTransmitter *s = a.files->SendFile("bob", path, 0, false);
    ASSERT_TRUE(s);
    sent.watch(s);
    s->SendRequest();
    ASSERT_TRUE(waitFor([&] { return b.offers.size() > before; }));
    // Open for sending already; cut on disk before the first block leaves.
    ASSERT_TRUE(QFile::resize(path, 300 * 1024));
    // The acceptance starts the stream with the offered 2 MiB, or 512 blocks, of which the cut
    // file can still supply the first 75.
    TPtoPFileTransmitter *r = b.files->AcceptFile(*b.offers.back(), b.inbox.path(), true, b.resume.path(), false);
    got.watch(r);
    r->Begin();
    ASSERT_TRUE(waitFor([&] { return !sent.failed.isEmpty(); }, 30000)) << "the sender never gave up";
    // Exactly one failure with the text for a shortened source. A time-out would bring a different
    // message.
    EXPECT_EQ(sent.failed, QStringList({zam::transfer::SourceCutShortText()}));
    EXPECT_EQ(sent.completed + got.completed, 0);
    EXPECT_FALSE(QFile::exists(b.inbox.filePath("cut.bin")));
}

TEST_F(TransferEndToEnd, CancelFromEitherSideReachesTheOther)
{
    refuseDirectLinks();
    // The blocks never arrive, so the transfers stay open until someone cancels.
    dropRelayed({65});
    loginBoth();
    const QString path = makeFile(source.filePath("c.bin"), 100000, 3);
    {
        Outcome sent, got;
        TPtoPFileTransmitter *s, *r; // named, not bound: lambdas capture them
        std::tie(s, r) = sendAndAccept(path, sent, got);
        ASSERT_TRUE(r);
        ASSERT_TRUE(waitFor([&] { return sent.accepted == 1; }));
        // The first round cancels on the sending side, so the event is expected at the receiver
        // and the receiver's transmitter must be gone.
        a.files->Cancel(s->ID);
        ASSERT_TRUE(waitFor([&] { return got.canceled == 1; }));
        EXPECT_EQ(sent.canceled, 0); // the side that cancels hears nothing back
        EXPECT_FALSE(b.files->Find(r->ID));
    }
    {
        Outcome sent, got;
        TPtoPFileTransmitter *s, *r; // named, not bound: lambdas capture them
        std::tie(s, r) = sendAndAccept(path, sent, got);
        ASSERT_TRUE(r);
        ASSERT_TRUE(waitFor([&] { return sent.accepted == 1; }));
        // Read before the cancel, because the sending transmitter is freed when the abort reaches
        // it.
        const uint32_t senderId = s->ID;
        b.files->Cancel(r->ID);
        ASSERT_TRUE(waitFor([&] { return sent.canceled == 1; }));
        EXPECT_FALSE(a.files->Find(senderId));
        EXPECT_FALSE(QFile::exists(b.inbox.filePath("c.bin")));
    }
    {
        // Withdrawn before the answer: the offer is gone on the other side.
        const size_t before = b.offers.size();
        TPtoPFileTransmitter *s = a.files->SendFile("bob", path, 0);
        ASSERT_TRUE(waitFor([&] { return b.offers.size() > before; }));
        // Cancel() lets the transmitter go, so the id is copied while the pointer is still valid.
        const uint32_t id = s->ID;
        a.files->Cancel(id);
        ASSERT_TRUE(waitFor([&] { return b.withdrawn.size() == 1; }));
        EXPECT_EQ(b.withdrawn.front(), "alice/" + QString::number(id));
        // The test still holds the withdrawn offer, as a window showing it might, and accepting it
        // late has to throw.
        EXPECT_THROW(b.files->AcceptFile(*b.offers.back(), b.inbox.path(), true, b.resume.path()), zam::Exception);
    }
}

TEST_F(TransferEndToEnd, ACutTransferResumesToTheSameBytes)
{
    refuseDirectLinks();
    loginBoth();
    const qint64 size = 8 * 1024 * 1024 + 5;
    const QString path = makeFile(source.filePath("r.bin"), size, 4);
    qint64 cutAt = 0;
    {
        Outcome sent, got;
        TPtoPFileTransmitter *s, *r; // named, not bound: lambdas capture them
        std::tie(s, r) = sendAndAccept(path, sent, got);
        ASSERT_TRUE(r);
        // The key names the partial files in the resume folder, and it is needed after the sender
        // is gone.
        const QString key = s->FileKey; // the sender is freed when the abort reaches it
        // Waiting for more than 256 KiB makes sure that blocks were written and a resume position
        // above 0 was stored before the cut.
        ASSERT_TRUE(waitFor([&] { return r->TransmitedBytes() > 256 * 1024; }, 30000));
        b.files->Cancel(r->ID); // the cut
        ASSERT_TRUE(waitFor([&] { return sent.canceled == 1; }));
        EXPECT_FALSE(QFile::exists(b.inbox.filePath("r.bin")));
        QFile rsum(QDir(b.resume.path()).filePath(key + ".RSUM"));
        ASSERT_TRUE(rsum.open(QIODevice::ReadOnly));
        const QByteArray raw = rsum.readAll();
        // The position is stored as eight bytes, little-endian. It must lie strictly inside the
        // file, or the second attempt would not test a resume.
        ASSERT_EQ(raw.size(), 8);
        cutAt = qFromLittleEndian<qint64>(raw.constData());
        EXPECT_GT(cutAt, 0);
        EXPECT_LT(cutAt, size);
    }
    // Repeats are measured from here. With a cut at 1 MiB the remaining 7340037 bytes make 1793
    // blocks, and the check at the end allows 1803, ten to spare.
    const int blocksBefore = relayedBlocks();
    Outcome sent, got;
    TPtoPFileTransmitter *s, *r; // named, not bound: lambdas capture them
    // The same path gives the same key, and this is how the second attempt finds the partial files
    // of the first.
    std::tie(s, r) = sendAndAccept(path, sent, got);
    ASSERT_TRUE(r);
    ASSERT_TRUE(waitFor([&] { return sent.completed == 1 && got.completed == 1; }, 60000))
        << got.failed.join(";").toStdString();
    EXPECT_EQ(r->ResumePosition, cutAt);
    EXPECT_EQ(md5File(b.inbox.filePath("r.bin")), md5File(path));
    // Only the rest travelled again.
    EXPECT_LE(relayedBlocks() - blocksBefore, int((size - cutAt) / 4096) + 1 + 10);
}

TEST_F(TransferEndToEnd, OfferedNamesThatLeaveTheFolderAreRefused)
{
    loginBoth();
    // Covers a step up with either kind of slash, a subfolder, an absolute path and a bare "..",
    // each of which would put the file somewhere other than directly in the inbox.
    const char *names[] = {"../evil.txt", "..\\evil.txt", "sub/evil.txt", "/etc/evil", ".."};
    int n = 0;
    for (const char *name : names) {
        // A scripted peer: the offer as the server would pass it on from alice.
        QByteArray payload;
        // The fields follow in the order of the offer: length and name of the sender, kind,
        // transfer id, size, 16 key bytes, length and GBK bytes of the file name, and the preview
        // flag.
        payload += char(5);
        payload += "alice";
        payload += char(0);
        // Each offer gets its own id, so that none is taken for a repeat of the one before.
        const uint32_t id = 900 + n++;
        payload += QByteArray(reinterpret_cast<const char *>(&id), 4);
        const quint64 size = 10;
        payload += QByteArray(reinterpret_cast<const char *>(&size), 8);
        payload += QByteArray(16, 'k');
        const QByteArray gbk = gbkEncode(QString::fromUtf8(name));
        const quint16 len = quint16(gbk.size());
        payload += QByteArray(reinterpret_cast<const char *>(&len), 2) + gbk;
        payload += char(0);
        const size_t before = b.offers.size();
        // The server is given the command code and the payload as hex, without the three header
        // bytes of a frame.
        ASSERT_TRUE(fake.command({{"cmd", "transfer_inject"},
                                  {"to", "bob"},
                                  {"code", 61},
                                  {"payload", QString::fromLatin1(payload.toHex())}})
                        .value("ok")
                        .toBool());
        ASSERT_TRUE(waitFor([&] { return b.offers.size() > before; }));
        // AcceptFile has to throw. Reaching the line after it is the failure, and the message must
        // quote the refused name.
        try {
            b.files->AcceptFile(*b.offers.back(), b.inbox.path(), true, b.resume.path());
            ADD_FAILURE() << name << " accepted";
        } catch (const zam::Exception &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(name))) << e.message().toStdString();
        }
    }
    // Folders are listed too, so a "sub" created before the refusal would be noticed.
    EXPECT_TRUE(QDir(b.inbox.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(TransferEndToEnd, TheSameFileTwiceToOneUserIsRefusedAnEmptyFileCompletesAtOnce)
{
    refuseDirectLinks();
    loginBoth();
    // An empty file has no blocks, so no data or acknowledgement can bring about the end; both
    // sides have to complete without one.
    const QString path = makeFile(source.filePath("empty.txt"), 0, 5);
    Outcome sent, got;
    TPtoPFileTransmitter *s, *r; // named, not bound: lambdas capture them
    std::tie(s, r) = sendAndAccept(path, sent, got);
    ASSERT_TRUE(r);
    ASSERT_TRUE(waitFor([&] { return sent.completed == 1 && got.completed == 1; }))
        << sent.completed << got.completed << sent.failed.join(";").toStdString() << got.failed.join(";").toStdString();
    QFileInfo info(b.inbox.filePath("empty.txt"));
    // The receiver must still create the file, even though nothing was ever written to it.
    EXPECT_TRUE(info.exists());
    EXPECT_EQ(info.size(), 0);

    const QString big = makeFile(source.filePath("twice.bin"), 10000, 6);
    // Bob does not answer this offer, so the first transfer is still open when the same path is
    // sent again.
    a.files->SendFile("bob", big, 0);
    try {
        a.files->SendFile("bob", big, 0);
        ADD_FAILURE() << "second send accepted";
    } catch (const zam::Exception &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("未能发送文件：") + big + QStringLiteral("\r\r已存在一个相同的文件传输任务"));
    }
}

TEST_F(TransferEndToEnd, AFileAbove4GiBResumesNearItsEnd)
{
    refuseDirectLinks();
    loginBoth();
    // A sparse 5 GiB file with a tail of known bytes; the receiver already holds all but its last 64 KiB.
    const qint64 size = (qint64(5) << 30) + 4097;
    // This is 5 GiB - 64 KiB, a multiple of 4096, so the resume falls on a block border. What is
    // missing is 64 KiB + 4097 bytes.
    const qint64 held = size - 4097 - 64 * 1024;
    const QString path = source.filePath("huge.img");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Growing the file without writing leaves a hole that reads as zeros, so on file systems
        // with sparse files the 5 GiB take little space.
        ASSERT_TRUE(f.resize(size));
        ASSERT_TRUE(f.seek(size - 100 * 1024));
        QByteArray tail(100 * 1024, '\0');
        QRandomGenerator(9).fillRange(reinterpret_cast<quint32 *>(tail.data()), tail.size() / 4);
        f.write(tail);
    }
    // The key is derived here just as for the sender, so the partial files placed under this name
    // are found when the offer is accepted.
    const QString key = transfer::FileKeyText(transfer::FileKeyDigest(path));
    {
        // The partial files of the earlier attempt: the same bytes up to `held`, and the resume position.
        QFile data(QDir(b.resume.path()).filePath(key + ".DATA"));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        ASSERT_TRUE(data.resize(held));
        QFile src(path);
        ASSERT_TRUE(src.open(QIODevice::ReadOnly));
        src.seek(size - 100 * 1024);
        data.seek(size - 100 * 1024);
        // The random tail begins 32767 bytes before `held`, and these must be in the partial file
        // as well. Everything before them is zero in both files.
        data.write(src.read(held - (size - 100 * 1024)));
        QFile rsum(QDir(b.resume.path()).filePath(key + ".RSUM"));
        ASSERT_TRUE(rsum.open(QIODevice::WriteOnly));
        QByteArray raw(8, '\0');
        qToLittleEndian<qint64>(held, raw.data());
        rsum.write(raw);
    }
    Outcome sent, got;
    TPtoPFileTransmitter *s, *r; // named, not bound: lambdas capture them
    std::tie(s, r) = sendAndAccept(path, sent, got);
    ASSERT_TRUE(r);
    EXPECT_EQ(b.offers.back()->FileSize, size);
    ASSERT_TRUE(waitFor([&] { return sent.completed == 1 && got.completed == 1; }, 60000))
        << got.failed.join(";").toStdString();
    // A position above 4 GiB has to reach the transmitter whole; cut to 32 bits it would point
    // about 1 GiB into the file.
    EXPECT_EQ(r->ResumePosition, held);
    // The missing 69633 bytes are 17 full blocks and one of a single byte, 18 in all, so the bound
    // leaves room for one repeat.
    EXPECT_LE(relayedBlocks(), 17 + 2);
    const QString target = b.inbox.filePath("huge.img");
    EXPECT_EQ(QFileInfo(target).size(), size);
    QFile a1(path), b1(target);
    ASSERT_TRUE(a1.open(QIODevice::ReadOnly) && b1.open(QIODevice::ReadOnly));
    // Comparing the last 100 KiB covers the end of the held part, the seam and everything sent
    // now, without reading 5 GiB twice.
    a1.seek(size - 100 * 1024);
    b1.seek(size - 100 * 1024);
    EXPECT_EQ(a1.read(100 * 1024), b1.read(100 * 1024));
}

TEST_F(TransferEndToEnd, ATransferThatHearsNothingForThirtySecondsFailsOnBothSides)
{
    refuseDirectLinks();
    dropRelayed({65});
    loginBoth();
    const QString path = makeFile(source.filePath("t.bin"), 100000, 8);
    Outcome sent, got;
    TPtoPFileTransmitter *s, *r; // named, not bound: lambdas capture them
    std::tie(s, r) = sendAndAccept(path, sent, got);
    ASSERT_TRUE(r);
    // Both sides must be running before the clock moves, otherwise the advance would not measure
    // the silence of a running stream.
    ASSERT_TRUE(waitFor([&] { return s->Running() && r->Running(); }));
    // 20 seconds of silence lie below the thirty and must not end anything. The next 20 bring the
    // total to at most 40 and have to end both sides.
    advance(20000);
    EXPECT_TRUE(sent.failed.isEmpty());
    EXPECT_TRUE(advance(20000, [&] { return sent.failed.size() == 1 && got.failed.size() == 1; }));
    EXPECT_EQ(sent.failed, QStringList{QStringLiteral("连接已断开")});
    EXPECT_EQ(got.failed, QStringList{QStringLiteral("连接已断开")});
    // Ended transmitters are freed two minutes later.
    const uint32_t sid = s->ID, rid = r->ID;
    // 130 seconds pass the two minutes with a little to spare. The lookup goes by id, because the
    // pointers are no longer valid once the transmitters are freed.
    EXPECT_TRUE(advance(130000, [&] { return !a.files->Find(sid) && !b.files->Find(rid); }));
}

TEST_F(TransferEndToEnd, AnOfferLargerThanTheFreeSpaceIsRefusedBeforeAnythingIsMade)
{
    login(b, "bob");
    // Measured in the resume folder, since the partial data is stored there.
    const int64_t free = QStorageInfo(b.resume.path()).bytesAvailable();
    // QStorageInfo reports -1 when it cannot tell, and that would make the offered size
    // meaningless.
    ASSERT_GT(free, 0);
    // A scripted peer offers a file far larger than the disk holds.
    zam::transfer::TOfferFrame offer;
    offer.name = "alice";
    offer.transfer = 901;
    // The extra 1 GiB keeps the offer too large even if other programs free some space while the
    // test runs.
    offer.size = free + (int64_t(1) << 30);
    offer.key = QByteArray(16, '\x5a');
    offer.fileName = "huge.bin";
    ASSERT_TRUE(fake.command({{"cmd", "transfer_inject"},
                              {"to", "bob"},
                              {"code", 61},
                              {"payload", QString::fromLatin1(zam::transfer::BuildFileOffer(offer).mid(3).toHex())}})
                    .value("ok")
                    .toBool());
    ASSERT_TRUE(waitFor([&] { return b.offers.size() == 1; }));
    ASSERT_EQ(b.offers.back()->FileSize, offer.size);
    try {
        b.files->AcceptFile(*b.offers.back(), b.inbox.path(), true, b.resume.path());
        ADD_FAILURE() << "accepted";
    } catch (const zam::Exception &e) {
        // The message has to carry the system's own text for a full disk, so the user learns the
        // real reason.
        EXPECT_TRUE(e.message().contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << e.message().toStdString();
    }
    // The refusal has to come before any side effect: no file in either folder and no transmitter
    // left registered.
    EXPECT_TRUE(QDir(b.inbox.path()).isEmpty());
    EXPECT_TRUE(QDir(b.resume.path()).isEmpty());
    EXPECT_EQ(b.client->Transmitters().Count(), 0);
}

TEST_F(TransferEndToEnd, AReceiverAskingForOneByteBlocksCannotMakeTheSenderAllocate)
{
    login(a, "alice");
    const QString file = makeFile(source.filePath("three.bin"), 3 << 20, 11);
    TPtoPFileTransmitter *t = a.files->SendFile("bob", file, 0);
    ASSERT_TRUE(t);
    // A scripted "bob" accepts and starts the stream with blocks of one byte: three million blocks.
    auto inject = [&](uint8_t code, const QByteArray &frame) {
        ASSERT_TRUE(fake.command({{"cmd", "transfer_inject"},
                                  {"to", "alice"},
                                  {"code", code},
                                  {"payload", QString::fromLatin1(frame.mid(3).toHex())}})
                        .value("ok")
                        .toBool());
    };
    inject(62, zam::transfer::BuildFileAnswer({"bob", true, t->ID, 555}));
    // The start frame has to wait for this, since a stream can begin only for a transfer that was
    // accepted.
    ASSERT_TRUE(waitFor([&] { return t->Accepted; }));
    // The fields after the name are the transfer id, the box id 0, a block size of 1 and the
    // resume position 0.
    inject(67, zam::transfer::BuildStreamStart({"bob", t->ID, 0, 1, 0}));
    ASSERT_TRUE(waitFor([&] { return t->Running(); }));
    EXPECT_EQ(t->BlockSize, 1);
    // Shows that a table exists at all; with no table the upper bound that follows would hold
    // without proving anything.
    EXPECT_GT(t->SendTableBytes(), 0u);
    // A bit for each of the 3145728 blocks would take 393216 bytes, so the bound tells a window
    // from a table of the whole file.
    EXPECT_LE(t->SendTableBytes(), size_t(zam::transfer::SendWindowBlocks / 8 + 1024));
    a.files->Cancel(t->ID);
}

TEST_F(TransferEndToEnd, ControlCharactersInAnOfferedNameBecomeUnderscores)
{
    login(b, "bob");
    zam::transfer::TOfferFrame offer;
    offer.name = "alice";
    offer.transfer = 902;
    offer.size = 10;
    offer.key = QByteArray(16, '\x5b');
    // Holds four control characters: a line feed, an escape, a bell and a delete. The "[2J" after
    // the escape is plain text and stays.
    offer.fileName = QString("run\n\x1b[2J\x07me") + QChar(0x7F) + ".sh";
    ASSERT_TRUE(fake.command({{"cmd", "transfer_inject"},
                              {"to", "bob"},
                              {"code", 61},
                              {"payload", QString::fromLatin1(zam::transfer::BuildFileOffer(offer).mid(3).toHex())}})
                    .value("ok")
                    .toBool());
    ASSERT_TRUE(waitFor([&] { return b.offers.size() == 1; }));
    TPtoPFileTransmitter *t = b.files->AcceptFile(*b.offers.back(), b.inbox.path(), true, b.resume.path(), false);
    ASSERT_TRUE(t);
    // Each control character becomes one underscore, so the first two give "__", and the length of
    // the name does not change.
    EXPECT_EQ(QFileInfo(t->FileName).fileName(), "run__[2J_me_.sh");
    // The transmitter holds the resolved path, so the inbox path is resolved as well; a temporary
    // folder reached through a link would otherwise compare as different.
    EXPECT_EQ(QFileInfo(t->FileName).absolutePath(), QDir(b.inbox.path()).canonicalPath());
    b.files->Cancel(t->ID);
}
