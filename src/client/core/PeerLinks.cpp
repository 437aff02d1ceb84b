/*
 * Negotiates direct links between peers and routes the frames that arrive on them. An offer from
 * the server link finds or makes a box, which then tries to connect; a connection accepted by a
 * listener stays unbound until its hello names a box that negotiated with that peer. Both
 * directions share cutFrames, which splits the byte stream, and dispatchChat, which sends chat
 * codes to the message handlers and the rest to the Frames table. Boxes and the unbound list are
 * used on the main thread only, so receive threads work from a box's shared state and post the
 * remaining frames to the main thread.
 */
#include "client/core/PeerLinks.h"

#include "base/Logging.h"
#include "base/MainThread.h"
#include "base/TickClock.h"
#include "client/core/ChatCore.h"
#include "client/core/ChatHost.h"
#include "client/core/PtoPBox.h"
#include "client/net/BlockingTCPClient.h"
#include "client/net/BlockingTCPServer.h"
#include "client/net/SendQueue.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/CommandDispatcher.h"
#include "client/protocol/MessageFrame.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <chrono>

using namespace zam;

namespace {

// Data holds the box id itself in the pointer's value, not an address to follow. Null reads as 0,
// which means not bound yet.
uint32_t boundBoxId(const TRecvThread *connection)
{
    return uint32_t(reinterpret_cast<uintptr_t>(connection->Data));
}

} // namespace

TPeerLinks::TPeerLinks(IZamtrelChatHost &host)
    : m_host(host)
{
}

void TPeerLinks::RegisterHandlers(CommandIndex &index)
{
    // Only the offer travels over the server link; hello, welcome and link test arrive on the
    // direct links and are handled below.
    m_frameHandlers += index.Register(cmd::PeerOffer, [this](const QByteArray &p) { HandlePeerOffer(p); });
}

void TPeerLinks::BindListener(TBlockingTCPServer &listener)
{
    listener.OnClientConnect = [this](TBlockingTCPServer *server, TRecvThread *connection) {
        if (isMainThread())
            ListenerConnect(server, connection);
        else
            connection->Disconnect(); // the list of unbound connections is the main thread's
    };
    listener.OnReceive = [this](TBlockingTCPServer *, TRecvThread *connection, int) {
        if (isMainThread())
            ListenerReceive(connection);
        else
            listenerReceiveOffMain(connection);
    };
    listener.OnClientDisconnect = [this](TBlockingTCPServer *, TRecvThread *connection) {
        if (isMainThread()) {
            ListenerDisconnect(connection);
            return;
        }
        // The strong reference keeps the connection alive until the posted call has run, and its
        // address is what the cleanup compares.
        std::shared_ptr<TRecvThread> keep = connection->sharedSelf();
        runOnMainThread([this, keep] { ListenerDisconnect(keep.get()); }, m_host.Chat().Gate);
    };
}

void TPeerLinks::ListenerConnect(TBlockingTCPServer *listener, TRecvThread *connection)
{
    DropIdleConnections();
    // New connections go to the end, so the list runs from oldest to newest, which the limit below
    // relies on.
    m_unbound.push_back({listener, connection->sharedSelf(), GetTickCount()});
    // The housekeeping sweeps too, but it runs only once the friend list is there.
    QTimer::singleShot(std::chrono::milliseconds(HelloTimeout + 500), m_host.EventSender(),
                       [this, core = m_host.Chat().Gate.watch()] {
                           if (core.alive())
                               DropIdleConnections();
                       });
    // Anyone can connect: a listener holds only so many connections that have not said who they are.
    int count = 0;
    for (const Unbound &u : m_unbound)
        count += u.listener == listener ? 1 : 0;
    std::vector<std::shared_ptr<TRecvThread>> dropped;
    // Counts and drops per listener, so a crowd on one does not push out connections of another.
    // One over the limit removes just the oldest.
    for (auto it = m_unbound.begin(); it != m_unbound.end() && count > MaxUnboundConnections;) {
        if (it->listener != listener) {
            ++it;
            continue;
        }
        if (auto c = it->connection.lock())
            dropped.push_back(std::move(c));
        it = m_unbound.erase(it);
        --count;
    }
    // Closed only after the loop, so nothing that Disconnect sets off can meet the list half
    // edited.
    for (const auto &c : dropped) {
        qCInfo(lcClient) << "too many peer connections without a hello; the oldest from" << c->GetRemoteIP()
                         << "closed";
        c->Disconnect();
    }
}

