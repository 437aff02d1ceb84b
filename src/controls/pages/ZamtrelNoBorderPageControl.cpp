/*
 * Removes the frame and the contents margins from a stacked widget, so the current page reaches
 * the control's edges.
 */
#include "controls/pages/ZamtrelNoBorderPageControl.h"

#include "controls/buttons/ButtonState.h"

namespace zam {

TZamtrelNoBorderPageControl::TZamtrelNoBorderPageControl(QWidget *parent)
    : QStackedWidget(parent)
{
    setFrameShape(QFrame::NoFrame);
    setContentsMargins(0, 0, 0, 0);
}

QString TZamtrelNoBorderPageControl::CopyRight() const
{
    return ControlCopyRight("borderless page control");
}

} // namespace zam
