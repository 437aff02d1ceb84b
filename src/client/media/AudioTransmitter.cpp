/*
 * Runs one side of a voice call, from the answer to the stop. The asked side opens its devices in
 * SendResponse, then links to the peer and announces its box; the asking side opens its devices in
 * HandleResponse and becomes connected in HandleConnected. From then on microphone samples are cut
 * into frames, encoded and sent over the box, while received blocks are decoded and played.
 * Connected gates both directions, and the codec lives from openDevices to closeDevices.
 */
#include "client/media/AudioTransmitter.h"

#include "base/Logging.h"
#include "base/TickClock.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/media/MediaCodes.h"
#include "client/media/MediaFrames.h"
#include "client/media/MediaHost.h"
#include "client/media/VoiceLevel.h"

#include <QPointer>

namespace zam::media {

namespace {
const CallWire VoiceWire{code::AudioRequest,
                         code::AudioResponse,
                         code::AudioCancel,
                         code::AudioStop,
                         &TZamtrelClientEvents::OnSendedAudioTransmiteRequest,
                         &TZamtrelClientEvents::OnGettedAudioTransmiteResponse,
                         &TZamtrelClientEvents::OnGettedCancelAudioTransmite,
                         &TZamtrelClientEvents::OnGettedStopAudioTransmite};
// The play queue is emptied at most this often while voice keeps coming, so the delay cannot grow without bound.
constexpr uint32_t FlushEveryMs = 10000;
} // namespace

TAudioTransmitter::TAudioTransmitter(IMediaHost &host, IMediaDevices &devices, uint32_t id, const QString &loginName,
                                     bool isRequester)
    : TCallTransmitter(host, id, loginName, isRequester, VoiceWire)
    , m_devices(devices)
{
}

TAudioTransmitter::~TAudioTransmitter()
{
    Stop();
}

void TAudioTransmitter::Stop()
{
    releaseBox();
    closeDevices();
    Connected = false;
}

void TAudioTransmitter::SendResponse(bool accept)
{
    if (!sendAnswer(accept))
        return;
    openDevices();
    // Has to stay the last step: it can run the event loop, and this object may be gone when it
    // returns.
    openPeerLink();
}

void TAudioTransmitter::HandleResponse(bool accepted)
{
    // HandleConnected ignores the peer's announcement until this is true.
    Accepted = accepted;
    Refused = !accepted;
    if (accepted)
        openDevices();
    fireEvent(m_host.EventSender(), m_host.Events().OnGettedAudioTransmiteResponse, LoginName, accepted);
}

void TAudioTransmitter::HandleConnected(uint32_t announcedBoxId)
{
    // Only a call this side asked for and the peer accepted gets connected by the peer's word.
    if (!IsRequester || !Accepted || Connected)
        return;
    // A zero means that no box was announced; the call then counts as connected without one being
    // bound here.
    if (announcedBoxId)
        bindVoiceBox(m_host.AttachPeerBox(LoginName, announcedBoxId));
    setConnected();
    fireEvent(m_host.EventSender(), m_host.Events().OnGettedAudioTransmiteConnectted, LoginName);
}

void TAudioTransmitter::openPeerLink()
{
    // Becomes null if this object is destroyed during OpenPeerBox. It must be tested before
    // Accepted, which is itself a member of the object.
    QPointer<TAudioTransmitter> alive(this);
    const uint32_t box = m_host.OpenPeerBox(LoginName);
    // Waiting for the link runs the event loop: the call may have ended meanwhile.
    if (!alive || !Accepted)
        return;
    // Bound before its number is announced, so that the voice handler is in place when the peer
    // begins to send.
    bindVoiceBox(box);
    m_host.SendServerFrame(MediaFrame(code::AudioConnected, LoginName, U32(BoxId())));
    setConnected();
    fireEvent(m_host.EventSender(), m_host.Events().OnGettedAudioTransmiteConnectted, LoginName);
}

void TAudioTransmitter::bindVoiceBox(uint32_t boxId)
{
    bindBox(boxId, {code::AudioData}, [this](uint8_t, const QByteArray &fields) { HandleVoice(fields); });
}

void TAudioTransmitter::setConnected()
{
    Connected = true;
    m_recorded.clear();
}

void TAudioTransmitter::openDevices()
{
    closeDevices();
    MicEnabled = SpeakerEnabled = true;
    // GSM coding builds on the frames before, so each opening starts with a fresh codec and not
    // with the state of an earlier stream.
    m_codec = std::make_unique<TGsmCodec>();
    m_input = m_devices.MakeAudioInput();
    m_output = m_devices.MakeAudioOutput();
    // A device that will not open leaves this side without sound; the call and the other direction go on.
    if (m_input) {
        // Set before Open, so that the first samples of a started microphone already have a
        // receiver.
        m_input->OnData = [this](const std::vector<int16_t> &samples) { microphoneData(samples); };
        if (!m_input->Open())
            qCWarning(lcMedia) << "voice call with" << LoginName << "goes on without microphone";
    }
    if (m_output && !m_output->Open())
        qCWarning(lcMedia) << "voice call with" << LoginName << "goes on without speaker";
    // Counting from here, the first flush is due a full interval after the opening.
    m_lastFlush = zam::GetTickCount();
}

void TAudioTransmitter::closeDevices()
{
    if (m_input) {
        // Cut off first, so that no samples reach this object while the microphone is being
        // closed.
        m_input->OnData = nullptr;
        m_input->Close();
        m_input.reset();
    }
    if (m_output) {
        m_output->Close();
        m_output.reset();
    }
    m_codec.reset();
    m_recorded.clear();
}

void TAudioTransmitter::microphoneData(const std::vector<int16_t> &samples)
{
    // Recorded before the call is connected, or while the microphone is muted: neither sent nor measured.
    if (!Connected || !MicEnabled || !m_codec)
        return;
    m_recorded.insert(m_recorded.end(), samples.begin(), samples.end());
    // A device delivers any number of samples, but the codec takes whole frames. If a frame were
    // 160 samples, 400 recorded ones would give two frames and leave 80 to begin the next.
    while (m_recorded.size() >= size_t(TGsmCodec::VoiceFrameSamples)) {
        const std::vector<int16_t> frame(m_recorded.begin(), m_recorded.begin() + TGsmCodec::VoiceFrameSamples);
        m_recorded.erase(m_recorded.begin(), m_recorded.begin() + TGsmCodec::VoiceFrameSamples);
        sendVoice(m_codec->Encode(frame.data(), int(frame.size())));
        fireEvent(m_host.EventSender(), m_host.Events().OnCalculatedWaveInVolume, LoginName, VoiceLevel(frame));
    }
}

void TAudioTransmitter::sendVoice(const QByteArray &block)
{
    sendOnBox(MediaFrame(code::AudioData, LoginName, block));
}

void TAudioTransmitter::HandleVoice(const QByteArray &block)
{
    if (!Connected || !SpeakerEnabled || !m_codec)
        return;
    // A block must be exactly one encoded frame; any other length is dropped before it reaches the
    // decoder.
    if (block.size() != TGsmCodec::VoiceFrameBytes)
        return;
    // Decoded even when no speaker is open: the volume event needs the samples, and the decoder
    // keeps in step with the stream.
    const std::vector<int16_t> samples = m_codec->Decode(block);
    if (m_output && m_output->IsOpen()) {
        const uint32_t now = zam::GetTickCount();
        // At exactly 10000 ms nothing happens yet; at 10001 the queue is emptied. This comes
        // before Play, so the newest block is still heard.
        if (zam::tickDiff(m_lastFlush, now) > FlushEveryMs) {
            m_output->Flush();
            m_lastFlush = now;
        }
        m_output->Play(samples);
    }
    fireEvent(m_host.EventSender(), m_host.Events().OnCalculatedWaveOutVolume, LoginName, VoiceLevel(samples));
}

} // namespace zam::media