void TPeerLinks::DropIdleConnections()
{
    const uint32_t now = GetTickCount();
    std::vector<std::shared_ptr<TRecvThread>> idle;
    std::erase_if(m_unbound, [&](const Unbound &u) {
        std::shared_ptr<TRecvThread> c = u.connection.lock();
        // Leaves the list without being closed here: the connection is gone, has ended, or carries
        // a box id because its hello was accepted.
        if (!c || !c->Connected() || c->Data)
            return true;
        if (tickDiff(u.acceptedTick, now) < HelloTimeout)
            return false;
        idle.push_back(std::move(c));
        return true;
    });
    // The strong references taken during the sweep keep these connections valid after their
    // entries are erased.
    for (const auto &c : idle) {
        qCInfo(lcClient) << "peer connection from" << c->GetRemoteIP() << "sent no hello in time; closed";
        c->Disconnect();
    }
}

void TPeerLinks::HandlePeerOffer(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString peer = r.s8().trimmed();
    const uint32_t peerBoxId = r.u32();
    const bool opening = r.u8() == 1;
    // The target id is in the frame only when the offer is an answer, so reading it for an opening
    // one would shift every field after it.
    const uint32_t target = opening ? 0 : r.u32();
    const QString addresses = r.s8();
    QList<uint16_t> ports;
    for (int n = r.u8(); n > 0; --n)
        ports.append(r.u16());
    // The last flag is optional; a frame that ends after the ports means no attaching.
    const bool attach = !r.atEnd() && r.u8() == 1;
    // Ignores an offer without a sender or box id, and one that carries our own login name in
    // whatever letter case.
    if (peer.isEmpty() || peer.compare(m_host.OwnLoginName(), Qt::CaseInsensitive) == 0 || peerBoxId == 0)
        return;

    TChatCore &chat = m_host.Chat();
    // An opening offer from the peer's box 7 is looked up by that 7, as the peer cannot know our
    // id yet. An answer is looked up by the target id it names.
    TZamtrelPtoPBox *box =
        opening ? chat.Boxes.FindByPeer(peer, peerBoxId, false) : chat.Boxes.FindByPeer(peer, target, true);
    if (!box)
        box = TZamtrelPtoPBox::Create(peer, &m_host, false, attach);
    // The peer's id, addresses and ports are stored before the answer goes out and the connect
    // thread starts.
    box->RemoteBoxID = peerBoxId;
    box->PeerAddresses = addresses;
    box->PeerPorts = ports;
    if (attach)
        box->AttachAsUserBox();
    if (opening)
        box->SendOffer(false);
    if (box->LinkMode() != lmConnected)
        box->StartConnectThread();
}

void TPeerLinks::HandleLinkHello(TRecvThread *connection, const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString name = r.s8().trimmed();
    const uint32_t target = r.u32();
    const uint32_t senderBox = r.u32();
    TZamtrelPtoPBox *box = m_host.Chat().Boxes.FindById(target);
    // Only a box that negotiated with that very peer takes the connection: our random box id, the peer's name, and
    // the box id the peer announced (or, before the peer's answer arrived, a box that opened the negotiation itself).
    // A wrong hello ends the connection, so ids cannot be tried one after another on it.
    const bool known = target != 0 && box && box->Client && !box->LoginName.isEmpty() &&
                       box->LoginName.compare(name, Qt::CaseInsensitive) == 0 &&
                       (box->RemoteBoxID == senderBox || (box->RemoteBoxID == 0 && box->SendHandshake));
    // A box that is already connected refuses too, so a second connection cannot replace a working
    // link.
    if (!known || box->LinkMode() == lmConnected) {
        qCInfo(lcClient) << "link hello from" << name << "for box" << target << "refused";
        connection->Disconnect();
        return;
    }
    box->AdoptAcceptedLink(connection->sharedSelf(), senderBox);
    // Only boxes that are not a user's chat box get an entry, which is what lets their connection
    // deliver on its receive thread. An older entry for the same address is replaced, so a lookup
    // finds just this box.
    if (!box->AttachToUser) {
        std::lock_guard lock(m_offMainMutex);
        std::erase_if(m_offMain, [connection](const OffMainBinding &b) { return b.connection == connection; });
        m_offMain.push_back({connection, box, box->SharedState()});
    }
}

void TPeerLinks::HandleLinkTest(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const uint32_t own = r.u32();
    const uint32_t remote = r.u32();
    TZamtrelPtoPBox *box = m_host.Chat().Boxes.FindById(own);
    // A mismatch is only logged; the link stays open and no box is changed.
    if (!box || box->RemoteBoxID != remote)
        qCDebug(lcClient) << "link test for an unknown box" << own;
}

