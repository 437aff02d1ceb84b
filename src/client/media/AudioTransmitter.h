#pragma once

#include "client/media/AudioDevices.h"
#include "client/media/CallTransmitter.h"
#include "client/media/GsmCodec.h"

#include <memory>
#include <vector>

namespace zam::media {

class IMediaHost;

// One voice call with one contact. Negotiation goes over the server link ('G' request, 'H' answer, 'I' cancel, 'J'
// stop, 'K' link made); voice goes as 'L' frames of 325 bytes (five GSM blocks, 200 ms) over the call's peer box.
// Owned by the client's transmitter registry; TMediaCalls finds it by the peer's login name.
//
// Against the call being misused: nothing is recorded, sent or played before the call is connected; voice is taken
// only from this call's box or, relayed, from its peer; every end of the call (stop, cancel, refusal, lost link)
// closes microphone and speaker.
class TAudioTransmitter : public TCallTransmitter
{
public:
    TAudioTransmitter(IMediaHost &host, IMediaDevices &devices, uint32_t id, const QString &loginName,
                      bool isRequester);
    ~TAudioTransmitter() override;

    void Stop() override;

    bool MicEnabled = true, SpeakerEnabled = true;

    bool DevicesOpen() const { return m_input || m_output; }
    IAudioInput *Input() const { return m_input.get(); }
    IAudioOutput *Output() const { return m_output.get(); }

    void SendResponse(bool accept);

    // Frames of the peer ('H', 'K', 'L'), already checked to come from it.
    void HandleResponse(bool accepted);
    void HandleConnected(uint32_t announcedBoxId);
    void HandleVoice(const QByteArray &block);

private:
    void openDevices();
    void closeDevices();
    void openPeerLink();
    void bindVoiceBox(uint32_t boxId);
    void setConnected();
    void microphoneData(const std::vector<int16_t> &samples);
    void sendVoice(const QByteArray &block);

    IMediaDevices &m_devices;
    std::unique_ptr<IAudioInput> m_input;
    std::unique_ptr<IAudioOutput> m_output;
    std::unique_ptr<TGsmCodec> m_codec;
    std::vector<int16_t> m_recorded;
    uint32_t m_lastFlush = 0;
};

} // namespace zam::media
