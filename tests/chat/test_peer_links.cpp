#include "ChatTestHost.h"

#include "base/Gbk.h"
#include "client/core/PtoPBox.h"
#include "client/net/BlockingTCPClient.h"
#include "client/net/BlockingTCPServer.h"
#include "client/protocol/CommandCodes.h"
#include "common/TestUtil.h"

#include <gtest/gtest.h>

using namespace zam;
using zamtest::waitFor;

namespace {

// A client's chat parts with a real peer-link listener on a free port.
struct Peer
{
    explicit Peer(const QString &name)
        : host(name)
    {
        listener.Open(0);
        host.ports = {uint16_t(listener.Port())};
        host.core.PeerLinks.BindListener(listener);
        host.events.OnInputting = [this](QObject *, const QString &n, bool) { notices << n; };
        host.events.OnReceivedMessage = [this](QObject *, std::shared_ptr<TZamtrelMessage> m) { texts << m->Text; };
    }
    ~Peer()
    {
        host.core.Boxes.Clear();
        listener.Close();
    }
    TZamtrelPtoPBox *boxOf(const QString &peer) { return host.core.Users.FindUser(peer, false)->GetPtoPBox(); }

    ChatTestHost host;
    TBlockingTCPServer listener;
    QStringList notices;
    QStringList texts;
};

// Plays the server between two peers: forwards what each sent on its server link, with the name of an offer
// exchanged for its sender's.
int relay(Peer &from, Peer &to)
{
    QList<QByteArray> frames;
    {
        std::lock_guard lock(from.host.mutex);
        frames.swap(from.host.frames);
    }
    for (const QByteArray &f : frames) {
        const auto code = uint8_t(f[0]);
        QByteArray payload = f.mid(3);
        if (code == cmd::PeerOffer) {
            MessageFrameReader r(payload);
            r.s8();
            payload = MessageFrameWriter(0).s8(from.host.own).bytes(payload.mid(r.pos())).frame().mid(3);
        }
        if (code == cmd::PeerOffer || code == cmd::ChatMessage || code == cmd::MessageAck || code == cmd::Inputting)
            to.host.feed(code, payload);
    }
    return int(frames.size());
}

bool pumpUntil(Peer &a, Peer &b, const std::function<bool()> &done, int timeoutMs = 10000)
{
    return waitFor(
        [&] {
            relay(a, b);
            relay(b, a);
            return done();
        },
        timeoutMs);
}

} // namespace

TEST(PeerLinks, BoxesUpgradeToADirectLinkAndFallBackWhenItBreaks)
{
    Peer a("alice"), b("bob");
    TZamtrelPtoPBox *ab = a.boxOf("bob");
    ASSERT_TRUE(pumpUntil(a, b, [&] {
        TZamtrelPtoPBox *ba =
            b.host.core.Users.FindExisting("alice") ? b.host.core.Users.FindExisting("alice")->PtoPBox : nullptr;
        return ba && ab->LinkMode() != lmServerRelay && ba->LinkMode() != lmServerRelay &&
               !ab->ConnectThreadRunning() && !ba->ConnectThreadRunning();
    }));
    TZamtrelPtoPBox *ba = b.host.core.Users.FindExisting("alice")->PtoPBox;
    EXPECT_EQ(ab->RemoteBoxID, ba->BoxID);
    EXPECT_EQ(ba->RemoteBoxID, ab->BoxID);

    // A typing notice now goes straight to the peer, not through the server.
    a.host.clearSent();
    ab->SendInputting(true);
    EXPECT_TRUE(a.host.sent(cmd::Inputting).isEmpty());
    ASSERT_TRUE(waitFor([&] { return b.notices.size() == 1; }));

    // Cut every direct link: both boxes fall back to the relay and the next notice still arrives.
    for (Peer *p : {&a, &b}) {
        TZamtrelPtoPBox *box = p == &a ? ab : ba;
        if (box->TCPClient)
            box->TCPClient->Disconnect();
        if (box->AcceptedLink)
            box->AcceptedLink->Disconnect();
    }
    ASSERT_TRUE(waitFor([&] { return ab->LinkMode() == lmServerRelay && ba->LinkMode() == lmServerRelay; }));
    ba->SendInputting(false);
    EXPECT_EQ(b.host.sent(cmd::Inputting).size(), 1);
    ASSERT_TRUE(pumpUntil(a, b, [&] { return a.notices.size() == 1; }));
}