// Hands over each whole frame and leaves an incomplete one in the buffer for the next read. False
// means a malformed length only; a handler that asks to stop still gives true, so callers must
// track their own refusals. The buffer is checked before each frame, because a handler may have
// detached it.
template <typename Handle> bool TPeerLinks::cutFrames(StreamReceiver &buffer, Handle &&handle)
{
    while (buffer.isAttached() && buffer.Available() >= FrameHeaderSize) {
        const auto *d = reinterpret_cast<const uint8_t *>(buffer.data());
        const uint8_t code = d[0];
        // The length is little-endian and includes the header: bytes 0x0A and 0x01 give 10 + 256 =
        // 266.
        const int total = d[1] | (d[2] << 8);
        // Checked before waiting for the rest, so an oversized length fails at once. A length
        // below the header would make the payload size negative.
        if (total < FrameHeaderSize || total > MaxFrameSize)
            return false;
        if (buffer.Available() < total)
            break;
        // Copied and consumed before the handler runs, so the payload does not depend on the
        // buffer and a frame whose handler throws is not handed out again.
        const QByteArray payload(buffer.data() + FrameHeaderSize, total - FrameHeaderSize);
        buffer.consume(total);
        try {
            if (!handle(code, payload))
                break;
        } catch (const std::exception &e) {
            qCWarning(lcClient) << "direct-link frame" << code << "failed:" << e.what();
        }
    }
    return true;
}

bool TPeerLinks::dispatchChat(TZamtrelPtoPBox *box, uint8_t code, const QByteArray &payload)
{
    // The sender's name passed on is the one stored in the box, not one taken from the payload.
    TChatMessages &messages = m_host.Chat().Messages;
    switch (code) {
    case cmd::ChatMessage:
        messages.HandleChatMessage(payload, box->LoginName);
        return true;
    case cmd::MessageAck:
        messages.HandleMessageAck(payload, box->LoginName);
        return true;
    case cmd::Inputting:
        messages.HandleInputting(payload, box->LoginName);
        return true;
    case cmd::ShakeWindow:
        messages.HandleShakeWindow(payload, box->LoginName);
        return true;
    case cmd::LinkTest:
        HandleLinkTest(payload);
        return true;
    default:
        return Frames.Deliver(box->BoxID, code, payload);
    }
}

void TPeerLinks::ListenerReceive(TRecvThread *connection)
{
    // A handler may drop the last other reference by closing the connection, while the loop still
    // needs it.
    std::shared_ptr<TRecvThread> keep = connection->sharedSelf();
    const bool ok = cutFrames(*connection, [&](uint8_t code, const QByteArray &payload) {
        // Looked up anew for each frame: a hello may bind the connection, and the frames behind it
        // in the same read then go to the box.
        const uint32_t boxId = boundBoxId(connection);
        TZamtrelPtoPBox *box = boxId ? m_host.Chat().Boxes.FindById(boxId) : nullptr;
        // The id alone is not enough; the box must hold this very connection as its accepted link.
        if (box && box->AcceptedLink.get() != connection)
            box = nullptr;
        if (!box) {
            // Until a hello binds the connection to a box, it is nobody's: nothing but the hello counts.
            if (code == cmd::LinkHello && boxId == 0)
                HandleLinkHello(connection, payload);
            else
                qCDebug(lcClient) << "frame" << code << "on an unbound peer connection dropped";
            return true;
        }
        if (code == cmd::LinkHello)
            return true; // already bound
        if (!dispatchChat(box, code, payload))
            qCWarning(lcClient).noquote()
                << QStringLiteral("点对点连接的TCPServer组件收到未知的数据协议类型：") + QString::number(code);
        return true;
    });
    if (!ok) {
        qCWarning(lcClient) << "malformed frame on a peer connection; closed";
        connection->Disconnect();
    }
}

void TPeerLinks::deliverOffMain(TZamtrelPtoPBox *box, const std::weak_ptr<TPtoPBoxShared> &alive, uint8_t code,
                                const QByteArray &payload, bool ownLink)
{
    {
        // The strong reference lasts only for this block, so the shared state is not kept alive by
        // this thread while the frame waits for the main thread.
        auto shared = alive.lock();
        if (!shared || !shared->alive())
            return;
        // The box itself is the main thread's: its id comes from the shared state.
        if (Frames.Deliver(shared->boxId, code, payload))
            return;
    }
    if (code == cmd::LinkHello || code == cmd::LinkWelcome)
        return; // the link is bound already
    // Chat notices and link tests are the main thread's, in the order they came.
    runOnMainThread(
        [this, box, alive, code, payload, ownLink] {
            // The box may have been freed while the call was queued, so the raw pointer is used
            // only after this second check.
            auto shared = alive.lock();
            if (!shared || !shared->alive())
                return;
            try {
                if (!dispatchChat(box, code, payload))
                    qCWarning(lcClient).noquote()
                        << (ownLink ? QStringLiteral("点对点连接的TCPClient组件收到未知的数据协议类型：")
                                    : QStringLiteral("点对点连接的TCPServer组件收到未知的数据协议类型：")) +
                               QString::number(code);
            } catch (const std::exception &e) {
                qCWarning(lcClient) << "direct-link frame" << code << "failed:" << e.what();
            }
        },
        m_host.Chat().Gate);
}

