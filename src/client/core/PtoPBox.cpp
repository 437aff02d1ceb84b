#include "client/core/PtoPBox.h"

#include <QCoreApplication>

#include "base/Logging.h"
#include "base/MainThread.h"
#include "base/TickClock.h"
#include "client/core/ChatCore.h"
#include "client/core/ChatHost.h"
#include "client/core/TryConnectThread.h"
#include "client/net/BlockingTCPClient.h"
#include "client/net/BlockingTCPServer.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/MessageFrame.h"

using namespace zam;

namespace {
constexpr uint32_t LinkTestInterval = 10000;
}

TZamtrelPtoPBox *TZamtrelPtoPBox::Create(const QString &ALoginName, IZamtrelChatHost *AClient, bool ASendHandshake,
                                         bool AAttachToUser)
{
    TChatCore &chat = AClient->Chat();
    std::unique_ptr<TZamtrelPtoPBox> box(new TZamtrelPtoPBox);
    box->BoxID = chat.Boxes.NewBoxId();
    box->m_shared->boxId = box->BoxID;
    TZamtrelPtoPBox *raw = box.get();
    chat.Boxes.Add(std::move(box));
    // A box for the own account stays bare: nobody talks to themselves through it.
    if (ALoginName.compare(AClient->OwnLoginName(), Qt::CaseInsensitive) == 0)
        return raw;
    raw->LoginName = ALoginName;
    raw->Client = AClient;
    raw->SendHandshake = ASendHandshake;
    raw->AttachToUser = AAttachToUser;
    raw->LastLinkTestTick = GetTickCount();
    if (AAttachToUser)
        raw->AttachAsUserBox();
    if (ASendHandshake)
        raw->SendOffer(true);
    return raw;
}

TZamtrelPtoPBox *TZamtrelPtoPBox::FindPtoPBox(IZamtrelChatHost *AClient, const QString &LoginName, uint32_t Id)
{
    return AClient->Chat().Boxes.FindByPeer(LoginName, Id, false);
}

void TZamtrelPtoPBox::AttachAsUserBox()
{
    TZamtrelUser *user = Client->Chat().Users.GetUser(LoginName);
    if (!user)
        return;
    if (user->PtoPBox && user->PtoPBox != this) {
        OnLinkModeChanged = std::move(user->PtoPBox->OnLinkModeChanged);
        user->PtoPBox->OnLinkModeChanged = nullptr;
    }
    user->PtoPBox = this;
    // The user's name may carry the domain prefix that the box's name lacks.
    m_userName = user->LoginName;
}

TZamtrelPtoPBox::~TZamtrelPtoPBox()
{
    // A window that follows the box's mode hears that it is back on the relay.
    try {
        SetLinkMode(lmServerRelay);
    } catch (const std::exception &e) {
        qCWarning(lcClient) << "link-mode handler of a freed box failed:" << e.what();
    }
    m_shared->gate.release();
    m_shared->boundOwnLink = nullptr;
    if (Client) {
        for (const QString &name : {LoginName, m_userName}) {
            if (TZamtrelUser *user = Client->Chat().Users.FindExisting(name); user && user->PtoPBox == this)
                user->PtoPBox = nullptr;
        }
    }
    AcceptedLink.reset(); // the listener keeps the connection; it names the box by id only
    if (m_connectThread)
        m_connectThread->terminate = true;
    if (TCPClient) {
        // The link's handlers stay: the connect thread may be calling them right now, and each checks that the box
        // is alive before touching it. The thread holds its own reference and ends at its next check.
        TCPClient->Disconnect();
    }
}

void TZamtrelPtoPBox::SetLinkMode(uint8_t Mode)
{
    {
        std::lock_guard lock(m_lock);
        m_shared->linkMode = Mode == 3 ? uint8_t(lmServerRelay) : Mode;
    }
    if (OnLinkModeChanged)
        OnLinkModeChanged(this);
}

void TZamtrelPtoPBox::ForceServerRelay()
{
    std::lock_guard lock(m_lock);
    m_shared->linkMode = lmServerRelay;
}

