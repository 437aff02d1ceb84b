// The main window's share of the user's settings files: loading them at login and the hot keys they carry.
#include "app/contacts/ContactPages.h"
#include "app/settings/UserSettingsFile.h"
#include "app/shell/MainForm.h"
#include "app/shell/ShellLogging.h"
#include "app/shell/TrayIcon.h"
#include "base/Paths.h"
#include "gfx/FontText.h"

#include <QSystemTrayIcon>

namespace zam::app {

namespace {

// Keeps the key texts when no window system grabs keys for us.
class NoHotKeys : public IHotKeyGrabber
{
public:
    bool Grab(int, int, char16_t) override { return false; }
    void Release(int) override {}
};

constexpr int kReadMessageHotKeyId = 1;
constexpr int kCopyScreenHotKeyId = 2;

} // namespace

void TMainForm::HotKeyPressed(int id)
{
    // While locked a hot key neither opens a chat nor shows anything of the contacts.
    if (m_locked)
        return;
    if (id == kReadMessageHotKeyId) {
        qCInfo(lcShell) << "read-message hot key:" << m_notRead.KeyCount() << "unread";
        // As a double click on the tray icon: the newest unread entry, or the window when nothing waits.
        OpenUnreadEntry(m_notRead.KeyCount() - 1);
    } else if (id == kCopyScreenHotKeyId) {
        qCInfo(lcShell) << "screen-capture hot key";
        if (m_env.copyScreen)
            m_env.copyScreen();
    }
}

QStringList TMainForm::LoadUserSettings(const QString &userFolder)
{
    // From here on the user's files of this login are the ones the options are written to.
    m_options.SetUserFolder(userFolder);
    const SettingsFolders folders = m_options.UserFolders();
    if (!m_readMessageKey) {
        IHotKeyGrabber *grabber = m_env.hotKeys;
        if (!grabber) {
            m_noHotKeys = std::make_unique<NoHotKeys>();
            grabber = m_noHotKeys.get();
        }
        grabber->OnHotKey = [this](int id) { HotKeyPressed(id); };
        m_readMessageKey = std::make_unique<HotKeySlot>(kReadMessageHotKeyId, kDefaultReadMessageHotKey, *grabber);
        m_copyScreenKey = std::make_unique<HotKeySlot>(kCopyScreenHotKeyId, kDefaultCopyScreenHotKey, *grabber);
    }
    const auto saveHotKeys = [this, folders] {
        SaveHotKeyConfig(folders, {m_readMessageKey->Text(), m_copyScreenKey->Text()});
    };
    const auto alert = [this](const QString &text) {
        qCWarning(lcShell) << text;
        if (m_trayIcon && m_trayIcon->Icon()->isVisible())
            m_trayIcon->Icon()->showMessage(m_env.title, text);
    };
    const QString programFolder = paths::assetRoot();

    QStringList unreadable;
    const auto load = [&](const QString &name, const std::function<void()> &loader) {
        if (!LoadWithReseed(folders.User(name), loader))
            unreadable << name;
    };
    load(files::GroupConfig, [&] { m_groups = LoadGroupConfig(folders); });
    load(files::StyleConfig, [&] {
        m_style = LoadStyleConfig(folders, m_env.client.EnterpriseMode());
        if (m_style.SkinName && *m_style.SkinName != SkinName()) {
            const QString previous = SkinName();
            try {
                SetSkin(*m_style.SkinName);
                m_defaults.SkinName = *m_style.SkinName;
            } catch (const std::exception &e) {
                qCWarning(lcShell) << "user skin not applied:" << e.what();
                if (!previous.isEmpty())
                    SetSkin(previous);
            }
        }
        // The last user's look becomes the machine's start-up look.
        m_defaults.UIMainColor = m_style.UIMainColor;
        m_options.SaveDefaults();
    });
    load(files::HotKeyConfig, [&] {
        const HotKeyTexts texts = LoadHotKeyConfig(folders);
        m_readMessageKey->Register(texts.ReadMessage, alert, saveHotKeys);
        m_copyScreenKey->Register(texts.CopyScreen, alert, saveHotKeys);
    });
    load(files::HintAndSoundConfig, [&] { m_hints = LoadHintAndSoundConfig(folders, programFolder); });
    load(files::ReceiveFileConfig, [&] { m_receive = LoadReceiveFileConfig(folders); });
    load(files::SafeConfig, [&] { m_safe = LoadSafeConfig(folders); });
    load(files::InputConfig, [&] {
        m_faces.Load(folders, programFolder, folders.User(QStringLiteral("MyFaces")),
                     FontToString(font(), TColor(0), true));
    });
    load(files::OfflineAutoResponseConfig, [&] { m_offlineReplies = LoadOfflineAutoResponseConfig(folders); });

    try {
        SaveGroupConfig(
            folders, m_groups, [this](const QString &name) { return m_env.client.IsFriend(name); },
            m_env.client.OwnLoginName(), m_env.client.EnterpriseMode());
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "group file not written:" << e.what();
    }
    if (m_defaults.UIMainColor != -1)
        ChangeSkinColor(TColor(m_defaults.UIMainColor));
    // The loaded view options reach the views and the marks of the view menu; the friends tree is built with the
    // loaded groups when the user list is complete.
    if (m_contacts)
        m_contacts->ApplyViewStyle(m_style.LVStyle, m_style.LVCaptionStyle);
    UpdateViewMenuChecks();
    return unreadable;
}

} // namespace zam::app
