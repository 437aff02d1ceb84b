/*
 * Runs voice and video calls through one set of templates, with a CallKind for each that holds its
 * own id map and event pointers. A call method or a server frame looks up the transmitter by the
 * contact's lower-case login, lets it send or handle the message, and drops it once the call is
 * over. The maps hold ids, not pointers, so a transmitter freed elsewhere simply reads as no call.
 * The constructor registers the frame handlers, remote assistance included, and the destructor
 * releases them before it removes the transmitters.
 */
#include "client/media/MediaCalls.h"

#include "base/Exception.h"
#include "base/TickClock.h"
#include "client/core/TransmitterRegistry.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/media/AudioTransmitter.h"
#include "client/media/MediaCodes.h"
#include "client/media/MediaFrames.h"
#include "client/media/MediaHost.h"
#include "client/media/VideoTransmitter.h"

#include <QtEndian>

#include <algorithm>

namespace zam::media {

namespace {

// The key of the voice and video maps: "Alice" and "ALICE" both give "alice", so lookups and
// inserts by a raw login name must go through here.
QString key(const QString &loginName)
{
    return loginName.toLower();
}

// The negotiation frames of voice ('G'..'L') and video ('M'..'R') in the same order; video alone acknowledges its
// stream frames ('S').
enum Offset : uint8_t { Request = 0, Response = 1, Cancel = 2, Stop = 3, Connected = 4, Data = 5, Ack = 6 };

} // namespace

// Ids start at the tick count with bit 30 set: a tick of 5000 gives 1073746824. That alone does
// not make an id free, so newId still asks the registry.
TMediaCalls::TMediaCalls(IMediaHost &host, IMediaDevices &devices, std::function<bool()> online)
    : m_host(host)
    , m_devices(devices)
    , m_online(std::move(online))
    , m_nextId(zam::GetTickCount() | 0x40000000u)
{
    // Set before the handlers are registered, because onFrame reads these pointers through the
    // CallKind it is given.
    m_audio.requestEvent = &TZamtrelClientEvents::OnGettedAudioTransmiteRequest;
    m_audio.cancelEvent = &TZamtrelClientEvents::OnGettedCancelAudioTransmite;
    m_audio.stopEvent = &TZamtrelClientEvents::OnGettedStopAudioTransmite;
    m_video.requestEvent = &TZamtrelClientEvents::OnGettedVideoTransmiteRequest;
    m_video.cancelEvent = &TZamtrelClientEvents::OnGettedCancelVideoTransmite;
    m_video.stopEvent = &TZamtrelClientEvents::OnGettedStopVideoTransmite;
    registerKind<TAudioTransmitter>(m_audio, code::AudioRequest);
    registerKind<TVideoTransmitter>(m_video, code::VideoRequest);
    // On the relay the peer's acknowledgements come over the server link too; without them the sender never gets
    // its credit back and the pictures stop after the first.
    m_tokens += m_host.RegisterServerFrame(
        code::VideoChunkAck, [this](const QByteArray &p) { onFrame<TVideoTransmitter>(m_video, Ack, p); });
    registerRemote();
}

TMediaCalls::~TMediaCalls()
{
    // The handlers capture this and references to m_audio and m_video, so they go first; left to
    // the member's own destructor, they would still be registered during the removals below.
    m_tokens.clear();
    // An id of a call the client has freed meanwhile may have been given to another transmitter since.
    const auto removeOurs = [this](const std::map<QString, uint32_t> &calls) {
        for (const auto &[login, id] : calls)
            if (m_host.Transmitters().FindAs<TCallTransmitter>(id))
                m_host.Transmitters().Remove(id);
    };
    removeOurs(m_audio.calls);
    removeOurs(m_video.calls);
    removeOurs(m_remote);
}

uint32_t TMediaCalls::newId()
{
    while (m_host.Transmitters().Find(m_nextId))
        ++m_nextId;
    return m_nextId++;
}

// Ties six consecutive codes to offsets 0 to 5: from 'G' the loop ends at 'L', from 'M' at 'R'. It
// must not run on to Ack for voice, since 'G' + 6 is 'M', the video request.
template <typename T> void TMediaCalls::registerKind(CallKind &kind, uint8_t firstCode)
{
    for (uint8_t offset = Request; offset <= Data; ++offset)
        m_tokens += m_host.RegisterServerFrame(
            uint8_t(firstCode + offset), [this, &kind, offset](const QByteArray &p) { onFrame<T>(kind, offset, p); });
}

// Null both when the contact has no entry and when the entry's id no longer leads to a live T, so
// callers need a single check.
template <typename T> T *TMediaCalls::find(const CallKind &kind, const QString &loginName) const
{
    const auto it = kind.calls.find(key(loginName));
    return it == kind.calls.end() ? nullptr : m_host.Transmitters().FindAs<T>(it->second);
}

template <typename T> T *TMediaCalls::make(CallKind &kind, const QString &loginName, bool isRequester)
{
    // A new call with the same contact replaces the old one without a word to the peer.
    if (T *old = find<T>(kind, loginName)) {
        // Copied out now, because remove destroys the transmitter that old points to.
        const bool wasRequester = old->IsRequester, wasAccepted = old->Accepted;
        remove(kind, loginName);
        if (wasRequester && wasAccepted)
            fireEvent(m_host.EventSender(), m_host.Events().*kind.stopEvent, loginName, true);
        else if (wasRequester)
            fireEvent(m_host.EventSender(), m_host.Events().*kind.cancelEvent, loginName);
    }
    const uint32_t id = newId();
    auto *t =
        static_cast<T *>(m_host.Transmitters().Add(std::make_unique<T>(m_host, m_devices, id, loginName, isRequester)));
    // Also overwrites a leftover entry whose transmitter is already gone, which the lookup above
    // does not report.
    kind.calls[key(loginName)] = id;
    return t;
}

void TMediaCalls::remove(CallKind &kind, const QString &loginName)
{
    const auto it = kind.calls.find(key(loginName));
    if (it == kind.calls.end())
        return;
    const uint32_t id = it->second;
    kind.calls.erase(it);
    m_host.Transmitters().Remove(id);
}

template <typename T> void TMediaCalls::endOthers(CallKind &kind, const QString &keep)
{
    // The names are collected first, since remove erases from kind.calls and would invalidate the
    // iterator of a loop running over it.
    std::vector<QString> others;
    for (const auto &[login, id] : kind.calls)
        if (login != key(keep))
            others.push_back(login);
    for (const QString &login : others) {
        T *t = find<T>(kind, login);
        if (!t)
            continue;
        // The call's state picks the message. With one call connected and another still ringing
        // from its peer, the first gets a stop and the second a refusal; a request of ours still
        // waiting gets a cancel.
        try {
            if (t->Connected)
                t->SendStop();
            else if (t->IsRequester)
                t->SendCancel();
            else
                t->SendResponse(false);
        } catch (const std::exception &) {
            // The link may be gone; the call ends here all the same.
        }
        remove(kind, login);
    }
}

template <typename T> void TMediaCalls::request(CallKind &kind, const QString &loginName)
{
    // Checked before make, so a request while offline leaves an existing call with the contact
    // untouched. An empty m_online counts as offline.
    if (!m_online || !m_online())
        throw zam::Exception(QStringLiteral("必须先登录"));
    make<T>(kind, loginName, true)->SendRequest();
}

template <typename T> void TMediaCalls::accept(CallKind &kind, const QString &loginName)
{
    // Without this check, accepting a call that does not exist would still end all the others.
    if (!find<T>(kind, loginName))
        return;
    endOthers<T>(kind, loginName);
    // Looked up again rather than kept from above, since endOthers sends frames and removes
    // transmitters in between.
    if (T *t = find<T>(kind, loginName))
        t->SendResponse(true);
}

template <typename T> void TMediaCalls::refuse(CallKind &kind, const QString &loginName)
{
    if (T *t = find<T>(kind, loginName)) {
        // The answer goes out first, as remove destroys the transmitter that sends it; cancel and
        // stop keep the same order.
        t->SendResponse(false);
        remove(kind, loginName);
    }
}

template <typename T> void TMediaCalls::cancel(CallKind &kind, const QString &loginName)
{
    if (T *t = find<T>(kind, loginName)) {
        t->SendCancel();
        remove(kind, loginName);
    }
}

template <typename T> void TMediaCalls::stop(CallKind &kind, const QString &loginName)
{
    if (T *t = find<T>(kind, loginName)) {
        t->SendStop();
        remove(kind, loginName);
    }
}

// Dispatches one server frame by its distance from the kind's first code. A payload that cannot be
// parsed or names no sender is dropped without any effect.
template <typename T> void TMediaCalls::onFrame(CallKind &kind, uint8_t offset, const QByteArray &payload)
{
    const auto p = ParseMediaPayload(payload);
    if (!p || p->sender.isEmpty())
        return;
    const QString sender = p->sender;
    if (offset == Request) {
        if (m_host.IsBlacklisted(sender))
            return;
        // If our own unanswered request to this contact is pending, make replaces it and fires the
        // cancel event, and then the request event below follows.
        make<T>(kind, sender, false);
        fireEvent(m_host.EventSender(), m_host.Events().*kind.requestEvent, sender);
        return;
    }
    // Everything else belongs to the call with its sender, and is dropped without one.
    T *t = find<T>(kind, sender);
    if (!t)
        return;
    switch (offset) {
    case Response: {
        // Only the answer to a request of ours counts.
        if (!t->IsRequester || t->Accepted || p->fields.isEmpty())
            return;
        // Only the byte 1 accepts; 0, 2 or anything else is a refusal. A second answer after an
        // acceptance has already been turned away above.
        const bool accepted = uint8_t(p->fields[0]) == 1;
        if (accepted)
            endOthers<T>(kind, sender);
        // t may have gone stale while the other calls were ended, so it is fetched afresh before
        // use.
        if ((t = find<T>(kind, sender)))
            t->HandleResponse(accepted);
        if (!accepted)
            remove(kind, sender);
        break;
    }
    case Cancel:
        // The flag is set before Stop, and the event fires before remove, so a handler can still
        // find the transmitter by the contact's name.
        t->Cancelled = true;
        t->Stop();
        fireEvent(m_host.EventSender(), m_host.Events().*kind.cancelEvent, sender);
        remove(kind, sender);
        break;
    case Stop:
        t->Stopped = true;
        t->Stop();
        // False marks a stop that came from the peer; make passes true for a call replaced on this
        // side.
        fireEvent(m_host.EventSender(), m_host.Events().*kind.stopEvent, sender, false);
        remove(kind, sender);
        break;
    case Connected:
        // Needs four bytes, read low byte first: 05 01 00 00 gives 261. A shorter frame or an
        // unknown sender is ignored and the call stays as it was.
        if (p->fields.size() >= 4 && m_host.KnowsUser(sender))
            t->HandleConnected(qFromLittleEndian<uint32_t>(p->fields.constData()));
        break;
    // The choice is made at compile time, so neither transmitter class needs the other's method.
    case Data:
        // Relayed stream frames: from the peer of a call with that name only.
        if constexpr (std::is_same_v<T, TAudioTransmitter>)
            t->HandleVoice(p->fields);
        else
            t->HandleChunk(p->fields);
        break;
    case Ack:
        if constexpr (std::is_same_v<T, TVideoTransmitter>)
            t->HandleAck();
        break;
    default:
        break;
    }
}

// Counts entries whose id still finds a transmitter, since the map can keep ids of calls already
// freed; the map's size could be too high.
int TMediaCalls::live(const std::map<QString, uint32_t> &calls) const
{
    return int(std::count_if(calls.begin(), calls.end(), [this](const auto &call) {
        return m_host.Transmitters().FindAs<TCallTransmitter>(call.second) != nullptr;
    }));
}

int TMediaCalls::AudioCount() const
{
    return live(m_audio.calls);
}

int TMediaCalls::VideoCount() const
{
    return live(m_video.calls);
}

int TMediaCalls::RemoteCount() const
{
    return live(m_remote);
}

// The registry owns the result, so look it up again after anything that may end the call instead
// of keeping the pointer.
TAudioTransmitter *TMediaCalls::FindAudio(const QString &n) const
{
    return find<TAudioTransmitter>(m_audio, n);
}
// The template type and the CallKind must match here and in the wrappers below, as each map holds
// ids of one transmitter class.
void TMediaCalls::RequestAudioTransmite(const QString &n)
{
    request<TAudioTransmitter>(m_audio, n);
}
void TMediaCalls::AcceptAudioTransmite(const QString &n)
{
    accept<TAudioTransmitter>(m_audio, n);
}
void TMediaCalls::RefuseAudioTransmite(const QString &n)
{
    refuse<TAudioTransmitter>(m_audio, n);
}
void TMediaCalls::CancelAudioTransmite(const QString &n)
{
    cancel<TAudioTransmitter>(m_audio, n);
}
void TMediaCalls::StopAudioTransmite(const QString &n)
{
    stop<TAudioTransmitter>(m_audio, n);
}

TVideoTransmitter *TMediaCalls::FindVideo(const QString &n) const
{
    return find<TVideoTransmitter>(m_video, n);
}
void TMediaCalls::RequestVideoTransmite(const QString &n)
{
    request<TVideoTransmitter>(m_video, n);
}
void TMediaCalls::AcceptVideoTransmite(const QString &n)
{
    accept<TVideoTransmitter>(m_video, n);
}
void TMediaCalls::RefuseVideoTransmite(const QString &n)
{
    refuse<TVideoTransmitter>(m_video, n);
}
void TMediaCalls::CancelVideoTransmite(const QString &n)
{
    cancel<TVideoTransmitter>(m_video, n);
}
void TMediaCalls::StopVideoTransmite(const QString &n)
{
    stop<TVideoTransmitter>(m_video, n);
}

} // namespace zam::media
