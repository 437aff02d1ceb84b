/*
 * Splits colours into channels, joins channels back and reads 32-bit integers from text. Splitting
 * and joining are inverse for plain RGB colours, but not for system colours, whose top byte shifts
 * the digits.
 */
#include "gfx/TColor.h"

namespace zam {

RgbTriple SplitColor(TColor color)
{
    // 0x336699 gives b 0x33, g 0x66, r 0x99; the padding keeps these positions for small values
    // such as 0xFF.
    const QString hex = QString::number(color, 16).rightJustified(6, QLatin1Char('0'));
    RgbTriple c;
    c.b = hex.mid(0, 2).toInt(nullptr, 16);
    c.g = hex.mid(2, 2).toInt(nullptr, 16);
    c.r = hex.mid(4, 2).toInt(nullptr, 16);
    return c;
}

TColor MakeColor(int r, int g, int b)
{
    // Channels are cut to their low byte, so 256 becomes 0, not 255.
    return (TColor(b & 0xFF) << 16) | (TColor(g & 0xFF) << 8) | TColor(r & 0xFF);
}

bool StrToInt(const QString &text, qint32 *value)
{
    QString s = text.trimmed();
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.startsWith(QLatin1Char('-'));
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        s.remove(0, 1);
        base = 16;
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        s.remove(0, 2);
        base = 16;
    }
    if (s.isEmpty())
        return false;
    // Also rejects a second sign, as in "+-5", which the conversion below might accept.
    for (QChar ch : s) {
        const bool digit = ch.isDigit() && ch.unicode() < 128;
        const bool hexDigit = base == 16 && QStringLiteral("abcdefABCDEF").contains(ch);
        if (!digit && !hexDigit)
            return false;
    }
    bool ok = false;
    const qulonglong magnitude = s.toULongLong(&ok, base);
    if (!ok)
        return false;
    // Decimal numbers must fit the signed range; hexadecimal ones may use all 32 bits.
    const qulonglong limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    if (magnitude > limit)
        return false;
    // Unsigned negation wraps without overflow: "-5" becomes 0xFFFFFFFB, and "-2147483648" keeps
    // 0x80000000.
    quint32 bits = quint32(magnitude);
    if (negative)
        bits = quint32(0u - bits);
    if (value)
        *value = qint32(bits);
    return true;
}

} // namespace zam
