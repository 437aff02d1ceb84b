#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

struct gsm_state;

namespace zam::media {

// GSM 6.10 in the WAV49 packing that the voice frames carry: two 20 ms frames share 65 bytes, so one GSM block holds
// 320 samples of 8000 Hz mono, and one voice frame ('L') holds five blocks (325 bytes, 1600 samples, 200 ms).
// Encoder and decoder keep their own state: a stream is encoded by one object and decoded by another, in order.
class TGsmCodec
{
public:
    static constexpr int SampleRate = 8000;
    static constexpr int SamplesPerBlock = 320;
    static constexpr int BytesPerBlock = 65;
    static constexpr int BlocksPerVoiceFrame = 5;
    static constexpr int VoiceFrameBytes = BytesPerBlock * BlocksPerVoiceFrame;     // 325
    static constexpr int VoiceFrameSamples = SamplesPerBlock * BlocksPerVoiceFrame; // 1600

    TGsmCodec();
    ~TGsmCodec();
    TGsmCodec(const TGsmCodec &) = delete;
    TGsmCodec &operator=(const TGsmCodec &) = delete;

    // Encodes whole blocks: samples.size() must be a multiple of 320 (a shorter tail is not encoded).
    QByteArray Encode(const int16_t *samples, int count);
    // Decodes whole 65-byte blocks; a tail shorter than a block, or a block the library refuses, yields nothing more.
    std::vector<int16_t> Decode(const QByteArray &blocks);

private:
    gsm_state *m_encoder = nullptr;
    gsm_state *m_decoder = nullptr;
};

} // namespace zam::media
