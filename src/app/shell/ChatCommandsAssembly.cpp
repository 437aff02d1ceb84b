/*
 * Carries out the menu commands of the chat windows: settings go to the options store, shakes and
 * user requests to the client, and whatever opens a window to a hook. The hooks given at
 * construction stay fixed, while the state menu, the add-face dialog and the hiding of the main
 * window are set later; until then their calls do nothing or give null or false. ChatCommandHooks
 * builds the fixed hooks from the program's windows. A failed font save or user request is only
 * logged, but SendShake throws when the shake cannot go out.
 */
#include "app/shell/ChatCommandsAssembly.h"

#include "app/dialogs/history/HistoryManagerWindows.h"
#include "app/settings/OptionsStore.h"
#include "app/shell/OwnStateBar.h"
#include "app/shell/ShellDialogs.h"
#include "app/shell/ShellLogging.h"
#include "client/assembly/ProtocolParts.h"
#include "client/core/PtoPBox.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelUser.h"
#include "client/info/InfoPart.h"
#include "client/messages/ServerRequestsPart.h"
#include "client/settings/ClientFolders.h"
#include "client/settings/ClientSettings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

#include <stdexcept>

namespace zam::app {

ChatCommandsAssembly::ChatCommandsAssembly(TZamtrelClient &client, TOptionsStore &options, Hooks hooks)
    : m_client(client)
    , m_options(options)
    , m_hooks(std::move(hooks))
{
}

TColor ChatCommandsAssembly::UIMainColor() const
{
    return TColor(m_options.Defaults.UIMainColor);
}

// An empty string means that nobody is logged in, so callers have to test for it before they build
// a path from the result.
QString ChatCommandsAssembly::UserFolder() const
{
    // The settings files of a user are read and written only while that user is logged in.
    return m_client.Logined() ? TZamtrelClientFolders::GetUserPath() : QString();
}

void ChatCommandsAssembly::SetInputFont(const QString &fontText)
{
    // The font in memory changes first, so a failed save still leaves the new font in the options
    // for this run. Without a user folder nothing is written.
    m_options.Faces.InputFont = fontText;
    try {
        if (!m_options.UserFolders().UserFolder.isEmpty())
            m_options.Faces.SaveInputFont(m_options.UserFolders());
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "chat font not saved:" << e.what();
    }
}

void ChatCommandsAssembly::SetCtrlEnterSends(bool on)
{
    m_options.SetCtrlEnterSendMessage(on);
}

void ChatCommandsAssembly::SetAlwaysOnTop(bool on)
{
    m_options.SetTalkingFormAlwaysOnTop(on);
}

bool ChatCommandsAssembly::CopyScreenHideForm() const
{
    return m_options.Style.CopyScreenHideTalkForm;
}

void ChatCommandsAssembly::SetCopyScreenHideForm(bool on)
{
    m_options.SetCopyScreenHideTalkForm(on);
}

void ChatCommandsAssembly::ShowHistory(bool team, const QString &id)
{
    if (m_hooks.showHistory)
        m_hooks.showHistory(team, id);
}

void ChatCommandsAssembly::RunMainCommand(TMainCommand command)
{
    if (m_hooks.runMainCommand)
        m_hooks.runMainCommand(command);
}

void ChatCommandsAssembly::ShowUserInformation(const QString &login)
{
    if (m_hooks.showUserInformation)
        m_hooks.showUserInformation(login);
}

void ChatCommandsAssembly::ShowTeamOptions(const QString &teamId)
{
    if (m_hooks.showTeamOptions)
        m_hooks.showTeamOptions(teamId);
}

std::optional<TUserCardInfo> ChatCommandsAssembly::UserCard(const QString &login) const
{
    const TZamtrelUser *user = m_client.ChatPart().Core.Users.FindExisting(login);
    if (!user)
        return std::nullopt;
    TUserCardInfo info;
    // A card needs a heading, so a user without a caption is shown under the login name.
    info.Caption = user->GetCaption().isEmpty() ? user->LoginName : user->GetCaption();
    info.Branch = user->Branch;
    info.Duty = user->Duty;
    info.Company = user->Company;
    info.Tel = user->Tel;
    info.Mobile = user->Mobile;
    info.Email = user->Email;
    info.WebAddress = user->URL;
    return info;
}

// Tells whether the user is known, not whether a request went out: it also gives true when nobody
// is logged in, when the client has no protocol parts and when a request throws.
bool ChatCommandsAssembly::RequestMissingUserInformation(const QString &login)
{
    const TZamtrelUser *user = m_client.ChatPart().Core.Users.FindExisting(login);
    if (!user)
        return false;
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (!parts || !m_client.Logined())
        return true;
    try {
        // The two conditions are tested separately, so a user with no caption and ExInfoLoaded
        // unset causes two requests. They share one try block: if the first throws, the second is
        // not made.
        if (user->GetCaption().isEmpty())
            parts->Info().RequestUserInformation(login, true);
        if (!user->ExInfoLoaded)
            parts->Info().RequestUserInformations(login);
    } catch (const std::exception &e) {
        qCInfo(lcShell) << "user information not asked for:" << e.what();
    }
    return true;
}

QMenu *ChatCommandsAssembly::OwnStateMenu()
{
    return m_stateMenu ? m_stateMenu() : nullptr;
}

bool ChatCommandsAssembly::AddPictureToFaces(const QString &file, const QString &name, const QString &shortCut)
{
    return m_addFace && m_addFace(file, name, shortCut);
}

// The client must be logged in and connected, and the user must be known and have a box. Otherwise
// this throws std::runtime_error with a Chinese text, so the caller has to catch it.
void ChatCommandsAssembly::SendShake(const QString &login)
{
    if (!m_client.Logined() || !m_client.Connected())
        throw std::runtime_error("必须先登录");
    TZamtrelUser *user = m_client.ChatPart().Core.Users.FindExisting(login);
    TZamtrelPtoPBox *box = user ? user->GetPtoPBox() : nullptr;
    if (!box)
        throw std::runtime_error("无法连接对方");
    // This call stands outside the try block, so its own failure reaches the caller. The counting
    // comes after it and only logs a failure, because the shake has already been sent and must not
    // be reported as failed.
    box->SendShakeWindow();
    try {
        if (TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client))
            parts->ServerRequests().ExecuteDBProcedure(QStringLiteral("Inc_Log_SendShakeWindowTimes"), QString());
    } catch (const std::exception &e) {
        qCInfo(lcShell) << "shake not counted:" << e.what();
    }
}

