#pragma once

// How a window the program closes on its own (all chat or SMS windows at a quit, a window of another account) is
// freed: hidden by the caller, then freed with deleteLater once no dialog of its own is open. A dialog's loop returns
// into the window's code, and a deferred delete posted while it runs would be served by that very loop, freeing the
// window (and the dialog on its stack) under it.

class QWidget;

namespace zam::app {

void FreeWhenIdle(QWidget *window);

} // namespace zam::app
