#pragma once

#include <QAbstractScrollArea>

namespace zam::app {

// Logs (debug, zamtrel.contacts) the next paint of a scroll area's viewport with the given text, once: what a
// person sees is the painted tree, not the built one, and the start-up benchmark times both.
void LogNextPaint(QAbstractScrollArea &view, const char *text);

} // namespace zam::app
