/*
 * Builds the contact panel, made of a filter box, page buttons, five stacked pages and a result
 * list floating above them, and ties it to the client. Views are registered under a ViewKeys key
 * in m_trees or m_lists, where later code finds them. Client events enter through callbacks set in
 * the constructor, while clicks in the views and menus mostly go out through m_actions. The filter
 * box drives filterChanged, which fills m_searchView from m_index. Friend groups live in m_groups;
 * a change is applied to the friends tree and then reported to the owner through OnGroupsChanged
 * or OnShowGroupToggled.
 */
#include "app/contacts/ContactPages.h"

#include "app/contacts/ContactDialogs.h"
#include "app/contacts/GroupManager.h"

#include "app/contacts/ContactsLogging.h"
#include "app/contacts/OnlineNotices.h"
#include "app/contacts/OrgTree.h"
#include "base/Paths.h"
#include "controls/contacts/ContactArt.h"
#include "controls/language/LanguageIni.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zam::app {

namespace {

constexpr const char *kSkin = "Vista";

// The pages in button order: tag, object name of the button, key, object name of the container.
struct PageSpec
{
    int tag;
    const char *button;
    // A reference, so the table copies no string and its set-up needs only the key's address, not
    // its finished value.
    const QString &key;
    const char *container;
};

// The position here is also the index into m_pageButtons, m_containers and the stack, and tag is
// that index plus one: tag 3 is kPages[2], the friends page. Inserting or reordering a row
// therefore also means changing the fixed m_containers[...] uses and the limits of 1 and 5 below.
const PageSpec kPages[] = {
    {1, "MyContacters", ViewKeys::MyContacters, "ScrollBoxContacters"},
    {2, "SysMsg", ViewKeys::MoreUser, "pnlMoreUser"},
    {3, "MyFriend", ViewKeys::Friends, "ScrollBoxMyFriend"},
    {4, "MyTeam", ViewKeys::Teams, "ScrollBoxTeam"},
    {5, "Latests", ViewKeys::Latests, "ScrollBoxLatests"},
};

void greyHint(QLineEdit *edit, bool hint)
{
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, hint ? QColor(0x80, 0x80, 0x80) : QApplication::palette().color(QPalette::Text));
    edit->setPalette(pal);
}

} // namespace