ChatCommandsAssembly::Hooks ChatCommandHooks(THistoryManagerWindows &history, IShellDialogs &dialogs,
                                             std::function<void()> facesManager, TOptionsStore &options,
                                             std::function<void(const QString &login)> showUser,
                                             std::function<void(const QString &teamId)> showTeam)
{
    ChatCommandsAssembly::Hooks hooks;
    hooks.showUserInformation = std::move(showUser);
    hooks.showTeamOptions = std::move(showTeam);
    // The lambdas hold history, dialogs and options by reference, so these three must outlive the
    // returned hooks. facesManager is copied and may be empty.
    hooks.showHistory = [&history](bool team, const QString &id) {
        if (team)
            history.ShowTeamHistory(id);
        else
            history.ShowUserHistory(id);
    };
    hooks.runMainCommand = [&history, &dialogs, facesManager, &options](TMainCommand command) {
        switch (command) {
        case TMainCommand::OpenReceivedFilesFolder: {
            // The folder is read from the options at each command, so a change made there counts
            // at once. An unset or missing folder opens nothing.
            const QString folder = options.ReceiveFile.RecvFileDir;
            if (!folder.isEmpty() && QDir(folder).exists())
                QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
            break;
        }
        case TMainCommand::MessageManager:
            history.OpenMessagesManager();
            break;
        case TMainCommand::CustomFacesManager:
            if (facesManager)
                facesManager();
            break;
        case TMainCommand::Sovik: {
            // The program is looked for beside this one, not on the search path, and runs
            // detached, so it stays open when this program ends.
            const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/Sovik");
            if (!QProcess::startDetached(program, {}))
                qCInfo(lcShell) << "the audio and video settings program did not start:" << program;
            break;
        }
        // Both commands lead to the options dialog at page 0.
        case TMainCommand::Options:
        case TMainCommand::PersonalSettings:
            dialogs.ShowOptions(0);
            break;
        case TMainCommand::Help:
            qCInfo(lcShell) << "help asked from a chat window; this build has no help site";
            break;
        case TMainCommand::About:
            dialogs.ShowAbout();
            break;
        }
    };
    return hooks;
}

} // namespace zam::app

namespace zam::app {

void ChatCommandsAssembly::HideMainWindowForCapture()
{
    if (m_hideMainWindow)
        m_hideMainWindow();
}

// The method can be const although it reloads the settings, because m_client is a reference and
// const does not reach through it.
int ChatCommandsAssembly::CameraIndex() const
{
    // The device file is read again: the settings program may have changed it meanwhile.
    auto &settings = m_client.Settings();
    settings.LoadDeviceSettings();
    return settings.VideoDeviceIndex();
}

} // namespace zam::app
