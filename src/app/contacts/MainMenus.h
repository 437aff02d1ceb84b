#pragma once

// The popup menus of the main window whose entries follow the page and the selection: which entries are enabled and
// shown, as pure functions of what is selected (tested as tables), and the menu of contact rows built from them.

#include <QString>
#include <QStringList>

class QMenu;
class QAction;

namespace zam::app {

struct MenuEntryState
{
    bool enabled = false;
    bool visible = false;
    bool operator==(const MenuEntryState &) const = default;
};

// What the contact-row menu depends on.
struct UserItemMenuInput
{
    QString pageKey;                 // language key of the selected page (LVMyContacters, LVFriends, ...)
    int latestSelected = 0;          // selected rows of the latest-contacts list
    bool employeeSelected = false;   // the tree of the page has a selected employee
    bool employeeInRootGroup = true; // its group is the root group of the friends tree
    QString employeeGroup;           // its group's name
    bool filterActive = false;
    bool showGroup = false;
    QStringList groups; // the custom groups in display order
};

struct UserItemMenuState
{
    MenuEntryState sendMessage, seeInformation, showHistory, changeRemark, goSpace, delFriend, removeUser, group,
        showGroupEntry, manageGroup;
    // The "move to" submenu: group names, then a separator "-"; empty when it was not rebuilt.
    QStringList groupItems;
    bool groupItemsEnabled = false;
    bool groupRebuilt = false;
};

UserItemMenuState ComputeUserItemMenu(const UserItemMenuInput &in);

struct TeamListMenuState
{
    bool sendMessage = false, seeInformation = false, history = false, quit = false, disband = false, sms = false;
    bool quitOrDisbandSelected = false;
    QString informationCaption; // empty when unchanged
};

// selected: rows selected in the list of teams; creatorIsMe: the first selected team was created by the own user.
TeamListMenuState ComputeTeamListMenu(int selected, bool creatorIsMe);

struct AddrBookMenuState
{
    bool updateGroup = false, delGroup = false, importGroupUser = false;
    bool delGroupUser = false, updateGroupUser = false, setRemark = false, cut = false, paste = false;
};

AddrBookMenuState ComputeAddrBookMenu(bool groupSelected, bool contactSelected, bool cutPending);

// The actions of the contact-row menu, in menu order, with the state applied.
struct UserItemMenuActions
{
    QAction *sendMessage = nullptr, *seeInformation = nullptr, *showHistory = nullptr, *changeRemark = nullptr,
            *goSpace = nullptr, *delFriend = nullptr, *removeUser = nullptr, *showGroup = nullptr,
            *manageGroup = nullptr;
    QMenu *group = nullptr;
};

// Builds ppUserItemRightMenu's entries into menu (captions of the system's own texts).
UserItemMenuActions BuildUserItemMenu(QMenu &menu);
void ApplyUserItemMenu(const UserItemMenuActions &actions, const UserItemMenuState &state);

// The actions of the team-list menu (ppTeamListView), in menu order.
struct TeamListMenuActions
{
    QAction *sendMessage = nullptr, *seeInformation = nullptr, *history = nullptr, *sms = nullptr, *quit = nullptr,
            *disband = nullptr, *quitOrDisbandSelected = nullptr;
};
TeamListMenuActions BuildTeamListMenu(QMenu &menu);
void ApplyTeamListMenu(const TeamListMenuActions &actions, const TeamListMenuState &state);

// The actions of the address-book menu (ppAddrBookList), in menu order.
struct AddrBookMenuActions
{
    QAction *addGroup = nullptr, *updateGroup = nullptr, *delGroup = nullptr, *importGroupUser = nullptr,
            *exportGroupUser = nullptr, *addGroupUser = nullptr, *updateGroupUser = nullptr, *delGroupUser = nullptr,
            *cut = nullptr, *paste = nullptr, *setRemark = nullptr;
};
AddrBookMenuActions BuildAddrBookMenu(QMenu &menu);
void ApplyAddrBookMenu(const AddrBookMenuActions &actions, const AddrBookMenuState &state);

// True when the menu has an entry a person could see; an all-hidden menu is not popped up.
bool HasVisibleEntries(const QMenu &menu);

// The common look of the window's popup menus: the form colour, the selection tinted with the UI colour, 9-point
// "宋体".
void ApplyPopupMenuStyle(QMenu &menu, unsigned formColor, unsigned uiColor);

} // namespace zam::app
