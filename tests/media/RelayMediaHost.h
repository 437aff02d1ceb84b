#pragma once

#include "client/core/PeerFrameRegistry.h"
#include "client/core/TransmitterRegistry.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/media/MediaHost.h"
#include "client/protocol/CommandDispatcher.h"

#include <QObject>
#include <QSet>

#include <map>
#include <memory>

// Clients of a test, each with a host over an in-process relay that does what the messaging server does with the
// media frames: it delivers a frame to the user named in its login-name field with that field replaced by the
// sender's name, later (queued), never within the sender's call. Boxes pair up the same way: a box the accepting side
// opens is found by the other side through the id it announces.
class RelayWorld;

struct RelayEvents : TZamtrelClientEvents
{
    explicit RelayEvents(QObject *sender)
        : TZamtrelClientEvents(sender)
    {
    }
};

class RelayMediaHost : public QObject, public zam::media::IMediaHost
{
public:
    RelayMediaHost(RelayWorld &world, const QString &login);

    void SendServerFrame(const QByteArray &frame) override;
    zam::Registration RegisterServerFrame(uint8_t code, FrameHandler handler) override
    {
        return m_commands.Register(code, [handler](const QByteArray &p) { handler(p); });
    }
    uint32_t OpenPeerBox(const QString &loginName) override;
    uint32_t AttachPeerBox(const QString &loginName, uint32_t announcedId) override;
    bool SendBoxFrame(uint32_t boxId, const QByteArray &frame) override;
    zam::Registration RegisterBoxFrame(uint32_t boxId, uint8_t code,
                                       std::function<void(const QByteArray &payload)> handler) override
    {
        return m_peerFrames.Register(boxId, code, [handler](uint32_t, uint8_t, const QByteArray &p) { handler(p); });
    }
    void CloseBox(uint32_t boxId) override;
    // Boxes of this relay are direct links for as long as they exist.
    bool BoxIsDirect(uint32_t boxId) const override;
    bool IsBlacklisted(const QString &loginName) const override { return blacklist.contains(loginName.toLower()); }
    bool KnowsUser(const QString &) const override { return true; }
    TTransmitterRegistry &Transmitters() override { return m_transmitters; }
    TZamtrelClientEvents &Events() override { return events; }
    QObject *EventSender() override { return this; }

    // Delivers one frame as the server link would (code, length, payload).
    void Receive(const QByteArray &frame);
    void ReceiveOnBox(uint32_t boxId, uint8_t code, const QByteArray &payload);

    const QString login;
    RelayEvents events{this};
    QSet<QString> blacklist;
    int serverFramesSent = 0;
    int boxFramesSent = 0;
    std::vector<uint32_t> closedBoxes;

private:
    RelayWorld &m_world;
    zam::CommandIndex m_commands;
    zam::CommandDispatcher m_dispatcher{m_commands};
    TPeerFrameRegistry m_peerFrames;
    TTransmitterRegistry m_transmitters;
};

class RelayWorld
{
public:
    RelayMediaHost *Find(const QString &login) const;
    void Add(RelayMediaHost *host) { m_hosts.push_back(host); }

    struct Box
    {
        RelayMediaHost *owner;
        QString peer;
        uint32_t pairedWith = 0;
    };
    uint32_t MakeBox(RelayMediaHost *owner, const QString &peer)
    {
        const uint32_t id = m_nextBox++;
        boxes[id] = {owner, peer};
        return id;
    }
    std::map<uint32_t, Box> boxes;
    // When false, OpenPeerBox makes no box and everything goes through the relay.
    bool directLinks = true;

private:
    std::vector<RelayMediaHost *> m_hosts;
    uint32_t m_nextBox = 500;
};
