// How a link behaves when its peer or its own handlers are slow: sending never waits on the socket, and a handler
// that opens a nested event loop does not stop the connection from being read.
#include "client/net/BlockingTCPClient.h"
#include "client/net/BlockingTCPServer.h"
#include "client/net/SendQueue.h"

#include "base/MainThread.h"
#include "common/TestUtil.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <thread>

using namespace zam;
using zamtest::waitFor;

namespace {

// A loopback listener that accepts one peer and then only does what the test tells it: it never reads by itself.
struct RawPeer
{
    int listenFd = -1;
    int fd = -1;
    int port = 0;

    RawPeer()
    {
        listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        // A small window fills at once when nobody reads.
        int small = 4096;
        ::setsockopt(listenFd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listenFd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        socklen_t len = sizeof sa;
        ::getsockname(listenFd, reinterpret_cast<sockaddr *>(&sa), &len);
        port = ntohs(sa.sin_port);
        ::listen(listenFd, 1);
    }
    ~RawPeer()
    {
        if (fd >= 0)
            ::close(fd);
        ::close(listenFd);
    }
    void acceptOne() { fd = ::accept(listenFd, nullptr, nullptr); }
    void write(const QByteArray &b) const
    {
        qsizetype done = 0;
        while (done < b.size()) {
            const ssize_t n = ::send(fd, b.constData() + done, size_t(b.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += n;
        }
    }
};

// A thread writing to the peer, joined when the test ends, early ones included: the peer's socket is shut first, so a
// write still waiting for a reader returns, and the thread never outlives the peer it writes to.
struct PeerWriter
{
    RawPeer &peer;
    std::thread thread;
    ~PeerWriter()
    {
        if (!thread.joinable())
            return;
        ::shutdown(peer.fd, SHUT_RDWR);
        thread.join();
    }
};

QByteArray flowPattern(int size, int seed = 0)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 131 + seed) & 0xFF);
    return b;
}

} // namespace

TEST(LinkFlow, APeerThatStopsReadingEndsTheLinkAfterTheSendTimeoutWithoutHoldingTheCaller)
{
    RawPeer peer;
    TBlockingTCPClient link;
    link.SetHost(QStringLiteral("127.0.0.1"));
    link.SetPort(peer.port);
    link.SetSendTimeout(300);
    std::atomic<int> disconnects{0};
    link.OnReceive = [](TBlockingTCPClient *, TBlockingTCPClientRecvThread *, int) {};
    link.OnDisconnect = [&](TBlockingTCPClient *) { ++disconnects; };
    link.Connect();
    peer.acceptOne();

    // Far more than the socket buffers hold: with a blocking send the main thread would stay in Send for ever.
    const QByteArray block = flowPattern(64 * 1024);
    for (int i = 0; i < 64; ++i)
        link.Send(block);
    EXPECT_GT(link.ReceiveThread()->QueuedBytes(), 0);

    // The main thread keeps turning meanwhile; the writer gives up after the time-out and the link ends once.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    ASSERT_TRUE(waitFor([&] { return disconnects == 1; }, 10000));
    EXPECT_GT(ticks, 5);
    EXPECT_FALSE(link.Connected());
    // A send on the ended link is quiet.
    link.Send(block);
    EXPECT_EQ(disconnects, 1);
}

TEST(LinkFlow, AServerConnectionWhosePeerStopsReadingIsDisconnected)
{
    TBlockingTCPServer server;
    server.SetSendTimeout(300);
    std::vector<TRecvThread *> connections;
    std::atomic<int> disconnects{0};
    server.OnClientConnect = [&](TBlockingTCPServer *, TRecvThread *c) { connections.push_back(c); };
    server.OnClientDisconnect = [&](TBlockingTCPServer *, TRecvThread *) { ++disconnects; };
    server.OnReceive = [](TBlockingTCPServer *, TRecvThread *, int) {};
    server.Open(0);

    // A client that connects and never reads.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(uint16_t(server.Port()));
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
    ASSERT_TRUE(waitFor([&] { return connections.size() == 1; }));

    const QByteArray block = flowPattern(64 * 1024);
    for (int i = 0; i < 64; ++i)
        connections[0]->Send(block);
    EXPECT_TRUE(waitFor([&] { return disconnects == 1; }, 10000));
    ::close(fd);
}

TEST(LinkFlow, QueuedBytesStillLeaveWhenTheLinkIsClosedRightAfterSending)
{
    TBlockingTCPServer server;
    QByteArray received;
    server.OnReceive = [&](TBlockingTCPServer *, TRecvThread *c, int) {
        QByteArray b(c->Available(), '\0');
        c->ReadData(b.data(), 0, c->Available());
        received += b;
    };
    server.Open(0);
    TBlockingTCPClient link;
    link.SetHost(QStringLiteral("127.0.0.1"));
    link.SetPort(server.Port());
    link.Connect();
    // A goodbye frame sent just before the close must not be lost in the queue.
    const QByteArray last = flowPattern(300000, 7);
    link.Send(last);
    link.Disconnect();
    EXPECT_TRUE(waitFor([&] { return received.size() >= last.size(); }, 10000));
    EXPECT_EQ(received, last);
}

