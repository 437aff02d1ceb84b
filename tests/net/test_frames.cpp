/*
 * Builds binary message frames with MessageFrameWriter, checks their bytes and reads them back
 * with MessageFrameReader, then checks the parsing of numbers and lines in paged lists. A frame is
 * a code byte, a little-endian 16-bit total length and the payload; the reader gets the payload
 * alone, so the header is cut off first. Reads must repeat the order and widths of the writes. One
 * test changes the process-wide TZ variable and puts it back before its checks.
 */
#include "client/protocol/MessageFrame.h"
#include "client/protocol/PagedList.h"

#include "base/Exception.h"
#include "base/Gbk.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QtEndian>

#include <cstring>

#include <thread>

using namespace zam;

namespace {
// The length sits right after the code byte and counts the header too: the bytes 04 03 00 are a
// complete frame of length 3.
uint16_t totalLength(const QByteArray &frame)
{
    return qFromLittleEndian<uint16_t>(frame.constData() + 1);
}
QByteArray payloadOf(const QByteArray &frame)
{
    return frame.mid(3);
}
} // namespace

TEST(MessageFrame, FieldsRoundTripInOrder)
{
    // A leap day with a quarter of a second, so the round trip must keep milliseconds as well as
    // the date.
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 30, 250));
    MessageFrameWriter w(58);
    w.u8(0xAB).u16(0xBEEF).u32(0xDEADBEEF).u64(0x0102030405060708ULL).boolean(true);
    w.s8(QStringLiteral("张三")).s16(QStringLiteral("长文本")).ipv4(QStringLiteral("10.0.200.7"));
    // rest takes whatever bytes remain when it is read, so it has to be the last field.
    w.dateTime(when).tick(123456789).rest(QStringLiteral("结尾 tail"));
    const QByteArray f = w.frame();
    EXPECT_EQ(uint8_t(f[0]), 58);
    EXPECT_EQ(totalLength(f), f.size());

    MessageFrameReader r(payloadOf(f));
    EXPECT_EQ(r.u8(), 0xAB);
    EXPECT_EQ(r.u16(), 0xBEEF);
    EXPECT_EQ(r.u32(), 0xDEADBEEFu);
    EXPECT_EQ(r.u64(), 0x0102030405060708ULL);
    EXPECT_TRUE(r.boolean());
    EXPECT_EQ(r.s8(), QStringLiteral("张三"));
    EXPECT_EQ(r.s16(), QStringLiteral("长文本"));
    EXPECT_EQ(r.ipv4(), QStringLiteral("10.0.200.7"));
    EXPECT_EQ(r.dateTimeValue(), when);
    EXPECT_EQ(r.tick(), 123456789u);
    EXPECT_EQ(r.rest(), QStringLiteral("结尾 tail"));
    EXPECT_TRUE(r.atEnd());
}

TEST(MessageFrame, WireLayoutIsLittleEndianWithGbkTexts)
{
    const QByteArray f = MessageFrameWriter(9).u16(0x0102).s8(QStringLiteral("中")).frame();
    // code, length 3+2+1+2, u16, s8 length, GBK of 中 (D6 D0)
    EXPECT_EQ(f, QByteArray::fromHex("09 0800 0201 02 d6d0"));
    EXPECT_EQ(MessageFrameWriter(4).frame(), QByteArray::fromHex("04 0300"));
}

TEST(MessageFrame, DayCountsMatchTheCalendar)
{
    struct Case
    {
        QDateTime time;
        double days;
    };
    // Day 0 is 30 December 1899 and the fraction is the time of day: 1 January 1900 at 06:00 is
    // two days and a quarter later, 2.25. The fractions are exact in binary, so the way back can
    // be compared for equality.
    const Case cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(6, 0)), 2.25},
        {QDateTime(QDate(2000, 1, 1), QTime(12, 0)), 36526.5},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(toDayCount(c.time), c.days) << c.time.toString().toStdString();
        EXPECT_EQ(fromDayCount(c.days), c.time);
    }
    EXPECT_FALSE(fromDayCount(std::numeric_limits<double>::quiet_NaN()).isValid());
}

TEST(MessageFrame, TheCurrentDayCountIsLocalTime)
{
    // A zone far from UTC, so a missing or misapplied offset shows; a fresh thread keeps no offset of another zone.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // qgetenv returns an empty array for an unset TZ and for an empty one alike, so hadZone is
    // needed to restore the right state.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Asia/Shanghai");
    double before = 0, now = 0, after = 0;
    std::thread([&] {
        before = toDayCount(QDateTime::currentDateTime());
        // Taken between two readings of the local clock, so the value must lie between them; a
        // lost offset of eight hours would move it by a third of a day.
        now = nowDayCount();
        after = toDayCount(QDateTime::currentDateTime());
    }).join();
    // The thread has been joined by now, so nothing in it still needs the changed zone.
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    // Keeps the bracket under an hour; a wider one could let a wrong offset pass the two checks
    // above.
    EXPECT_LT(after - before, 1.0 / 24);
}