// The order of the steps matters. The sources come first because the views made in buildPages are
// given raw pointers to them, the captions come before buildPages because it labels the buttons
// with them, and the client callbacks come last because their handlers use m_moreUser and
// m_moreUserSearch without a null check.
ContactPages::ContactPages(Environment env, QWidget *parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_orgSource(std::make_unique<ContactRecordSource>(m_env.client))
    , m_friendSource(std::make_unique<ContactRecordSource>(m_env.client))
    , m_listSource(std::make_unique<ContactRecordSource>(m_env.client))
{
    setObjectName(QStringLiteral("tsContacters"));
    m_actions =
        std::make_unique<ContactActions>(m_env.client, m_env.chats, m_env.dialogs, m_env.notices, this, m_env.hooks);
    // The unique_ptr is the one owner, so no Qt parent is left to delete the object as well.
    m_actions->setParent(nullptr);
    m_actions->BranchPathOf = [this](const QString &login) {
        // The departments from the one below the top level down to the user's own; a user directly under a top-level
        // department gets that department's name.
        const TZamtrelContacterTreeView *tree = m_trees.Find(ViewKeys::MyContacters);
        const TZamtrelEmployee *e = tree ? tree->FindEmployee(login) : nullptr;
        QStringList chain;
        // A department met a second time ends the walk, so a loop in the parent links cannot hang
        // it.
        QSet<const TZamtrelBranch *> seen;
        for (const TZamtrelBranch *b = e ? e->ParentBranch : nullptr; b && !seen.contains(b); b = b->ParentBranch) {
            seen.insert(b);
            chain.prepend(b->Caption());
        }
        // The top level goes only when something remains below it: Company, Sales, East gives
        // "Sales/East", while Company alone stays "Company". An unknown user has an empty chain
        // and gives an empty string.
        if (chain.size() > 1)
            chain.removeFirst();
        return chain.join(QLatin1Char('/'));
    };
    m_actions->OnCloseSearches = [this] {
        if (m_filterActive)
            CancelFilter();
        if (m_moreUserSearch && m_moreUserPanel->isVisible())
            m_moreUserSearch->Reset();
    };
    m_captions.Load(LanguageIni(paths::assetPath(QStringLiteral("Languages/简体中文.ini"))));
    buildPages();
    // The function is the factory MoreUserTree uses to get its tree; the hint label fills page 2
    // until it runs. It puts the tree into m_containers[1], so the containers must exist by then.
    m_moreUser = std::make_unique<MoreUserTree>(m_env.client, [this] {
        TZamtrelContacterTreeView *tree = createTreeView(m_containers[1], ViewKeys::MoreUser, false);
        m_containers[1]->layout()->addWidget(tree);
        m_moreUserHint->hide();
        return tree;
    });
    m_env.client.OnMoreBranchList = [this] { m_moreUser->BranchListArrived(); };
    m_env.client.OnMoreUserList = [this] { m_moreUser->UserListArrived(); };
    m_env.client.OnUserListReady = [this] { UserListReady(); };
    m_env.client.OnUserChanged = [this](const QString &login) { UserChanged(login); };
    m_env.client.OnLoggedOut = [this] { LoggedOut(); };
    m_env.client.OnSearchUserResult = [this] { m_moreUserSearch->ResultArrived(); };
    m_env.client.OnFriendRemoved = [this](const QString &login) { FriendRemoved(login); };
    m_env.client.OnBlacklists = [this] { BlacklistsArrived(); };
    m_env.client.OnAddedBlacklist = [this](const QString &login) { AddedToBlacklist(login); };
    m_env.client.OnAddFriendRequest = [this](const QString &login, const QString &note) {
        AddFriendRequest(login, note);
    };
    m_env.client.OnAddFriendResponse = [this](const QString &login, const QString &note, bool accepted) {
        AddFriendResponse(login, note, accepted);
    };
    m_env.client.OnContactTalked = [this](const QString &login) { ContactTalked(login); };
}

// The client is held by reference and its callbacks capture this, so they are cleared first; an
// event after this point would otherwise reach a destroyed object. The views are deleted by hand
// because Qt would delete them as children only in the base destructor, after the unique_ptr
// members, and the sources with them, are already gone.
ContactPages::~ContactPages()
{
    m_env.client.OnUserListReady = nullptr;
    m_env.client.OnUserChanged = nullptr;
    m_env.client.OnLoggedOut = nullptr;
    m_env.client.OnMoreBranchList = nullptr;
    m_env.client.OnMoreUserList = nullptr;
    m_env.client.OnSearchUserResult = nullptr;
    m_env.client.OnFriendRemoved = nullptr;
    m_env.client.OnBlacklists = nullptr;
    m_env.client.OnAddedBlacklist = nullptr;
    m_env.client.OnAddFriendRequest = nullptr;
    m_env.client.OnAddFriendResponse = nullptr;
    m_env.client.OnContactTalked = nullptr;
    // The views go before the sources they read.
    qDeleteAll(findChildren<ContactViewBase *>());
}

// Creates the widgets from top to bottom, then the menus and shortcuts. Within a page the order of
// the addWidget calls is the order on screen, which is why the search box of page 2 is built
// before its hint. The menu comes after the first trees, and the first page is selected last, when
// buttons and stack are complete.
void ContactPages::buildPages()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);

    auto *filterRow = new QHBoxLayout;
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("edFilterKeyword"));
    m_filter->setText(FilterHintText());
    greyHint(m_filter, true);
    m_filter->installEventFilter(this);
    connect(m_filter, &QLineEdit::textChanged, this, &ContactPages::filterChanged);
    filterRow->addWidget(m_filter, 1);
    auto *cancel = new QToolButton(this);
    cancel->setObjectName(QStringLiteral("spbCancelFilter"));
    cancel->setText(QStringLiteral("×"));
    cancel->setAutoRaise(true);
    connect(cancel, &QToolButton::clicked, this, &ContactPages::CancelFilter);
    filterRow->addWidget(cancel);
    outer->addLayout(filterRow);

    m_toolBar = new QWidget(this);
    m_toolBar->setObjectName(QStringLiteral("pnlToolBar"));
    auto *bar = new QHBoxLayout(m_toolBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(1);
    for (const PageSpec &p : kPages) {
        auto *b = new QToolButton(m_toolBar);
        b->setObjectName(QLatin1String(p.button));
        b->setText(m_captions.Caption(p.key));
        b->setToolTip(m_captions.Caption(p.key));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const int tag = p.tag;
        connect(b, &QToolButton::clicked, this, [this, tag] { SelectContactPage(tag); });
        bar->addWidget(b);
        m_pageButtons.push_back(b);
    }
    outer->addWidget(m_toolBar);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("pnlGroups"));
    outer->addWidget(m_stack, 1);
    for (const PageSpec &p : kPages) {
        auto *c = new QWidget(m_stack);
        c->setObjectName(QLatin1String(p.container));
        auto *l = new QVBoxLayout(c);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        m_stack->addWidget(c);
        m_containers.push_back(c);
    }
    // Page 1: the own organisation; page 3: the friends.
    m_containers[0]->layout()->addWidget(createTreeView(m_containers[0], ViewKeys::MyContacters, false));
    m_containers[2]->layout()->addWidget(createTreeView(m_containers[2], ViewKeys::Friends, true));
    // Page 2: other servers, chosen from the server list; the tree comes when a server answers.
    buildMoreUserSearch();
    m_moreUserHint = new QLabel(QStringLiteral("没有其他服务器的组织结构。"), m_containers[1]);
    m_moreUserHint->setObjectName(QStringLiteral("lblMoreUserHint"));
    m_moreUserHint->setAlignment(Qt::AlignCenter);
    m_moreUserHint->setWordWrap(true);
    m_containers[1]->layout()->addWidget(m_moreUserHint);
    // Page 4: the teams with the find and create buttons; page 5: latest contacts.
    auto *teams = new QWidget(m_containers[3]);
    teams->setObjectName(QStringLiteral("pnlTeams"));
    teams->setFixedHeight(22);
    auto *teamRow = new QHBoxLayout(teams);
    teamRow->setContentsMargins(2, 0, 2, 0);
    // Flat buttons: the owner decides what finding and creating a team open.
    const auto teamButton = [this, teams](const char *name, const QString &text,
                                          std::function<void()> ContactPages::*hook) {
        auto *b = new QToolButton(teams);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setAutoRaise(true);
        // The hook is a pointer to the member and is read at the click, not here, so the owner may
        // set OnFindTeam and OnCreateTeam after construction. While one is unset its button does
        // nothing.
        connect(b, &QToolButton::clicked, this, [this, hook] {
            if (this->*hook)
                (this->*hook)();
        });
        return b;
    };
    teamRow->addWidget(teamButton("btnFindTeam", QStringLiteral("查找群组"), &ContactPages::OnFindTeam));
    teamRow->addStretch(1);
    teamRow->addWidget(teamButton("btnCreateTeam", QStringLiteral("创建群组"), &ContactPages::OnCreateTeam));
    m_containers[3]->layout()->addWidget(teams);
    m_containers[3]->layout()->addWidget(createListView(m_containers[3], ViewKeys::Teams));
    m_containers[4]->layout()->addWidget(createListView(m_containers[4], ViewKeys::Latests));
    // Views that no page shows; their contents are kept for the other parts of the window.
    for (const QString &key : {ViewKeys::Strangers, ViewKeys::Blacklists, ViewKeys::SystemMessage})
        createListView(this, key)->hide();

    // The filter's result list floats over the pages.
    m_searchPanel = new QWidget(this);
    // The panel is in no layout, which lets it lie over the pages; placeSearchPanel has to give it
    // its geometry.
    m_searchPanel->setObjectName(QStringLiteral("pnlSearch"));
    m_searchPanel->setAutoFillBackground(true);
    auto *sl = new QVBoxLayout(m_searchPanel);
    sl->setContentsMargins(1, 1, 1, 1);
    m_searchView = createListView(m_searchPanel, ViewKeys::Search);
    m_searchView->setObjectName(QStringLiteral("ScrollBoxSearchUser"));
    sl->addWidget(m_searchView);
    m_searchLabel = new QLabel(QStringLiteral("\n\r  无搜索结果"), m_searchPanel);
    m_searchLabel->setObjectName(QStringLiteral("lblSearchResult"));
    m_searchLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sl->addWidget(m_searchLabel);
    m_searchLabel->hide();
    m_searchPanel->hide();

    m_userMenu = new QMenu(this);
    m_userMenu->setObjectName(QStringLiteral("ppUserItemRightMenu"));
    m_menuActions = BuildUserItemMenu(*m_userMenu);
    ApplyPopupMenuStyle(*m_userMenu, 0x00FFFFFF, 0x00C08040);
    // The entries depend on page, selection and groups, so they are worked out anew each time the
    // menu is about to open.
    connect(m_userMenu, &QMenu::aboutToShow, this, &ContactPages::PrepareUserItemMenu);
    connect(m_menuActions.sendMessage, &QAction::triggered, this, [this] {
        const QString login = GetSelectedLoginName();
        if (!login.isEmpty())
            m_actions->OpenChat(login);
    });
    connect(m_menuActions.seeInformation, &QAction::triggered, this, [this] {
        const QString login = GetSelectedLoginName();
        if (!login.isEmpty())
            m_actions->SeeInformation(login);
    });
    connect(m_menuActions.showHistory, &QAction::triggered, this,
            [this] { m_actions->ShowHistory(GetSelectedLoginName()); });
    connect(m_menuActions.changeRemark, &QAction::triggered, this,
            [this] { m_actions->ChangeRemark(GetSelectedLoginName()); });
    connect(m_menuActions.goSpace, &QAction::triggered, this, [this] {
        const QString login = GetSelectedLoginName();
        if (!login.isEmpty())
            m_actions->OpenPersonalSpace(login);
    });
    connect(m_menuActions.delFriend, &QAction::triggered, this, &ContactPages::DeleteSelectedFriend);
    // Takes the user out of a custom group only, not out of the friends: after the confirmation
    // the row moves to the root group. Nothing moves when groups are not shown, or when the user's
    // group is not in GroupOrder.
    connect(m_menuActions.removeUser, &QAction::triggered, this, [this] {
        TZamtrelContacterTreeView *tree = m_trees.Find(ViewKeys::Friends);
        TZamtrelEmployee *e = tree ? tree->GetSelectedEmployee() : nullptr;
        if (!e || e->IsPlaceholder() || !e->ParentBranch)
            return;
        // Copied before the question is asked. MoveToGroup looks the selection up again, so e is
        // not used once the user has answered.
        const QString group = e->ParentBranch->BranchID;
        if (!m_actions->ConfirmRemoveFromGroup(group))
            return;
        const bool custom = std::any_of(m_groups.GroupOrder.begin(), m_groups.GroupOrder.end(),
                                        [&](const FriendGroup &g) { return g.Name == group; });
        if (m_groups.ShowGroup && custom)
            MoveToGroup(m_captions.Caption(ViewKeys::Friends));
    });
    connect(m_menuActions.manageGroup, &QAction::triggered, this, &ContactPages::ManageGroups);
    // The entry's text is the group name itself and goes to MoveToGroup as it stands, where a name
    // the tree does not know leads to the root group.
    connect(m_menuActions.group, &QMenu::triggered, this, [this](QAction *a) {
        if (!a->isSeparator())
            MoveToGroup(a->text());
    });
    // Connected to triggered rather than toggled on purpose of behaviour: PrepareUserItemMenu
    // calls setChecked, which emits only toggled, so opening the menu neither rebuilds the tree
    // nor reports a change to the owner.
    connect(m_menuActions.showGroup, &QAction::triggered, this, [this](bool on) {
        m_groups.ShowGroup = on;
        RebuildContacterViews();
        // The choice lives in its own element of the group file; the owner writes it (the group list's saver
        // leaves it alone).
        if (OnShowGroupToggled)
            OnShowGroupToggled(on);
    });
    // The trees of pages 1 and 3 were made before m_userMenu, so they get it here. A tree made
    // later, such as the one of page 2, takes it in createTreeView.
    m_trees.ForEach([this](const QString &, TZamtrelContacterTreeView *v) { v->PopupMenu = m_userMenu; });
    buildTeamListMenu();

    // Keys for the pages (Alt+1 .. Alt+5) and for the filter box (Ctrl+F).
    for (const PageSpec &p : kPages) {
        auto *key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + p.tag)), this);
        const int tag = p.tag;
        connect(key, &QShortcut::activated, this, [this, tag] { SelectContactPage(tag); });
    }
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        m_filter->setFocus(Qt::ShortcutFocusReason);
        m_filter->selectAll();
    });

    SelectContactPage(1);
}

