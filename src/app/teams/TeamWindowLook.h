#pragma once

// The common look of the team windows: not sizeable, the main window's skin without "MainForm", its colour; the
// panels and buttons take the form colour.

#include "controls/skin/ZamtrelSkinForm.h"

#include <QString>

class QWidget;

namespace zam::app::teams {

void ApplyTeamWindowLook(TZamtrelSkinForm &form, const QString &mainSkinName, int uiMainColor);
// The client panel takes the form colour (after every colour change).
void ColourClientPanel(TZamtrelSkinForm &form);
// A new skin for an open window (its name with "MainForm" removed); a skin that cannot be loaded leaves the frame.
void SetTeamWindowSkin(TZamtrelSkinForm &form, const QString &mainSkinName);
// The client panel that fills a skinned window inside its frame.
QWidget *MakeClientPanel(TZamtrelSkinForm &form);
// Places a window 20 pixels right of and below the last one, at 0,0 when that leaves the screen, centred when alone.
void PlaceCascaded(QWidget &window, const QWidget *last);
void PlaceCentred(QWidget &window);

} // namespace zam::app::teams
