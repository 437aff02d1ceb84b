/*
 * Connects the blocking TCP client, the TCP server and the UDP socket over the loopback interface
 * and checks data, events, threads and error texts. Listener and Link collect what the handlers
 * report; tests wait for the server's connect event before they use its connection objects. By
 * default handlers run on the main thread, so a test has to keep waiting through waitFor for
 * deliveries to happen. Two tests deliberately sleep without it, to tell direct from queued
 * delivery.
 */
#include "client/net/BlockingTCPClient.h"
#include "client/net/BlockingTCPServer.h"
#include "client/net/BlockingUDPSocket.h"
#include "client/net/SocketException.h"

#include "base/MainThread.h"
#include "common/TestUtil.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace zam;
using zamtest::waitFor;

namespace {

// A listener that collects what every accepted connection receives.
struct Listener
{
    TBlockingTCPServer server;
    QByteArray received;
    // In the order the connect events came; entries stay after a disconnect, so the index is the
    // number of the connection.
    std::vector<TRecvThread *> connects;
    int disconnects = 0;

    Listener()
    {
        server.OnClientConnect = [this](TBlockingTCPServer *, TRecvThread *c) { connects.push_back(c); };
        server.OnClientDisconnect = [this](TBlockingTCPServer *, TRecvThread *) { ++disconnects; };
        server.OnReceive = [this](TBlockingTCPServer *, TRecvThread *c, int) {
            QByteArray b(c->Available(), '\0');
            c->ReadData(b.data(), 0, c->Available());
            received += b;
        };
        // Opened last, with the handlers in place, so no early connection is missed. Port 0 lets
        // the system choose.
        server.Open(0);
    }
};

// A link that collects what it receives and which events fired, and on which thread.
struct Link
{
    TBlockingTCPClient link;
    QByteArray received;
    std::atomic<int> connects{0}, disconnects{0};
    std::atomic<bool> receivedOffMain{false};
    // Guards received: with synchronisation switched off, the handler runs on the receive thread
    // while the test reads through got().
    std::mutex m;

    explicit Link(int port)
    {
        link.SetHost(QStringLiteral("127.0.0.1"));
        link.SetPort(port);
        link.OnConnect = [this](TBlockingTCPClient *) { ++connects; };
        link.OnDisconnect = [this](TBlockingTCPClient *) { ++disconnects; };
        link.OnReceive = [this](TBlockingTCPClient *, TBlockingTCPClientRecvThread *t, int) {
            // Noted before the bytes are stored, so a test that sees the bytes also sees the flag.
            if (!isMainThread())
                receivedOffMain = true;
            std::lock_guard lock(m);
            QByteArray b(t->Available(), '\0');
            t->ReadData(b.data(), 0, t->Available());
            received += b;
        };
    }
    QByteArray got()
    {
        std::lock_guard lock(m);
        return received;
    }
};

// Bytes that reveal loss, repetition and reordering. The factor alone would repeat every 256
// bytes; i / 251 shifts the sequence, so byte 0 is 0 but byte 256 is 1. The product i * 131 fits
// an int up to about 16 million bytes.
QByteArray pattern(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 131 + i / 251) & 0xFF);
    return b;
}

} // namespace

TEST(TcpLink, BytesTravelBothWaysOnTheMainThreadByDefault)
{
    Listener l;
    Link c(l.server.Port());
    c.link.Connect();
    ASSERT_TRUE(c.link.Connected());
    EXPECT_EQ(c.link.LocalIP(), QStringLiteral("127.0.0.1"));
    EXPECT_GT(c.link.LocalPort(), 0);
    // Connect may return before the server has reported the connection, so connects[0] must not be
    // used earlier.
    ASSERT_TRUE(waitFor([&] { return l.connects.size() == 1; }));
    EXPECT_EQ(l.connects[0]->GetRemotePort(), c.link.LocalPort());

    // Large enough to need many short writes and many receive calls.
    const QByteArray up = pattern(3 * 1024 * 1024 + 17);
    c.link.Send(up);
    ASSERT_TRUE(waitFor([&] { return l.received.size() >= up.size(); }, 20000));
    EXPECT_EQ(l.received, up);

    const QByteArray down = pattern(100000);
    l.connects[0]->Send(down);
    ASSERT_TRUE(waitFor([&] { return c.got().size() >= down.size(); }, 20000));
    EXPECT_EQ(c.got(), down);
    EXPECT_FALSE(c.receivedOffMain);
    EXPECT_EQ(c.connects, 1);
}