TEST(LinkFlow, ANestedEventLoopInsideAHandlerNeitherStopsReadingNorReentersTheLink)
{
    RawPeer peer;
    TBlockingTCPClient link;
    link.SetHost(QStringLiteral("127.0.0.1"));
    link.SetPort(peer.port);

    const QByteArray rest = flowPattern(200000, 3);
    const qint64 total = 1 + rest.size();
    QByteArray delivered;
    int depth = 0;
    bool reentered = false;
    bool readWhileNested = false;
    bool dialogShown = false;
    PeerWriter writer{peer};
    link.OnReceive = [&](TBlockingTCPClient *, TBlockingTCPClientRecvThread *t, int) {
        if (depth > 0)
            reentered = true;
        ++depth;
        QByteArray b(t->Available(), '\0');
        t->ReadData(b.data(), 0, t->Available());
        delivered += b;
        if (!dialogShown) {
            dialogShown = true;
            // What a modal dialog does: a nested event loop. The peer sends the rest meanwhile.
            writer.thread = std::thread([&peer, rest] { peer.write(rest); });
            QEventLoop dialog;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (t->BytesRead() >= total) {
                    readWhileNested = true;
                    dialog.quit();
                }
            });
            poll.start(5);
            QTimer::singleShot(10000, &dialog, &QEventLoop::quit);
            dialog.exec();
        }
        --depth;
    };
    link.Connect();
    peer.acceptOne();
    peer.write(QByteArray(1, 'A'));

    ASSERT_TRUE(waitFor([&] { return delivered.size() >= total; }, 15000)) << delivered.size();
    EXPECT_TRUE(readWhileNested);
    EXPECT_FALSE(reentered);
    EXPECT_EQ(delivered, QByteArray(1, 'A') + rest);
}

TEST(LinkFlow, AHandlerThatNeverReturnsHoldsOnlyABoundedAmountInMemory)
{
    RawPeer peer;
    TBlockingTCPClient link;
    link.SetHost(QStringLiteral("127.0.0.1"));
    link.SetPort(peer.port);
    link.SetReceiveBufferSize(1024);
    bool stuck = false;
    PeerWriter writer{peer};
    TBlockingTCPClientRecvThread *thread = nullptr;
    link.OnReceive = [&](TBlockingTCPClient *, TBlockingTCPClientRecvThread *t, int) {
        if (stuck)
            return;
        stuck = true;
        thread = t;
        // The peer floods while the handler is busy; the receive thread stops at its bound.
        writer.thread = std::thread([&peer] { peer.write(flowPattern(4 * 1024 * 1024)); });
        QEventLoop busy;
        QTimer::singleShot(500, &busy, &QEventLoop::quit);
        busy.exec();
        EXPECT_LE(t->PendingBytes(), StreamReceiver::MaxPendingBuffers * 1024);
        EXPECT_LT(t->BytesRead(), 4 * 1024 * 1024);
        // Ending the link releases the waiting receive thread.
        link.Disconnect();
    };
    link.Connect();
    peer.acceptOne();
    peer.write(QByteArray(1, 'A'));
    ASSERT_TRUE(waitFor([&] { return stuck && !link.Connected(); }, 10000));
    ::shutdown(peer.fd, SHUT_RDWR);
}

// The handler is busy until the receive thread has stopped at its limit; once it returns, everything held and
// everything the peer still had comes through, once and in order.
TEST(LinkFlow, AReceiveLimitReachedAndReleasedDeliversEverythingInOrder)
{
    RawPeer peer;
    TBlockingTCPClient link;
    link.SetHost(QStringLiteral("127.0.0.1"));
    link.SetPort(peer.port);
    link.SetReceiveBufferSize(1024);
    const qint64 bound = qint64(StreamReceiver::MaxPendingBuffers) * 1024;
    const QByteArray flood = flowPattern(int(4 * bound), 5);
    const qint64 total = 1 + flood.size();
    QByteArray delivered;
    bool busyDone = false;
    bool limitReached = false;
    qint64 pendingAtLimit = 0;
    qint64 readAtLimit = 0;
    PeerWriter writer{peer};
    link.OnReceive = [&](TBlockingTCPClient *, TBlockingTCPClientRecvThread *t, int) {
        QByteArray b(t->Available(), '\0');
        t->ReadData(b.data(), 0, t->Available());
        delivered += b;
        if (busyDone)
            return;
        busyDone = true;
        writer.thread = std::thread([&peer, flood] { peer.write(flood); });
        QEventLoop busy;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (t->PendingBytes() >= bound) {
                limitReached = true;
                pendingAtLimit = t->PendingBytes();
                readAtLimit = t->BytesRead();
                busy.quit();
            }
        });
        poll.start(5);
        QTimer::singleShot(20000, &busy, &QEventLoop::quit);
        busy.exec();
    };
    link.Connect();
    peer.acceptOne();
    peer.write(QByteArray(1, 'A'));

    ASSERT_TRUE(waitFor([&] { return delivered.size() >= total; }, 30000)) << delivered.size();
    ASSERT_TRUE(limitReached);
    // The last chunk read may cross the limit; nothing more is taken off the socket while it is reached.
    EXPECT_LT(pendingAtLimit, bound + 1024);
    EXPECT_LT(readAtLimit, total);
    EXPECT_EQ(delivered.size(), total);
    EXPECT_TRUE(delivered == QByteArray(1, 'A') + flood) << "in order, nothing lost or repeated";
    EXPECT_EQ(link.Connected(), true);
}