TEST(PeerLinks, WithoutAddressesTheBoxStaysOnTheRelay)
{
    Peer a("alice"), b("bob");
    a.host.ports.clear();
    b.host.ports.clear();
    TZamtrelPtoPBox *ab = a.boxOf("bob");
    pumpUntil(
        a, b, [] { return false; }, 300);
    EXPECT_EQ(ab->LinkMode(), lmServerRelay);
    ab->SendInputting(true);
    ASSERT_TRUE(pumpUntil(a, b, [&] { return b.notices.size() == 1; }));
}

// A scripted stranger on the listener: only a hello that names a box negotiated with that very peer binds the
// connection, and a bound connection speaks only for its peer.
TEST(PeerLinks, AcceptedConnectionSpeaksOnlyAfterAMatchingHelloAndOnlyForItsPeer)
{
    Peer a("alice");
    // Bob's opening offer: alice's box for bob is made from it, with bob's box id 777.
    a.host.feed(cmd::PeerOffer, MessageFrameWriter(0).s8("bob").u32(777).u8(1).s8("").u8(0).u8(1).frame().mid(3));
    TZamtrelPtoPBox *box = a.host.core.Boxes.FindByPeer("bob", 777, false);
    ASSERT_NE(box, nullptr);

    auto chat = [](const QString &from, const QString &text) {
        return MessageFrameWriter(cmd::ChatMessage)
            .s8("alice")
            .s8(from)
            .u32(9)
            .dateTime(3.5)
            .s8("")
            .s16(text)
            .u8(0)
            .frame();
    };
    auto hello = [&](const QString &name, uint32_t target, uint32_t sender) {
        return MessageFrameWriter(cmd::LinkHello).s8(name).u32(target).u32(sender).frame();
    };

    struct Case
    {
        const char *name;
        QList<QByteArray> frames;
        bool staysOpen;
        bool bound;
    } cases[] = {
        {"a chat message before any hello", {chat("bob", "early")}, true, false},
        {"a hello with another name", {hello("mallory", box->BoxID, 777)}, false, false},
        {"a hello with another sender box", {hello("bob", box->BoxID, 778)}, false, false},
        {"a hello for a box that does not exist", {hello("bob", box->BoxID + 99, 777)}, false, false},
        {"a wrong guess, then the right hello on the same connection",
         {hello("bob", box->BoxID ^ 1, 777), hello("bob", box->BoxID, 777)},
         false,
         false},
        {"the right hello, then a message in another's name and one of the peer",
         {hello("BOB", box->BoxID, 777), chat("mallory", "forged"), chat("bob", "direct")},
         true,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TBlockingTCPClient link;
        std::atomic<int> closed{0};
        QByteArray got;
        link.OnDisconnect = [&](TBlockingTCPClient *) { ++closed; };
        link.OnReceive = [&](TBlockingTCPClient *, TBlockingTCPClientRecvThread *t, int) {
            QByteArray chunk(t->Available(), 0);
            t->ReadData(chunk.data(), 0, int(chunk.size()));
            got += chunk;
        };
        link.SetHost("127.0.0.1");
        link.SetPort(a.listener.Port());
        link.Connect();
        for (const QByteArray &f : c.frames)
            link.Send(f);
        if (c.staysOpen) {
            waitFor([&] { return c.bound && a.texts.size() >= 1 && got.size() >= 7; }, c.bound ? 5000 : 300);
            EXPECT_EQ(closed, 0);
        } else {
            EXPECT_TRUE(waitFor([&] { return closed > 0 || !link.Connected(); }));
        }
        if (c.bound) {
            EXPECT_EQ(box->LinkMode(), lmAccepted);
            ASSERT_GE(got.size(), 7);
            EXPECT_EQ(uint8_t(got[0]), cmd::LinkWelcome);
            EXPECT_EQ(a.texts, QStringList{"direct"});
        } else {
            EXPECT_EQ(box->LinkMode(), lmServerRelay);
            EXPECT_TRUE(a.texts.isEmpty());
        }
        link.OnDisconnect = nullptr;
        link.OnReceive = nullptr;
        link.Disconnect();
    }
    // The listener lost the bound connection: the box is back on the relay.
    ASSERT_TRUE(waitFor([&] { return box->LinkMode() == lmServerRelay; }));
}

TEST(PeerLinks, BoxIdsAreUniqueWithoutWaitingAndModeThreeMeansRelay)
{
    ManualClockScope clock;
    // Outlives the host: freeing the boxes at its end changes their mode once more.
    int changes = 0;
    ChatTestHost host("me");
    TZamtrelPtoPBox *first = TZamtrelPtoPBox::Create("x", &host, false, false);
    TZamtrelPtoPBox *second = TZamtrelPtoPBox::Create("x", &host, false, false);
    EXPECT_NE(first->BoxID, second->BoxID);
    EXPECT_EQ(GetTickCount(), 100000u); // nobody slept
    // An accepting box binds a connection on its id: the id must not follow from the clock or the previous one.
    for (uint32_t id : {first->BoxID, second->BoxID}) {
        EXPECT_NE(id, 0u);
        EXPECT_GT(tickDiff(100000u - 1000u, id), 2000u) << id;
    }
    EXPECT_GT(std::min(tickDiff(first->BoxID, second->BoxID), tickDiff(second->BoxID, first->BoxID)), 1000u);
    first->OnLinkModeChanged = [&](TZamtrelPtoPBox *) { ++changes; };
    first->SetLinkMode(3);
    EXPECT_EQ(first->LinkMode(), lmServerRelay);
    EXPECT_EQ(changes, 1);
    // The own account's box is bare and sends nothing.
    TZamtrelPtoPBox *own = TZamtrelPtoPBox::Create("ME", &host, true, true);
    EXPECT_EQ(own->Client, nullptr);
    EXPECT_TRUE(host.sent(cmd::PeerOffer).isEmpty());
}

namespace {

// Someone else answering at the address an offer announced: a listener of our own that the test speaks through.
struct Impostor
{
    Impostor()
    {
        listener.OnClientConnect = [this](TBlockingTCPServer *, TRecvThread *c) { connection = c->sharedSelf(); };
        listener.OnClientDisconnect = [this](TBlockingTCPServer *, TRecvThread *) { ++closed; };
        listener.OnReceive = [](TBlockingTCPServer *, TRecvThread *c, int) { c->consume(c->Available()); };
        listener.Open(0);
    }
    ~Impostor() { listener.Close(); }
    TBlockingTCPServer listener;
    std::shared_ptr<TRecvThread> connection;
    std::atomic<int> closed{0};
};

QByteArray chatFrame(const QString &to, const QString &from, const QString &text)
{
    return MessageFrameWriter(cmd::ChatMessage).s8(to).s8(from).u32(9).dateTime(3.5).s8("").s16(text).u8(0).frame();
}

} // namespace

// An outgoing link belongs to the peer only once the welcome of the box we said hello to arrived.
TEST(PeerLinks, OutgoingLinkHandlesNothingButTheRightWelcomeUntilBound)
{
    struct Case
    {
        const char *name;
        std::function<QList<QByteArray>()> frames;
        bool bound;
    } cases[] = {
        {"chat before any welcome", [] { return QList<QByteArray>{chatFrame("alice", "bob", "forged")}; }, false},
        {"a welcome from another box, then chat",
         [] {
             return QList<QByteArray>{MessageFrameWriter(cmd::LinkWelcome).u32(778).frame(),
                                      chatFrame("alice", "bob", "forged")};
         },
         false},
        {"the right welcome, then chat",
         [] {
             return QList<QByteArray>{MessageFrameWriter(cmd::LinkWelcome).u32(777).frame(),
                                      chatFrame("alice", "bob", "direct")};
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Impostor impostor;
        Peer a("alice");
        a.host.ports.clear(); // alice connects out only
        // Bob's opening offer announces the impostor's address.
        a.host.feed(cmd::PeerOffer, MessageFrameWriter(0)
                                        .s8("bob")
                                        .u32(777)
                                        .u8(1)
                                        .s8("127.0.0.1")
                                        .u8(1)
                                        .u16(uint16_t(impostor.listener.Port()))
                                        .u8(1)
                                        .frame()
                                        .mid(3));
        TZamtrelPtoPBox *box = a.host.core.Boxes.FindByPeer("bob", 777, false);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(waitFor([&] { return impostor.connection != nullptr; }));
        for (const QByteArray &f : c.frames())
            impostor.connection->Send(f);
        if (c.bound) {
            ASSERT_TRUE(waitFor([&] { return a.texts.size() == 1; }));
            EXPECT_EQ(a.texts, QStringList{"direct"});
            EXPECT_EQ(box->LinkMode(), lmConnected);
        } else {
            waitFor([&] { return !a.texts.isEmpty() || impostor.closed > 0; }, 500);
            EXPECT_TRUE(a.texts.isEmpty());
            EXPECT_EQ(box->LinkMode(), lmServerRelay);
        }
    }
}

// Connections that never say hello cannot pile up on a listener.
TEST(PeerLinks, UnboundConnectionsAreCappedAndTimedOut)
{
    ManualClockScope clock;
    Peer a("alice");
    const int extra = 8;
    std::vector<std::unique_ptr<TBlockingTCPClient>> links;
    std::atomic<int> closed{0};
    for (int i = 0; i < TPeerLinks::MaxUnboundConnections + extra; ++i) {
        auto link = std::make_unique<TBlockingTCPClient>();
        link->OnDisconnect = [&](TBlockingTCPClient *) { ++closed; };
        link->SetHost("127.0.0.1");
        link->SetPort(a.listener.Port());
        link->Connect();
        links.push_back(std::move(link));
        // One at a time, so the order of acceptance is the order of connecting.
        ASSERT_TRUE(waitFor([&] { return int(a.listener.Connections().size()) + closed >= i + 1; }));
    }
    ASSERT_TRUE(waitFor([&] { return closed == extra; }));
    for (int i = 0; i < int(links.size()); ++i)
        EXPECT_EQ(links[size_t(i)]->Connected(), i >= extra) << i;
    EXPECT_EQ(int(a.listener.Connections().size()), TPeerLinks::MaxUnboundConnections);

    // Within the hello time nothing more goes; after it every silent connection is closed.
    clock.clock->advance(TPeerLinks::HelloTimeout - 1);
    a.host.core.PeerLinks.DropIdleConnections();
    waitFor([] { return false; }, 100);
    EXPECT_EQ(closed, extra);
    clock.clock->advance(1);
    a.host.core.PeerLinks.DropIdleConnections();
    ASSERT_TRUE(waitFor([&] { return closed == int(links.size()); }));
    ASSERT_TRUE(waitFor([&] { return a.listener.Connections().empty(); }));
    for (auto &l : links)
        l->OnDisconnect = nullptr;
}

// A box of a transmitter (not the user's chat box) takes the frames of its direct link on the link's receive thread,
// whichever side connected.
TEST(PeerLinks, BoxesOfTransmittersReceiveOnTheirLinksThreads)
{
    struct Seen
    {
        std::mutex mutex;
        QList<int> codes;
        bool onMain = false;
    } seenA, seenB; // before the peers: their links may still deliver while the peers go
    Peer a("alice"), b("bob");
    auto record = [](Seen &seen) {
        return [&seen](uint32_t, uint8_t code, const QByteArray &) {
            std::lock_guard lock(seen.mutex);
            seen.codes << code;
            seen.onMain = seen.onMain || isMainThread();
        };
    };
    Registrations transmitters;
    TZamtrelPtoPBox *ab = TZamtrelPtoPBox::Create("bob", &a.host, true, false);
    TZamtrelPtoPBox *ba = nullptr;
    ASSERT_TRUE(pumpUntil(a, b, [&] {
        ba = b.host.core.Boxes.FindByPeer("alice", ab->BoxID, false);
        return ba && ab->LinkMode() != lmServerRelay && ba->LinkMode() != lmServerRelay &&
               !ab->ConnectThreadRunning() && !ba->ConnectThreadRunning();
    }));
    EXPECT_FALSE(ba->AttachToUser);
    transmitters += a.host.core.PeerLinks.Frames.Register(ab->BoxID, 65, record(seenA));
    transmitters += b.host.core.PeerLinks.Frames.Register(ba->BoxID, 65, record(seenB));
    const QByteArray block = MessageFrameWriter(65).u32(1).bytes(QByteArray(100, 'x')).frame();
    for (int i = 0; i < 3; ++i) {
        ab->Send(block);
        ba->Send(block);
    }
    auto count = [](Seen &seen) {
        std::lock_guard lock(seen.mutex);
        return seen.codes.size();
    };
    ASSERT_TRUE(waitFor([&] { return count(seenA) == 3 && count(seenB) == 3; })) << count(seenA) << " " << count(seenB);
    EXPECT_FALSE(seenA.onMain);
    EXPECT_FALSE(seenB.onMain);
}

// The user's box is fetched with the domain prefix, and a freed box tells whoever follows its mode.
TEST(PeerLinks, UserBoxFollowsTheDomainPrefixAndAFreedBoxReportsTheRelay)
{
    ChatTestHost host("corp+me");
    host.prefix = "corp";
    host.core.Users.FriendList.Add(std::make_unique<TZamtrelUser>("corp+bob", &host, false));
    TZamtrelPtoPBox *box = TZamtrelPtoPBox::Create("bob", &host, false, true);
    EXPECT_EQ(host.core.Users.FriendList.Find("corp+bob")->PtoPBox, box);
    EXPECT_FALSE(host.core.Users.TempUserList.Contains("bob"));

    int changes = 0;
    uint8_t seen = 99;
    box->OnLinkModeChanged = [&](TZamtrelPtoPBox *b) {
        ++changes;
        seen = b->LinkMode();
    };
    host.core.Boxes.Free(box);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seen, lmServerRelay);
    EXPECT_EQ(host.core.Users.FriendList.Find("corp+bob")->PtoPBox, nullptr);
}

namespace {

// A transmitter as the transfer and media parts write them: it knows its box by id and registers for the frames it
// serves; its tokens go with it.
class TestTransmitter
{
public:
    TestTransmitter(TPeerFrameRegistry &frames, uint32_t boxId)
    {
        for (uint8_t code : {uint8_t(65), uint8_t(66)})
            m_frames += frames.Register(boxId, code, [this](uint32_t, uint8_t c, const QByteArray &payload) {
                std::lock_guard lock(m_mutex);
                m_got << QStringLiteral("%1:%2").arg(c).arg(QString::fromLatin1(payload));
            });
    }
    QStringList got()
    {
        std::lock_guard lock(m_mutex);
        return m_got;
    }

private:
    std::mutex m_mutex;
    QStringList m_got;
    Registrations m_frames; // last member: unregistered before the rest goes
};

} // namespace

TEST(PeerLinks, ATransmittersFramesReachItThroughTheFrameTable)
{
    Peer a("alice"), b("bob");
    TZamtrelPtoPBox *ab = TZamtrelPtoPBox::Create("bob", &a.host, true, false);
    TZamtrelPtoPBox *ba = nullptr;
    ASSERT_TRUE(pumpUntil(a, b, [&] {
        ba = b.host.core.Boxes.FindByPeer("alice", ab->BoxID, false);
        return ba && ab->LinkMode() != lmServerRelay && ba->LinkMode() != lmServerRelay &&
               !ab->ConnectThreadRunning() && !ba->ConnectThreadRunning();
    }));
    TPeerFrameRegistry &frames = b.host.core.PeerLinks.Frames;
    auto transmitter = std::make_unique<TestTransmitter>(frames, ba->BoxID);
    // Another box's transmitter sees nothing of this box.
    auto other = std::make_unique<TestTransmitter>(frames, ba->BoxID + 1);
    // One handler per box and code.
    EXPECT_THROW((void)frames.Register(ba->BoxID, 65, [](uint32_t, uint8_t, const QByteArray &) {}),
                 DuplicateRegistration);

    ab->Send(MessageFrameWriter(65).bytes("one").frame());
    ab->Send(MessageFrameWriter(67).bytes("nobody's").frame());
    ab->Send(MessageFrameWriter(66).bytes("two").frame());
    ASSERT_TRUE(waitFor([&] { return transmitter->got().size() == 2; }));
    EXPECT_EQ(transmitter->got(), (QStringList{"65:one", "66:two"}));
    EXPECT_TRUE(other->got().isEmpty());

    // A transmitter that went is no longer served, and its slot is free for the next one.
    transmitter.reset();
    EXPECT_FALSE(frames.Has(ba->BoxID, 65));
    auto next = std::make_unique<TestTransmitter>(frames, ba->BoxID);
    ab->Send(MessageFrameWriter(66).bytes("three").frame());
    ASSERT_TRUE(waitFor([&] { return next->got().contains("66:three"); }));
}