TEST(TcpLink, NoDelayChosenBeforeConnectingHoldsForEveryConnection)
{
    // A failed query counts as false, so an invalid descriptor cannot pass the checks for true.
    auto noDelay = [](int fd) {
        int on = -1;
        socklen_t len = sizeof on;
        return ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &len) == 0 ? on != 0 : false;
    };
    Listener l;
    Link c(l.server.Port());
    c.link.SetNoDelay(true);
    c.link.Connect();
    EXPECT_TRUE(noDelay(c.link.Socket()));
    c.link.Disconnect();
    c.link.Connect();
    // Socket() is asked again after each Connect, because a reconnection brings a new descriptor.
    EXPECT_TRUE(noDelay(c.link.Socket())) << "a reconnection keeps the choice";
    c.link.SetNoDelay(false);
    EXPECT_FALSE(noDelay(c.link.Socket())) << "a change reaches the open connection";
    c.link.Disconnect();
    c.link.Connect();
    EXPECT_FALSE(noDelay(c.link.Socket()));
}

TEST(TcpLink, WithoutSynchronisationTheHandlerRunsOnTheReceiveThread)
{
    Listener l;
    Link c(l.server.Port());
    // Set before Connect, so the receive thread delivers directly from the first byte.
    c.link.SetSynchronizeEvents(false);
    c.link.Connect();
    ASSERT_TRUE(waitFor([&] { return l.connects.size() == 1; }));
    l.connects[0]->Send(QByteArray("hello"));
    // No event loop turn needed: the receive thread delivers by itself.
    for (int i = 0; i < 2000 && c.got().size() < 5; ++i)
        QThread::msleep(1);
    EXPECT_EQ(c.got(), QByteArray("hello"));
    EXPECT_TRUE(c.receivedOffMain);
}

TEST(TcpLink, DisconnectEventsFireOncePerConnection)
{
    Listener l;
    Link c(l.server.Port());
    c.link.Connect();
    ASSERT_TRUE(waitFor([&] { return l.connects.size() == 1; }));

    // A second Connect on a connected link ends the first connection first.
    c.link.Connect();
    // Checked without waiting: the event for the first connection has fired by the time Connect
    // returns.
    EXPECT_EQ(c.disconnects, 1);
    EXPECT_EQ(c.connects, 2);
    ASSERT_TRUE(waitFor([&] { return l.connects.size() == 2 && l.disconnects == 1; }));

    // The peer closes: the link notices on its own, once, on the main thread.
    l.connects[1]->Disconnect();
    ASSERT_TRUE(waitFor([&] { return !c.link.Connected(); }));
    EXPECT_EQ(c.disconnects, 2);

    // Sending on a closed link is quiet and fires nothing further.
    c.link.Send(QByteArray("late"));
    c.link.Disconnect();
    // The condition never holds, so this simply gives a surplus event 100 ms to appear.
    waitFor([] { return false; }, 100);
    EXPECT_EQ(c.disconnects, 2);
}

TEST(TcpLink, AFullBufferNobodyConsumesEndsTheLink)
{
    Listener l;
    TBlockingTCPClient link;
    link.SetHost(QStringLiteral("127.0.0.1"));
    link.SetPort(l.server.Port());
    link.SetReceiveBufferSize(64);
    std::atomic<int> disconnects{0};
    link.OnReceive = [](TBlockingTCPClient *, TBlockingTCPClientRecvThread *, int) {};
    link.OnDisconnect = [&](TBlockingTCPClient *) { ++disconnects; };
    link.Connect();
    ASSERT_TRUE(waitFor([&] { return l.connects.size() == 1; }));
    // 200 bytes meet a buffer of 64, and the handler reads none of them, so no room is ever made.
    // The link must end instead of dropping bytes silently.
    l.connects[0]->Send(pattern(200));
    EXPECT_TRUE(waitFor([&] { return disconnects == 1; }));
    EXPECT_FALSE(link.Connected());
}

