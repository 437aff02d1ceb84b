/*
 * Carries media frames between the test hosts of one RelayWorld, by login name or through paired
 * boxes. A host enters itself in the world when built, and the world keeps plain pointers, so
 * hosts must outlive every lookup. Both ways of sending end in a zero-delay timer on the receiver,
 * so nothing arrives until the event loop runs. Box state lives in the shared world map, where
 * each end stores the other's id.
 */
#include "RelayMediaHost.h"

#include "client/protocol/MessageFrame.h"

#include <QTimer>

RelayMediaHost::RelayMediaHost(RelayWorld &world, const QString &name)
    : login(name)
    , m_world(world)
{
    world.Add(this);
}

RelayMediaHost *RelayWorld::Find(const QString &login) const
{
    for (auto *h : m_hosts)
        if (h->login.compare(login, Qt::CaseInsensitive) == 0)
            return h;
    return nullptr;
}

void RelayMediaHost::SendServerFrame(const QByteArray &frame)
{
    // Counted before the addressee is looked up, so a frame to an unknown name counts as sent too.
    ++serverFramesSent;
    // The relay: addressee out, sender in.
    zam::MessageFrameReader r(frame.mid(3));
    const QString to = r.s8();
    const QByteArray rest = r.restBytes();
    const QByteArray relayed = zam::MessageFrameWriter(uint8_t(frame[0])).s8(login).bytes(rest).frame();
    RelayMediaHost *target = m_world.Find(to);
    if (!target)
        return;
    // The target is also the timer's context object: if it is destroyed first, Qt drops the call
    // instead of running it on a dead host.
    QTimer::singleShot(0, target, [target, relayed] { target->Receive(relayed); });
}

void RelayMediaHost::Receive(const QByteArray &frame)
{
    int used = 0;
    m_dispatcher.Dispatch(frame.constData(), int(frame.size()), &used);
}

uint32_t RelayMediaHost::OpenPeerBox(const QString &loginName)
{
    return m_world.directLinks ? m_world.MakeBox(this, loginName) : 0;
}

uint32_t RelayMediaHost::AttachPeerBox(const QString &loginName, uint32_t announcedId)
{
    auto it = m_world.boxes.find(announcedId);
    // The announced box must be the peer's box to us.
    if (it == m_world.boxes.end() || it->second.owner->login.compare(loginName, Qt::CaseInsensitive) != 0 ||
        it->second.peer.compare(login, Qt::CaseInsensitive) != 0)
        return 0;
    const uint32_t mine = m_world.MakeBox(this, loginName);
    m_world.boxes[mine].pairedWith = announcedId;
    it->second.pairedWith = mine;
    return mine;
}

bool RelayMediaHost::SendBoxFrame(uint32_t boxId, const QByteArray &frame)
{
    auto it = m_world.boxes.find(boxId);
    if (it == m_world.boxes.end() || it->second.owner != this)
        return false;
    // Zero while nobody has attached; ids start at 500, so the lookup below fails and the caller
    // gets false. The same happens once the other end has closed its box.
    const uint32_t other = it->second.pairedWith;
    auto peer = m_world.boxes.find(other);
    if (peer == m_world.boxes.end())
        return false;
    ++boxFramesSent;
    RelayMediaHost *target = peer->second.owner;
    const uint8_t code = uint8_t(frame[0]);
    const QByteArray payload = frame.mid(3);
    QTimer::singleShot(0, target, [target, other, code, payload] { target->ReceiveOnBox(other, code, payload); });
    return true;
}

void RelayMediaHost::ReceiveOnBox(uint32_t boxId, uint8_t code, const QByteArray &payload)
{
    m_peerFrames.Deliver(boxId, code, payload);
}

bool RelayMediaHost::BoxIsDirect(uint32_t boxId) const
{
    return m_world.boxes.count(boxId) != 0;
}

void RelayMediaHost::CloseBox(uint32_t boxId)
{
    closedBoxes.push_back(boxId);
    m_world.boxes.erase(boxId);
}