void TZamtrelPtoPBox::Send(const QByteArray &frame)
{
    if (!Client)
        return;
    switch (LinkMode()) {
    case lmServerRelay:
        Client->SendServerFrame(frame);
        break;
    case lmAccepted:
        if (AcceptedLink)
            AcceptedLink->Send(frame);
        break;
    case lmConnected:
        if (TCPClient)
            TCPClient->Send(frame);
        break;
    default:
        break;
    }
}

void TZamtrelPtoPBox::SendChatMessage(bool IsPrivateMessage, const QString &FontText, const QString &Text)
{
    if (!Client)
        return;
    std::lock_guard lock(m_lock);
    Client->Chat().Messages.SendChatMessage(*this, IsPrivateMessage, FontText, Text);
}

void TZamtrelPtoPBox::SendMessageAck(const QString &ALoginName, uint32_t MessageID)
{
    if (Client)
        Client->Chat().Messages.SendMessageAck(ALoginName, MessageID);
}

void TZamtrelPtoPBox::SendInputting(bool AInputting)
{
    if (!Client)
        return;
    Send(MessageFrameWriter(cmd::Inputting).s8(LoginName).s8(Client->OwnLoginName()).u8(AInputting ? 1 : 0).frame());
}

void TZamtrelPtoPBox::SendShakeWindow()
{
    if (!Client)
        return;
    Send(MessageFrameWriter(cmd::ShakeWindow).s8(LoginName).s8(Client->OwnLoginName()).frame());
}

void TZamtrelPtoPBox::SendLinkTest()
{
    if (!Client || LinkMode() == lmServerRelay)
        return;
    const uint32_t now = GetTickCount();
    if (tickDiff(LastLinkTestTick, now) < LinkTestInterval)
        return;
    Send(MessageFrameWriter(cmd::LinkTest).u32(RemoteBoxID).u32(BoxID).frame());
    LastLinkTestTick = now;
}

void TZamtrelPtoPBox::SendOffer(bool opening)
{
    if (!Client)
        return;
    MessageFrameWriter w(cmd::PeerOffer);
    w.s8(LoginName).u32(BoxID).u8(opening ? 1 : 0);
    if (!opening)
        w.u32(RemoteBoxID);
    w.s8(Client->LocalAddressText());
    const QList<uint16_t> ports = Client->ListenerPorts();
    const int count = std::min<int>(int(ports.size()), 255);
    w.u8(uint8_t(count));
    for (int i = 0; i < count; ++i)
        w.u16(ports[i]);
    w.u8(AttachToUser ? 1 : 0);
    Client->SendServerFrame(w.frame());
}

QByteArray TZamtrelPtoPBox::linkHello() const
{
    return MessageFrameWriter(cmd::LinkHello).s8(Client->OwnLoginName()).u32(RemoteBoxID).u32(BoxID).frame();
}

void TZamtrelPtoPBox::StartConnectThread()
{
    // One attempt per box at a time: a repeated offer while one runs is left to the running attempt.
    if (!Client || m_connectThread || LinkMode() == lmConnected)
        return;
    auto thread = std::make_shared<TTryConnectThread>();
    thread->shared = m_shared;
    thread->addresses = PeerAddresses;
    thread->ports = PeerPorts;
    // A direct link another box of this peer already has is worth trying first.
    if (TZamtrelPtoPBox *other = Client->Chat().Boxes.FindConnected(LoginName, this); other && other->TCPClient) {
        thread->addresses += QLatin1Char(',') + other->TCPClient->Host();
        thread->ports.prepend(uint16_t(other->TCPClient->Port()));
    }
    thread->proxy = Client->ProxySettings();
    if (!TCPClient) {
        TCPClient = std::make_shared<TBlockingTCPClient>();
        TCPClient->SetReceiveBufferSize(LinkReceiveBuffer);
    }
    thread->link = TCPClient;
    bindOwnLink(TCPClient);
    thread->hello = linkHello();
    m_connectThread = thread;
    std::weak_ptr<TPtoPBoxShared> alive = m_shared;
    // Runs on the connect thread, which can outlive the box: it may read only the shared state it holds, never the box.
    thread->onEnded = [this, alive, thread] {
        const std::shared_ptr<TPtoPBoxShared> held = alive.lock();
        if (!held)
            return;
        runOnMainThread(
            [this, alive, thread] {
                auto shared = alive.lock();
                if (shared && shared->alive())
                    connectThreadEnded(thread);
            },
            held->gate);
    };
    TTryConnectThread::Start(thread);
}

