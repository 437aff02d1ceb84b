#pragma once

#include "app/chat/media/MediaPorts.h"

namespace zam::media {
class TMediaCalls;
}

namespace zam::app::chatmedia {

// The sessions' calls on the client's media calls (the program's TShellMedia is one).
class TMediaCallsPort : public IMediaCallPort
{
public:
    explicit TMediaCallsPort(media::TMediaCalls &calls)
        : m_calls(calls)
    {
    }
    void Call(MediaKind kind, MediaCall call, const QString &loginName) override;
    void SendInput(const QString &loginName, const media::RemoteInputRecord &record) override;
    MediaDeviceState Devices(MediaKind kind, const QString &loginName) const override;
    void SetMicrophoneOn(const QString &loginName, bool on) override;
    void SetSpeakerOn(const QString &loginName, bool on) override;

private:
    media::TMediaCalls &m_calls;
};

} // namespace zam::app::chatmedia
