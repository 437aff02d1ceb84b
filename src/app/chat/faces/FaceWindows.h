#pragma once

// What the face windows share: the look the main window hands them and the question box they ask names with.

#include "gfx/TColor.h"

#include <QString>

#include <functional>
#include <optional>

namespace zam {
class TZamtrelSkinForm;
}

namespace zam::app::faces {

struct TFaceWindowLook
{
    QString SkinName; // the main window's skin with "MainForm" taken out; empty keeps the built-in look
    TColor SkinColor = clNone;
};

// A one-line question (caption, prompt, preset text, at most maxLength characters): the text on OK, nothing on
// cancel. The program answers it with its input box.
using AskText = std::function<std::optional<QString>(const QString &caption, const QString &prompt,
                                                     const QString &preset, int maxLength)>;

// Skins a face window: the skin when it loads (a skin that fails keeps the built-in one), the colour, not resizable.
void ApplyFaceWindowLook(TZamtrelSkinForm &form, const TFaceWindowLook &look);

} // namespace zam::app::faces