void TPeerLinks::listenerReceiveOffMain(TRecvThread *connection)
{
    std::shared_ptr<TRecvThread> keep = connection->sharedSelf();
    TZamtrelPtoPBox *box = nullptr;
    std::weak_ptr<TPtoPBoxShared> alive;
    {
        // The binding is copied out and the lock released before any frame is handled, so handlers
        // do not run under it.
        std::lock_guard lock(m_offMainMutex);
        for (const OffMainBinding &b : m_offMain) {
            if (b.connection == connection) {
                box = b.box;
                alive = b.alive;
            }
        }
    }
    if (!box)
        return; // only a bound connection delivers off the main thread
    // The replies to one read (a transfer's acknowledgements, the blocks they free) leave in one write.
    const SendCorkGuard cork(connection->CorkSend());
    const bool ok = cutFrames(*connection, [&](uint8_t code, const QByteArray &payload) {
        // Asked again for each frame: once the box has gone, the remaining frames of this read are
        // left alone and the connection is not reported as malformed.
        auto shared = alive.lock();
        if (!shared || !shared->alive())
            return false;
        deliverOffMain(box, alive, code, payload, false);
        return true;
    });
    if (!ok) {
        qCWarning(lcClient) << "malformed frame on a peer connection; closed";
        connection->Disconnect();
    }
}

void TPeerLinks::ListenerDisconnect(TRecvThread *connection)
{
    {
        std::lock_guard lock(m_offMainMutex);
        // The binding goes first, so a later connection at the same address cannot be taken for
        // this one.
        std::erase_if(m_offMain, [connection](const OffMainBinding &b) { return b.connection == connection; });
    }
    TPtoPBoxList &boxes = m_host.Chat().Boxes;
    for (int i = 0; i < boxes.Count(); ++i) {
        if (boxes.At(i)->AcceptedLink.get() == connection) {
            // Returns straight after the call, so the loop does not go on over a list that it may
            // have changed.
            boxes.At(i)->AcceptedLinkLost();
            return;
        }
    }
}

void TPeerLinks::OwnLinkReceive(TZamtrelPtoPBox *box, const std::weak_ptr<TPtoPBoxShared> &alive,
                                TBlockingTCPClient *link, StreamReceiver &buffer)
{
    const bool onMain = isMainThread();
    bool refused = false;
    // Off the main thread the replies to one read leave in one write (the main thread's handlers may open a nested
    // event loop, which must not hold them).
    const SendCorkGuard cork(onMain ? nullptr : link->CorkSend());
    const bool ok = cutFrames(buffer, [&](uint8_t code, const QByteArray &payload) {
        auto shared = alive.lock();
        if (!shared || !shared->alive())
            return false;
        // Off the main thread the box may be going: only its shared state is read until the frame is handed on.
        const bool bound = shared->boundOwnLink.load() == link && shared->linkMode.load() == lmConnected;
        if (!bound) {
            // Until the welcome of the box we said hello to arrives, whoever answered is nobody: nothing else counts.
            if (onMain && code == cmd::LinkWelcome && box->LinkMode() != lmConnected) {
                // A refused welcome stops the loop, but cutFrames still returns true, so the flag
                // carries the refusal to the disconnect below. After an accepted one, the frames
                // that follow in the same read are checked against the new binding.
                refused = !box->HandleLinkWelcome(link, payload);
                return !refused;
            }
            qCDebug(lcClient) << "frame" << code << "on a direct link before its welcome dropped";
            return true;
        }
        if (!onMain) {
            deliverOffMain(box, alive, code, payload, true);
            return true;
        }
        // A repeated welcome is swallowed, so it does not reach the warning about unknown codes.
        if (code == cmd::LinkWelcome)
            return true;
        if (!dispatchChat(box, code, payload))
            qCWarning(lcClient).noquote()
                << QStringLiteral("点对点连接的TCPClient组件收到未知的数据协议类型：") + QString::number(code);
        return true;
    });
    if (!ok || refused) {
        if (!ok)
            qCWarning(lcClient) << "malformed frame on a direct link; closed";
        link->Disconnect();
    }
}
