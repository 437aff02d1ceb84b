/*
 * Shows a short text in a frameless tooltip window, using the palette's tooltip colours and a
 * border painted over the label.
 */
#include "controls/buttons/SingleBorderHintWindow.h"

#include <QPainter>

namespace zam {

TSingleBorderHintWindow::TSingleBorderHintWindow(QWidget *parent)
    : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Markup in a hint is shown literally.
    setTextFormat(Qt::PlainText);
    setContentsMargins(3, 1, 3, 1);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    setPalette(pal);
    setAutoFillBackground(true);
}

void TSingleBorderHintWindow::ActivateHint(const QPoint &globalPos, const QString &text)
{
    setText(text);
    adjustSize();
    move(globalPos);
    show();
}

void TSingleBorderHintWindow::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    QPainter p(this);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle, so it is
    // shrunk to keep them visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace zam
