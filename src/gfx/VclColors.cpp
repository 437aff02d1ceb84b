/*
 * Translates colour values to and from stored text and Qt colours. Both text directions share one
 * table of names, so a name that is written reads back as the same value; values outside the table
 * travel as "$" and digits. On the way to Qt, a system colour's low byte selects a palette role
 * through systemRole, while other colours are split into bytes. The way back from Qt yields plain
 * RGB or clNone, so a system colour does not survive that round trip.
 */
#include "gfx/VclColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace zam {

namespace {
// One table row; name points to a string literal, so nothing has to be freed.
struct Named
{
    TColor value;
    const char *name;
};

// The standard colour table; the writer takes the first name with the colour's value.
constexpr Named kColors[] = {
    {0x000000, "clBlack"},
    {0x000080, "clMaroon"},
    {0x008000, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {0xFF000000 | 10, "clActiveBorder"},
    {0xFF000000 | 2, "clActiveCaption"},
    {0xFF000000 | 12, "clAppWorkSpace"},
    {0xFF000000 | 1, "clBackground"},
    {0xFF000000 | 15, "clBtnFace"},
    {0xFF000000 | 20, "clBtnHighlight"},
    {0xFF000000 | 16, "clBtnShadow"},
    {0xFF000000 | 18, "clBtnText"},
    {0xFF000000 | 9, "clCaptionText"},
    {clDefault, "clDefault"},
    {0xFF000000 | 27, "clGradientActiveCaption"},
    {0xFF000000 | 28, "clGradientInactiveCaption"},
    {0xFF000000 | 17, "clGrayText"},
    {0xFF000000 | 13, "clHighlight"},
    {0xFF000000 | 14, "clHighlightText"},
    {0xFF000000 | 26, "clHotLight"},
    {0xFF000000 | 11, "clInactiveBorder"},
    {0xFF000000 | 3, "clInactiveCaption"},
    {0xFF000000 | 19, "clInactiveCaptionText"},
    {0xFF000000 | 24, "clInfoBk"},
    {0xFF000000 | 23, "clInfoText"},
    {0xFF000000 | 4, "clMenu"},
    {0xFF000000 | 30, "clMenuBar"},
    {0xFF000000 | 29, "clMenuHighlight"},
    {0xFF000000 | 7, "clMenuText"},
    {clNone, "clNone"},
    {0xFF000000 | 0, "clScrollBar"},
    {0xFF000000 | 21, "cl3DDkShadow"},
    {0xFF000000 | 22, "cl3DLight"},
    {0xFF000000 | 5, "clWindow"},
    {0xFF000000 | 6, "clWindowFrame"},
    {0xFF000000 | 8, "clWindowText"},
};

// Returns the role and sets group, which starts as Active and is changed just for the inactive
// captions and grey text. An index without a case falls back to the window colour.
QPalette::ColorRole systemRole(uint32_t index, QPalette::ColorGroup &group)
{
    group = QPalette::Active;
    switch (index) {
    case 0:
    case 15:
    case 4:
    case 30:
        return QPalette::Button; // scroll bar, button face, menu
    case 1:
    case 12:
        return QPalette::Window; // desktop, application workspace
    case 2:
    case 13:
    case 26:
    case 27:
    case 29:
        return QPalette::Highlight;
    case 3:
    case 28:
        group = QPalette::Inactive;
        return QPalette::Highlight;
    case 5:
        return QPalette::Base;
    case 6:
    case 10:
    case 11:
    case 21:
        return QPalette::Shadow;
    case 7:
    case 8:
        return QPalette::Text;
    case 9:
    case 14:
        return QPalette::HighlightedText;
    case 16:
        return QPalette::Dark;
    case 17:
        group = QPalette::Disabled;
        return QPalette::Text;
    case 18:
        return QPalette::ButtonText;
    case 19:
        group = QPalette::Inactive;
        return QPalette::HighlightedText;
    case 20:
    case 22:
        return QPalette::Light;
    case 23:
        return QPalette::ToolTipText;
    case 24:
        return QPalette::ToolTipBase;
    default:
        return QPalette::Window;
    }
}
} // namespace

// A value without a name keeps its leading zeros: 0x123456 becomes "$00123456".
QString ColorToString(TColor color)
{
    for (const Named &n : kColors)
        if (n.value == color)
            return QString::fromLatin1(n.name);
    return u'$' + QString::number(color, 16).toUpper().rightJustified(8, u'0');
}

// Names are tried before numbers, and color is written only on success, so a caller's default
// survives a failed read.
bool StringToColor(const QString &text, TColor &color)
{
    const QString t = text.trimmed();
    for (const Named &n : kColors) {
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            color = n.value;
            return true;
        }
    }
    bool ok = false;
    // 64 bits wide so that the signed and unsigned spellings both fit before the range check.
    qint64 v = 0;
    if (t.startsWith(u'$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // A 32-bit value, written signed or unsigned.
    if (!ok || v < INT32_MIN || v > UINT32_MAX || (t.startsWith(u'$') && t.size() > 9))
        return false;
    // The cast wraps modulo 2^32, so "-16777201" and "4278190095" both give 0xFF00000F, clBtnFace.
    color = static_cast<TColor>(static_cast<uint32_t>(v));
    return true;
}

QColor TColorToQColor(TColor color)
{
    // Must come before the byte split, which would turn clNone into white and clDefault into
    // black.
    if (color == clNone || color == clDefault)
        return {};
    if ((color & 0xFF000000) == clSystemColor) {
        QPalette::ColorGroup group;
        const QPalette::ColorRole role = systemRole(color & 0xFF, group);
        // The palette is read on each call, so a QColor kept by a caller does not follow a later
        // palette change.
        return QGuiApplication::palette().color(group, role);
    }
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

TColor QColorToTColor(const QColor &color)
{
    if (!color.isValid())
        return clNone;
    // Colours held in another model, such as HSV, are converted first; alpha is dropped because
    // TColor has no place for it.
    const QColor rgb = color.toRgb();
    return TColor(rgb.red()) | TColor(rgb.green()) << 8 | TColor(rgb.blue()) << 16;
}

} // namespace zam
