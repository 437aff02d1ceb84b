#pragma once

#include "base/Registration.h"

#include <QString>

#include <cstdint>
#include <map>

namespace zam::media {

class IMediaHost;
class IMediaDevices;
class TAudioTransmitter;

// The client's media calls: the transmitters of each kind by the peer's login name (compared without regard to case),
// the handlers of their server frames, and the call methods the chat window uses. The transmitters themselves are
// owned by the client's transmitter registry; this keeps their ids.
//
// Rules: requests need a logged-in client ("必须先登录"); answering, cancelling and stopping a call that does not
// exist does nothing; accepting a call (ours or the peer's answer) first ends every other call of its kind, so one
// voice call runs at a time. Frames of a call are taken only from its peer.
class TMediaCalls
{
public:
    TMediaCalls(IMediaHost &host, IMediaDevices &devices, std::function<bool()> online);
    ~TMediaCalls();
    TMediaCalls(const TMediaCalls &) = delete;
    TMediaCalls &operator=(const TMediaCalls &) = delete;

    void RequestAudioTransmite(const QString &LoginName);
    void AcceptAudioTransmite(const QString &LoginName);
    void RefuseAudioTransmite(const QString &LoginName);
    void CancelAudioTransmite(const QString &LoginName);
    void StopAudioTransmite(const QString &LoginName);

    TAudioTransmitter *FindAudio(const QString &loginName) const;
    int AudioCount() const { return int(m_audio.size()); }

private:
    TAudioTransmitter *makeAudio(const QString &loginName, bool isRequester);
    void removeAudio(const QString &loginName);
    // Ends every voice call but the one with `keep`: stopped when connected, else cancelled or refused.
    void endOtherAudio(const QString &keep);

    void onAudioRequest(const QByteArray &payload);
    void onAudioResponse(const QByteArray &payload);
    void onAudioCancel(const QByteArray &payload);
    void onAudioStop(const QByteArray &payload);
    void onAudioConnected(const QByteArray &payload);
    void onAudioData(const QByteArray &payload);

    IMediaHost &m_host;
    IMediaDevices &m_devices;
    std::function<bool()> m_online;
    std::map<QString, uint32_t> m_audio; // lower-case login → transmitter id
    uint32_t m_nextId;
    zam::Registrations m_tokens;
};

} // namespace zam::media