TEST(MessageFrame, TextsAreCutAtCharacterBoundariesAndFramesNeverExceedTheLimit)
{
    const QString chinese(400, QChar(0x4E2D)); // 800 GBK bytes
    {
        // s8: at most 255 bytes, never half a character: 127 characters.
        const QByteArray f = MessageFrameWriter(1).s8(chinese).frame();
        MessageFrameReader r(payloadOf(f));
        EXPECT_EQ(r.s8(), chinese.left(127));
    }
    {
        // With a limit of 4 bytes, "a" takes 1 and the first 中 takes 2; the next would end at byte
        // 5, so the text stops at 3 bytes rather than filling the fourth with half a character.
        const QByteArray f = MessageFrameWriter(1).s8(QStringLiteral("a") + chinese, 4).frame();
        MessageFrameReader r(payloadOf(f));
        EXPECT_EQ(r.s8(), QStringLiteral("a中"));
    }
    {
        // Seven-bit text takes the same limits, byte for byte.
        const QString latin(300, QLatin1Char('w'));
        // Four texts in a row: if a length prefix disagreed with the bytes actually written after
        // a cut, the fields behind it would be read from the wrong place.
        const QByteArray f = MessageFrameWriter(1).s8(latin).s8(latin, 4).s16(latin, 7).s8(QString()).frame();
        EXPECT_EQ(totalLength(f), f.size());
        MessageFrameReader r(payloadOf(f));
        EXPECT_EQ(r.s8(), latin.left(255));
        EXPECT_EQ(r.s8(), latin.left(4));
        EXPECT_EQ(r.s16(), latin.left(7));
        EXPECT_EQ(r.s8(), QString());
        EXPECT_TRUE(r.atEnd());
    }
    // 40000 bytes in GBK, two for each character.
    const QString huge(20000, QChar(0x6587));
    const QString hugeSevenBit(20000, QLatin1Char('w'));
    struct Case
    {
        const char *name;
        std::function<void(MessageFrameWriter &)> fill;
    };
    // The leading u8 in "odd start" shifts the text by one byte. As the characters are two bytes
    // wide, a cut at the frame limit would split a character in either this case or the plain s16
    // one, if the writer did not round down.
    const Case cases[] = {
        {"s16", [&](MessageFrameWriter &w) { w.s16(huge); }},
        {"rest", [&](MessageFrameWriter &w) { w.rest(huge); }},
        {"s16 then rest", [&](MessageFrameWriter &w) { w.s16(huge).rest(huge); }},
        {"odd start", [&](MessageFrameWriter &w) { w.u8(1).s16(huge); }},
        {"s8 at the edge", [&](MessageFrameWriter &w) { w.s16(huge).s8(huge); }},
        {"seven-bit s16", [&](MessageFrameWriter &w) { w.u8(1).s16(hugeSevenBit); }},
        {"seven-bit s8 at the edge", [&](MessageFrameWriter &w) { w.s16(huge).s8(hugeSevenBit); }},
    };
    for (const Case &c : cases) {
        MessageFrameWriter w(58);
        c.fill(w);
        // The decoding below skips 5 bytes, the header and the s16 length. In the "rest" case the
        // last two of them are one whole character, so decoding still starts on a boundary.
        const QByteArray f = w.frame();
        EXPECT_LE(f.size(), MaxFrameSize) << c.name;
        EXPECT_EQ(totalLength(f), f.size()) << c.name;
        // Whatever got in decodes to whole characters.
        EXPECT_FALSE(gbkDecode(f.mid(5)).contains(QChar::ReplacementCharacter)) << c.name;
    }
    MessageFrameWriter full(1);
    full.rest(huge);
    // Texts are shortened to fit, but a number cannot be: with fewer than 4 bytes free, u32
    // throws.
    EXPECT_THROW(full.u32(1), Exception);
}

