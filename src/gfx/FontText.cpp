#include "gfx/FontText.h"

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
    const int size = s.mid(1, p - 1).trimmed().toInt(&ok);
    if (!ok || size <= 0)
        return false;
    font.setPointSize(size);
    s.remove(0, p + 1);

    // Styles: inside the brackets up to the next comma; without a colour part there is no comma and no styles.
    QString styles;
    p = s.indexOf(u',');
    if (p >= 0) {
        styles = s.mid(2, p - 3);
        s.remove(0, p + 1);
    } else {
        // No colour part: the styles are what is left inside the brackets, and there is no colour to read.
        if (withColor)
            return false;
        styles = s.mid(2, s.size() - 3);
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
