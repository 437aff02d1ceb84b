#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

namespace zam::media {

// The changed screen area travels as an image header (area and chunk count) and chunks of at most 4096 bytes of the
// packed picture, in any order. The viewer assembles them here. Every count, index and size is checked before a byte
// is copied: an index past the announced count or past the absolute cap, a chunk longer than 4096 bytes or a header
// with an empty area never grows the buffer; a chunk that arrives twice is counted once.
class TScreenImageAssembler
{
public:
    static constexpr int ChunkBytes = 4096;
    // Sixteen megabytes of packed picture: a 4K screen at 8 bits is half of it.
    static constexpr int MaxChunks = 4096;

    struct Header
    {
        int16_t left = 0, top = 0, width = 0, height = 0, chunkCount = 0;
    };

    enum class Result { Pending, Image, Broken };

    Result AddHeader(const Header &header);
    Result AddChunk(int index, const QByteArray &bytes);

    // After Image: the area and its picture (valid until the next piece).
    QRect Area() const { return m_area; }
    const QImage &Image() const { return m_image; }
    void Reset();

    // The sender's side: the chunks of one packed picture (no empty chunk; one chunk for a picture of one byte).
    static std::vector<QByteArray> Split(const QByteArray &packed);

private:
    Result complete();

    bool m_haveHeader = false;
    Header m_header;
    QByteArray m_buffer;
    std::vector<bool> m_received;
    int m_receivedCount = 0;
    int m_lastIndex = -1;
    int m_lastLength = 0;
    QRect m_area;
    QImage m_image;
};

} // namespace zam::media