TEST(MessageFrame, ReadingPastThePayloadThrowsInsteadOfReadingMemory)
{
    struct Case
    {
        const char *name;
        QByteArray payload;
        std::function<void(MessageFrameReader &)> read;
    };
    // Each payload ends too early for its last read. "05414243" announces 5 bytes of text and
    // holds 3, "ffff41" announces 65535 and holds 1; in "fields after the end" the first u8
    // succeeds and only the second throws.
    const Case cases[] = {
        {"u32 of 3 bytes", QByteArray(3, 'x'), [](MessageFrameReader &r) { r.u32(); }},
        {"s8 longer than the rest", QByteArray::fromHex("05414243"), [](MessageFrameReader &r) { r.s8(); }},
        {"s16 length beyond", QByteArray::fromHex("ffff41"), [](MessageFrameReader &r) { r.s16(); }},
        {"date of 7 bytes", QByteArray(7, '\0'), [](MessageFrameReader &r) { r.dateTime(); }},
        {"fields after the end", QByteArray::fromHex("01"), [](MessageFrameReader &r) { r.u8(), r.u8(); }},
        {"ipv4 of 2", QByteArray::fromHex("0a00"), [](MessageFrameReader &r) { r.ipv4(); }},
    };
    for (const Case &c : cases) {
        MessageFrameReader r(c.payload);
        EXPECT_THROW(c.read(r), FrameTruncated) << c.name;
    }
    // Braces, because with parentheses this line would declare a function. An empty payload is no
    // error for rest, which just returns an empty text.
    MessageFrameReader empty{QByteArray()};
    EXPECT_EQ(empty.rest(), QString());
    MessageFrameReader b(QByteArray::fromHex("0201"));
    EXPECT_FALSE(b.boolean()) << "only 1 is true";
    EXPECT_TRUE(b.boolean());
}

// Numbers in list entries read as QLocale's C locale reads them, whichever way the reader takes.
TEST(PagedListNumbers, ReadAsTheCLocaleReadsThem)
{
    const char *texts[] = {"0", "7", "-3", "42", " 45000.5 ", "45000.25\r", "0.1", "-0.0", "123456789.123456789",
                           "2147483647", "2147483648", "-2147483648", "99999999999", "007", "01.5", "1.", ".5",
                           "1e3", "1,000", "1,000.5", "+4", "--1", "", " ", "abc", "12a", "1.2.3", "٣",
                           "0.30000000000000004", "179769313486231570000000000000000000000.0"};
    for (const char *t : texts) {
        SCOPED_TRACE(t);
        const QString text = QString::fromUtf8(t);
        bool intOk = false, doubleOk = false;
        // The expected value comes from trimmed text while the parsers get it untrimmed, so they
        // must cope with the outer spaces and the "\r" themselves.
        const int intWant = QLocale::c().toInt(text.trimmed(), &intOk);
        const double doubleWant = QLocale::c().toDouble(text.trimmed(), &doubleOk);
        // Marker values: a failed parse must leave the caller's variable untouched. "2147483648"
        // is one above the int range, so there i keeps its marker while d is set.
        int i = -12345;
        double d = -12345.5;
        EXPECT_EQ(ParseDecimal(text, i), intOk);
        EXPECT_EQ(i, intOk ? intWant : -12345);
        EXPECT_EQ(ParseDouble(text, d), doubleOk);
        // Compared bit by bit, because == would take -0.0 for 0.0.
        if (doubleOk)
            EXPECT_EQ(std::memcmp(&d, &doubleWant, sizeof d), 0) << d << " " << doubleWant;
        else
            EXPECT_EQ(d, -12345.5);
    }
}

TEST(PagedListLines, SplitAtLineEndsWithoutCarriageReturns)
{
    // Empty input has no lines, but a line end always opens another line, so "\n" gives two empty
    // ones. Just one "\r" is dropped, directly before "\n" or at the very end; others stay in the
    // text.
    const struct
    {
        QByteArray gbk;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r", {"a", "b"}},
        {"a\n", {"a", ""}},
        {"\n", {"", ""}},
        {"a\r\r\n\rb", {"a\r", "\rb"}},
        {gbkEncode(QString::fromUtf8("部门\r\n员工")), {QString::fromUtf8("部门"), QString::fromUtf8("员工")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.gbk.toStdString());
        EXPECT_EQ(SplitLines(c.gbk), c.lines);
        // The paged list read without a string per line sees the same lines, and its views outlive a move.
        MessageFrameWriter w(0);
        // Total, first and count come ahead of the text. The count stays 1 however many lines
        // follow, so it must be read from these fields and not worked out from the lines.
        w.u16(7).u16(3).u16(1).bytes(c.gbk);
        PagedListText moved = PagedListText::Read(w.frame().mid(FrameHeaderSize));
        const PagedListText list = std::move(moved);
        EXPECT_EQ(list.Total, 7);
        EXPECT_EQ(list.First, 3);
        EXPECT_EQ(list.Count, 1);
        QStringList viewed;
        // The views do not own their characters, so they are read only after the move, when they
        // must still point at text that list holds.
        for (QStringView line : list.Lines)
            viewed << line.toString();
        EXPECT_EQ(viewed, c.lines);
    }
}
