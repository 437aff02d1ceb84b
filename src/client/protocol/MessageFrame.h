#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <stdexcept>

// The wire frame of the messaging protocol: u8 command code, u16 little-endian total length that counts the 3 header
// bytes, then the payload. Integers are little-endian; texts are GBK.
namespace zam {

// A frame, header included, always fits the peer's receive buffer.
inline constexpr int MaxFrameSize = 16384;
inline constexpr int FrameHeaderSize = 3;
inline constexpr int MaxS8TextBytes = 255;

// Days since 1899-12-30 with the time of day as fraction, in local time, as dates travel on the wire.
double toDayCount(const QDateTime &time);
// The current time as a day count: toDayCount(QDateTime::currentDateTime()), without asking the time zone each time.
double nowDayCount();
QDateTime fromDayCount(double days);

// Builds one frame. Texts are cut at a GBK character boundary to their field's limit and to the room left in the
// frame, so a built frame never exceeds MaxFrameSize.
class MessageFrameWriter
{
public:
    explicit MessageFrameWriter(uint8_t code);

    MessageFrameWriter &u8(uint8_t v);
    MessageFrameWriter &u16(uint16_t v);
    MessageFrameWriter &u32(uint32_t v);
    MessageFrameWriter &u64(uint64_t v);
    MessageFrameWriter &boolean(bool v) { return u8(v ? 1 : 0); }
    MessageFrameWriter &tick(uint32_t v) { return u32(v); }
    MessageFrameWriter &dateTime(double days);
    MessageFrameWriter &dateTime(const QDateTime &time) { return dateTime(toDayCount(time)); }
    // s8 text: one length byte, at most 255 bytes (or maxBytes when smaller).
    MessageFrameWriter &s8(const QString &text, int maxBytes = MaxS8TextBytes);
    MessageFrameWriter &s8Bytes(const QByteArray &gbk, int maxBytes = MaxS8TextBytes);
    // s16 text: two length bytes; cut to maxBytes and to the room left in the frame.
    MessageFrameWriter &s16(const QString &text, int maxBytes = MaxFrameSize);
    MessageFrameWriter &s16Bytes(const QByteArray &gbk, int maxBytes = MaxFrameSize);
    // Text to the end of the payload; cut to the room left.
    MessageFrameWriter &rest(const QString &text);
    MessageFrameWriter &ipv4(const QString &dotted);
    // Raw bytes; raises zam::Exception when they do not fit the frame.
    MessageFrameWriter &bytes(const QByteArray &raw);

    // Bytes the frame may still take.
    int room() const { return MaxFrameSize - int(m_frame.size()); }
    int size() const { return int(m_frame.size()); }
    uint8_t code() const { return uint8_t(m_frame[0]); }
    // The finished frame with its total length filled in.
    QByteArray frame() const;

private:
    MessageFrameWriter &put(const char *data, qsizetype count);
    // The first count characters of seven-bit text, one byte each.
    MessageFrameWriter &putSevenBit(const QString &text, qsizetype count);

    QByteArray m_frame;
};

// Thrown by a reader asked for more than the payload holds; ends the handling of that one frame.
class FrameTruncated : public std::runtime_error
{
public:
    FrameTruncated()
        : std::runtime_error("frame payload too short")
    {
    }
};

// Reads the fields of one payload in order, every read bounds-checked.
class MessageFrameReader
{
public:
    explicit MessageFrameReader(QByteArray payload);

    uint8_t u8();
    uint16_t u16();
    int16_t s16Int() { return int16_t(u16()); }
    uint32_t u32();
    uint64_t u64();
    // Only the value 1 is true.
    bool boolean() { return u8() == 1; }
    uint32_t tick() { return u32(); }
    double dateTime();
    QDateTime dateTimeValue() { return fromDayCount(dateTime()); }
    QString s8();
    QByteArray s8Bytes();
    QString s16();
    QByteArray s16Bytes();
    QString rest();
    QByteArray restBytes();
    QString ipv4();
    QByteArray bytes(int count);
    void skip(int count);

    int pos() const { return m_pos; }
    int remaining() const { return int(m_payload.size()) - m_pos; }
    bool atEnd() const { return remaining() <= 0; }
    const QByteArray &payload() const { return m_payload; }

private:
    const char *take(int count);

    QByteArray m_payload;
    int m_pos = 0;
};

} // namespace zam
