/*
 * Converts between 16-bit samples and GSM blocks with libgsm. Each object holds one state for
 * encoding and one for decoding, and both carry over from call to call, so the blocks of a stream
 * have to pass through in order.
 */
#include "client/media/GsmCodec.h"

#include <gsm.h>

#include <stdexcept>

namespace zam::media {

namespace {

gsm makeState()
{
    gsm state = gsm_create();
    if (!state)
        throw std::runtime_error("GSM codec unavailable");
    int one = 1;
    // Both states need this option before their first frame, since it decides how the half-blocks
    // are packed.
    gsm_option(state, GSM_OPT_WAV49, &one);
    return state;
}

} // namespace

TGsmCodec::TGsmCodec()
    : m_encoder(makeState())
    , m_decoder(makeState())
{
}

TGsmCodec::~TGsmCodec()
{
    gsm_destroy(m_encoder);
    gsm_destroy(m_decoder);
}

QByteArray TGsmCodec::Encode(const int16_t *samples, int count)
{
    // Rounds down: 700 samples make 2 blocks, so 130 bytes come out and the last 60 samples are
    // left out.
    const int blocks = count / SamplesPerBlock;
    // Needs no clearing, as the loop writes 32 + 33 = 65 bytes for each block.
    QByteArray out(blocks * BytesPerBlock, Qt::Uninitialized);
    auto *dst = reinterpret_cast<gsm_byte *>(out.data());
    for (int b = 0; b < blocks; ++b) {
        // gsm_encode takes a non-const sample pointer but only reads it.
        auto *src = const_cast<gsm_signal *>(reinterpret_cast<const gsm_signal *>(samples + b * SamplesPerBlock));
        // WAV49: the first half-block is 32 bytes, the second 33.
        gsm_encode(m_encoder, src, dst);
        gsm_encode(m_encoder, src + 160, dst + 32);
        dst += BytesPerBlock;
    }
    return out;
}

std::vector<int16_t> TGsmCodec::Decode(const QByteArray &blocks)
{
    // A buffer of 140 bytes holds 2 blocks; the remaining 10 bytes are not read.
    const int count = int(blocks.size()) / BytesPerBlock;
    std::vector<int16_t> out;
    out.reserve(size_t(count) * SamplesPerBlock);
    std::vector<gsm_signal> frame(SamplesPerBlock);
    auto *src = reinterpret_cast<gsm_byte *>(const_cast<char *>(blocks.constData()));
    for (int b = 0; b < count; ++b) {
        // WAV49 decoding reads 33 bytes for the first half and 32 for the second.
        if (gsm_decode(m_decoder, src, frame.data()) != 0 || gsm_decode(m_decoder, src + 33, frame.data() + 160) != 0)
            break;
        // Samples are added only once both halves are decoded, so the result is always a multiple
        // of 320, also after a refused block.
        out.insert(out.end(), frame.begin(), frame.end());
        src += BytesPerBlock;
    }
    return out;
}

} // namespace zam::media
