/*
 * Connects a TBlockingTCPClient to a FakeServer over loopback TCP and checks both directions of
 * the stream. ServerLink reads through a dispatcher, scrambles each outgoing frame in a send hook
 * and takes the key from the server's hello. FakeLink::SetUp waits for that key before a test may
 * send, since the server reads frames with the same key. The tests then compare what was sent with
 * what came out at the other end.
 */
#include "client/net/BlockingTCPClient.h"
#include "client/protocol/BotEncrypty.h"
#include "client/protocol/CommandDispatcher.h"
#include "client/protocol/MessageFrame.h"

#include "FakeServer.h"
#include "common/TestUtil.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRandomGenerator>

#include <thread>

using namespace zam;
using zamtest::FakeServer;
using zamtest::waitFor;

namespace {

// A server link as the protocol client wires it: the dispatcher reads, the scrambler hooks every send, and the hello
// loads the key.
struct ServerLink
{
    TBlockingTCPClient link;
    TBotEncrypty scrambler;
    CommandIndex index;
    Registrations tokens;
    CommandDispatcher dispatcher{index};
    QByteArray helloKey;
    int workMode = -1;
    QList<QPair<int, QByteArray>> handled;
    int disconnects = 0;

    explicit ServerLink(int port)
    {
        dispatcher.Attach(link);
        // The hook changes the bytes in place just before they leave, so callers pass plain frames
        // to Send.
        link.OnBeforeSend = [this](TBlockingTCPClient *, char *b, int n) { scrambler.TransformFrame(b, n); };
        link.OnDisconnect = [this](TBlockingTCPClient *) { ++disconnects; };
        // The hello payload is read as 4 skipped bytes, 1 byte of work mode and 8 bytes of key, 13
        // in all.
        tokens += index.Register(1, [this](const QByteArray &p) {
            MessageFrameReader r(p);
            r.skip(4);
            workMode = r.u8();
            helloKey = r.bytes(8);
            scrambler.SetKey(reinterpret_cast<const uint8_t *>(helloKey.constData()));
        });
        // The code is captured by value because the loop variable is gone when the handler runs.
        // Code 21 gets no handler, which lets a test use it as an unknown one.
        for (uint8_t code : {5, 7, 58})
            tokens += index.Register(code, [this, code](const QByteArray &p) { handled.append({code, p}); });
        link.SetHost(QStringLiteral("127.0.0.1"));
        link.SetPort(port);
    }
};

QByteArray randomPayload(QRandomGenerator &rng, int maxSize)
{
    // The upper bound of bounded is exclusive, hence the + 1: sizes run from 0 to maxSize, and an
    // empty payload can occur.
    QByteArray b(int(rng.bounded(0, maxSize + 1)), '\0');
    for (auto &c : b)
        c = char(rng.bounded(256));
    return b;
}

} // namespace

class FakeLink : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on a connected
    // link, a loaded key and a valid session id.
    void SetUp() override
    {
        ASSERT_TRUE(fake.isRunning()) << "the messaging fake did not start: " << fake.log().toStdString();
        fake.config(1);
        link = std::make_unique<ServerLink>(fake.port());
        link->link.Connect();
        ASSERT_TRUE(waitFor([&] { return !link->helloKey.isEmpty(); }));
        const QList<int> ids = fake.waitSessions(1);
        ASSERT_EQ(ids.size(), 1);
        session = ids[0];
    }

    // Declared before link, so the client is destroyed while the server still exists.
    FakeServer fake;
    std::unique_ptr<ServerLink> link;
    int session = 0;
};