void ContactPages::buildMoreUserSearch()
{
    // Page 2 starts with the user search of the shown server; its answers float over the page below the box.
    QWidget *page = m_containers[1];
    auto *box = new QLineEdit(page);
    box->setObjectName(QStringLiteral("edtSearchMoreUser"));
    page->layout()->addWidget(box);
    m_moreUserPanel = new QWidget(page);
    m_moreUserPanel->setObjectName(QStringLiteral("pnlSearchMoreUser"));
    m_moreUserPanel->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(m_moreUserPanel);
    layout->setContentsMargins(1, 1, 1, 1);
    // The same key as the tree of this page but in the other registry: m_lists gives this result
    // list, m_trees the tree. For this key createListView also swaps the usual buttons for the
    // add-friend button and sets no online handlers.
    TZamtrelContacterListView *view = createListView(m_moreUserPanel, ViewKeys::MoreUser);
    view->setObjectName(QStringLiteral("ScrollBoxSearchMoreUser"));
    layout->addWidget(view, 1);
    auto *hint = new QLabel(m_moreUserPanel);
    hint->setObjectName(QStringLiteral("LblSearchHint"));
    hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(hint, 1);
    // The server is asked for through a function because m_moreUser is created only after
    // buildPages; until then the answer is an empty string.
    m_moreUserSearch = new MoreUserSearch(
        m_env.client, box, m_moreUserPanel, view, hint,
        [this] { return m_moreUser ? m_moreUser->Server() : QString(); }, this);
}

