/*
 * Cuts a file into fixed-size blocks by arithmetic alone, with nothing stored per block; until
 * Init succeeds the count is 0 and Length returns 0.
 */
#include "client/transfer/BlockTable.h"

#include "client/transfer/TransferFrames.h"

#include <algorithm>

namespace zam::transfer {

bool TBlockTable::Init(int64_t fileSize, uint16_t blockSize, int64_t resumePosition)
{
    *this = TBlockTable();
    if (blockSize == 0 || blockSize > MaxBlockSize || fileSize < 0 || resumePosition < 0 || resumePosition > fileSize)
        return false;
    // Rounding up by the remainder avoids a sum that could overflow: 10000 bytes in blocks of 4096
    // give 3, the last 1808 long.
    const int64_t count = fileSize / blockSize + (fileSize % blockSize ? 1 : 0);
    if (count > int64_t(UINT32_MAX))
        return false;
    m_fileSize = fileSize;
    m_blockSize = blockSize;
    m_count = uint32_t(count);
    m_firstOpen = uint32_t(std::min<int64_t>(resumePosition / blockSize, count));
    return true;
}

int TBlockTable::Length(uint32_t index) const
{
    if (index >= m_count)
        return 0;
    return int(std::min<int64_t>(m_blockSize, m_fileSize - Offset(index)));
}

} // namespace zam::transfer
