#pragma once

#include "app/contacts/ContactActions.h"
#include "app/contacts/ContactFilter.h"
#include "app/contacts/ContactRecords.h"
#include "app/contacts/MainMenus.h"
#include "app/contacts/MoreUserSearch.h"
#include "app/contacts/MoreUserTree.h"
#include "app/contacts/ViewKeys.h"
#include "app/settings/NoticeSettings.h"
#include "app/settings/WindowSettings.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace zam::app {

// The contacts tab of the main window: five pages switched by a row of buttons (organisation, other servers,
// friends, teams, latest contacts), the filter box with its floating result list, the contact-row menu, and the
// registries in which every contact view is kept by its language key.
class ContactPages : public QWidget
{
    Q_OBJECT
public:
    struct Environment
    {
        IContactsClient &client;
        IChatWindows &chats;
        IContactDialogs &dialogs;
        IUserNotices &notices;
        ContactActions::Hooks hooks;
    };
    ContactPages(Environment env, QWidget *parent = nullptr);
    ~ContactPages() override;

    TreeViewRegistry &ContacterTreeViews() { return m_trees; }
    ListViewRegistry &ContacterListViews() { return m_lists; }
    const ViewCaptions &Captions() const { return m_captions; }
    // The page captions of a language file; the views keep their keys.
    void ApplyLanguage(const LanguageIni &ini);

    // Pages by their tag 1..5; the selected one's key (a tag below 1 counts as 1).
    void SelectContactPage(int tag);
    int SelectedPage() const { return m_selectedPage; }
    QString GetSelectedPageKey() const;

    // The friend list of a login is complete: the organisation, friends and latest contacts are built again.
    void UserListReady();
    void UserChanged(const QString &login);
    void LoggedOut();
    void SetGroups(const GroupOptions &groups);
    const GroupOptions &Groups() const { return m_groups; }
    // Moves the friend selected in the friends tree to a custom group (or, with the root's caption, out of it).
    void MoveToGroup(const QString &group);
    // The groups changed here (a friend moved, groups shown or not): the owner saves them.
    std::function<void(const GroupOptions &)> OnGroupsChanged;
    void RebuildContacterViews();

    // The filter box.
    QLineEdit *FilterBox() const { return m_filter; }
    bool FilterActive() const { return m_filterActive; }
    void SetFilterActive(bool value);
    QString LastFilterKeyword() const { return m_lastKeyword; }
    TZamtrelContacterListView *FilterResultView() const { return m_searchView; }
    QLabel *FilterResultLabel() const { return m_searchLabel; }
    const ContactFilterIndex &FilterIndex() const { return m_index; }
    void CancelFilter();

    // The contact-row menu, prepared for the current page and selection.
    QMenu *UserItemMenu() const { return m_userMenu; }
    void PrepareUserItemMenu();
    const UserItemMenuActions &UserItemMenuEntries() const { return m_menuActions; }
    // The contact the menu commands act on: the filter's first selected result while the filter is shown, else the
    // selected employee of a tree page or the first selected row of a list page; empty when none.
    QString GetSelectedLoginName() const;
    // The delete-friend command on the friends tree, and what follows when the client let a friend go.
    void DeleteSelectedFriend();
    void FriendRemoved(const QString &login);
    // The group manager, modal, one at a time; its list replaces the groups on OK.
    void ManageGroups();

    // The team page's list in place of the plain one (the owner builds it); the find and create buttons above it.
    void SetTeamPage(QWidget *page);
    std::function<void()> OnFindTeam;
    std::function<void()> OnCreateTeam;

    // The menu of the list of teams (rows keyed by team id), prepared for its selection.
    QMenu *TeamListMenu() const { return m_teamMenu; }
    const TeamListMenuActions &TeamListMenuEntries() const { return m_teamActions; }
    void PrepareTeamListMenu();
    // The selected rows of the list of teams, in list order.
    QStringList SelectedTeamIds() const;
    // The creator's login of a team (its record of the group service); empty when the team is unknown.
    std::function<QString(const QString &teamId)> TeamCreatorOf;
    // Leaving and dissolving one team go to the group service of the login; may raise a text for the user.
    std::function<void(const QString &teamId, const QString &userId)> SendWebGroupLeave;
    std::function<void(const QString &teamId)> SendWebGroupRemove;
    // The show-groups choice of the contact-row menu; the owner stores and saves it.
    std::function<void(bool on)> OnShowGroupToggled;
    // Picture size and caption of every view (the view options).
    void ApplyViewStyle(int lvStyle, int captionStyle);