TEST(TcpLink, ConnectFailuresRaiseTheirTexts)
{
    // A port nobody listens on: bind one, close it.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    ::bind(probe, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&sa), &len);
    const int deadPort = ntohs(sa.sin_port);
    ::close(probe);

    struct Case
    {
        QString host;
        int port;
        QString text;
    };
    // The host is checked before the port, and both before any connection is tried. The third case
    // reaches the system, whose error number becomes part of the text.
    const Case cases[] = {
        {QString(), 80, QStringLiteral("Server address empty")},
        {QStringLiteral("127.0.0.1"), 0, QStringLiteral("Server port empty")},
        {QStringLiteral("127.0.0.1"), deadPort, QStringLiteral("连接失败：%1").arg(ECONNREFUSED)},
    };
    for (const Case &k : cases) {
        TBlockingTCPClient link;
        link.SetHost(k.host);
        // Outside the try block, so port 0 has to be accepted here and rejected by Connect alone.
        link.SetPort(k.port);
        try {
            link.Connect();
            ADD_FAILURE() << "connected to " << k.host.toStdString();
        } catch (const TSocketException &e) {
            EXPECT_EQ(e.message(), k.text);
        }
        EXPECT_FALSE(link.Connected());
    }

    TBlockingTCPClient link;
    link.SetPort(1234);
    // The nearest values on both sides of the valid range 0 to 65535. A rejected value must leave
    // the earlier port in place.
    for (int bad : {-1, 65536}) {
        EXPECT_THROW(link.SetPort(bad), TSocketException);
        EXPECT_EQ(link.Port(), 1234);
    }
}

TEST(TcpLink, DestroyingALinkWhoseThreadWaitsToDeliverIsSafe)
{
    Listener l;
    std::atomic<int> calls{0};
    // Repeated, because the moment at which the receive thread begins to wait varies from round to
    // round.
    for (int round = 0; round < 20; ++round) {
        auto link = std::make_unique<TBlockingTCPClient>();
        link->SetHost(QStringLiteral("127.0.0.1"));
        link->SetPort(l.server.Port());
        link->OnReceive = [&](TBlockingTCPClient *, TBlockingTCPClientRecvThread *, int) { ++calls; };
        link->Connect();
        ASSERT_TRUE(waitFor([&] { return int(l.connects.size()) == round + 1; }));
        l.connects.back()->Send(QByteArray("x"));
        QThread::msleep(2); // the receive thread now waits for the main thread
        // Destroyed before the main thread handles events again, so the delivery is still pending
        // at this point. The destructor must end the waiting thread without running the handler.
        link.reset();
        waitFor([] { return false; }, 5); // queued deliveries of the dead link must not run
    }
    // The main thread never got to deliver while a link was alive, so a single call would mean
    // that a handler ran for a destroyed one.
    EXPECT_EQ(calls, 0);
}

TEST(TcpServer, CloseEndsConnectionsWithoutEvents)
{
    Listener l;
    Link a(l.server.Port()), b(l.server.Port());
    a.link.Connect();
    b.link.Connect();
    // Both connections must be registered first, otherwise Close could miss one that is still
    // being accepted.
    ASSERT_TRUE(waitFor([&] { return l.server.Connections().size() == 2; }));
    l.server.Close();
    EXPECT_FALSE(l.server.Active());
    EXPECT_TRUE(l.server.Connections().empty());
    // Close called by the owner is not reported as a client's disconnect, unlike a peer that
    // leaves.
    EXPECT_EQ(l.disconnects, 0);
    EXPECT_TRUE(waitFor([&] { return !a.link.Connected() && !b.link.Connected(); }));

    // The same object listens again.
    l.server.Open(0);
    // The port is read anew, since Open(0) may choose a different one. A count of 1 also shows
    // that the old connections are gone.
    Link c(l.server.Port());
    c.link.Connect();
    EXPECT_TRUE(waitFor([&] { return l.server.Connections().size() == 1; }));
}

