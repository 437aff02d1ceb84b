#pragma once

#include "client/media/MediaHost.h"

class TZamtrelClient;

namespace zam::media {

// The media host over the real client: its server link and command table, its peer-link boxes (a call's box is made
// with the handshake on and not attached to the user; frames sent on it go through the server until a direct link
// is up) and its blacklist.
class TClientMediaHost : public IMediaHost
{
public:
    explicit TClientMediaHost(TZamtrelClient &client);

    void SendServerFrame(const QByteArray &frame) override;
    zam::Registration RegisterServerFrame(uint8_t code, FrameHandler handler) override;
    uint32_t OpenPeerBox(const QString &loginName) override;
    uint32_t AttachPeerBox(const QString &loginName, uint32_t announcedId) override;
    bool SendBoxFrame(uint32_t boxId, const QByteArray &frame) override;
    zam::Registration RegisterBoxFrame(uint32_t boxId, uint8_t code,
                                       std::function<void(const QByteArray &payload)> handler) override;
    void CloseBox(uint32_t boxId) override;
    bool BoxIsDirect(uint32_t boxId) const override;
    bool IsBlacklisted(const QString &loginName) const override;
    bool KnowsUser(const QString &loginName) const override;
    TTransmitterRegistry &Transmitters() override;
    TZamtrelClientEvents &Events() override;
    QObject *EventSender() override;

private:
    TZamtrelClient &m_client;
};

} // namespace zam::media
