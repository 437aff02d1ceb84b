#pragma once

// What the team windows need of the rest of the program, and nothing more. The assembly implements these (the group
// side can be TTeamsGroupAdapter of this folder); the Null objects stand in until it does, and the tests use one fake.

#include "client/group/GroupTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace zam::app {
class IUserNotices;
}

namespace zam::app::teams {

// A team or multi-person talk holds at most this many members, the inviting user included.
constexpr int MaxTeamMemberCount = 800;

// A user as the team windows show it.
struct TeamUser
{
    QString login;
    QString caption;   // remark or display name
    QString signature; // personal signature
    int state = 0;     // login state 0..5
    bool hasSms = false;
};

// The login's teams (the group client's team list) and the users the messaging client knows.
class ITeamsClient
{
public:
    virtual ~ITeamsClient() = default;
    virtual QString OwnLogin() const = 0;
    // The team of this id, or nullptr; valid until the next event of the group client.
    virtual const TZamtrelTeamNew *FindTeam(const QString &teamId) const = 0;
    // Every team id in the order the service gave them.
    virtual QStringList TeamIds() const = 0;
    // The user of this login name when the client knows it.
    virtual std::optional<TeamUser> FindUser(const QString &login) const = 0;
};

// The group service events the team windows send (TWebGroupSender's, plus the creation). While no group client is
// connected a send does nothing.
class ITeamsSender
{
public:
    virtual ~ITeamsSender() = default;
    virtual void SendWebGroupMemberAdd(const QString &teamId, const QStringList &users) = 0;
    // users starts with the own user, who is not invited again.
    virtual void SendWebGroupInvite(const QString &teamId, const QStringList &users) = 0;
    virtual void SendWebGroupMemberRemove(const QString &teamId, const QStringList &users) = 0;
    virtual void SendWebGroupMemberUpdate(const QString &teamId, const QString &userId, const QString &alias) = 0;
    virtual void SendWebGroupLeave(const QString &teamId, const QString &userId) = 0;
    virtual void SendWebGroupRemove(const QString &teamId) = 0;
    virtual void SendWebGroupManagerAdd(const QString &teamId, const QString &userId) = 0;
    virtual void SendWebGroupManagerRemove(const QString &teamId, const QString &userId) = 0;
    virtual void SendWebGroupUpdate(const QString &teamId, const QString &intro, const QString &notice,
                                    const QString &name, int auth) = 0;
    virtual void SendWebGroupSearch(const QString &keyword, const QString &name, const QString &groupId,
                                    const QString &creator) = 0;
    // "group.add" with the name, type 0, the creator and the other members; false when no connection takes it.
    virtual bool SendWebGroupAdd(const QString &name, const QString &creator, const QStringList &users) = 0;
};

// Windows of other areas that the team windows open, and the few settings they read.
class ITeamsShell
{
public:
    virtual ~ITeamsShell() = default;
    virtual void ShowUserInformation(const QString &login) = 0;
    virtual void ShowAddFriend(QWidget *owner, const QString &login, const QString &displayName) = 0;
    // The join-team request window for a found team.
    virtual void ShowJoinTeam(QWidget *owner, const QString &teamId, const QString &teamName) = 0;
    virtual void ShowTalkingForm(const QString &login) = 0;
    virtual void ShowTeamTalkingForm(const QString &teamId) = 0;
    virtual void ShowSMSForm(const QString &login) = 0;
    virtual void ShowTeamSMSForm(const QString &teamId) = 0;
    // Both SMS rights of the own user.
    virtual bool CanSendGroupSMS() const = 0;
    // The add-user dialog, modal, owned by owner: the chosen login names, nothing when cancelled.
    virtual std::optional<QStringList> ChooseUsers(QWidget *owner) = 0;
    // The history manager opened on the team's history.
    virtual void ShowTeamHistory(const QString &teamId) = 0;
    // The program's input box; nothing when cancelled.
    virtual std::optional<QString> InputBox(QWidget *owner, const QString &caption, const QString &prompt,
                                            const QString &defaultText, int maxLength) = 0;
    virtual void CloseAllAlertForms() = 0;
    // The team-share web server as "host:port" (empty: none configured).
    virtual QString TeamShareServer() const = 0;
    // The own user's caption as others see it.
    virtual QString OwnCaption() const = 0;
    // The main window's skin name and interface colour (-1: the skin's own) for new windows.
    virtual QString MainSkinName() const { return {}; }
    virtual int UIMainColor() const { return -1; }
};

// The user picker docked beside a team window: the owner pre-fills the selection, shows it, and is told after every
// change. Destroying it closes and frees its window.
class ITeamUserPicker
{
public:
    virtual ~ITeamUserPicker() = default;
    virtual QWidget *Widget() = 0;
    virtual QStringList &SelectedUsers() = 0;
    virtual void SetOnSelectionChange(std::function<void()> changed) = 0;
};

class ITeamUserPickers
{
public:
    virtual ~ITeamUserPickers() = default;
    // nullptr when no picker can be had.
    virtual std::unique_ptr<ITeamUserPicker> CreatePicker(QWidget *owner) = 0;
};

// Everything a team window is built with.
struct TeamsEnv
{
    ITeamsClient &client;
    ITeamsSender &sender;
    ITeamsShell &shell;
    IUserNotices &notices;
    ITeamUserPickers &pickers;
};

class NullTeamsClient : public ITeamsClient
{
public:
    QString OwnLogin() const override { return {}; }
    const TZamtrelTeamNew *FindTeam(const QString &) const override { return nullptr; }
    QStringList TeamIds() const override { return {}; }
    std::optional<TeamUser> FindUser(const QString &) const override { return std::nullopt; }
};

class NullTeamsSender : public ITeamsSender
{
public:
    void SendWebGroupMemberAdd(const QString &, const QStringList &) override {}
    void SendWebGroupInvite(const QString &, const QStringList &) override {}
    void SendWebGroupMemberRemove(const QString &, const QStringList &) override {}
    void SendWebGroupMemberUpdate(const QString &, const QString &, const QString &) override {}
    void SendWebGroupLeave(const QString &, const QString &) override {}
    void SendWebGroupRemove(const QString &) override {}
    void SendWebGroupManagerAdd(const QString &, const QString &) override {}
    void SendWebGroupManagerRemove(const QString &, const QString &) override {}
    void SendWebGroupUpdate(const QString &, const QString &, const QString &, const QString &, int) override {}
    void SendWebGroupSearch(const QString &, const QString &, const QString &, const QString &) override {}
    bool SendWebGroupAdd(const QString &, const QString &, const QStringList &) override { return false; }
};

class NullTeamsShell : public ITeamsShell
{
public:
    void ShowUserInformation(const QString &) override {}
    void ShowAddFriend(QWidget *, const QString &, const QString &) override {}
    void ShowJoinTeam(QWidget *, const QString &, const QString &) override {}
    void ShowTalkingForm(const QString &) override {}
    void ShowTeamTalkingForm(const QString &) override {}
    void ShowSMSForm(const QString &) override {}
    void ShowTeamSMSForm(const QString &) override {}
    bool CanSendGroupSMS() const override { return false; }
    std::optional<QStringList> ChooseUsers(QWidget *) override { return std::nullopt; }
    void ShowTeamHistory(const QString &) override {}
    std::optional<QString> InputBox(QWidget *, const QString &, const QString &, const QString &, int) override
    {
        return std::nullopt;
    }
    void CloseAllAlertForms() override {}
    QString TeamShareServer() const override { return {}; }
    QString OwnCaption() const override { return {}; }
};

class NullTeamUserPickers : public ITeamUserPickers
{
public:
    std::unique_ptr<ITeamUserPicker> CreatePicker(QWidget *) override { return nullptr; }
};

} // namespace zam::app::teams
