#pragma once

#include "base/Registration.h"
#include "client/core/PeerFrameRegistry.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class IZamtrelChatHost;
class TZamtrelPtoPBox;
struct TPtoPBoxShared;
namespace zam {
class CommandIndex;
class StreamReceiver;
class TBlockingTCPClient;
class TBlockingTCPServer;
class TRecvThread;
} // namespace zam

// The negotiation of direct peer links: offers through the server, the listener's side of the handshake, link tests,
// and the frames that arrive on direct links.
class TPeerLinks
{
public:
    explicit TPeerLinks(IZamtrelChatHost &host);

    void RegisterHandlers(zam::CommandIndex &index);

    // Gives a peer-link listener the box handlers.
    void BindListener(zam::TBlockingTCPServer &listener);

    void HandlePeerOffer(const QByteArray &payload);
    void HandleLinkTest(const QByteArray &payload);
    // The listener's side of a hello; the connection is closed unless it names a box that offered to that peer.
    void HandleLinkHello(zam::TRecvThread *connection, const QByteArray &payload);

    // A listener accepted a connection: it counts as unbound until a hello binds it.
    void ListenerConnect(zam::TBlockingTCPServer *listener, zam::TRecvThread *connection);
    void ListenerReceive(zam::TRecvThread *connection);
    void ListenerDisconnect(zam::TRecvThread *connection);
    // Any thread: a box of a transmitter takes the frames of its own link on the link's receive thread.
    void OwnLinkReceive(TZamtrelPtoPBox *box, const std::weak_ptr<TPtoPBoxShared> &alive, zam::TBlockingTCPClient *link,
                        zam::StreamReceiver &buffer);
    // Closes the accepted connections that sent no hello in time (the housekeeping runs it every pass).
    void DropIdleConnections();

    // Unbound accepted connections a listener keeps (the oldest goes first), and how long one may wait for its hello.
    static constexpr int MaxUnboundConnections = 32;
    static constexpr uint32_t HelloTimeout = 10000;

    // Where transmitters register for the frames of their boxes' direct links.
    TPeerFrameRegistry Frames;

private:
    zam::Registrations m_frameHandlers;
    // Cuts the buffer into frames and hands each to handle; a malformed length ends the link.
    template <typename Handle> bool cutFrames(zam::StreamReceiver &buffer, Handle &&handle);
    bool dispatchChat(TZamtrelPtoPBox *box, uint8_t code, const QByteArray &payload);
    // A frame of a bound link that arrived on its receive thread: transmitter frames are handled there, the rest goes
    // to the main thread.
    void deliverOffMain(TZamtrelPtoPBox *box, const std::weak_ptr<TPtoPBoxShared> &alive, uint8_t code,
                        const QByteArray &payload, bool ownLink);
    void listenerReceiveOffMain(zam::TRecvThread *connection);

    IZamtrelChatHost &m_host;

    struct Unbound
    {
        const zam::TBlockingTCPServer *listener; // compared only, never followed
        std::weak_ptr<zam::TRecvThread> connection;
        uint32_t acceptedTick;
    };
    std::vector<Unbound> m_unbound; // main thread, in order of acceptance

    // Accepted connections bound to boxes that take their frames on the receive thread.
    struct OffMainBinding
    {
        const zam::TRecvThread *connection;
        TZamtrelPtoPBox *box;
        std::weak_ptr<TPtoPBoxShared> alive;
    };
    std::mutex m_offMainMutex;
    std::vector<OffMainBinding> m_offMain;
};
