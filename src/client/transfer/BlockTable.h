#pragma once

#include <cstdint>
#include <vector>

// The blocks of one file: how many, where each starts and how long it is. 64-bit sizes and offsets throughout.
namespace zam::transfer {

class TBlockTable
{
public:
    // False (and an empty table) when the block size is 0 or above 8192, the size negative, the resume position
    // outside the file, or the count does not fit 32 bits.
    bool Init(int64_t fileSize, uint16_t blockSize, int64_t resumePosition);

    uint32_t Count() const { return m_count; }
    int64_t FileSize() const { return m_fileSize; }
    uint16_t BlockSize() const { return m_blockSize; }
    int64_t Offset(uint32_t index) const { return int64_t(index) * m_blockSize; }
    int Length(uint32_t index) const;
    // Blocks wholly below the resume position count as done; a block only partly below is sent again whole.
    uint32_t FirstOpen() const { return m_firstOpen; }
    int64_t DoneBytes() const { return int64_t(m_firstOpen) * m_blockSize; }

private:
    int64_t m_fileSize = 0;
    uint16_t m_blockSize = 0;
    uint32_t m_count = 0;
    uint32_t m_firstOpen = 0;
};

} // namespace zam::transfer
