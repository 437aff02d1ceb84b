#include "client/core/PeerLinks.h"

#include "base/Logging.h"
#include "base/MainThread.h"
#include "client/core/ChatCore.h"
#include "client/core/ChatHost.h"
#include "client/core/PtoPBox.h"
#include "client/net/BlockingTCPClient.h"
#include "client/net/BlockingTCPServer.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/CommandDispatcher.h"
#include "client/protocol/MessageFrame.h"

#include <QCoreApplication>
#include <QStringList>

using namespace zam;

namespace {

uint32_t boundBoxId(const TRecvThread *connection)
{
    return uint32_t(reinterpret_cast<uintptr_t>(connection->Data));
}

bool isTransmitterCode(uint8_t code)
{
    return code == 65 || code == 66 || code == 76 || code == 82 || code == 83 || (code >= 215 && code <= 224) ||
           (code >= 229 && code <= 234);
}

} // namespace

TPeerLinks::TPeerLinks(IZamtrelChatHost &host)
    : m_host(host)
{
}

void TPeerLinks::RegisterHandlers(CommandIndex &index)
{
    index.Register(cmd::PeerOffer, [this](const QByteArray &p) { HandlePeerOffer(p); });
}

void TPeerLinks::BindListener(TBlockingTCPServer &listener)
{
    listener.OnClientConnect = [](TBlockingTCPServer *, TRecvThread *) {};
    listener.OnReceive = [this](TBlockingTCPServer *, TRecvThread *connection, int) {
        if (isMainThread())
            ListenerReceive(connection);
    };
    listener.OnClientDisconnect = [this](TBlockingTCPServer *, TRecvThread *connection) {
        if (isMainThread()) {
            ListenerDisconnect(connection);
            return;
        }
        std::shared_ptr<TRecvThread> keep = connection->sharedSelf();
        runOnMainThread(
            [this, keep, alive = std::weak_ptr<int>(m_host.Chat().Alive)] {
                if (alive.lock())
                    ListenerDisconnect(keep.get());
            },
            QCoreApplication::instance());
    };
}

void TPeerLinks::HandlePeerOffer(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString peer = r.s8().trimmed();
    const uint32_t peerBoxId = r.u32();
    const bool opening = r.u8() == 1;
    const uint32_t target = opening ? 0 : r.u32();
    const QString addresses = r.s8();
    QList<uint16_t> ports;
    for (int n = r.u8(); n > 0; --n)
        ports.append(r.u16());
    const bool attach = !r.atEnd() && r.u8() == 1;
    if (peer.isEmpty() || peer.compare(m_host.OwnLoginName(), Qt::CaseInsensitive) == 0 || peerBoxId == 0)
        return;

    TChatCore &chat = m_host.Chat();
    TZamtrelPtoPBox *box =
        opening ? chat.Boxes.FindByPeer(peer, peerBoxId, false) : chat.Boxes.FindByPeer(peer, target, true);
    if (!box)
        box = TZamtrelPtoPBox::Create(peer, &m_host, false, attach);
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
    // Only a box that negotiated with that very peer takes the connection: its name, and the box id the peer
    // announced (or, before the peer's answer arrived, a box that opened the negotiation itself).
    const bool known = box && box->Client && !box->LoginName.isEmpty() &&
                       box->LoginName.compare(name, Qt::CaseInsensitive) == 0 &&
                       (box->RemoteBoxID == senderBox || (box->RemoteBoxID == 0 && box->SendHandshake));
    if (!known || box->LinkMode() == lmConnected) {
        qCInfo(lcClient) << "link hello from" << name << "for box" << target << "refused";
        connection->Disconnect();
        return;
    }
    box->AdoptAcceptedLink(connection->sharedSelf(), senderBox);
}

void TPeerLinks::HandleLinkTest(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const uint32_t own = r.u32();
    const uint32_t remote = r.u32();
    TZamtrelPtoPBox *box = m_host.Chat().Boxes.FindById(own);
    if (!box || box->RemoteBoxID != remote)
        qCDebug(lcClient) << "link test for an unknown box" << own;
}

template <typename Handle> bool TPeerLinks::cutFrames(StreamReceiver &buffer, Handle &&handle)
{
    while (buffer.isAttached() && buffer.Available() >= FrameHeaderSize) {
        const auto *d = reinterpret_cast<const uint8_t *>(buffer.data());
        const uint8_t code = d[0];
        const int total = d[1] | (d[2] << 8);
        if (total < FrameHeaderSize || total > MaxFrameSize)
            return false;
        if (buffer.Available() < total)
            break;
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
        if (isTransmitterCode(code)) {
            if (OnTransmitterFrame)
                OnTransmitterFrame(box, code, payload);
            return true;
        }
        return false;
    }
}

void TPeerLinks::ListenerReceive(TRecvThread *connection)
{
    std::shared_ptr<TRecvThread> keep = connection->sharedSelf();
    const bool ok = cutFrames(*connection, [&](uint8_t code, const QByteArray &payload) {
        const uint32_t boxId = boundBoxId(connection);
        TZamtrelPtoPBox *box = boxId ? m_host.Chat().Boxes.FindById(boxId) : nullptr;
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

void TPeerLinks::ListenerDisconnect(TRecvThread *connection)
{
    TPtoPBoxList &boxes = m_host.Chat().Boxes;
    for (int i = 0; i < boxes.Count(); ++i) {
        if (boxes.At(i)->AcceptedLink.get() == connection) {
            boxes.At(i)->AcceptedLinkLost();
            return;
        }
    }
}

void TPeerLinks::OwnLinkReceive(TZamtrelPtoPBox *box, TBlockingTCPClient *link, StreamReceiver &buffer)
{
    std::weak_ptr<TPtoPBoxShared> alive = box->SharedState();
    const bool ok = cutFrames(buffer, [&](uint8_t code, const QByteArray &payload) {
        auto shared = alive.lock();
        if (!shared || !shared->alive)
            return false;
        if (code == cmd::LinkWelcome) {
            box->HandleLinkWelcome(payload);
            return true;
        }
        if (!dispatchChat(box, code, payload))
            qCWarning(lcClient).noquote()
                << QStringLiteral("点对点连接的TCPClient组件收到未知的数据协议类型：") + QString::number(code);
        return true;
    });
    if (!ok) {
        qCWarning(lcClient) << "malformed frame on a direct link; closed";
        link->Disconnect();
    }
}
