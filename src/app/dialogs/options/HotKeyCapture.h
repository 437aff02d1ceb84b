#pragma once

// Turning key presses in a hot-key edit into a hot-key text such as "ALT+X": exactly one modifier (the modifier key
// pressed last) and one letter. Pure, so the table of presses is tested without a window.

#include <QString>

#include <optional>

namespace zam::app::options {

class HotKeyCapture
{
public:
    // A key went down (a Qt key code and the modifiers the event reports). Returns the edit's new text (upper case,
    // "" for Backspace), or nullopt when the text stays. On X11 a modifier key's own press does not report its
    // modifier as held yet; a modifier key counts as held while it is being pressed.
    std::optional<QString> KeyDown(int qtKey, Qt::KeyboardModifiers modifiers);

    // The modifier name kept between presses ("Alt", "Ctrl", "Shift"; empty at first). One capture is shared by the
    // dialog's two hot-key edits.
    const QString &Modifier() const { return m_modifier; }

private:
    QString m_modifier;
};

// The virtual-key number of a Qt key as the hot-key texts count keys: Shift 16, Ctrl 17, Alt 18, letters 65-90; 0
// for every other key.
int VirtualKeyOfQtKey(int qtKey);

} // namespace zam::app::options
