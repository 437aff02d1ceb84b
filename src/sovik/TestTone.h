#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QIODevice>

namespace zam::sovik {

// The speaker test's sound, made here rather than read from a file: two soft chimes (a falling major third) and a
// pause, about 1.6 seconds, in the given format (8, 16 or 32 bit integers or float, any rate and channel count).
QByteArray MakeTestTone(const QAudioFormat &format);

// A device that plays its bytes over and over for a player that pulls its data.
class LoopingBuffer : public QIODevice
{
    Q_OBJECT

public:
    explicit LoopingBuffer(QByteArray data, QObject *parent = nullptr);
    // Always unbuffered: the player must get exactly what it asks for, never a read-ahead of silence.
    bool open(OpenMode mode) override { return QIODevice::open(mode | Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

} // namespace zam::sovik
