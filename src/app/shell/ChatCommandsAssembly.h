#pragma once

#include "app/chat/TalkingFormCommands.h"

#include <functional>

class TZamtrelClient;

// The chat windows' menus, colours, backgrounds and shakes over the real client, the options store and the program's
// windows. ZamtrelMain makes one and gives it to the chat windows.
namespace zam::app {

class IShellDialogs;
class THistoryManagerWindows;
class TOptionsStore;
class TStateMenu;

class ChatCommandsAssembly : public ITalkingFormCommands
{
public:
    // The program's windows the chat windows' menus open; an empty hook leaves its command doing nothing.
    struct Hooks
    {
        std::function<void(bool team, const QString &id)> showHistory;
        std::function<void(TMainCommand)> runMainCommand;
        std::function<void(const QString &login)> showUserInformation;
        std::function<void(const QString &teamId)> showTeamOptions;
    };
    ChatCommandsAssembly(TZamtrelClient &client, TOptionsStore &options, Hooks hooks);

    TColor UIMainColor() const override;
    QString UserFolder() const override;
    void SetInputFont(const QString &fontText) override;
    void SetCtrlEnterSends(bool on) override;
    void SetAlwaysOnTop(bool on) override;
    bool CopyScreenHideForm() const override;
    void SetCopyScreenHideForm(bool on) override;
    void ShowHistory(bool team, const QString &id) override;
    void RunMainCommand(TMainCommand command) override;
    void ShowUserInformation(const QString &login) override;
    void ShowTeamOptions(const QString &teamId) override;
    std::optional<TUserCardInfo> UserCard(const QString &login) const override;
    bool RequestMissingUserInformation(const QString &login) override;
    void SendShake(const QString &login) override;
    QMenu *OwnStateMenu() override;
    bool AddPictureToFaces(const QString &file, const QString &name, const QString &shortCut) override;
    void HideMainWindowForCapture() override;
    int CameraIndex() const override;
    // The main window's close (it goes to the tray), for the screen capture.
    void SetHideMainWindow(std::function<void()> hide) { m_hideMainWindow = std::move(hide); }
    // The add-face dialog of the login's faces, once they are loaded (false before).
    void SetAddFace(std::function<bool(const QString &, const QString &, const QString &)> add)
    {
        m_addFace = std::move(add);
    }
    // The main window's state menu, once the main window stands.
    void SetOwnStateMenu(std::function<TStateMenu *()> menu) { m_stateMenu = std::move(menu); }

private:
    TZamtrelClient &m_client;
    TOptionsStore &m_options;
    Hooks m_hooks;
    std::function<TStateMenu *()> m_stateMenu;
    std::function<bool(const QString &, const QString &, const QString &)> m_addFace;
    std::function<void()> m_hideMainWindow;
};

// The hooks of the program's windows: the history manager, the main window's dialogs and faces manager, the
// received-files folder and the audio and video settings program beside this one.
ChatCommandsAssembly::Hooks ChatCommandHooks(THistoryManagerWindows &history, IShellDialogs &dialogs,
                                             std::function<void()> facesManager, TOptionsStore &options,
                                             std::function<void(const QString &login)> showUser,
                                             std::function<void(const QString &teamId)> showTeam);

} // namespace zam::app
