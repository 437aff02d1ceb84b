#pragma once

// The people picker wherever the program lets the user tick users: docked beside the team details window and the
// create-team wizard, and in a small modal dialog for a team invitation. Each picker lists the own organisation, the
// directory of the organisation server the main window's directory page shows (with its search) and the login's
// teams, over the protocol client.

#include "app/addressbook/AddressBookModel.h"
#include "app/dialogs/people/SelUserForm.h"
#include "app/teams/TeamsServices.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class TTeamList;
class TZamtrelClient;

namespace zam::app {

class IContactsClient;
class TClientEvents;

class PeoplePickerAssembly
{
public:
    // teams: the login's team list (none while there is no group service); server: the directory's server.
    PeoplePickerAssembly(TZamtrelClient &client, TClientEvents &events, std::function<const TTeamList *()> teams,
                         std::function<QString()> server);

    // A picker beside a team window; freed with the object returned.
    std::unique_ptr<teams::ITeamUserPicker> CreateTeamPicker(QWidget *owner);
    // The ticked users, or nothing when the user cancels or ticks none.
    std::optional<QStringList> ChooseUsers(QWidget *owner);
    // The address book's organisation import: the ticked users the contacts know, with their phones and mail.
    std::vector<AddressBookModel::KnownUser> PickKnownUsers(IContactsClient &contacts, QWidget *owner);

    static QList<PickerTeam> TeamsOf(const TTeamList &list);

private:
    TZamtrelClient &m_client;
    TClientEvents &m_events;
    std::function<const TTeamList *()> m_teams;
    std::function<QString()> m_server;
};

// The window's own find-users buttons (actions named like the command) are on exactly while the main menu's command
// is: off while logged out or while the link is down.
void FollowFindUsersCommand(QAction &command, QWidget &window);

} // namespace zam::app
