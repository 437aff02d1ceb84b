#pragma once

// Voice, video and remote assistance: the media area of the client.
//
// What is here, bottom up:
//   - codecs, each behind a small class over a Debian library: TGsmCodec (GSM 6.10 in 65-byte WAV49 blocks),
//     TXvidEncoder/TXvidDecoder (MPEG-4 at 320 × 240), ScreenPicture (the 8-bit BMP of a screen area, zlib-packed:
//     our wire format, written here);
//   - the stream pieces, pure and checked: TVideoCaptureQueue (camera backlog and the adaptive quantiser, with an
//     injected clock), TVideoFrameSlots (reassembly of video chunks), TScreenImageAssembler (reassembly of screen
//     chunks), RemoteInputRecord (the 16-byte input record of the input-event frame);
//   - devices behind interfaces with real implementations and fakes (IMediaDevices makes them): IAudioInput and
//     IAudioOutput (QAudioSource/QAudioSink), ICamera (QCamera + QVideoSink), IScreenSource (X11, XShm or XGetImage)
//     with TScreenChangeTracker for the changed rectangle, IInputReplayer (XTest, with the virtual-key → keysym
//     table).
//
// Rules every piece keeps, and a new one must keep too:
//   - what comes from the network is checked against its bounds (counts, indexes, sizes, inflated lengths) before a
//     byte is copied; a decoded picture that would not fit its buffer is refused;
//   - a device callback that runs on a device thread hands a copy of its data to the main thread;
//   - control of a desktop is granted only by its user's own acceptance on this side, never by a received frame.
//
// How it plugs into the client: TMediaCalls (below) is the area's front door; the program makes one beside its client
// (app/shell/ShellMedia.h), since the client's core links no media. It takes an IMediaHost (MediaHost.h;
// TClientMediaHost adapts the real client, tests use a relay of their own) and an IMediaDevices (the desktop's or
// fakes). It registers the server frame codes (MediaCodes.h) in the client's command table; each call transmitter
// (TAudioTransmitter, TVideoTransmitter, TRemoteControlTransmitter, on TCallTransmitter) is owned by the client's
// transmitter registry and registers its box's frames in the peer-frame table when its box is known. Everything
// runs on the main thread; box frames come over as copies.

#include "base/Registration.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>

class QObject;
struct TZamtrelClientEvents;

namespace zam::media {

class IMediaHost;
class IMediaDevices;
class TAudioTransmitter;
class TVideoTransmitter;
class TRemoteControlTransmitter;
struct RemoteInputRecord;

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
    int AudioCount() const;

    void RequestVideoTransmite(const QString &LoginName);
    void AcceptVideoTransmite(const QString &LoginName);
    void RefuseVideoTransmite(const QString &LoginName);
    void CancelVideoTransmite(const QString &LoginName);
    void StopVideoTransmite(const QString &LoginName);

    TVideoTransmitter *FindVideo(const QString &loginName) const;
    int VideoCount() const;

    void RequestRemoteControlTransmite(const QString &LoginName);
    void AcceptRemoteControlTransmite(const QString &LoginName);
    void RefuseRemoteControlTransmite(const QString &LoginName);
    void CancelRemoteControlTransmite(const QString &LoginName);
    void StopRemoteControlTransmite(const QString &LoginName);
    void StartSendRemoteControlScreen(const QString &LoginName);
    void RequestControlRemoteControlTransmite(const QString &LoginName);
    void AcceptRemoteControlTransmiteControl(const QString &LoginName);
    void RefuseRemoteControlTransmiteControl(const QString &LoginName);
    void CancelControlRemoteControlTransmite(const QString &LoginName);
    void AcceptBeControlled(const QString &LoginName);
    void RefuseBeControlled(const QString &LoginName);
    void SendRemoteControlInput(const QString &LoginName, const RemoteInputRecord &record);

    TRemoteControlTransmitter *FindRemote(const QString &loginName) const;
    int RemoteCount() const;

public:
    // The calls of one kind (voice or video): transmitters by lower-case login name, and the events of the kind.
    struct CallKind
    {
        std::map<QString, uint32_t> calls;
        std::function<void(QObject *, const QString &)> TZamtrelClientEvents::*requestEvent;
        std::function<void(QObject *, const QString &)> TZamtrelClientEvents::*cancelEvent;
        std::function<void(QObject *, const QString &, bool)> TZamtrelClientEvents::*stopEvent;
    };

private:
    template <typename T> T *find(const CallKind &kind, const QString &loginName) const;
    template <typename T> T *make(CallKind &kind, const QString &loginName, bool isRequester);
    void remove(CallKind &kind, const QString &loginName);
    // Calls still alive: the client frees every transmitter when its link goes or it logs out.
    int live(const std::map<QString, uint32_t> &calls) const;
    // Ends every call of the kind but the one with `keep`: stopped when connected, else cancelled or refused.
    template <typename T> void endOthers(CallKind &kind, const QString &keep);
    template <typename T> void registerKind(CallKind &kind, uint8_t firstCode);
    template <typename T> void request(CallKind &kind, const QString &loginName);
    template <typename T> void accept(CallKind &kind, const QString &loginName);
    template <typename T> void refuse(CallKind &kind, const QString &loginName);
    template <typename T> void cancel(CallKind &kind, const QString &loginName);
    template <typename T> void stop(CallKind &kind, const QString &loginName);
    template <typename T> void onFrame(CallKind &kind, uint8_t offset, const QByteArray &payload);

    void registerRemote();
    uint32_t newId();
    TRemoteControlTransmitter *makeRemote(const QString &loginName, bool isRequester);
    void removeRemote(const QString &loginName);
    void onRemoteFrame(uint8_t code, const QByteArray &payload);

    IMediaHost &m_host;
    IMediaDevices &m_devices;
    std::function<bool()> m_online;
    CallKind m_audio;
    CallKind m_video;
    std::map<QString, uint32_t> m_remote; // lower-case login → transmitter id
    uint32_t m_nextId;
    zam::Registrations m_tokens;
};

} // namespace zam::media
