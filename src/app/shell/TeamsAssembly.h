#pragma once

// The team windows of the main window: the team page of the contact pages, the create-team wizard, the team search
// and the details windows, over the login's group client. One per run; the group client of each login and each
// reconnection is asked for at every call.

#include "app/teams/TeamDialogs.h"
#include "app/teams/TeamList.h"
#include "app/teams/TeamsGroupAdapter.h"
#include "app/teams/TeamsServices.h"
#include "client/group/GroupSender.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace zam::app {

class IUserNotices;
class TMainForm;

class TeamsAssembly
{
public:
    // What the team windows open of the rest of the program; a hook left empty does nothing (and says so in the log).
    struct Hooks
    {
        std::function<void(const QString &login)> showUser;
        std::function<void(const QString &login, const QString &displayName)> showAddFriend;
        std::function<void(const QString &login)> showTalk;
        std::function<void(const QString &teamId)> showTeamTalk;
        std::function<void(const QString &login)> showSMS;
        std::function<void(const QString &teamId)> showTeamSMS;
        std::function<void(const QString &teamId)> showTeamHistory;
        std::function<std::optional<teams::TeamUser>(const QString &login)> findUser;
        std::function<QString()> ownLogin;
        std::function<QString()> ownCaption;
    };

    // The people windows the team windows open: the join-team window of a found team and the user picker of an
    // invitation; empty: none (said in the log).
    struct PeopleHooks
    {
        std::function<void(const QString &teamId, const QString &teamName)> showJoinTeam;
        std::function<std::optional<QStringList>(QWidget *owner)> chooseUsers;
        // Both SMS rights of the own user (group SMS of a team).
        std::function<bool()> canSendGroupSMS;
    };

    TeamsAssembly(TMainForm &mainForm, IUserNotices &notices, Hooks hooks);
    ~TeamsAssembly();

    teams::TTeamDialogs &Dialogs() { return *m_dialogs; }
    // What the team bars of the chat windows are built with, and the group service's sender of the team lines.
    teams::TeamsEnv Env();
    TWebGroupSender &Sender() { return m_sender; }
    void SetPeopleHooks(PeopleHooks hooks) { m_people = std::move(hooks); }
    void SetUserPickers(std::function<std::unique_ptr<teams::ITeamUserPicker>(QWidget *)> c) { m_pickers.create = c; }
    // The team page's list; none until the main window's contact pages exist.
    teams::TTeamListView *List() const { return m_list; }

private:
    class Shell;
    TMainForm &m_mainForm;
    IUserNotices &m_notices;
    Hooks m_hooks;
    PeopleHooks m_people;
    TWebGroupSender m_sender;
    teams::TTeamsGroupAdapter m_groupSide;
    teams::TGroupTeamsClient m_client;
    std::unique_ptr<Shell> m_shell;
    // The team windows' user picker, once the program has one (SetUserPickers).
    struct Pickers : teams::ITeamUserPickers
    {
        std::function<std::unique_ptr<teams::ITeamUserPicker>(QWidget *owner)> create;
        std::unique_ptr<teams::ITeamUserPicker> CreatePicker(QWidget *owner) override
        {
            return create ? create(owner) : nullptr;
        }
    } m_pickers;
    std::unique_ptr<teams::TTeamDialogs> m_dialogs;
    QPointer<teams::TTeamListView> m_list;
    std::function<void()> m_prevLookChanged;
    std::function<void()> m_prevLoggedOut;
};

} // namespace zam::app