void TZamtrelPtoPBox::connectThreadEnded(const std::shared_ptr<TTryConnectThread> &thread)
{
    if (m_connectThread == thread)
        m_connectThread.reset();
    if (LinkMode() != lmConnected && TCPClient == thread->link) {
        TCPClient->OnConnect = nullptr;
        TCPClient->OnDisconnect = nullptr;
        TCPClient->OnReceive = nullptr;
        TCPClient->Disconnect();
        TCPClient.reset();
    }
}

void TZamtrelPtoPBox::bindOwnLink(const std::shared_ptr<TBlockingTCPClient> &link)
{
    // The handshake runs on the main thread; after the welcome a box of a transmitter takes its frames on the
    // link's receive thread.
    link->SetSynchronizeEvents(true);
    std::weak_ptr<TPtoPBoxShared> alive = m_shared;
    const QByteArray hello = linkHello();
    // Runs on the connect thread: the hello needs nothing of the box but what was copied.
    link->OnConnect = [hello](TBlockingTCPClient *sender) { sender->Send(hello); };
    link->OnDisconnect = [this, alive](TBlockingTCPClient *sender) {
        auto run = [this, alive, sender] {
            auto shared = alive.lock();
            if (shared && shared->alive())
                ownLinkDisconnected(sender);
        };
        if (isMainThread())
            run();
        else
            runOnMainThread(run, m_shared->gate);
    };
    IZamtrelChatHost *client = Client;
    link->OnReceive = [this, alive, client](TBlockingTCPClient *sender, TBlockingTCPClientRecvThread *recv, int) {
        auto shared = alive.lock();
        if (!shared || !shared->alive())
            return;
        client->Chat().PeerLinks.OwnLinkReceive(this, alive, sender, *recv);
    };
}

void TZamtrelPtoPBox::ownLinkDisconnected(TBlockingTCPClient *link)
{
    if (m_shared->boundOwnLink.load() == link)
        m_shared->boundOwnLink = nullptr;
    if (TCPClient.get() == link && LinkMode() == lmConnected) {
        qCInfo(lcClient) << "direct link to" << LoginName << "lost; back on the server relay";
        SetLinkMode(lmServerRelay);
    }
}

bool TZamtrelPtoPBox::HandleLinkWelcome(TBlockingTCPClient *link, const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const uint32_t acceptorId = r.u32();
    // Whoever answers at an announced address may be another host: only the box we said hello to binds the link.
    if (!link || link != TCPClient.get() || RemoteBoxID == 0 || acceptorId != RemoteBoxID) {
        qCInfo(lcClient) << "link welcome from box" << acceptorId << "refused";
        return false;
    }
    RemoteAddress = link->Host();
    RemotePort = link->Port();
    link->SetSynchronizeEvents(AttachToUser);
    m_shared->boundOwnLink = link;
    SetLinkMode(lmConnected);
    RemoteBoxID = acceptorId;
    return true;
}

void TZamtrelPtoPBox::AdoptAcceptedLink(std::shared_ptr<TRecvThread> connection, uint32_t senderBoxId)
{
    AcceptedLink = std::move(connection);
    // The connection names its box by id, so a freed box is never reached through it.
    AcceptedLink->Data = reinterpret_cast<void *>(uintptr_t(BoxID));
    AcceptedLink->SynchronizeEvents = AttachToUser;
    RemoteAddress = AcceptedLink->GetRemoteIP();
    RemotePort = AcceptedLink->GetRemotePort();
    SetLinkMode(lmAccepted);
    RemoteBoxID = senderBoxId;
    AcceptedLink->Send(MessageFrameWriter(cmd::LinkWelcome).u32(BoxID).frame());
}

void TZamtrelPtoPBox::AcceptedLinkLost()
{
    AcceptedLink.reset();
    if (LinkMode() == lmAccepted) {
        qCInfo(lcClient) << "accepted link of" << LoginName << "lost; back on the server relay";
        SetLinkMode(lmServerRelay);
    }
}
