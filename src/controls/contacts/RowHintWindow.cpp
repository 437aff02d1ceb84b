/*
 * Shows a text in a tool-tip window that neither takes the focus nor receives mouse events.
 * Measuring and painting split the text with the same helper and use the same font, so the window
 * fits what is drawn.
 */
#include "controls/contacts/RowHintWindow.h"

#include "gfx/TColor.h"

#include <QFontMetrics>
#include <QPainter>

namespace zam {

namespace {
QStringList hintLines(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t.split(QLatin1Char('\n'));
}
} // namespace

RowHintWindow::RowHintWindow(QWidget *owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize RowHintWindow::SizeFor(const QFont &font, const QString &text)
{
    const QFontMetrics fm(font);
    int w = 0, h = 0;
    for (const QString &line : hintLines(text)) {
        w = std::max(w, fm.horizontalAdvance(line));
        h += fm.height();
    }
    // The 10 extra pixels are 5 on either side of the text; the 5 extra rows are 2 above it and 3
    // below, matching the offsets in paintEvent().
    return QSize(w + 10, h + 5);
}

void RowHintWindow::ShowHint(const QPoint &screenPos, const QString &text)
{
    m_text = text;
    setGeometry(QRect(screenPos, SizeFor(font(), text)));
    show();
    // A window already visible at the same geometry would not repaint by itself when only the text
    // changes.
    update();
}

void RowHintWindow::HideHint()
{
    hide();
}

void RowHintWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), TColorToQColor(clSystemColor | 24u)); // clInfoBk
    p.setPen(TColorToQColor(clSystemColor | 23u));           // clInfoText
    // The outline is drawn one pixel beyond the given width and height, so the rectangle shrinks
    // by one to keep the right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QFontMetrics fm(font());
    int y = 2;
    for (const QString &line : hintLines(m_text)) {
        p.drawText(QPoint(5, y + fm.ascent()), line);
        y += fm.height();
    }
}

} // namespace zam
