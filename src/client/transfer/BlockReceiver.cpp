#include "client/transfer/BlockReceiver.h"

#include <QtEndian>

namespace zam::transfer {

int64_t ReadResumePosition(QFile *resume, int64_t fileSize)
{
    if (!resume)
        return 0;
    if (resume->size() == 8) {
        char raw[8];
        if (resume->seek(0) && resume->read(raw, 8) == 8) {
            const int64_t value = qFromLittleEndian<qint64>(raw);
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
    m_done.assign(m_table.Count(), 0);
    m_written.assign(m_table.Count(), 0);
    for (uint32_t i = 0; i < m_table.FirstOpen(); ++i)
        m_done[i] = m_written[i] = 1;
    m_writtenBlock = m_table.FirstOpen();
    m_writtenBytes = m_table.DoneBytes();
    m_received = m_writtenBytes;
    m_missing = m_table.Count() - m_table.FirstOpen();
    m_slotCount = 0;
    m_error.clear();
    return true;
}

TBlockReceiver::Result TBlockReceiver::Accept(uint32_t index, const QByteArray &data)
{
    std::lock_guard lock(m_mutex);
    if (!m_error.isEmpty())
        return Result::Failed;
    if (index >= m_table.Count() || data.size() != m_table.Length(index))
        return Result::Dropped;
    if (m_done[index])
        return Result::Repeated;
    m_slots[m_slotCount].index = index;
    m_slots[m_slotCount].data = data;
    ++m_slotCount;
    m_done[index] = 1;
    m_received += data.size();
    --m_missing;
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

bool TBlockReceiver::flushLocked()
{
    for (int i = 0; i < m_slotCount; ++i) {
        const Slot &slot = m_slots[i];
        if (!m_data->seek(m_table.Offset(slot.index)) || m_data->write(slot.data) != slot.data.size()) {
            m_error = m_data->errorString();
            m_slotCount = 0;
            return false;
        }
        m_written[slot.index] = 1;
        m_slots[i].data.clear();
    }
    m_slotCount = 0;
    if (!m_data->flush()) {
        m_error = m_data->errorString();
        return false;
    }
    while (m_writtenBlock < m_table.Count() && m_written[m_writtenBlock]) {
        m_writtenBytes += m_table.Length(m_writtenBlock);
        ++m_writtenBlock;
    }
    if (m_resume) {
        char raw[8];
        qToLittleEndian<qint64>(m_writtenBytes, raw);
        if (!m_resume->seek(0) || m_resume->write(raw, 8) != 8 || !m_resume->flush()) {
            m_error = m_resume->errorString();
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

int64_t TBlockReceiver::WrittenBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_writtenBytes;
}

bool TBlockReceiver::Complete() const
{
    std::lock_guard lock(m_mutex);
    return m_missing == 0 && m_slotCount == 0 && m_error.isEmpty();
}

QString TBlockReceiver::Error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

} // namespace zam::transfer
