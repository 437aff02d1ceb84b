#include "app/dialogs/options/HotKeyCapture.h"

#include "base/TextUtils.h"

namespace zam::app::options {

int VirtualKeyOfQtKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    default:
        // Qt's letter keys carry the upper-case letter's code, as the virtual keys do.
        if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
            return qtKey;
        return 0;
    }
}

std::optional<QString> HotKeyCapture::KeyDown(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (qtKey == Qt::Key_Backspace)
        return QString();
    const int vk = VirtualKeyOfQtKey(qtKey);
    const QString name = zam::VirtualKeyToText(vk);
    if (name.isEmpty())
        return std::nullopt;
    const bool isModifier = vk >= 16 && vk <= 18;
    const bool held = isModifier || (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if (!held)
        return std::nullopt;
    if (isModifier) {
        m_modifier = name;
        return std::nullopt;
    }
    // A letter with a modifier held but none remembered (the modifier went down outside the edit): the held one.
    QString modifier = m_modifier;
    if (modifier.isEmpty()) {
        if (modifiers & Qt::ControlModifier)
            modifier = QStringLiteral("Ctrl");
        else if (modifiers & Qt::AltModifier)
            modifier = QStringLiteral("Alt");
        else
            modifier = QStringLiteral("Shift");
    }
    return (modifier + QLatin1Char('+') + name).toUpper();
}

} // namespace zam::app::options
