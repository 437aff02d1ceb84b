// The remote-assistance half of the media calls.

#include "base/Exception.h"
#include "client/core/TransmitterRegistry.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/media/MediaCalls.h"
#include "client/media/MediaCodes.h"
#include "client/media/MediaFrames.h"
#include "client/media/MediaHost.h"
#include "client/media/RemoteControlTransmitter.h"

#include <QtEndian>

namespace zam::media {

// Takes the whole range 225 to 239, so the box codes 229 to 234 are covered too and stream frames
// relayed by the server reach onRemoteFrame. The code is captured by value because c changes with
// each turn of the loop.
void TMediaCalls::registerRemote()
{
    for (uint8_t c = code::RcBeControlResponse; c <= code::RcRequest; ++c)
        m_tokens += m_host.RegisterServerFrame(c, [this, c](const QByteArray &p) { onRemoteFrame(c, p); });
}

// Null when there is no entry, or when its id no longer leads to a live transmitter; the methods
// below then do nothing.
TRemoteControlTransmitter *TMediaCalls::FindRemote(const QString &loginName) const
{
    const auto it = m_remote.find(loginName.toLower());
    return it == m_remote.end() ? nullptr : m_host.Transmitters().FindAs<TRemoteControlTransmitter>(it->second);
}

// One remote call per contact: the earlier one is removed first, with no frame sent from here and
// no event fired. Calls with other contacts are left alone.
TRemoteControlTransmitter *TMediaCalls::makeRemote(const QString &loginName, bool isRequester)
{
    removeRemote(loginName);
    const uint32_t id = newId();
    auto *t = static_cast<TRemoteControlTransmitter *>(m_host.Transmitters().Add(
        std::make_unique<TRemoteControlTransmitter>(m_host, m_devices, id, loginName, isRequester)));
    m_remote[loginName.toLower()] = id;
    return t;
}

void TMediaCalls::removeRemote(const QString &loginName)
{
    const auto it = m_remote.find(loginName.toLower());
    if (it == m_remote.end())
        return;
    // The id is copied before the erase makes the iterator invalid. The entry goes before the
    // transmitter, so a lookup during its removal finds nothing.
    const uint32_t id = it->second;
    m_remote.erase(it);
    m_host.Transmitters().Remove(id);
}

void TMediaCalls::RequestRemoteControlTransmite(const QString &LoginName)
{
    // Raised before makeRemote, so a failed request does not cost an existing call with this
    // contact.
    if (!m_online || !m_online())
        throw zam::Exception(QStringLiteral("必须先登录"));
    makeRemote(LoginName, true)->SendRequest();
}

// Unlike voice and video, accepting here ends no other call, so several remote calls can stand
// side by side.
void TMediaCalls::AcceptRemoteControlTransmite(const QString &LoginName)
{
    if (auto *t = FindRemote(LoginName))
        t->SendResponse(true);
}

void TMediaCalls::RefuseRemoteControlTransmite(const QString &LoginName)
{
    if (auto *t = FindRemote(LoginName)) {
        // Sent before the removal, which destroys t; the cancel and stop methods below follow the
        // same order.
        t->SendResponse(false);
        removeRemote(LoginName);
    }
}

void TMediaCalls::CancelRemoteControlTransmite(const QString &LoginName)
{
    if (auto *t = FindRemote(LoginName)) {
        t->SendCancel();
        removeRemote(LoginName);
    }
}

void TMediaCalls::StopRemoteControlTransmite(const QString &LoginName)
{
    if (auto *t = FindRemote(LoginName)) {
        t->SendStop();
        removeRemote(LoginName);
    }
}

void TMediaCalls::StartSendRemoteControlScreen(const QString &LoginName)
{
    if (auto *t = FindRemote(LoginName))
        t->StartSendScreen();
}

void TMediaCalls::RequestControlRemoteControlTransmite(const QString &LoginName)
{
    if (auto *t = FindRemote(LoginName))
        t->SendControlRequest();
}

void TMediaCalls::AcceptRemoteControlTransmiteControl(const QString &LoginName)
{
    auto *t = FindRemote(LoginName);
    // Works only on a call the peer requested; on one requested from this side it does nothing.
    if (t && !t->IsRequester)
        t->SendControlResponse(true);
}

// Refuses control alone: the transmitter is kept and the remote call goes on.
void TMediaCalls::RefuseRemoteControlTransmiteControl(const QString &LoginName)
{
    if (auto *t = FindRemote(LoginName))
        t->SendControlResponse(false);
}

void TMediaCalls::CancelControlRemoteControlTransmite(const QString &LoginName)
{
    if (auto *t = FindRemote(LoginName))
        t->SendCancelControl();
}

// Sends this user's consent to being controlled; as with the refusal below, the call itself stays
// in the map.
void TMediaCalls::AcceptBeControlled(const QString &LoginName)
{
    if (auto *t = FindRemote(LoginName))
        t->SendBeControlResponse(true);
}

void TMediaCalls::RefuseBeControlled(const QString &LoginName)
{
    if (auto *t = FindRemote(LoginName))
        t->SendBeControlResponse(false);
}

void TMediaCalls::SendRemoteControlInput(const QString &LoginName, const RemoteInputRecord &record)
{
    if (auto *t = FindRemote(LoginName))
        t->SendInputEvent(record);
}

// Handles one server frame of a remote call. Only a request may create a transmitter; the other
// codes need one already held for the sender, and a payload that cannot be parsed is dropped.
void TMediaCalls::onRemoteFrame(uint8_t c, const QByteArray &payload)
{
    const auto p = ParseMediaPayload(payload);
    if (!p || p->sender.isEmpty())
        return;
    // These refer into the local p, not into the transmitter, so they stay valid after
    // removeRemote.
    const QString &sender = p->sender;
    const QByteArray &f = p->fields;
    if (c == code::RcRequest) {
        // A blacklisted sender gets no answer, and a call already held with that contact is not
        // replaced.
        if (m_host.IsBlacklisted(sender))
            return;
        makeRemote(sender, false);
        fireEvent(m_host.EventSender(), m_host.Events().OnGettedRemoteControlTransmiteRequest, sender);
        return;
    }
    // Everything else belongs to the transmitter of its sender; without one it is dropped.
    TRemoteControlTransmitter *t = FindRemote(sender);
    if (!t)
        return;
    // False for an empty field as well as for any byte but 1, so the cases that take an answer
    // test for emptiness themselves; otherwise a frame without one would count as a refusal.
    const bool yes = !f.isEmpty() && uint8_t(f[0]) == 1;
    switch (c) {
    case code::RcResponse:
        // Counts only for a request of ours that is not yet accepted, so a repeated answer cannot
        // end a running call.
        if (!t->IsRequester || t->Accepted || f.isEmpty())
            return;
        t->HandleResponse(yes);
        if (!yes)
            removeRemote(sender);
        break;
    case code::RcCancel:
        // The flag is set before Stop, and the transmitter is removed last, so it can still be
        // found while the event runs.
        t->Cancelled = true;
        t->Stop();
        fireEvent(m_host.EventSender(), m_host.Events().OnGettedCancelRemoteControlTransmite, sender);
        removeRemote(sender);
        break;
    case code::RcStop:
        t->Stopped = true;
        t->Stop();
        fireEvent(m_host.EventSender(), m_host.Events().OnGettedStopRemoteControlTransmite, sender, false);
        removeRemote(sender);
        break;
    case code::RcConnected:
        // Four bytes, low byte first; a shorter frame is ignored and the call is kept.
        if (f.size() >= 4)
            t->HandleConnected(qFromLittleEndian<uint32_t>(f.constData()));
        break;
    case code::RcControlRequest:
        // Tested again here, since the contact may have been blacklisted after the call began.
        if (!m_host.IsBlacklisted(sender))
            t->HandleControlRequest();
        break;
    case code::RcControlResponse:
        if (!f.isEmpty())
            t->HandleControlResponse(yes);
        break;
    case code::RcCancelControl:
        t->HandleCancelControl();
        break;
    case code::RcBeControlResponse:
        if (!f.isEmpty())
            t->HandleBeControlResponse(yes);
        break;
    // What is left of the registered range is 229 to 234, the box codes, passed on with the sender
    // already stripped.
    default:
        // Stream frames relayed through the server: from this transmitter's peer only.
        t->HandleBoxFrame(c, f);
        break;
    }
}

} // namespace zam::media
