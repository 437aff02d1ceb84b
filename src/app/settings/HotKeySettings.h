#pragma once

// The two global hot keys: their texts ("CTRL+ALT+X": modifier names and one letter joined by "+"), the file that
// keeps them, and their registration with the window system behind a small interface.

#include "app/settings/SettingsFolders.h"

#include <QString>

#include <functional>

namespace zam::app {

inline const QString kDefaultReadMessageHotKey = QStringLiteral("CTRL+ALT+X");
inline const QString kDefaultCopyScreenHotKey = QStringLiteral("CTRL+ALT+S");

enum HotKeyModifier : int { ModAlt = 1, ModCtrl = 2, ModShift = 4 };

// A text without "+" is not a hot key: the default of that hot key stands instead.
QString NormalizeHotKeyText(const QString &text, const QString &defaultText);
// The letter: the text after the first "+" of the trimmed, upper-cased text, once more after a second "+"; its first
// character (0 when empty).
char16_t HotKeyVirtualKey(const QString &text);
// The modifiers: the text without its last two characters, as "SHIFT" 4, "CTRL" 2, "ALT" 1 or "CTRL+ALT" 3
// (ignoring case); anything else 0.
int HotKeyModifierFlags(const QString &text);

struct HotKeyTexts
{
    QString ReadMessage = kDefaultReadMessageHotKey;
    QString CopyScreen = kDefaultCopyScreenHotKey;
};

HotKeyTexts LoadHotKeyConfig(const SettingsFolders &folders);
void SaveHotKeyConfig(const SettingsFolders &folders, const HotKeyTexts &texts);

// Grabs and releases global keys; implemented over X11 where an X server is there, a no-op elsewhere.
class IHotKeyGrabber
{
public:
    virtual ~IHotKeyGrabber() = default;
    // False when the key is taken by another program or cannot be grabbed.
    virtual bool Grab(int id, int modifiers, char16_t key) = 0;
    virtual void Release(int id) = 0;
    // Called with the id when a grabbed key is pressed.
    std::function<void(int id)> OnHotKey;
};

// One hot key of the main window: changes its text, re-registers it and writes the file.
class HotKeySlot
{
public:
    HotKeySlot(int id, QString defaultText, IHotKeyGrabber &grabber)
        : m_id(id)
        , m_default(std::move(defaultText))
        , m_grabber(grabber)
    {
    }
    ~HotKeySlot();

    // Returns false when the text is unchanged (nothing is registered or written); alert is called with the text
    // "热键 <key> 已被其它程序注册！" when the key is taken. save writes the file.
    bool Register(const QString &key, const std::function<void(const QString &)> &alert,
                  const std::function<void()> &save);

    const QString &Text() const { return m_text; }
    // The registered hot-key number; 0 when none.
    int Id() const { return m_registered; }

private:
    int m_id;
    QString m_default;
    IHotKeyGrabber &m_grabber;
    QString m_text;
    int m_registered = 0;
};

} // namespace zam::app
