#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace zam::media {

// The picture of a video call: 320 × 240, 24-bit BGR rows top to bottom, 960 bytes a row.
struct VideoFormat
{
    static constexpr int Width = 320;
    static constexpr int Height = 240;
    static constexpr int Stride = Width * 3;
    static constexpr int FrameBytes = Stride * Height; // 230400
    static constexpr int FramesPerSecond = 10;
};

// MPEG-4 part 2 encoder for the call's pictures (Advanced Simple profile, no B-frames, packed bitstream, a key frame
// at least every 30 frames, fixed quantiser that the caller adapts). Not thread-safe: one thread encodes.
class TXvidEncoder
{
public:
    static constexpr int MinQuant = 4;
    static constexpr int MaxQuant = 30;
    static constexpr int StartQuant = 10;

    TXvidEncoder(int width = VideoFormat::Width, int height = VideoFormat::Height);
    ~TXvidEncoder();
    TXvidEncoder(const TXvidEncoder &) = delete;
    TXvidEncoder &operator=(const TXvidEncoder &) = delete;

    // Encodes one BGR picture of the encoder's size; an empty result when the library produced nothing or failed.
    QByteArray Encode(const uint8_t *bgr, int length, int quant);

private:
    void *m_handle = nullptr;
    int m_width;
    int m_height;
    std::vector<uint8_t> m_output;
};

// The matching decoder. Its output buffer holds one 320 × 240 picture: a stream that announces a larger picture is
// refused (the library would write past the buffer) and the decoder starts afresh.
class TXvidDecoder
{
public:
    TXvidDecoder();
    ~TXvidDecoder();
    TXvidDecoder(const TXvidDecoder &) = delete;
    TXvidDecoder &operator=(const TXvidDecoder &) = delete;

    // Decodes one encoded frame into `bgr` (resized to VideoFormat::FrameBytes); false when no picture came out.
    bool Decode(const QByteArray &frame, QByteArray &bgr);
    int RefusedFrames() const { return m_refused; }

private:
    void create();
    void destroy();

    void *m_handle = nullptr;
    int m_refused = 0;
};

} // namespace zam::media