TEST(TcpServer, APeerThatLeavesIsRemovedFromConnections)
{
    Listener l;
    {
        // The end of the inner scope destroys the link, and that is the peer's departure.
        Link a(l.server.Port());
        a.link.Connect();
        ASSERT_TRUE(waitFor([&] { return l.server.Connections().size() == 1; }));
    }
    EXPECT_TRUE(waitFor([&] { return l.server.Connections().empty() && l.disconnects == 1; }));
}

TEST(TcpServer, BindingATakenPortRaises)
{
    Listener l;
    TBlockingTCPServer second;
    try {
        second.Open(l.server.Port());
        FAIL() << "two listeners on one port";
    } catch (const TSocketException &e) {
        // The start of the text names the port; the error number behind it is left unchecked.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("绑定TCP端口 %1 失败，错误代码：").arg(l.server.Port())));
    }
    EXPECT_FALSE(second.Active());
}

TEST(UdpSocket, DatagramsArriveWithTheirSenderAndEmptyOnesAreIgnored)
{
    TBlockingUDPSocket a, b;
    a.Open(0);
    b.Open(0);
    EXPECT_GT(a.LocalPort(), 0);
    QList<QByteArray> got;
    QString fromIp;
    int fromPort = 0;
    int closes = 0;
    b.OnClose = [&](TBlockingUDPSocket *) { ++closes; };
    b.OnReceive = [&](TBlockingUDPSocket *, const char *buf, int n, const QString &ip, int port) {
        got.append(QByteArray(buf, n));
        fromIp = ip;
        fromPort = port;
    };
    // Sent ahead of the real datagram, so a delivered empty one would show up as a surplus entry
    // in got. It must not be taken for the end of the socket either, hence the check of closes.
    a.SendTo("", 0, QStringLiteral("127.0.0.1"), b.LocalPort());
    // A name is accepted as well as a dotted address; the handler still reports the sender in
    // dotted form.
    a.SendTo("ping", 4, QStringLiteral("localhost"), b.LocalPort());
    ASSERT_TRUE(waitFor([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got, QList<QByteArray>{QByteArray("ping")});
    EXPECT_EQ(fromIp, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(fromPort, a.LocalPort());
    EXPECT_TRUE(b.Active());
    EXPECT_EQ(closes, 0);

    try {
        // Names under .invalid are reserved and never resolve.
        a.SendTo("x", 1, QStringLiteral("no-such-host.invalid"), 9);
        FAIL();
    } catch (const TSocketException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("无效的远程主机地址!"));
    }
    b.Close();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(b.Active());
}

TEST(TcpLink, DisconnectAbortsAConnectThatWaitsForItsPeer)
{
    // A listener that never accepts and whose queue is full drops further handshakes, so a connect to it waits like
    // one to an address that never answers.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&sa), &len);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, so that connect returns at once even when the queue is already full. The
        // sockets stay open until the end, which keeps the queue occupied.
        int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(f, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        fillers.push_back(f);
    }
    QThread::msleep(50);

    TBlockingTCPClient link;
    link.SetHost(QStringLiteral("127.0.0.1"));
    link.SetPort(ntohs(sa.sin_port));
    std::atomic<int> outcome{0}; // 0 running, 1 connected, 2 failed
    // Written before outcome and read after the join, so it needs no lock of its own.
    QString failure;
    std::thread connector([&] {
        try {
            link.Connect(false);
            outcome = 1;
        } catch (const TSocketException &e) {
            failure = e.message();
            outcome = 2;
        }
    });
    QThread::msleep(300);
    // Sampled before Disconnect; afterwards a failure could no longer be told from one that came
    // by itself.
    const bool waitedForPeer = outcome.load() == 0;
    // Called from the main thread while the other thread is still inside Connect, which must then
    // throw and let the join return.
    link.Disconnect();
    connector.join();
    if (waitedForPeer) {
        EXPECT_EQ(outcome.load(), 2);
        // Aborted, not timed out.
        EXPECT_NE(failure, QStringLiteral("连接失败：%1").arg(ETIMEDOUT));
    } else
        GTEST_SKIP() << "the kernel answered the handshake; nothing to abort";
    for (int f : fillers)
        ::close(f);
    ::close(listener);
}
