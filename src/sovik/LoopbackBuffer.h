#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QMutex>

namespace zam::sovik {

// The queue between the microphone and the loop-back player: the recorder appends what it read, the player pulls.
// It holds at most capacity bytes; when the player falls behind, the oldest sound is dropped (whole frames), so the
// echo never lags further behind the voice. An empty queue plays silence rather than stalling the player. Appends and
// reads may come from different threads.
class LoopbackBuffer : public QIODevice
{
    Q_OBJECT

public:
    LoopbackBuffer(qsizetype capacity, int frameBytes, QObject *parent = nullptr);

    void Append(const QByteArray &pcm);
    qsizetype Queued() const;
    void Clear();

    // Always unbuffered: the player must get exactly what it asks for, never a read-ahead of silence.
    bool open(OpenMode mode) override { return QIODevice::open(mode | Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    mutable QMutex m_mutex;
    QByteArray m_queue;
    qsizetype m_capacity;
    int m_frameBytes;
};

} // namespace zam::sovik
