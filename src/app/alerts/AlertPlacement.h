#pragma once

// Where a slide-in alert stands: pure arithmetic, so the rules can be checked as a table.
//
// Alerts open at the same time stand one above the other, 3 pixels apart, from the bottom of the work area up; the
// index counts the alerts open now (this one included), so after an earlier one has closed a new alert can take the
// place of one still shown; after the last row the places repeat from the bottom.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace zam::app::alerts {

constexpr int AlertGap = 3;

// How many rows the work area offers: height div (alert height + 3) - 1; 0 when it is lower than two pitches.
int AlertRows(int workAreaHeight, int alertHeight);

// The row of an alert when openCount alerts exist (this one included); the first row when the work area has none.
int AlertRowIndex(int openCount, int workAreaHeight, int alertHeight);

// The position where the alert is created: just outside the right edge of the work area, on its row. The work
// area's own offset is applied, so a task bar at the top or left is respected.
QPoint AlertStartPosition(int openCount, const QSize &alertSize, const QRect &workArea);

// Where the slide in ends: flush with the right edge of the work area.
int AlertRestLeft(const QSize &alertSize, const QRect &workArea);

// Where the slide out ends: the left edge at the right edge of the work area.
int AlertGoneLeft(const QRect &workArea);

} // namespace zam::app::alerts
