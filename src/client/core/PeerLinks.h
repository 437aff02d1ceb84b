#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class IZamtrelChatHost;
class TZamtrelPtoPBox;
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

    void ListenerReceive(zam::TRecvThread *connection);
    void ListenerDisconnect(zam::TRecvThread *connection);
    void OwnLinkReceive(TZamtrelPtoPBox *box, zam::TBlockingTCPClient *link, zam::StreamReceiver &buffer);

    // Frames of the transfer and media codes on a direct link (box, code, payload); unset drops them.
    std::function<bool(TZamtrelPtoPBox *box, uint8_t code, const QByteArray &payload)> OnTransmitterFrame;

private:
    // Cuts the buffer into frames and hands each to handle; a malformed length ends the link.
    template <typename Handle> bool cutFrames(zam::StreamReceiver &buffer, Handle &&handle);
    bool dispatchChat(TZamtrelPtoPBox *box, uint8_t code, const QByteArray &payload);

    IZamtrelChatHost &m_host;
};
