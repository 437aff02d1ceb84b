/*
 * Converts between field values and the bytes of a frame. The writer starts with a bare header and
 * appends fields through put or putSevenBit, which check the room and rewrite the total, so the
 * frame is complete after each call. Text methods cut their text to the room first, while
 * fixed-size fields throw when they do not fit. The reader moves one position through its payload,
 * with take as the single bounds check, so fields must be read in the order they were written.
 * Times travel as day counts, the bits of a double sent as a u64.
 */
#include "client/protocol/MessageFrame.h"

#include "base/Exception.h"
#include "base/Gbk.h"

#include <QStringList>
#include <QTimeZone>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zam {

namespace {
const QDate DayZero(1899, 12, 30);
constexpr double MsPerDay = 86400000.0;

// Seven-bit text is its own GBK form, one byte per character, and any cut of it falls between characters.
bool frameTextIsSevenBit(const QString &text)
{
    // Empty text passes too and is written with length 0.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}
} // namespace

double toDayCount(const QDateTime &time)
{
    // Date and time of day must come from the same local value: 1970-01-02 06:00 gives 25570 +
    // 0.25.
    const QDateTime local = time.toLocalTime();
    const qint64 days = DayZero.daysTo(local.date());
    return double(days) + local.time().msecsSinceStartOfDay() / MsPerDay;
}

double nowDayCount()
{
    // The zone's offset is asked once per second: Qt reads the zone settings again on every local-time question, and
    // offsets change only on whole seconds.
    constexpr qint64 MsPerDayInt = 86400000;
    constexpr qint64 UnixEpochDay = 25569; // 1970-01-01 counted from 1899-12-30
    // One cache per thread, so no lock is needed. The starting second matches no real time, which
    // makes the first call fetch the offset.
    thread_local qint64 cachedSecond = std::numeric_limits<qint64>::min();
    thread_local qint64 offsetMs = 0;
    const qint64 utcMs = QDateTime::currentMSecsSinceEpoch();
    // Rounds down before 1970 as well: -1 ms belongs to second -1, where plain division would give
    // 0.
    const qint64 second = utcMs >= 0 ? utcMs / 1000 : (utcMs - 999) / 1000;
    if (second != cachedSecond) {
        offsetMs = qint64(QDateTime::fromSecsSinceEpoch(second).offsetFromUtc()) * 1000;
        cachedSecond = second;
    }
    const qint64 localMs = utcMs + offsetMs;
    // Rounded down like the second above, so the remainder stays within 0 to 86399999 ms and the
    // fraction is never negative.
    const qint64 day = localMs >= 0 ? localMs / MsPerDayInt : (localMs - MsPerDayInt + 1) / MsPerDayInt;
    return double(day + UnixEpochDay) + double(localMs - day * MsPerDayInt) / MsPerDay;
}

QDateTime fromDayCount(double days)
{
    // The bound also keeps the conversion to whole days within integer range; callers get an
    // invalid QDateTime.
    if (!std::isfinite(days) || std::abs(days) > 3e6)
        return {};
    // Floor, not truncation, to match toDayCount: -0.25 is day -1 plus 0.75, which is 1899-12-29
    // 18:00.
    double whole = std::floor(days);
    qint64 ms = std::llround((days - whole) * MsPerDay);
    // Rounding can reach a full day, which is no valid time of day: a fraction of 0.9999999999
    // rounds to 86400000 ms and becomes midnight of the next day.
    if (ms >= qint64(MsPerDay)) {
        whole += 1;
        ms -= qint64(MsPerDay);
    }
    return QDateTime(DayZero.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

MessageFrameWriter::MessageFrameWriter(uint8_t code)
{
    m_frame.reserve(64);
    m_frame.append(char(code));
    // Holds the place of the total, which the next line sets to 3, the right value for a frame
    // without fields.
    m_frame.append(2, '\0');
    qToLittleEndian(uint16_t(FrameHeaderSize), m_frame.data() + 1);
}

MessageFrameWriter &MessageFrameWriter::put(const char *data, qsizetype count)
{
    // Tested before appending, so a throw leaves the frame as it was. The limit of 16384 also
    // keeps the total below the top bit that CommandDispatcher reads as a sign.
    if (count > room())
        throw Exception(QStringLiteral("数据帧超过了%1字节").arg(MaxFrameSize));
    m_frame.append(data, count);
    // The total is kept current, so the finished frame is handed out as it is, without a copy.
    qToLittleEndian(uint16_t(m_frame.size()), m_frame.data() + 1);
    return *this;
}

MessageFrameWriter &MessageFrameWriter::putSevenBit(const QString &text, qsizetype count)
{
    if (count > room())
        throw Exception(QStringLiteral("数据帧超过了%1字节").arg(MaxFrameSize));
    const qsizetype at = m_frame.size();
    m_frame.resize(at + count);
    // Fetched after the resize, which may move the buffer.
    char *out = m_frame.data() + at;
    const QChar *in = text.constData();
    for (qsizetype i = 0; i < count; ++i)
        out[i] = char(in[i].unicode());
    qToLittleEndian(uint16_t(m_frame.size()), m_frame.data() + 1);
    return *this;
}

MessageFrameWriter &MessageFrameWriter::bytes(const QByteArray &raw)
{
    return put(raw.constData(), raw.size());
}

MessageFrameWriter &MessageFrameWriter::u8(uint8_t v)
{
    const char b = char(v);
    return put(&b, 1);
}

MessageFrameWriter &MessageFrameWriter::u16(uint16_t v)
{
    char b[2];
    qToLittleEndian(v, b);
    return put(b, 2);
}

MessageFrameWriter &MessageFrameWriter::u32(uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    return put(b, 4);
}

MessageFrameWriter &MessageFrameWriter::u64(uint64_t v)
{
    char b[8];
    qToLittleEndian(v, b);
    return put(b, 8);
}

MessageFrameWriter &MessageFrameWriter::dateTime(double days)
{
    uint64_t bits;
    // The bit pattern is copied, not the value converted; u64 then fixes the byte order.
    std::memcpy(&bits, &days, 8);
    return u64(bits);
}

MessageFrameWriter &MessageFrameWriter::s8Bytes(const QByteArray &gbk, int maxBytes)
{
    // One byte of room is kept for the length: with 10 bytes left, a long text is cut to at most
    // 9. The lower bound of 0 covers a full frame or a negative maxBytes. The cut comes first
    // because the length byte must state the size after it.
    const QByteArray cut = gbkCutBytes(gbk, qBound(0, qMin(maxBytes, room() - 1), MaxS8TextBytes));
    u8(uint8_t(cut.size()));
    return bytes(cut);
}

MessageFrameWriter &MessageFrameWriter::s8(const QString &text, int maxBytes)
{
    if (frameTextIsSevenBit(text)) {
        const qsizetype count = qMin<qsizetype>(text.size(), qBound(0, qMin(maxBytes, room() - 1), MaxS8TextBytes));
        u8(uint8_t(count));
        return putSevenBit(text, count);
    }
    return s8Bytes(gbkEncode(text), maxBytes);
}

MessageFrameWriter &MessageFrameWriter::s16Bytes(const QByteArray &gbk, int maxBytes)
{
    // As in s8Bytes, but two bytes are kept for the length, and 65535 is the most a u16 can state.
    const QByteArray cut = gbkCutBytes(gbk, qBound(0, qMin(maxBytes, room() - 2), 65535));
    u16(uint16_t(cut.size()));
    return bytes(cut);
}

MessageFrameWriter &MessageFrameWriter::s16(const QString &text, int maxBytes)
{
    if (frameTextIsSevenBit(text)) {
        const qsizetype count = qMin<qsizetype>(text.size(), qBound(0, qMin(maxBytes, room() - 2), 65535));
        u16(uint16_t(count));
        return putSevenBit(text, count);
    }
    return s16Bytes(gbkEncode(text), maxBytes);
}

MessageFrameWriter &MessageFrameWriter::rest(const QString &text)
{
    // No length is written, so this has to be the last field: the reader's rest takes all that
    // remains.
    return bytes(gbkCutBytes(gbkEncode(text), room()));
}

MessageFrameWriter &MessageFrameWriter::ipv4(const QString &dotted)
{
    const QStringList parts = dotted.split(QLatin1Char('.'));
    QByteArray b(4, '\0');
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        b[i] = char(parts[i].toUInt() & 0xFF);
    return bytes(b);
}

QByteArray MessageFrameWriter::frame() const
{
    return m_frame;
}

MessageFrameReader::MessageFrameReader(QByteArray payload)
    : m_payload(std::move(payload))
{
}

const char *MessageFrameReader::take(int count)
{
    // Throws before the position moves. The result points into m_payload, so it is good only while
    // the reader keeps that payload.
    if (count < 0 || count > remaining())
        throw FrameTruncated();
    const char *p = m_payload.constData() + m_pos;
    m_pos += count;
    return p;
}

uint8_t MessageFrameReader::u8()
{
    return uint8_t(*take(1));
}

uint16_t MessageFrameReader::u16()
{
    return qFromLittleEndian<uint16_t>(take(2));
}

uint32_t MessageFrameReader::u32()
{
    return qFromLittleEndian<uint32_t>(take(4));
}

uint64_t MessageFrameReader::u64()
{
    return qFromLittleEndian<uint64_t>(take(8));
}

double MessageFrameReader::dateTime()
{
    const uint64_t bits = u64();
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

QByteArray MessageFrameReader::bytes(int count)
{
    const char *p = take(count);
    return QByteArray(p, count);
}

void MessageFrameReader::skip(int count)
{
    take(count);
}

QByteArray MessageFrameReader::s8Bytes()
{
    // The length byte is used up even when the text behind it is too short and bytes throws.
    return bytes(u8());
}

QString MessageFrameReader::s8()
{
    // Decoded where it lies in the payload.
    const int count = u8();
    return gbkDecode(take(count), count);
}

QByteArray MessageFrameReader::s16Bytes()
{
    return bytes(u16());
}

QString MessageFrameReader::s16()
{
    const int count = u16();
    return gbkDecode(take(count), count);
}

QByteArray MessageFrameReader::restBytes()
{
    // At the end of the payload this gives an empty array instead of throwing.
    return bytes(qMax(remaining(), 0));
}

QString MessageFrameReader::rest()
{
    return gbkDecode(restBytes());
}

QString MessageFrameReader::ipv4()
{
    // Read as unsigned, so the byte 0xC0 prints as 192.
    const auto *b = reinterpret_cast<const unsigned char *>(take(4));
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

} // namespace zam