// Makes, configures and registers a tree. The friends flag chooses the record source and the look,
// with group rows without lines for friends and department lines otherwise; the key decides on the
// add-friend button and tells onlineChanged which view an event came from. The handlers look up
// m_actions when they run, so it must live as long as the tree can raise events.
TZamtrelContacterTreeView *ContactPages::createTreeView(QWidget *parent, const QString &key, bool friends)
{
    auto *tree = new TZamtrelContacterTreeView(parent);
    tree->setObjectName(key);
    ApplyContactLook(*tree, QLatin1String(kSkin));
    tree->SetSource(friends ? m_friendSource.get() : m_orgSource.get());
    tree->ShowMobileButton = tree->ShowCameraButton = tree->ShowSMSButton = true;
    tree->ShowTelButton = tree->ShowHeadImageButton = tree->ShowEmailButton = false;
    tree->PopupMenu = m_userMenu;
    if (friends) {
        tree->ShowLine = tree->ShowBranchImage = false;
        tree->MustDrawButton = true;
    } else {
        tree->ShowNewSNSButton = true;
        tree->ShowAddFriendButton = key == ViewKeys::MoreUser;
    }
    tree->OnItemDoubleClick = [this](TZamtrelEmployee *e) { m_actions->TreeItemDblClick(e, false); };
    tree->OnItemIconButtonClick = [this](QObject *, TZamtrelEmployee *e, TZamtrelContacterTreeNodeIconButtonType k) {
        m_actions->TreeItemIconButtonClick(e, k);
    };
    tree->OnItemIconButtonDblClick = [this](QObject *, TZamtrelEmployee *e, TZamtrelContacterTreeNodeIconButtonType k) {
        m_actions->TreeItemIconButtonDblClick(e, k, false);
    };
    tree->OnHeadImageMouseEnter = [this, tree](TZamtrelEmployee *e) {
        // The screen height of the row, counted from the first visible one: row 12 with top index
        // 10 and an ItemHeight of 20 lies 40 pixels below the upper edge of the viewport.
        // HeadImageEntered gets it together with the login.
        const int row = tree->RowOf(e);
        const int y = tree->viewport()->mapToGlobal(QPoint(0, (row - tree->GetTopIndex()) * tree->ItemHeight)).y();
        m_actions->HeadImageEntered(e->LoginName, y);
    };
    tree->OnHeadImageMouseLeave = [this](TZamtrelEmployee *) { m_actions->RequestHideUserCard(); };
    tree->OnItemOnline = [this, key](TZamtrelEmployee *e) { onlineChanged(e->LoginName, true, true, key); };
    tree->OnItemOffline = [this, key](TZamtrelEmployee *e) { onlineChanged(e->LoginName, false, true, key); };
    m_trees.Add(key, tree);
    return tree;
}

