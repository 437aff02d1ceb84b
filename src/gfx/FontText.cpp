#include "gfx/FontText.h"

#include <limits>

namespace zam {

namespace {
int pointSizeOf(const QFont &font)
{
    if (font.pointSize() > 0)
        return font.pointSize();
    if (font.pointSizeF() > 0)
        return qRound(font.pointSizeF());
    // A pixel size at the 96 dots per inch the texts were written for.
    return font.pixelSize() > 0 ? qRound(font.pixelSize() * 72.0 / 96.0) : 9;
}
// An integer as the font texts were written and read: blanks before it, a sign, decimal digits or "$"/"0x" and hex
// digits, nothing after it.
int readInteger(QStringView text, bool &ok)
{
    ok = false;
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    int base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return 0;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const int d = QChar(text[i]).isDigit() && text[i].unicode() < 0x80 ? text[i].unicode() - u'0'
                      : base == 16 && text[i].toLower() >= u'a' && text[i].toLower() <= u'f'
                          ? text[i].toLower().unicode() - u'a' + 10
                          : -1;
        if (d < 0)
            return 0;
        value = value * base + d;
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return 0;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max())
        return 0;
    ok = true;
    return int(value);
}

// A positive size is in points; a negative one is a character height in pixels (at the 96 dots per inch the texts
// were written for); 0 keeps the font's size.
void applySize(QFont &font, int size)
{
    if (size > 0)
        font.setPointSize(size);
    else if (size < 0)
        font.setPixelSize(qMax(1, qRound(-double(size) * 96.0 / 72.0)));
}
} // namespace

QString FontStyleToString(const QFont &font)
{
    QStringList styles;
    if (font.bold())
        styles << QStringLiteral("Bold");
    if (font.italic())
        styles << QStringLiteral("Italic");
    if (font.underline())
        styles << QStringLiteral("Underline");
    if (font.strikeOut())
        styles << QStringLiteral("Strikeout");
    return styles.join(u'|');
}

QString FontToString(const QFont &font, TColor color, bool withColor)
{
    QString text =
        QStringLiteral("\"%1\", %2, [%3]").arg(font.family()).arg(pointSizeOf(font)).arg(FontStyleToString(font));
    if (withColor)
        text += QStringLiteral(", [%1]").arg(ColorToString(color));
    return text;
}

QString FontToString(const QFont &font, const QColor &color, bool withColor)
{
    return FontToString(font, QColorToTColor(color), withColor);
}

bool StringToFont(const QString &text, QFont &font, TColor &color, bool withColor)
{
    QString s = text;
    // Name: between the quotes before the first comma.
    qsizetype p = s.indexOf(u',');
    if (p < 2)
        return false;
    font.setFamily(s.mid(1, p - 2));
    s.remove(0, p + 1);

    // Size: the number after the blank, up to the next comma.
    p = s.indexOf(u',');
    if (p < 0)
        return false;
    bool ok = false;
    const int size = readInteger(QStringView(s).mid(1, p - 1), ok);
    if (!ok)
        return false;
    applySize(font, size);
    s.remove(0, p + 1);

    // Styles: inside the brackets up to the next comma. Without a colour part there is no comma, so the styles read
    // are empty: with the colour flag the missing colour ends the reading before they are applied, without it every
    // style is switched off.
    QString styles;
    p = s.indexOf(u',');
    if (p >= 0) {
        styles = s.mid(2, p - 3);
        s.remove(0, p + 1);
    } else if (withColor) {
        return false;
    }

    if (withColor) {
        // " [clBlack]": from the third character to the one before the last.
        TColor c = 0;
        if (s.size() < 3 || !StringToColor(s.mid(2, s.size() - 3), c))
            return false;
        color = c;
    }

    const QString all = u'|' + styles;
    font.setBold(all.contains(QLatin1String("|Bold")));
    font.setItalic(all.contains(QLatin1String("|Italic")));
    font.setUnderline(all.contains(QLatin1String("|Underline")));
    font.setStrikeOut(all.contains(QLatin1String("|Strikeout")));
    return true;
}

bool StringToFont(const QString &text, QFont &font, QColor &color, bool withColor)
{
    TColor c = QColorToTColor(color);
    const bool ok = StringToFont(text, font, c, withColor);
    if (ok && withColor)
        color = TColorToQColor(c);
    return ok;
}

} // namespace zam
