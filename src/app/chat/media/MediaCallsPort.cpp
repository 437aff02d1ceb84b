/*
 * Turns a media kind plus a step into the one matching function of the client's media calls, so
 * the chat window code needs no knowledge of that interface. The contact's login name is the key
 * throughout. Device state and switches go through the contact's current transmitter, which is
 * looked up again on each call and not kept, since a session can end between two calls. The port
 * holds a plain reference, so the media calls object must outlive it.
 */
#include "app/chat/media/MediaCallsPort.h"

#include "client/media/AudioDevices.h"
#include "client/media/AudioTransmitter.h"
#include "client/media/MediaCalls.h"
#include "client/media/VideoTransmitter.h"

namespace zam::app::chatmedia {

void TMediaCallsPort::Call(MediaKind kind, MediaCall call, const QString &n)
{
    using C = MediaCall;
    auto &m = m_calls;
    switch (kind) {
    case MediaKind::Audio:
        switch (call) {
        case C::Cancel:
            return m.CancelAudioTransmite(n);
        case C::Accept:
            return m.AcceptAudioTransmite(n);
        case C::Refuse:
            return m.RefuseAudioTransmite(n);
        case C::Stop:
            return m.StopAudioTransmite(n);
        // Voice has just the four steps above; any other step, such as RequestControl, is dropped
        // here without telling the caller.
        default:
            return;
        }
    case MediaKind::Video:
        switch (call) {
        case C::Cancel:
            return m.CancelVideoTransmite(n);
        case C::Accept:
            return m.AcceptVideoTransmite(n);
        case C::Refuse:
            return m.RefuseVideoTransmite(n);
        case C::Stop:
            return m.StopVideoTransmite(n);
        default:
            return;
        }
    case MediaKind::RemoteControl:
        switch (call) {
        case C::Cancel:
            return m.CancelRemoteControlTransmite(n);
        case C::Accept:
            return m.AcceptRemoteControlTransmite(n);
        case C::Refuse:
            return m.RefuseRemoteControlTransmite(n);
        case C::Stop:
            return m.StopRemoteControlTransmite(n);
        case C::StartSendScreen:
            return m.StartSendRemoteControlScreen(n);
        case C::RequestControl:
            return m.RequestControlRemoteControlTransmite(n);
        case C::AcceptControl:
            return m.AcceptRemoteControlTransmiteControl(n);
        case C::RefuseControl:
            return m.RefuseRemoteControlTransmiteControl(n);
        case C::AcceptBeControlled:
            return m.AcceptBeControlled(n);
        case C::RefuseBeControlled:
            return m.RefuseBeControlled(n);
        case C::CancelControl:
            return m.CancelControlRemoteControlTransmite(n);
        }
    }
}

void TMediaCallsPort::SendInput(const QString &loginName, const media::RemoteInputRecord &record)
{
    m_calls.SendRemoteControlInput(loginName, record);
}

MediaDeviceState TMediaCallsPort::Devices(MediaKind kind, const QString &loginName) const
{
    // The defaults stand when no transmitter is found for the contact, and for remote assistance,
    // which has no branch here.
    MediaDeviceState s;
    if (kind == MediaKind::Audio) {
        if (auto *t = m_calls.FindAudio(loginName)) {
            // A device counts as present when its object exists and is open; the pointer test has
            // to come first.
            s.microphone = t->Input() && t->Input()->IsOpen();
            s.speaker = t->Output() && t->Output()->IsOpen();
        }
    } else if (kind == MediaKind::Video) {
        if (auto *t = m_calls.FindVideo(loginName))
            s.camera = t->Capturing();
    }
    return s;
}

void TMediaCallsPort::SetMicrophoneOn(const QString &loginName, bool on)
{
    // The switch lives on the transmitter itself, so setting it while the contact has no voice
    // session changes nothing and is not remembered for the next one.
    if (auto *t = m_calls.FindAudio(loginName))
        t->MicEnabled = on;
}

void TMediaCallsPort::SetSpeakerOn(const QString &loginName, bool on)
{
    if (auto *t = m_calls.FindAudio(loginName))
        t->SpeakerEnabled = on;
}

} // namespace zam::app::chatmedia