// Sets what the list views have in common: look, source, context menu and handlers. createListView
// adds the buttons and online handlers that depend on the key, and registers the view only
// afterwards; the menu handler may still ask m_lists for the key, since it runs later, on a click.
void ContactPages::setupListView(TZamtrelContacterListView *view)
{
    ApplyContactLook(*view, QLatin1String(kSkin));
    view->SetSource(m_listSource.get());
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &p) {
        // The list of teams has its own menu; it opens only when it offers something for the selection.
        if (m_lists.KeyOf(view) == ViewKeys::Teams && view != m_searchView) {
            // The entries must be prepared before HasVisibleEntries looks at them, or it would
            // judge by the state of the last opening.
            PrepareTeamListMenu();
            if (HasVisibleEntries(*m_teamMenu))
                m_teamMenu->popup(view->mapToGlobal(p));
            return;
        }
        m_userMenu->popup(view->mapToGlobal(p));
    });
    view->OnItemDoubleClick = [this](TZamtrelContacterListItem *item) {
        // The second argument is true only for a double-click in a list of the team page itself. A
        // filter result can be opened while that page is selected behind it, hence the check
        // against m_searchView.
        m_actions->ListItemDblClick(item,
                                    GetSelectedPageKey() == ViewKeys::Teams && item && item->View != m_searchView);
    };
    view->OnItemIconButtonDblClick = [this](QObject *, TZamtrelContacterListItem *item,
                                            TZamtrelContacterListItemIconButtonType k) {
        m_actions->ListItemIconButtonDblClick(item, k);
    };
    view->OnHeadImageMouseEnter = [this, view](TZamtrelContacterListItem *item) {
        const QRect r = view->ItemRect(item->GetIndex());
        m_actions->HeadImageEntered(item->LoginName, view->viewport()->mapToGlobal(r.topLeft()).y());
    };
    view->OnHeadImageMouseLeave = [this](TZamtrelContacterListItem *) { m_actions->RequestHideUserCard(); };
    // Adds to the hint the view already has, on a new line, and leaves it as it is for an unknown
    // user or when there is nothing to add. Whether the row is the own user or a friend is passed
    // on, so ContactHintText can take it into account.
    view->OnItemShowHint = [this](QObject *, TZamtrelContacterListItem *item, QString &hint) {
        ContactUser user;
        if (item && m_env.client.FindUser(item->LoginName, user)) {
            const bool own = item->LoginName.compare(m_env.client.OwnLoginName(), Qt::CaseInsensitive) == 0;
            const QString phones = ContactHintText(user, own, m_env.client.IsFriend(item->LoginName));
            if (!phones.isEmpty())
                hint += QLatin1Char('\n') + phones;
        }
    };
}

// Makes a list view and registers it under the key. Every key but MoreUser gets online and offline
// handlers, which pass false as the third argument of onlineChanged where the trees pass true.
TZamtrelContacterListView *ContactPages::createListView(QWidget *parent, const QString &key)
{
    auto *view = new TZamtrelContacterListView(parent);
    view->setObjectName(key);
    setupListView(view);
    const bool more = key == ViewKeys::MoreUser;
    view->ShowAddFriendButton = more;
    view->ShowTelButton = view->ShowMobileButton = view->ShowCameraButton = view->ShowSMSButton = !more;
    view->ShowHeadImageButton = view->ShowEmailButton = false;
    if (!more) {
        view->OnItemOnline = [this, key](TZamtrelContacterListItem *i) {
            onlineChanged(i->LoginName, true, false, key);
        };
        view->OnItemOffline = [this, key](TZamtrelContacterListItem *i) {
            onlineChanged(i->LoginName, false, false, key);
        };
    }
    m_lists.Add(key, view);
    return view;
}

QString ContactPages::GetSelectedPageKey() const
{
    // The clamp keeps the table access in range whatever m_selectedPage holds: 0 becomes 1 and
    // reads kPages[0].
    const int page = std::clamp(m_selectedPage, 1, 5);
    return kPages[page - 1].key;
}

void ContactPages::SetTeamPage(QWidget *page)
{
    // The team list of the team windows takes the place of the plain list; the plain one stays registered (hidden)
    // for the parts of the window that still look teams up by it.
    if (TZamtrelContacterListView *plain = m_lists.Find(ViewKeys::Teams))
        plain->hide();
    // Reparenting hides a widget in Qt, so show() has to follow. The container owns the page from
    // here on.
    page->setParent(m_containers[3]);
    m_containers[3]->layout()->addWidget(page);
    page->show();
}

