#pragma once

#include "client/transfer/BlockTable.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The receiving half of the block stream: takes blocks in any order, keeps up to three in memory and writes them at
// their offsets into the data file, and keeps the unbroken written prefix in the resume file (8 bytes, little-endian)
// so that a cut transfer of the same file starts again there. Blocks may arrive on a link's receive thread while the
// main thread asks for progress: every member is guarded.
//
// The size comes from the other side, so what is kept per block must not grow with it: one bit for each block of a
// window that starts at the written prefix. A block beyond the window is dropped unacknowledged, and the sender sends
// it again once the prefix has moved on (a sender keeps far fewer blocks in flight than the window holds).
namespace zam::transfer {

inline constexpr int ReceiveSlotCount = 3;
// Blocks ahead of the written prefix that may arrive: 4 GiB of 4096-byte blocks, held in 128 KiB of bits. A little
// more than the sender's window (SendWindowBlocks), since blocks acknowledged but still in a slot are not yet part of
// the written prefix.
inline constexpr uint32_t ReceiveWindowBlocks = (uint32_t(1) << 20) + 64;

// The resume position kept in a ".RSUM" file: exactly 8 bytes holding a value from 0 to fileSize; a file of another
// length is reset to 8 zero bytes, a value outside the file means 0.
int64_t ReadResumePosition(QFile *resume, int64_t fileSize);

class TBlockReceiver
{
public:
    enum class Result {
        Dropped,  // not a block of this file (index or length wrong); not acknowledged
        Repeated, // already had it; acknowledged again
        Accepted, // new
        Finished, // new, and now every block is here and written
        Failed,   // a write failed (Error() says why); the transfer has failed
    };

    // data: opened read-write; resume: opened read-write or nil. Both stay owned by the caller.
    TBlockReceiver(QFile *data, QFile *resume);

    // Reads the resume position and builds the table. False for a size or block size no table can hold.
    bool Start(int64_t fileSize, uint16_t blockSize);
    // Whether a block of that index and length belongs to this file (Accept would not drop it), for an
    // acknowledgement sent before the block is written.
    bool Takes(uint32_t index, qsizetype length) const;
    Result Accept(uint32_t index, const QByteArray &data);
    // Writes the blocks held in memory and the resume file; false on a write error.
    bool Flush();

    int64_t ResumePosition() const;
    int64_t ReceivedBytes() const;
    int64_t WrittenBytes() const;
    bool Complete() const;
    const TBlockTable &Table() const { return m_table; }
    QString Error() const;
    // Bytes held for the per-block state (the window's bits), whatever the file's size.
    size_t TableBytes() const;

private:
    bool flushLocked();
    bool writeSlotsLocked();
    // Whether a block at or beyond the written prefix, inside the window, has arrived.
    bool arrivedLocked(uint32_t index) const;
    void markLocked(uint32_t index, bool arrived);

    mutable std::mutex m_mutex;
    QFile *m_data;
    QFile *m_resume;
    TBlockTable m_table;
    // One bit per block from m_writtenBlock on, in a ring of m_windowBits bits: a block below the written prefix
    // has arrived and is on disk; a set bit is a block that arrived (written, or still in a slot).
    std::vector<uint64_t> m_window;
    uint32_t m_windowBits = 0;
    struct Slot
    {
        uint32_t index = 0;
        QByteArray data;
    };
    std::array<Slot, ReceiveSlotCount> m_slots;
    int m_slotCount = 0;
    uint32_t m_writtenBlock = 0;
    int64_t m_writtenBytes = 0;
    int64_t m_resumePosition = 0;
    int64_t m_received = 0;
    uint32_t m_missing = 0;
    QString m_error;
};

} // namespace zam::transfer
