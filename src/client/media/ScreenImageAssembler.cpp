/*
 * Puts the chunks of one packed picture back together, whatever order they and their header arrive
 * in. AddHeader and AddChunk both end in complete(), which unpacks the picture once the announced
 * number of chunks is in and then clears the state for the next one. Split is the sender's
 * counterpart.
 */
#include "client/media/ScreenImageAssembler.h"

#include "client/media/ScreenPicture.h"

#include <cstring>

namespace zam::media {

void TScreenImageAssembler::Reset()
{
    m_haveHeader = false;
    m_header = {};
    m_buffer.clear();
    m_received.clear();
    m_receivedCount = 0;
    m_lastIndex = -1;
    m_lastLength = 0;
}

TScreenImageAssembler::Result TScreenImageAssembler::AddHeader(const Header &header)
{
    m_haveHeader = true;
    m_header = header;
    // A chunk that came first may lie beyond what the header now announces: such a picture can never be whole.
    if (header.chunkCount > 0 && m_lastIndex >= header.chunkCount)
        return Reset(), Result::Broken;
    return complete();
}

TScreenImageAssembler::Result TScreenImageAssembler::AddChunk(int index, const QByteArray &bytes)
{
    const int limit = m_haveHeader && m_header.chunkCount > 0 ? m_header.chunkCount : MaxChunks;
    // An unusable chunk is ignored and changes nothing; the picture stays pending.
    if (index < 0 || index >= limit || bytes.isEmpty() || bytes.size() > ChunkBytes)
        return Result::Pending;
    if (size_t(index) >= m_received.size())
        m_received.resize(size_t(index) + 1, false);
    if (!m_received[size_t(index)]) {
        // A chunk's place follows from its index alone: index 2 with 100 bytes needs a buffer of 2
        // * 4096 + 100 = 8292.
        const qsizetype end = qsizetype(index) * ChunkBytes + bytes.size();
        if (m_buffer.size() < end)
            m_buffer.resize(end);
        std::memcpy(m_buffer.data() + qsizetype(index) * ChunkBytes, bytes.constData(), size_t(bytes.size()));
        m_received[size_t(index)] = true;
        ++m_receivedCount;
        if (index > m_lastIndex) {
            m_lastIndex = index;
            m_lastLength = int(bytes.size());
        }
    }
    return complete();
}

TScreenImageAssembler::Result TScreenImageAssembler::complete()
{
    if (!m_haveHeader || m_header.chunkCount <= 0 || m_receivedCount < m_header.chunkCount)
        return Result::Pending;
    // All chunks are in; the picture ends with the last one.
    const qsizetype size = qsizetype(m_header.chunkCount - 1) * ChunkBytes + m_lastLength;
    // Taken before Reset clears the header. Reset leaves m_area and m_image alone, so the caller
    // can read them after Image.
    m_area = QRect(m_header.left, m_header.top, m_header.width, m_header.height);
    auto image = ScreenPicture::Unpack(m_buffer.left(size), m_header.width, m_header.height);
    Reset();
    if (!image)
        return Result::Broken;
    m_image = std::move(*image);
    return Result::Image;
}

std::vector<QByteArray> TScreenImageAssembler::Split(const QByteArray &packed)
{
    // 9000 bytes give chunks of 4096, 4096 and 808; empty input gives none.
    std::vector<QByteArray> chunks;
    for (qsizetype at = 0; at < packed.size(); at += ChunkBytes)
        chunks.push_back(packed.mid(at, ChunkBytes));
    return chunks;
}

} // namespace zam::media