    ContactActions &Actions() { return *m_actions; }
    // The organisation of another server on the second page (the server list chooses it).
    MoreUserTree &MoreUser() { return *m_moreUser; }
    void ShowMoreUserServer(const QString &address, const QString &name);
    MoreUserSearch &MoreUserSearchBox() { return *m_moreUserSearch; }
    // The own organisation's tree was built (start-up measurements and tests wait for it).
    std::function<void(int employees)> OnOrganisationShown;
    // The friend groups of the user's settings, read when the user list is ready.
    std::function<GroupOptions()> GroupsProvider;
    // Sounds and alerts when a contact comes online or goes offline: the options, and the alert itself.
    std::function<HintAndSoundOptions()> NoticeOptionsProvider;
    std::function<void(const QString &login, bool online)> OnOnlineAlert;
    std::function<void(const QString &soundFile)> PlaySound;
    // A line of the notice list and a slide-in alert (friend requests and their answers).
    std::function<void(const QString &text)> OnNoticeLine;
    std::function<void(const QString &text)> OnAlert;

    // The friend requests and blacklists of the client, as the client reports them.
    void AddFriendRequest(const QString &login, const QString &note);
    void AddFriendResponse(const QString &login, const QString &note, bool accepted);
    void BlacklistsArrived();
    void AddedToBlacklist(const QString &login);
    // A message or file went to or came from a contact: the contact tops the latest contacts.
    void ContactTalked(const QString &login);
    // Flashing of captions when a contact comes online, in every view but the strangers, blacklist and latest
    // contacts.
    void SetOnlineFlashing(bool enabled);
    // The first unread message of a contact: the contact's row flashes its head picture until nothing of the
    // contact is unread (StopUnreadFlashesBut with the keys still unread).
    void FlashUnreadSender(const QString &login);
    void StopUnreadFlashesBut(const QStringList &unreadKeys);
    // The list view that shows a user (friends, blacklist or strangers; the user's group view when groups are
    // shown), with the user added when missing; none when there is none.
    TZamtrelContacterListView *FindContacterListViewForUser(const QString &login, bool groupsOnly);

private:
    void buildPages();
    void buildMoreUserSearch();
    TZamtrelContacterTreeView *createTreeView(QWidget *parent, const QString &key, bool friends);
    TZamtrelContacterListView *createListView(QWidget *parent, const QString &key);
    void setupListView(TZamtrelContacterListView *view);
    void filterChanged();
    void onlineChanged(const QString &login, bool online, bool fromTree, const QString &viewKey);
    void placeSearchPanel();
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    Environment m_env;
    ViewCaptions m_captions;
    TreeViewRegistry m_trees;
    ListViewRegistry m_lists;
    std::unique_ptr<ContactRecordSource> m_orgSource, m_friendSource, m_listSource;
    std::unique_ptr<ContactActions> m_actions;
    std::unique_ptr<MoreUserTree> m_moreUser;
    ContactFilterIndex m_index;
    GroupOptions m_groups;
    QString m_lastKeyword;
    bool m_filterActive = false;
    bool m_building = false;
    QHash<QString, bool> m_announced; // case-folded login -> the last state change told
    int m_selectedPage = 1;
    QLineEdit *m_filter = nullptr;
    QWidget *m_toolBar = nullptr;
    std::vector<QToolButton *> m_pageButtons;
    QStackedWidget *m_stack = nullptr;
    std::vector<QWidget *> m_containers;
    QWidget *m_searchPanel = nullptr;
    TZamtrelContacterListView *m_searchView = nullptr;
    QLabel *m_searchLabel = nullptr;
    QLabel *m_moreUserHint = nullptr;
    QWidget *m_moreUserPanel = nullptr;
    MoreUserSearch *m_moreUserSearch = nullptr;
    bool m_managingGroups = false;
    QStringList m_unreadFlashing;
    bool flashingOption() const;
    QMenu *m_userMenu = nullptr;
    UserItemMenuActions m_menuActions;
    QMenu *m_teamMenu = nullptr;
    TeamListMenuActions m_teamActions;
    void buildTeamListMenu();
    void teamCommand(const char *what);
};

// What the user is told where this build has no window or service for a team command.
QString NoTeamInformationText();
QString NoTeamHistoryText();
QString NoTeamSMSPermissionText();

} // namespace zam::app