TEST_F(FakeLink, FramesScrambledFromTwoThreadsAreReadBackByTheServer)
{
    EXPECT_EQ(link->helloKey, fake.sessionKey(session));
    EXPECT_EQ(link->workMode, 1);

    // Two senders share the link; the key advances in the order frames leave, whichever thread sends them.
    const int perThread = 300;
    // All frames are built before either thread starts; the threads then only send, and the lists
    // serve as the expected result.
    QList<QByteArray> mainFrames, workerFrames;
    QRandomGenerator rng(42);
    for (int i = 0; i < perThread; ++i) {
        mainFrames.append(
            MessageFrameWriter(58).u32(i).s8(QStringLiteral("你好%1").arg(i)).bytes(randomPayload(rng, 600)).frame());
        workerFrames.append(MessageFrameWriter(19).u32(i).bytes(randomPayload(rng, 2000)).frame());
    }
    mainFrames.append(MessageFrameWriter(30).frame()); // an empty payload leaves the key alone
    std::thread worker([&] {
        for (const QByteArray &f : workerFrames)
            link->link.Send(f);
    });
    for (const QByteArray &f : mainFrames)
        link->link.Send(f);
    worker.join();

    // 300 frames from each thread and the one empty frame make 601.
    const auto got = fake.received(2 * perThread + 1, session, 30);
    QList<QByteArray> gotMain, gotWorker;
    // The order between the threads is not fixed, so the frames are sorted by code (only the
    // worker uses 19) and order is checked within each sender. A frame scrambled out of step with
    // the key would come back with a different payload.
    for (const auto &f : got)
        (f.code == 19 ? gotWorker : gotMain).append(MessageFrameWriter(f.code).bytes(f.payload).frame());
    ASSERT_EQ(gotMain.size(), mainFrames.size());
    ASSERT_EQ(gotWorker.size(), workerFrames.size());
    for (int i = 0; i < mainFrames.size(); ++i)
        ASSERT_EQ(gotMain[i], mainFrames[i]) << "main-thread frame " << i;
    for (int i = 0; i < workerFrames.size(); ++i)
        ASSERT_EQ(gotWorker[i], workerFrames[i]) << "worker frame " << i;
}

TEST_F(FakeLink, ServerFramesSplitAcrossReadsAreCutAndUnknownCodesSkipped)
{
    const QByteArray a = MessageFrameWriter(5).s16(QStringLiteral("好友列表")).frame();
    const QByteArray unknown = MessageFrameWriter(21).u32(9).frame();
    const QByteArray b = MessageFrameWriter(7).bytes(QByteArray(5000, 'q')).frame();
    const QByteArray c = MessageFrameWriter(58).frame();
    const QByteArray stream = a + unknown + b + c;
    // The first pieces, 1 and 2 bytes long, split the header of the first frame. The 5003-byte
    // frame is longer than any piece and has to be gathered from several reads.
    ASSERT_TRUE(fake.sendRaw(session, stream, {1, 2, 4, int(a.size()), 3000, 7}, 20));
    // Four frames were sent but three are awaited: the one with code 21 must be dropped without
    // closing the link.
    ASSERT_TRUE(waitFor([&] { return link->handled.size() == 3; }));
    EXPECT_EQ(link->handled[0], qMakePair(5, a.mid(3)));
    EXPECT_EQ(link->handled[1], qMakePair(7, b.mid(3)));
    EXPECT_EQ(link->handled[2], qMakePair(58, QByteArray()));
    EXPECT_TRUE(link->link.Connected());

    // Scripted answers reach the dispatcher like any other server frame.
    ASSERT_TRUE(fake.script(4, {{5, QByteArray("x")}, {7, QByteArray("y")}}));
    link->link.Send(MessageFrameWriter(4).frame());
    ASSERT_TRUE(waitFor([&] { return link->handled.size() == 5; }));
    EXPECT_EQ(link->handled[3], qMakePair(5, QByteArray("x")));
    EXPECT_EQ(link->handled[4], qMakePair(7, QByteArray("y")));
}

TEST_F(FakeLink, AnImpossibleFrameLengthEndsTheLink)
{
    const QByteArray good = MessageFrameWriter(5).frame();
    // The bytes 05 02 00 are code 5 with length 2, less than the header itself. The frame before
    // them is handled, the one after them is not.
    ASSERT_TRUE(fake.sendRaw(session, good + QByteArray::fromHex("050200") + good));
    ASSERT_TRUE(waitFor([&] { return link->disconnects == 1; }));
    EXPECT_EQ(link->handled.size(), 1);
    EXPECT_FALSE(link->link.Connected());
    // The server has to see the session go too, which shows that the connection was really closed
    // and not just marked so on this side.
    EXPECT_TRUE(waitFor([&] { return fake.command({{"cmd", "sessions"}}).value("sessions").toArray().isEmpty(); }));
}
