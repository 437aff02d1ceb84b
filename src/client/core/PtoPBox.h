#pragma once

#include "base/MainThread.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class IZamtrelChatHost;
namespace zam {
class TBlockingTCPClient;
class TRecvThread;
} // namespace zam

// Link modes of a box.
enum : uint8_t {
    lmServerRelay = 0,
    lmAccepted = 1,
    lmConnected = 2,
};

// What a box shares with its connect thread, which may outlive it.
struct TPtoPBoxShared
{
    std::atomic<uint8_t> linkMode{lmServerRelay};
    // The box's id, for receive threads that must not read the box itself.
    std::atomic<uint32_t> boxId{0};
    // Released when the box goes: callbacks of other threads carry it (or check alive()) before they touch the box.
    zam::SyncGate gate;
    bool alive() const { return !gate.isReleased(); }
    // The own link once the peer's welcome bound it; before that the link carries nothing but the welcome.
    std::atomic<const zam::TBlockingTCPClient *> boundOwnLink{nullptr};
};

struct TTryConnectThread;

// The link to one peer: the server relay until one side manages a direct TCP connection to the other's listener.
// Boxes live in the client's box list, which frees them; they are touched on the main thread only.
class TZamtrelPtoPBox
{
public:
    // A direct link reads this much at a time: a transfer's whole window of blocks in one read.
    static constexpr int LinkReceiveBuffer = 64 * 1024;

    // Makes a box and registers it in the client's box list (which owns it).
    static TZamtrelPtoPBox *Create(const QString &ALoginName, IZamtrelChatHost *AClient, bool ASendHandshake,
                                   bool AAttachToUser);
    ~TZamtrelPtoPBox();
    TZamtrelPtoPBox(const TZamtrelPtoPBox &) = delete;
    TZamtrelPtoPBox &operator=(const TZamtrelPtoPBox &) = delete;

    // The first box of that peer whose RemoteBoxID is Id.
    static TZamtrelPtoPBox *FindPtoPBox(IZamtrelChatHost *AClient, const QString &LoginName, uint32_t Id);

    uint8_t LinkMode() const { return m_shared->linkMode.load(); }
    // Stores the mode (the UDP mode 3 stores the relay) and calls OnLinkModeChanged.
    void SetLinkMode(uint8_t Mode);
    // Moves the box onto the relay without notification (a chat message that got no answer).
    void ForceServerRelay();

    // Sends one whole frame on the current link.
    void Send(const QByteArray &frame);

    // The chat senders.
    void SendChatMessage(bool IsPrivateMessage, const QString &FontText, const QString &Text);
    void SendMessageAck(const QString &LoginName, uint32_t MessageID);
    void SendInputting(bool AInputting);
    void SendShakeWindow();
    // The link test of a direct link, every 10 s.
    void SendLinkTest();
    // The offer through the server: opening (flag 1) or answer naming the peer's box.
    void SendOffer(bool opening);

    // Starts an outgoing attempt at the announced addresses unless one runs or the box is already connected.
    void StartConnectThread();
    // The connecting side's handshake ended: the peer's listener accepted our hello. False (the link is to be closed)
    // when the welcome does not come from the box we said hello to.
    bool HandleLinkWelcome(zam::TBlockingTCPClient *link, const QByteArray &payload);
    // The accepting side: the listener's connection becomes the box's link.
    void AdoptAcceptedLink(std::shared_ptr<zam::TRecvThread> connection, uint32_t senderBoxId);
    // The listener lost the accepted connection.
    void AcceptedLinkLost();

    uint32_t BoxID = 0;
    uint32_t RemoteBoxID = 0;
    bool SendHandshake = false;
    bool AttachToUser = false;
    QString RemoteAddress;
    int RemotePort = 0;
    QString LoginName;
    QString PeerAddresses;
    QList<uint16_t> PeerPorts;
    IZamtrelChatHost *Client = nullptr;
    std::shared_ptr<zam::TRecvThread> AcceptedLink;
    std::shared_ptr<zam::TBlockingTCPClient> TCPClient;
    uint32_t LastLinkTestTick = 0;
    std::function<void(TZamtrelPtoPBox *Sender)> OnLinkModeChanged;

    bool ConnectThreadRunning() const { return bool(m_connectThread); }
    // What callbacks of other threads check before they touch the box.
    std::weak_ptr<TPtoPBoxShared> SharedState() const { return m_shared; }

    // Makes the box its user's chat box (the old box's link-mode handler moves over).
    void AttachAsUserBox();

private:
    TZamtrelPtoPBox() = default;
    void bindOwnLink(const std::shared_ptr<zam::TBlockingTCPClient> &link);
    void ownLinkDisconnected(zam::TBlockingTCPClient *link);
    void connectThreadEnded(const std::shared_ptr<TTryConnectThread> &thread);
    QByteArray linkHello() const;

    friend class TPtoPBoxList;
    std::shared_ptr<TPtoPBoxShared> m_shared = std::make_shared<TPtoPBoxShared>();
    std::shared_ptr<TTryConnectThread> m_connectThread;
    QString m_userName; // the user whose box this is, as the user list spells it
    std::mutex m_lock;  // the link mode and the building of chat frames
};
