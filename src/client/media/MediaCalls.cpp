#include "client/media/MediaCalls.h"

#include "base/Exception.h"
#include "base/TickClock.h"
#include "client/core/TransmitterRegistry.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/media/AudioTransmitter.h"
#include "client/media/MediaCodes.h"
#include "client/media/MediaFrames.h"
#include "client/media/MediaHost.h"

#include <QtEndian>

namespace zam::media {

namespace {
QString key(const QString &loginName) { return loginName.toLower(); }
} // namespace

TMediaCalls::TMediaCalls(IMediaHost &host, IMediaDevices &devices, std::function<bool()> online)
    : m_host(host)
    , m_devices(devices)
    , m_online(std::move(online))
    , m_nextId(zam::GetTickCount() | 0x40000000u)
{
    m_tokens += host.RegisterServerFrame(code::AudioRequest, [this](const QByteArray &p) { onAudioRequest(p); });
    m_tokens += host.RegisterServerFrame(code::AudioResponse, [this](const QByteArray &p) { onAudioResponse(p); });
    m_tokens += host.RegisterServerFrame(code::AudioCancel, [this](const QByteArray &p) { onAudioCancel(p); });
    m_tokens += host.RegisterServerFrame(code::AudioStop, [this](const QByteArray &p) { onAudioStop(p); });
    m_tokens += host.RegisterServerFrame(code::AudioConnected, [this](const QByteArray &p) { onAudioConnected(p); });
    m_tokens += host.RegisterServerFrame(code::AudioData, [this](const QByteArray &p) { onAudioData(p); });
    registerRemote();
}

TMediaCalls::~TMediaCalls()
{
    m_tokens.clear();
    for (const auto &[login, id] : m_audio)
        m_host.Transmitters().Remove(id);
    for (const auto &[login, id] : m_remote)
        m_host.Transmitters().Remove(id);
}

uint32_t TMediaCalls::newId()
{
    while (m_host.Transmitters().Find(m_nextId))
        ++m_nextId;
    return m_nextId++;
}

TAudioTransmitter *TMediaCalls::FindAudio(const QString &loginName) const
{
    const auto it = m_audio.find(key(loginName));
    return it == m_audio.end() ? nullptr : m_host.Transmitters().FindAs<TAudioTransmitter>(it->second);
}

TAudioTransmitter *TMediaCalls::makeAudio(const QString &loginName, bool isRequester)
{
    // A new call with the same contact replaces the old one without a word to the peer.
    if (TAudioTransmitter *old = FindAudio(loginName)) {
        const bool wasRequester = old->IsRequester, wasAccepted = old->Accepted;
        removeAudio(loginName);
        if (wasRequester && wasAccepted)
            fireEvent(m_host.EventSender(), m_host.Events().OnGettedStopAudioTransmite, loginName, true);
        else if (wasRequester)
            fireEvent(m_host.EventSender(), m_host.Events().OnGettedCancelAudioTransmite, loginName);
    }
    const uint32_t id = newId();
    auto *t = static_cast<TAudioTransmitter *>(m_host.Transmitters().Add(
        std::make_unique<TAudioTransmitter>(m_host, m_devices, id, loginName, isRequester)));
    m_audio[key(loginName)] = id;
    return t;
}

void TMediaCalls::removeAudio(const QString &loginName)
{
    const auto it = m_audio.find(key(loginName));
    if (it == m_audio.end())
        return;
    const uint32_t id = it->second;
    m_audio.erase(it);
    m_host.Transmitters().Remove(id);
}

void TMediaCalls::endOtherAudio(const QString &keep)
{
    std::vector<QString> others;
    for (const auto &[login, id] : m_audio)
        if (login != key(keep))
            others.push_back(login);
    for (const QString &login : others) {
        TAudioTransmitter *t = FindAudio(login);
        if (!t)
            continue;
        const QString name = t->LoginName;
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
        removeAudio(name);
    }
}

void TMediaCalls::RequestAudioTransmite(const QString &LoginName)
{
    if (!m_online || !m_online())
        throw zam::Exception(QStringLiteral("必须先登录"));
    makeAudio(LoginName, true)->SendRequest();
}

void TMediaCalls::AcceptAudioTransmite(const QString &LoginName)
{
    if (!FindAudio(LoginName))
        return;
    endOtherAudio(LoginName);
    if (TAudioTransmitter *t = FindAudio(LoginName))
        t->SendResponse(true);
}

void TMediaCalls::RefuseAudioTransmite(const QString &LoginName)
{
    if (TAudioTransmitter *t = FindAudio(LoginName)) {
        t->SendResponse(false);
        removeAudio(LoginName);
    }
}

void TMediaCalls::CancelAudioTransmite(const QString &LoginName)
{
    if (TAudioTransmitter *t = FindAudio(LoginName)) {
        t->SendCancel();
        removeAudio(LoginName);
    }
}

void TMediaCalls::StopAudioTransmite(const QString &LoginName)
{
    if (TAudioTransmitter *t = FindAudio(LoginName)) {
        t->SendStop();
        removeAudio(LoginName);
    }
}

void TMediaCalls::onAudioRequest(const QByteArray &payload)
{
    const auto p = ParseMediaPayload(payload);
    if (!p || p->sender.isEmpty() || m_host.IsBlacklisted(p->sender))
        return;
    makeAudio(p->sender, false);
    fireEvent(m_host.EventSender(), m_host.Events().OnGettedAudioTransmiteRequest, p->sender);
}

void TMediaCalls::onAudioResponse(const QByteArray &payload)
{
    const auto p = ParseMediaPayload(payload);
    TAudioTransmitter *t = p && p->fields.size() >= 1 ? FindAudio(p->sender) : nullptr;
    // Only the answer to a request of ours counts.
    if (!t || !t->IsRequester || t->Accepted)
        return;
    const bool accepted = uint8_t(p->fields[0]) == 1;
    if (accepted)
        endOtherAudio(p->sender);
    if ((t = FindAudio(p->sender)))
        t->HandleResponse(accepted);
    if (!accepted)
        removeAudio(p->sender);
}

void TMediaCalls::onAudioCancel(const QByteArray &payload)
{
    const auto p = ParseMediaPayload(payload);
    TAudioTransmitter *t = p ? FindAudio(p->sender) : nullptr;
    if (!t)
        return;
    t->Cancelled = true;
    t->Stop();
    fireEvent(m_host.EventSender(), m_host.Events().OnGettedCancelAudioTransmite, p->sender);
    removeAudio(p->sender);
}

void TMediaCalls::onAudioStop(const QByteArray &payload)
{
    const auto p = ParseMediaPayload(payload);
    TAudioTransmitter *t = p ? FindAudio(p->sender) : nullptr;
    if (!t)
        return;
    t->Stopped = true;
    t->Stop();
    fireEvent(m_host.EventSender(), m_host.Events().OnGettedStopAudioTransmite, p->sender, false);
    removeAudio(p->sender);
}

void TMediaCalls::onAudioConnected(const QByteArray &payload)
{
    const auto p = ParseMediaPayload(payload);
    TAudioTransmitter *t = p && p->fields.size() >= 4 ? FindAudio(p->sender) : nullptr;
    if (t)
        t->HandleConnected(qFromLittleEndian<uint32_t>(p->fields.constData()));
}

void TMediaCalls::onAudioData(const QByteArray &payload)
{
    // Relayed voice: taken only from the peer of a call with that name, and only once it is connected.
    const auto p = ParseMediaPayload(payload);
    if (TAudioTransmitter *t = p ? FindAudio(p->sender) : nullptr)
        t->HandleVoice(p->fields);
}

} // namespace zam::media
