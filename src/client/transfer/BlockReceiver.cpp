/*
 * Takes the blocks of one file in any order, holds a few in slots and writes them out in batches.
 * Start sets up the table, the window of arrival bits and the counters from the resume position,
 * so it must succeed before blocks are offered. Accept checks a block, puts it in a slot and marks
 * its bit; flushLocked then writes the slots, advances the written prefix and stores that prefix
 * in the resume file. Public methods take the mutex, and the private ones rely on their caller
 * holding it.
 */
#include "client/transfer/BlockReceiver.h"

#include <QtEndian>

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <cstring>

namespace zam::transfer {

int64_t ReadResumePosition(QFile *resume, int64_t fileSize)
{
    if (!resume)
        return 0;
    if (resume->size() == 8) {
        char raw[8];
        if (resume->seek(0) && resume->read(raw, 8) == 8) {
            const int64_t value = qFromLittleEndian<qint64>(raw);
            // The end itself is valid: for a file of 10000 bytes, 10000 means nothing is left,
            // while 10001 starts over at 0.
            return value < 0 || value > fileSize ? 0 : value;
        }
        return 0;
    }
    resume->resize(8);
    resume->seek(0);
    resume->write(QByteArray(8, '\0'));
    resume->flush();
    return 0;
}

TBlockReceiver::TBlockReceiver(QFile *data, QFile *resume)
    : m_data(data)
    , m_resume(resume)
{
}

bool TBlockReceiver::Start(int64_t fileSize, uint16_t blockSize)
{
    std::lock_guard lock(m_mutex);
    m_resumePosition = ReadResumePosition(m_resume, fileSize);
    if (!m_table.Init(fileSize, blockSize, m_resumePosition))
        return false;
    // The data file may hold less than the resume file says (deleted or cut by hand): then start from 0.
    if (m_data->size() < m_table.DoneBytes()) {
        m_resumePosition = 0;
        m_table.Init(fileSize, blockSize, 0);
    }
    m_windowBits = std::min(m_table.Count() - m_table.FirstOpen(), ReceiveWindowBlocks);
    // Rounded up to whole words: 100 bits take (100 + 63) / 64 = 2 words.
    m_window.assign((size_t(m_windowBits) + 63) / 64, 0);
    // A second Start with a smaller window would otherwise keep the old capacity, which TableBytes
    // reports.
    m_window.shrink_to_fit();
    m_writtenBlock = m_table.FirstOpen();
    m_writtenBytes = m_table.DoneBytes();
    m_received = m_writtenBytes;
    m_missing = m_table.Count() - m_table.FirstOpen();
    m_slotCount = 0;
    m_error.clear();
    return true;
}

bool TBlockReceiver::arrivedLocked(uint32_t index) const
{
    // A table with nothing left to receive has a window of 0 bits, and the modulo below would
    // divide by zero.
    if (m_windowBits == 0)
        return false;
    const uint32_t bit = index % m_windowBits;
    return (m_window[bit / 64] >> (bit % 64)) & 1;
}

void TBlockReceiver::markLocked(uint32_t index, bool arrived)
{
    const uint32_t bit = index % m_windowBits;
    const uint64_t mask = uint64_t(1) << (bit % 64);
    m_window[bit / 64] = arrived ? m_window[bit / 64] | mask : m_window[bit / 64] & ~mask;
}

bool TBlockReceiver::Takes(uint32_t index, qsizetype length) const
{
    std::lock_guard lock(m_mutex);
    // Blocks below the written prefix pass too, so a repeated one can be acknowledged again. The
    // sum is taken in 64 bits because it could wrap in 32.
    return m_error.isEmpty() && index < m_table.Count() && length == m_table.Length(index) &&
           int64_t(index) < int64_t(m_writtenBlock) + m_windowBits;
}

TBlockReceiver::Result TBlockReceiver::Accept(uint32_t index, const QByteArray &data)
{
    std::lock_guard lock(m_mutex);
    if (!m_error.isEmpty())
        return Result::Failed;
    if (index >= m_table.Count() || data.size() != m_table.Length(index))
        return Result::Dropped;
    if (index < m_writtenBlock)
        return Result::Repeated;
    // This must come before the bit is read: with a window of 100 bits and the prefix at 30, block
    // 130 shares its bit with block 30.
    if (int64_t(index) >= int64_t(m_writtenBlock) + m_windowBits)
        return Result::Dropped; // not yet: beyond the window
    if (arrivedLocked(index))
        return Result::Repeated;
    m_slots[m_slotCount].index = index;
    m_slots[m_slotCount].data = data;
    ++m_slotCount;
    markLocked(index, true);
    m_received += data.size();
    --m_missing;
    // Flushing at the last free slot keeps the next block from running past the array; flushing at
    // the last missing block lets Finished mean that the data is written.
    if (m_missing == 0 || m_slotCount == ReceiveSlotCount) {
        if (!flushLocked())
            return Result::Failed;
    }
    return m_missing == 0 ? Result::Finished : Result::Accepted;
}

bool TBlockReceiver::Flush()
{
    std::lock_guard lock(m_mutex);
    return flushLocked();
}

bool TBlockReceiver::writeSlotsLocked()
{
    const int fd = m_data->handle();
    // Without a native descriptor the blocks go through QFile one by one, in order of arrival.
    if (fd < 0) {
        for (int i = 0; i < m_slotCount; ++i) {
            const Slot &slot = m_slots[i];
            if (!m_data->seek(m_table.Offset(slot.index)) || m_data->write(slot.data) != slot.data.size())
                return false;
        }
        return m_data->flush();
    }
    // Straight to the handle at each block's offset, a run of consecutive blocks in one call.
    std::array<const Slot *, ReceiveSlotCount> order{};
    for (int i = 0; i < m_slotCount; ++i)
        order[i] = &m_slots[i];
    for (int i = 1; i < m_slotCount; ++i) // a few slots: insertion order
        for (int k = i; k > 0 && order[k - 1]->index > order[k]->index; --k)
            std::swap(order[k - 1], order[k]);
    // Slots 5, 6 and 9 give two calls, one for 5 and 6 and one for 9.
    for (int i = 0; i < m_slotCount;) {
        std::array<iovec, ReceiveSlotCount> parts{};
        int n = 0;
        size_t length = 0;
        do {
            parts[n].iov_base = const_cast<char *>(order[i + n]->data.constData());
            parts[n].iov_len = size_t(order[i + n]->data.size());
            length += parts[n].iov_len;
            ++n;
        } while (i + n < m_slotCount && order[i + n]->index == order[i + n - 1]->index + 1);
        const off_t offset = off_t(m_table.Offset(order[i]->index));
        ssize_t written;
        do {
            written = ::pwritev(fd, parts.data(), n, offset);
        } while (written < 0 && errno == EINTR);
        if (written != ssize_t(length)) {
            // A short write (a full disk) finishes with the plain loop, which reports the reason.
            for (int k = 0; k < n; ++k) {
                const Slot *slot = order[i + k];
                if (!m_data->seek(m_table.Offset(slot->index)) || m_data->write(slot->data) != slot->data.size() ||
                    !m_data->flush())
                    return false;
            }
        }
        i += n;
    }
    return true;
}

bool TBlockReceiver::flushLocked()
{
    if (!writeSlotsLocked()) {
        m_error = m_data->errorString();
        m_slotCount = 0;
        return false;
    }
    for (int i = 0; i < m_slotCount; ++i)
        m_slots[i].data.clear();
    m_slotCount = 0;
    // Every block marked has been written now: the prefix moves over them and frees their bits for the window's
    // next blocks.
    while (m_writtenBlock < m_table.Count() && arrivedLocked(m_writtenBlock)) {
        // Cleared before the prefix moves on: in a window of 100 bits, block 30's bit next stands
        // for block 130, which would otherwise count as a repeat.
        markLocked(m_writtenBlock, false);
        m_writtenBytes += m_table.Length(m_writtenBlock);
        ++m_writtenBlock;
    }
    // Stored after the data is written, so a stop between the two leaves a position that is too
    // low, and those blocks are merely received again.
    if (m_resume) {
        char raw[8];
        qToLittleEndian<qint64>(m_writtenBytes, raw);
        const int fd = m_resume->handle();
        const bool ok = fd >= 0 ? ::pwrite(fd, raw, 8, 0) == 8
                                : m_resume->seek(0) && m_resume->write(raw, 8) == 8 && m_resume->flush();
        if (!ok) {
            m_error = fd >= 0 ? QString::fromLocal8Bit(strerror(errno)) : m_resume->errorString();
            return false;
        }
    }
    return true;
}

int64_t TBlockReceiver::ResumePosition() const
{
    std::lock_guard lock(m_mutex);
    return m_resumePosition;
}

int64_t TBlockReceiver::ReceivedBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

// Counts the unbroken prefix only: blocks written beyond a gap are left out until the gap is
// filled, though ReceivedBytes already includes them.
int64_t TBlockReceiver::WrittenBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_writtenBytes;
}

bool TBlockReceiver::Complete() const
{
    std::lock_guard lock(m_mutex);
    // The missing count drops to 0 before the last flush, and a failed flush empties the slots
    // too, so all three conditions are needed.
    return m_missing == 0 && m_slotCount == 0 && m_error.isEmpty();
}

size_t TBlockReceiver::TableBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_window.capacity() * sizeof(uint64_t);
}

QString TBlockReceiver::Error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

} // namespace zam::transfer