TEST(LinkFlow, FramesLeaveInTheOrderTheyWereScrambledWhetherTheyWaitInTheQueueOrNot)
{
    RawPeer peer;
    TBlockingTCPClient link;
    link.SetHost(QStringLiteral("127.0.0.1"));
    link.SetPort(peer.port);
    // A running key, as the scrambler has: a frame put on the wire out of its turn would not decode.
    uint8_t key = 0;
    link.OnBeforeSend = [&key](TBlockingTCPClient *, char *b, int n) {
        for (int i = 0; i < n; ++i)
            b[i] = char(uint8_t(b[i]) ^ key++);
    };
    link.OnReceive = [](TBlockingTCPClient *, TBlockingTCPClientRecvThread *, int) {};
    link.Connect();
    peer.acceptOne();

    QByteArray expected;
    auto send = [&](const QByteArray &b) {
        link.Send(b);
        expected += b;
    };
    // The peer reads nothing yet: the big block fills the socket and the rest waits in the queue, and so do the small
    // frames behind it.
    send(flowPattern(8 * 1024 * 1024, 1));
    ASSERT_GT(link.ReceiveThread()->QueuedBytes(), 0);
    for (int i = 0; i < 200; ++i)
        send(flowPattern(10 + i % 50, i));

    QByteArray got;
    std::thread reader([&] {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::recv(peer.fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            got.append(buf, n);
        }
    });
    ASSERT_TRUE(waitFor([&] { return link.ReceiveThread()->QueuedBytes() == 0; }, 10000));
    // With the queue empty, small frames go to the socket at once; a burst still keeps its order.
    for (int i = 0; i < 200; ++i)
        send(flowPattern(10 + i % 70, 1000 + i));
    send(flowPattern(300000, 2));
    for (int i = 0; i < 50; ++i)
        send(flowPattern(20, 2000 + i));
    // Everything queued still leaves before the sending side closes and the reader sees the end.
    link.Disconnect();
    reader.join();

    ASSERT_EQ(got.size(), expected.size());
    uint8_t k = 0;
    for (char &c : got)
        c = char(uint8_t(c) ^ k++);
    EXPECT_TRUE(got == expected);
}

TEST(LinkFlow, CorkedFramesWaitForTheLastUncorkThenLeaveTogetherInOrder)
{
    // A socket pair: what the queue writes is readable at the other end as soon as the write returns.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    auto owner = std::make_shared<int>(0);
    auto queue = std::make_shared<SendQueue>(pair[0], owner);
    const auto upper = [](char *b, int n) {
        for (int i = 0; i < n; ++i)
            b[i] = char(std::toupper(uint8_t(b[i])));
    };
    auto readNow = [&] {
        char buf[64];
        const ssize_t n = ::recv(pair[1], buf, sizeof buf, MSG_DONTWAIT);
        return n > 0 ? QByteArray(buf, n) : QByteArray();
    };

    ASSERT_TRUE(queue->Push("a", upper));
    EXPECT_EQ(readNow(), "A");
    queue->Cork();
    queue->Cork();
    ASSERT_TRUE(queue->Push("bc", upper));
    std::thread other([&] { queue->Push("d", upper); }); // another thread's frame keeps its place
    other.join();
    EXPECT_EQ(readNow(), "");
    EXPECT_TRUE(queue->Uncork());
    EXPECT_EQ(readNow(), ""); // still one cork
    EXPECT_TRUE(queue->Uncork());
    EXPECT_EQ(readNow(), "BCD");
    EXPECT_TRUE(queue->Uncork()); // an extra uncork changes nothing
    ASSERT_TRUE(queue->Push("e", upper));
    EXPECT_EQ(readNow(), "E");

    // A queue closed under a cork says so at the uncork; nothing of the held bytes is written.
    queue->Cork();
    ASSERT_TRUE(queue->Push("f", upper));
    queue->Close();
    EXPECT_FALSE(queue->Uncork());
    EXPECT_EQ(readNow(), "");
    ::close(pair[0]);
    ::close(pair[1]);
}