void ContactPages::SelectContactPage(int tag)
{
    // A tag out of range changes nothing, rather than being moved to the nearest page.
    if (tag < 1 || tag > 5)
        return;
    m_stack->setCurrentIndex(tag - 1);
    m_selectedPage = tag;
    // A click toggles a checkable button before clicked arrives, so clicking the button of the
    // current page has just unchecked it. Setting every button here puts that right and unchecks
    // the page left behind.
    for (size_t i = 0; i < m_pageButtons.size(); ++i)
        m_pageButtons[i]->setChecked(int(i) + 1 == tag);
    qCInfo(lcContacts) << "page shown:" << GetSelectedPageKey();
}

void ContactPages::ApplyLanguage(const LanguageIni &ini)
{
    m_captions.Load(ini);
    for (size_t i = 0; i < m_pageButtons.size(); ++i) {
        m_pageButtons[i]->setText(m_captions.Caption(kPages[i].key));
        m_pageButtons[i]->setToolTip(m_captions.Caption(kPages[i].key));
    }
}

void ContactPages::ShowMoreUserServer(const QString &address, const QString &name)
{
    // The hint is set and shown before SetServer, so that a tree created during that call can
    // still hide it through the factory given to MoreUserTree.
    m_moreUserHint->setText(name + QStringLiteral("\n正在载入组织结构..."));
    m_moreUserHint->show();
    m_moreUser->SetServer(address);
}

// Moves the selected friend to another group, in m_groups as well as in the tree, and reports the
// new groups to the owner. Without a selection, or on a placeholder row, it does nothing. The same
// scroll position is restored at the end, so the list does not jump.
void ContactPages::MoveToGroup(const QString &group)
{
    TZamtrelContacterTreeView *tree = m_trees.Find(ViewKeys::Friends);
    TZamtrelEmployee *e = tree ? tree->GetSelectedEmployee() : nullptr;
    if (!e || e->IsPlaceholder())
        return;
    // Login and group are copied now because the row behind e is deleted further down.
    const QString login = e->LoginName;
    const QString from = e->ParentBranch ? e->ParentBranch->BranchID : QString();
    const QString root = m_captions.Caption(ViewKeys::Friends);
    // A group the tree has no branch for falls back to the root, whose branch goes by the caption
    // of the friends key.
    const QString target = tree->FindBranch(group) ? group : root;
    const int top = tree->GetTopIndex();
    // Removal comes before adding, so a move into the same group puts the login at the end of its
    // members. If the target is not in GroupOrder, the login is only taken out of its old group
    // and then belongs to the root by being listed nowhere.
    for (FriendGroup &g : m_groups.GroupOrder) {
        if (g.Name == from)
            g.Members.removeIf([&](const QString &m) { return m.compare(login, Qt::CaseInsensitive) == 0; });
        if (g.Name == target && !g.Members.contains(login, Qt::CaseInsensitive))
            g.Members << login;
    }
    // The row is made again under its new group, also when that is the group it was in.
    tree->BeginUpdate();
    // From the end, because a deletion shifts the entries after it.
    for (int i = tree->EmployeeItems.Count() - 1; i >= 0; --i)
        if (tree->EmployeeItems.Objects(i) == e)
            tree->EmployeeItems.Delete(i);
    TZamtrelEmployee *moved = tree->AddEmployee(login, target);
    tree->Select(moved);
    tree->EndUpdate();
    tree->SetTopIndex(top);
    if (OnGroupsChanged)
        OnGroupsChanged(m_groups);
}

// Only stores the groups. The friends tree keeps its rows until RebuildContacterViews runs, and
// OnGroupsChanged is not called.
void ContactPages::SetGroups(const GroupOptions &groups)
{
    m_groups = groups;
}

// Fills the friends tree again from the client and m_groups, keeping the scroll position. Online
// flashing is switched off before the refill and returns to the user's option afterwards; with
// m_building set it is still off when this returns.
void ContactPages::RebuildContacterViews()
{
    TZamtrelContacterTreeView *friends = m_trees.Find(ViewKeys::Friends);
    if (!friends)
        return;
    const int top = friends->GetTopIndex();
    SetOnlineFlashing(false);
    BuildFriendsTree(*friends, *m_friendSource, m_env.client, m_captions.Caption(ViewKeys::Friends), m_groups.ShowGroup,
                     m_groups.GroupOrder, m_captions.Caption(ViewKeys::Blacklists));
    friends->SetTopIndex(top);
    if (!m_building)
        SetOnlineFlashing(flashingOption());
}

void ContactPages::CancelFilter()
{
    // Setting the text is what closes the results: textChanged runs filterChanged, which finds the
    // hint text and calls SetFilterActive(false).
    m_filter->setText(FilterHintText());
    greyHint(m_filter, true);
}

// Shows or hides the result panel. Hiding leaves the rows and m_lastKeyword in place, which lets
// filterChanged bring the old results back when the same keyword is typed again.
void ContactPages::SetFilterActive(bool value)
{
    m_filterActive = value;
    if (!value) {
        m_searchPanel->hide();
        return;
    }
    placeSearchPanel();
    m_searchPanel->show();
    m_searchPanel->raise();
}

