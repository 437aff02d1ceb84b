#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <vector>

namespace zam::media {

// The picture of a video call: 320 × 240, 24-bit BGR, 960 bytes a row, rows bottom to top as in a device-independent
// bitmap of height +240. Peers hand the encoder and take from the decoder exactly this buffer, so the coded picture's
// first row is the bottom row: ours must do the same or either side sees the other upside down.
struct VideoFormat
{
    static constexpr int Width = 320;
    static constexpr int Height = 240;
    static constexpr int Stride = Width * 3;
    static constexpr int FrameBytes = Stride * Height; // 230400
    static constexpr int FramesPerSecond = 10;

    // The picture as it is shown (top row first); a null image when the buffer is not one whole picture.
    static QImage ToImage(const QByteArray &picture);
    // A shown picture, scaled to the call's size, as the call's buffer.
    static QByteArray FromImage(const QImage &image);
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
