#pragma once

// The team bar of a team chat window: the call board, the member list with its menu (chat, SMS, information, add
// friend, alias), the team commands (invite, details, quit, disband, team share, group SMS) and the team-share area.
// The chat window places the bar in its side panel and the actions in its tool bar, and tells the bar what only it
// knows through ITeamBarHost.

#include "app/teams/TeamsServices.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

namespace zam::app::teams {

class TTeamOptionsWindows;

// What the team bar asks of the chat window that holds it.
class ITeamBarHost
{
public:
    virtual ~ITeamBarHost() = default;
    // The window's caption, for the questions before quitting and disbanding.
    virtual QString WindowCaption() const = 0;
    // Unfinished file and media missions of the window.
    virtual int MissionCount() const = 0;
    // The own user quit or disbanded: the window stops being a team window and closes. The bar may be deleted in it.
    virtual void TeamEnded() = 0;
    // The options button of the member panel ("选项"): the window's own options menu at this global point.
    virtual void ShowOptionsMenu(const QPoint &globalPos) = 0;
    // The team-share area opens: the window widens to 800 and shows url in its team-share browser (SetShareBrowser).
    virtual void OpenTeamShare(const QString &url) = 0;
    // The area closes: the window stops its team-share transfers (kind 3) and goes back to 580 wide.
    virtual void CloseTeamShare() = 0;
};

class NullTeamBarHost : public ITeamBarHost
{
public:
    QString WindowCaption() const override { return {}; }
    int MissionCount() const override { return 0; }
    void TeamEnded() override {}
    void ShowOptionsMenu(const QPoint &) override {}
    void OpenTeamShare(const QString &) override {}
    void CloseTeamShare() override {}
};

// The invitation of a contact window (not a team window): asks for users and returns the list that starts a new
// multi-person talk (the own user, the contact, the chosen ones), or nothing after a refusal or a cancel. The chat
// window passes it to the messaging client's AddTeamUsers("多人对话", "", "", list, true, false).
std::optional<QStringList> ChooseTalkMembers(const TeamsEnv &env, QWidget *owner, const QString &contactLogin,
                                             int missionCount);

class TTeamBar : public QWidget
{
    Q_OBJECT
public:
    TTeamBar(const TeamsEnv &env, ITeamBarHost &host, TTeamOptionsWindows *options, const QString &teamId,
             QWidget *parent = nullptr);
    ~TTeamBar() override;

    QString TeamID() const { return m_teamId; }
    // Reloads the call board and the members from the team record (the chat window's RefreshGroupTalkingForm).
    void Refresh();
    // A member's caption or state changed.
    void UpdateMember(const QString &login);
    // The team-share page's upload progress (bytes sent, total bytes).
    void TeamUploadProgress(qint64 sent, qint64 total, const QString &fileName);
    // The chat window's browser for the team-share page goes into the bar's team-share area.
    void SetShareBrowser(QWidget *browser);
    bool TeamShareOpen() const;

    // Commands, as the buttons and menus run them.
    void AddUser();
    void SeeTeamOptions();
    void QuitTeam();
    void DisbandTeam();
    void OpenTeamShare();
    void CloseTeamShare();
    void SendGroupSMS();
    // The member menu acts on MenuUserLoginName.
    void PrepareMemberMenu();
    void SendMessageToMember();
    void SendSmsToMember();
    void SeeMemberInformation();
    void AddMemberAsFriend();
    void UpdateAlias();

    QString MenuUserLoginName;
    QStringList MemberLogins() const;
    bool OwnIsListedManager() const;
    bool OwnIsManagerOrCreator() const;

    // The tool-bar commands, for the chat window's tool bar.
    QAction *actAddUser = nullptr, *actSeeTeamOptions = nullptr, *actQuitTeam = nullptr, *actDisbandTeam = nullptr,
            *actTeamNetWorkDisk = nullptr, *actSendSMS = nullptr;
    QWidget *pnlTeamCallBoard = nullptr, *pnlTeamMembers = nullptr, *PnlTeamWebDisk = nullptr;
    QPlainTextEdit *mmTeamCallBoard = nullptr;
    QLabel *lblTeamMemberCount = nullptr, *spbUploadTeamFileProcess = nullptr;
    QToolButton *SpbForTeamMemberInfo = nullptr, *spbCloseTeamWebDisk = nullptr;
    QListWidget *FLVTeamMembers = nullptr;
    QMenu *ppUserItemRightMenu = nullptr;
    QAction *miSendMessage = nullptr, *miSendSms = nullptr, *miSeeUserInformation = nullptr, *miAddFriend = nullptr,
            *UpdateAliasItem = nullptr;

private:
    const TZamtrelTeamNew *team() const;
    void updateCommands();

    TeamsEnv m_env;
    ITeamBarHost &m_host;
    TTeamOptionsWindows *m_options;
    QString m_teamId;
    QVBoxLayout *m_shareLayout = nullptr;
    QLabel *m_shareCover = nullptr;
    QPointer<QWidget> m_browser;
};

} // namespace zam::app::teams