void ContactPages::placeSearchPanel()
{
    // The results cover the pages from edge to edge, so no page button peeps out beside them.
    const QRect r = m_filter->geometry();
    // With the box ending at y 21 in a panel 400 high, the results start at 23 and are 375 high,
    // leaving two pixels free at the bottom. In a very low panel they keep 60 pixels.
    m_searchPanel->setGeometry(0, r.bottom() + 2, width(), std::max(60, height() - r.bottom() - 4));
}

void ContactPages::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // No layout moves the panel, so a size change has to. While hidden it can wait, as
    // SetFilterActive places it before showing it.
    if (m_filterActive)
        placeSearchPanel();
}

// Handles keys and focus of the filter box. A key is consumed, by returning true, only when there
// are results to act on; otherwise the line edit gets it as usual. Focus events are merely watched
// and always go on to the base class.
bool ContactPages::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filter && event->type() == QEvent::KeyPress && m_filterActive && m_searchView->Items.Count() > 0) {
        // From the filter to a chat by keyboard: Down goes into the results, Enter opens the first one.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down) {
            m_searchView->setFocus(Qt::TabFocusReason);
            m_searchView->SetCurrentRow(0);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A row that is already current wins over the first one. Going through
            // OnItemDoubleClick makes Enter do exactly what a double-click does.
            const int row = m_searchView->CurrentRow() >= 0 ? m_searchView->CurrentRow() : 0;
            if (m_searchView->OnItemDoubleClick)
                m_searchView->OnItemDoubleClick(m_searchView->Items.Objects(row));
            return true;
        }
    }
    if (watched == m_filter) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
            // The hint is real text in the box, not a placeholder, so it has to be cleared before
            // typing and put back when the box is left empty. A keyword stays when the focus goes
            // and is only greyed. filterChanged runs on these changes too and treats empty text
            // and the hint alike, as no filter.
            if (m_filter->text().trimmed() == FilterHintText())
                m_filter->clear();
            greyHint(m_filter, false);
        } else if (event->type() == QEvent::FocusOut) {
            if (m_filter->text().trimmed().isEmpty())
                m_filter->setText(FilterHintText());
            greyHint(m_filter, true);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs on every change of the text and updates the result list instead of filling it anew. Rows
// that still match keep their place: if "lin" shows only the second user and the text goes back to
// "li", which also fits the first, the second stays on top and the first is added below.
void ContactPages::filterChanged()
{
    const QString typed = m_filter->text().trimmed();
    if (typed.isEmpty() || typed == FilterHintText()) {
        if (m_filterActive)
            SetFilterActive(false);
        return;
    }
    if (!m_filterActive)
        SetFilterActive(true);
    // The same keyword again (letter case aside) shows the results of the last run.
    if (typed.compare(m_lastKeyword, Qt::CaseInsensitive) == 0)
        return;
    // Kept trimmed but as typed, so "Li", "li" and "li " count as one keyword and only the first
    // of them searches.
    m_lastKeyword = typed;
    const QString keyword = FilterKeyword(typed);
    TZamtrelContacterListView *view = m_searchView;
    view->Items.BeginUpdate();
    // Rows that no longer match go; then the matches not yet listed come, in the order of the user list. The index
    // makes a keystroke a few milliseconds, so the run never has to give way to further typing.
    for (int i = view->Items.Count() - 1; i >= 0; --i)
        if (!m_index.Matches(view->Items.Strings(i), keyword))
            view->Items.Delete(i);
    const QStringList matches = m_index.Match(keyword, m_env.client.OwnLoginName());
    for (const QString &login : matches)
        if (!view->FindItem(login))
            view->Items.Add(login);
    view->Items.EndUpdate();
    const bool empty = view->Items.Count() == 0;
    qCInfo(lcContacts) << "filter" << typed << "found" << view->Items.Count();
    // List and label share the panel, and exactly one of them is visible.
    view->setVisible(!empty);
    m_searchLabel->setVisible(empty);
    // Where the first result lies on the screen once the panel is laid out, for session logs and the program tests
    // that double-click it.
    QTimer::singleShot(0, view, [view] {
        // This runs from the event loop, when the rows may have changed again, so visibility and
        // count are checked once more. The view is the timer's context object, so the call is
        // dropped if the view is deleted first.
        if (!lcContacts().isDebugEnabled() || !view->isVisible() || view->Items.Count() == 0)
            return;
        const QRect r = view->ItemRect(0);
        const QPoint at = view->viewport()->mapToGlobal(r.topLeft());
        qCDebug(lcContacts).noquote() << QStringLiteral("first filter result \"%1\" at %2,%3 %4x%5")
                                             .arg(view->Items.Strings(0))
                                             .arg(at.x())
                                             .arg(at.y())
                                             .arg(r.width())
                                             .arg(r.height());
    });
}

// Gives the login the commands act on, or an empty string when nothing or only a placeholder is
// selected. While the filter is active, an empty selection in its results stays empty; the page
// behind is not asked.
QString ContactPages::GetSelectedLoginName() const
{
    // Takes the topmost of several selected rows. A null view, from a key without a list, ends the
    // loop at once.
    auto firstSelected = [](const TZamtrelContacterListView *view) {
        for (int i = 0; view && i < view->Items.Count(); ++i)
            if (TZamtrelContacterListItem *item = view->Items.Objects(i); item && item->GetSelected())
                return item->LoginName;
        return QString();
    };
    // While the filter shows its results, the commands act on them, not on the page behind.
    if (m_filterActive)
        return firstSelected(m_searchView);
    const QString key = GetSelectedPageKey();
    if (key == ViewKeys::MyContacters || key == ViewKeys::MoreUser || key == ViewKeys::Friends) {
        const TZamtrelContacterTreeView *tree = m_trees.Find(key);
        const TZamtrelEmployee *e = tree ? tree->GetSelectedEmployee() : nullptr;
        return e && !e->IsPlaceholder() ? e->LoginName : QString();
    }
    return firstSelected(m_lists.Find(key));
}

void ContactPages::DeleteSelectedFriend()
{
    TZamtrelContacterTreeView *tree = m_trees.Find(ViewKeys::Friends);
    TZamtrelEmployee *e = tree ? tree->GetSelectedEmployee() : nullptr;
    if (!e || e->IsPlaceholder())
        return;
    const QString login = e->LoginName;
    // The root group is recognised by its caption, which also serves as its BranchID.
    const bool inRoot = e->ParentBranch && e->ParentBranch->BranchID == m_captions.Caption(ViewKeys::Friends);
    if (m_actions->DeleteFriend(login, inRoot))
        FriendRemoved(login);
}

// Called by DeleteSelectedFriend after a successful deletion and by the client's OnFriendRemoved.
// Running twice for one user does no harm: the second time there is no row left to delete.
void ContactPages::FriendRemoved(const QString &login)
{
    // The client has let the user go: its rows leave the friends tree and the filter.
    if (TZamtrelContacterTreeView *tree = m_trees.Find(ViewKeys::Friends)) {
        tree->BeginUpdate();
        for (int i = tree->EmployeeItems.Count() - 1; i >= 0; --i)
            if (tree->EmployeeItems.Strings(i).compare(login, Qt::CaseInsensitive) == 0)
                tree->EmployeeItems.Delete(i);
        tree->EndUpdate();
    }
    if (TZamtrelContacterListItem *item = m_searchView->FindItem(login))
        m_searchView->Items.Delete(item->GetIndex());
    // The index has no way to drop a single user, so it is built again from the client's list.
    // That list must already be without the user, or the filter would go on finding them.
    m_index.Rebuild(m_env.client);
}

void ContactPages::ManageGroups()
{
    if (m_managingGroups)
        return;
    // Keeps a second call from opening another manager while the first one is still at work.
    m_managingGroups = true;
    // The captions of the built-in lists go along as reserved names. The root group is told apart
    // by its caption alone, so a custom group of the same name could not be distinguished from it.
    QStringList reserved;
    for (const QString &key : {ViewKeys::Friends, ViewKeys::Strangers, ViewKeys::Blacklists, ViewKeys::Latests,
                               ViewKeys::Teams, ViewKeys::Search})
        reserved << m_captions.Caption(key);
    // The pages may be destroyed while the manager is open. The guard then reads null, and no
    // member may be touched any more, not even the flag.
    QPointer<ContactPages> self(this);
    const auto edited = ExecuteGroupManager(
        m_groups.GroupOrder, reserved, m_env.notices,
        [this](const QString &caption, const QString &prompt, const QString &def, int max) {
            return m_actions->AskText(caption, prompt, def, max);
        },
        window());
    if (!self)
        return;
    m_managingGroups = false;
    if (!edited)
        return;
    // An empty result means no change and has returned above. The new groups are stored before the
    // rebuild, which reads them, and the owner hears of them last.
    m_groups.GroupOrder = *edited;
    RebuildContacterViews();
    if (OnGroupsChanged)
        OnGroupsChanged(m_groups);
}

// Collects the state the menu depends on and lets ComputeUserItemMenu decide, so the rules stay
// apart from the widgets. It runs before every opening; the user card is asked to hide first.
void ContactPages::PrepareUserItemMenu()
{
    m_actions->RequestHideUserCard();
    UserItemMenuInput in;
    in.pageKey = GetSelectedPageKey();
    in.filterActive = m_filterActive;
    in.showGroup = m_groups.ShowGroup;
    for (const FriendGroup &g : m_groups.GroupOrder)
        in.groups << g.Name;
    if (TZamtrelContacterListView *latest = m_lists.Find(ViewKeys::Latests))
        in.latestSelected = latest->GetSelCount();
    // Pages that show a list have no tree under their key, so the employee fields keep their
    // defaults there, as they do when no row is selected.
    if (TZamtrelContacterTreeView *tree = m_trees.Find(in.pageKey)) {
        if (TZamtrelEmployee *e = tree->GetSelectedEmployee()) {
            in.employeeSelected = !e->IsPlaceholder();
            in.employeeGroup = e->ParentBranch ? e->ParentBranch->BranchID : QString();
            in.employeeInRootGroup = in.employeeGroup == m_captions.Caption(ViewKeys::Friends);
        }
    }
    ApplyUserItemMenu(m_menuActions, ComputeUserItemMenu(in));
    m_menuActions.showGroup->setChecked(m_groups.ShowGroup);
}

} // namespace zam::app
