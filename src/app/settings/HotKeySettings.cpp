/*
 * Turns hot-key texts into a key and modifier flags, keeps the two texts in an XML file and holds
 * the grab of a key. HotKeySlot::Register takes the whole path: it normalizes the text, splits it,
 * releases the old grab, makes the new one and then calls save. Loading and saving go through
 * UserSettingsFile, which throws when an element is missing.
 */
#include "app/settings/HotKeySettings.h"

#include "app/settings/UserSettingsFile.h"
#include "app/settings/WindowSettings.h"

namespace zam::app {

QString NormalizeHotKeyText(const QString &text, const QString &defaultText)
{
    return text.contains(QLatin1Char('+')) ? text : defaultText;
}

char16_t HotKeyVirtualKey(const QString &text)
{
    QString t = text.trimmed().toUpper();
    // "CTRL+ALT+X" becomes "ALT+X" here and "X" below; without a "+", indexOf gives -1 and the
    // whole text stays.
    t = t.mid(t.indexOf(QLatin1Char('+')) + 1);
    if (t.contains(QLatin1Char('+')))
        t = t.mid(t.indexOf(QLatin1Char('+')) + 1);
    return t.isEmpty() ? char16_t(0) : t.at(0).unicode();
}

int HotKeyModifierFlags(const QString &text)
{
    // "CTRL+ALT+X" loses "+X" and gives 3, while "ALT+CTRL+X" matches nothing and gives 0, as the
    // order counts.
    const QString mods = text.left(text.size() - 2);
    if (mods.compare(QLatin1String("SHIFT"), Qt::CaseInsensitive) == 0)
        return ModShift;
    if (mods.compare(QLatin1String("CTRL"), Qt::CaseInsensitive) == 0)
        return ModCtrl;
    if (mods.compare(QLatin1String("ALT"), Qt::CaseInsensitive) == 0)
        return ModAlt;
    if (mods.compare(QLatin1String("CTRL+ALT"), Qt::CaseInsensitive) == 0)
        return ModCtrl | ModAlt;
    return 0;
}

HotKeyTexts LoadHotKeyConfig(const SettingsFolders &folders)
{
    UserSettingsFile file(folders.User(files::HotKeyConfig), folders.Seed(files::HotKeyConfig));
    HotKeyTexts t;
    t.ReadMessage = file.ReadText(QStringLiteral("ReadMessage"), QStringLiteral("Key"));
    t.CopyScreen = file.ReadText(QStringLiteral("CopyScreen"), QStringLiteral("Key"));
    return t;
}

void SaveHotKeyConfig(const SettingsFolders &folders, const HotKeyTexts &texts)
{
    UserSettingsFile file(folders.User(files::HotKeyConfig), folders.Seed(files::HotKeyConfig));
    file.WriteText(QStringLiteral("ReadMessage"), texts.ReadMessage, QStringLiteral("Key"));
    file.WriteText(QStringLiteral("CopyScreen"), texts.CopyScreen, QStringLiteral("Key"));
    file.Save();
}

HotKeySlot::~HotKeySlot()
{
    // The grabber is held by reference, so it must outlive the slot.
    if (m_registered)
        m_grabber.Release(m_id);
}

bool HotKeySlot::Register(const QString &key, const std::function<void(const QString &)> &alert,
                          const std::function<void()> &save)
{
    if (key == m_text)
        return false;
    m_text = NormalizeHotKeyText(key, m_default);
    const char16_t vk = HotKeyVirtualKey(m_text);
    const int modifiers = HotKeyModifierFlags(m_text);
    // The same id is used again, so the old grab goes before the new one is made.
    if (m_registered) {
        m_grabber.Release(m_id);
        m_registered = 0;
    }
    if (vk != 0) {
        // The number stays set even when the grab fails, as the key text is still the user's choice.
        m_registered = m_id;
        // Grab stands first in the condition so that it runs even when no alert is given.
        if (!m_grabber.Grab(m_id, modifiers, vk) && alert)
            alert(QStringLiteral("热键 ") + m_text + QStringLiteral(" 已被其它程序注册！"));
    }
    if (save)
        save();
    return true;
}

} // namespace zam::app
