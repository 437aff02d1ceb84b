/*
 * Hands recorded sound to a player through a byte queue guarded by one mutex. Append adds at the
 * back and trims the front, while readData takes from the front and pads with zeros. Both cut in
 * multiples of m_frameBytes, which keeps the channels aligned as long as whole frames are
 * appended.
 */
#include "sovik/LoopbackBuffer.h"

#include <algorithm>
#include <cstring>

namespace zam::sovik {

LoopbackBuffer::LoopbackBuffer(qsizetype capacity, int frameBytes, QObject *parent)
    : QIODevice(parent)
    , m_frameBytes(std::max(frameBytes, 1))
{
    m_capacity = std::max<qsizetype>(capacity - capacity % m_frameBytes, m_frameBytes);
}

void LoopbackBuffer::Append(const QByteArray &pcm)
{
    QMutexLocker lock(&m_mutex);
    m_queue += pcm;
    if (m_queue.size() > m_capacity) {
        qsizetype drop = m_queue.size() - m_capacity;
        // Rounds the cut up to whole frames: with 4-byte frames, an excess of 6 bytes drops 8.
        drop += (m_frameBytes - drop % m_frameBytes) % m_frameBytes;
        m_queue.remove(0, std::min(drop, m_queue.size()));
    }
}

// Takes the mutex itself, so it must not be called with the lock held: QMutex is not recursive.
qsizetype LoopbackBuffer::Queued() const
{
    QMutexLocker lock(&m_mutex);
    return m_queue.size();
}

void LoopbackBuffer::Clear()
{
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
}

qint64 LoopbackBuffer::bytesAvailable() const
{
    // Always something to play: silence fills the gaps.
    return std::max<qint64>(Queued(), m_frameBytes) + QIODevice::bytesAvailable();
}

qint64 LoopbackBuffer::readData(char *data, qint64 maxSize)
{
    maxSize -= maxSize % m_frameBytes;
    if (maxSize <= 0)
        return 0;
    QMutexLocker lock(&m_mutex);
    qint64 n = std::min<qint64>(maxSize, m_queue.size());
    n -= n % m_frameBytes;
    std::memcpy(data, m_queue.constData(), size_t(n));
    m_queue.remove(0, n);
    std::memset(data + n, 0, size_t(maxSize - n));
    return maxSize;
}

qint64 LoopbackBuffer::writeData(const char *data, qint64 size)
{
    Append(QByteArray(data, size));
    return size;
}

} // namespace zam::sovik
