/*
 * Fills four contact trees, for the own organisation, the directory, a search answer and a team,
 * and ties their ticks to one selection. The trees draw from one shared record source, and a
 * user's or branch's record is put there before its row is added. Directory branches load on
 * demand: a click puts a placeholder row under the branch, the answer takes it away, and the next
 * queued branch is then requested. Search answers are built in portions on a timer. A ticked
 * employee goes straight into the selection, while a click on a loaded branch takes in the whole
 * tree again.
 */
#include "app/dialogs/people/SelUserForm.h"

#include "app/dialogs/people/PeopleLogging.h"

#include "controls/contacts/ContactArt.h"
#include "controls/contacts/ContacterTreeNodes.h"
#include "controls/contacts/ContacterTreeView.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zam::app {

namespace {
// Stands in the search field as real text, not as a Qt placeholder, so the field's content has to
// be compared with it before it is used as a search.
const QString kSearchPrompt = QStringLiteral("查找联系人...");
// More rows than any screen shows, built with the answer; the rest follow in batches of a few milliseconds each.
constexpr qsizetype kPickerFirstSearchRows = 200;
constexpr qsizetype kPickerSearchRowBatch = 1000;
}

// The records the picker's trees draw: the users and branches it was given, keyed ignoring case.
class TSelUserForm::Source : public zam::IContactSource
{
public:
    QHash<QString, zam::ContactRecord> users;
    QHash<QString, zam::BranchRecord> branches;

    bool FindContact(const QString &login, zam::ContactRecord &record) const override
    {
        const auto it = users.find(login.toLower());
        if (it == users.end())
            return false;
        record = *it;
        return true;
    }
    bool FindBranch(const QString &id, zam::BranchRecord &record) const override
    {
        const auto it = branches.find(id.toLower());
        if (it == branches.end())
            return false;
        record = *it;
        return true;
    }
    // One record per login serves all four trees: adding a user again overwrites it, so the latest
    // caption and state count wherever that user has a row.
    void add(const PickerUser &u)
    {
        zam::ContactRecord &r = users[u.login.toLower()];
        r.Caption = u.caption;
        // A state outside 0 to 5 counts as 0: 5 is kept, while 7 or -1 becomes 0 instead of being
        // cast to a value outside that range.
        r.LoginState = zam::ContactState(u.state >= 0 && u.state <= 5 ? u.state : 0);
        r.HasMobilePhone = !u.mobile.trimmed().isEmpty();
        r.HasEmail = !u.email.trimmed().isEmpty();
    }
    void add(const PickerBranch &b) { branches[b.id.toLower()] = {b.caption, b.parentId}; }
};

// The client is kept by reference and has to outlive the picker. The own login is asked for again
// whenever a tick is taken, so it is not fixed at creation. The fill calls stand last because they
// use the trees and the stack made above them.
TSelUserForm::TSelUserForm(IUserPickerClient &client, QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_client(client)
    , m_source(std::make_unique<Source>())
    , m_selection([&client] { return client.OwnLogin(); })
{
    setObjectName(QStringLiteral("SelUserForm"));
    setWindowTitle(QStringLiteral("选择用户"));
    resize(287, 326);
    setFont(QFont(QStringLiteral("宋体")));
    m_selection.OnSelectionChange = [this] {
        qCInfo(lcPeoplePicker).noquote() << "user picker selection:" << m_selection.GetSelectedUsers().join(' ');
        if (OnSelectionChange)
            OnSelectionChange(this);
    };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 4, 2, 3);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl);

    UnitTree = makeTree(nullptr);
    PageControl->addTab(UnitTree, QStringLiteral("单位"));

    auto *more = new QWidget;
    auto *moreLayout = new QVBoxLayout(more);
    moreLayout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    edtSearchMoreUser = new QLineEdit(kSearchPrompt, more);
    edtSearchMoreUser->setObjectName(QStringLiteral("edtSearchMoreUser"));
    edtSearchMoreUser->setStyleSheet(QStringLiteral("color: #808080"));
    edtSearchMoreUser->installEventFilter(this);
    // textEdited is emitted for typing but not for setText, so putting the prompt back does not
    // start a search.
    connect(edtSearchMoreUser, &QLineEdit::textEdited, this, [this] { searchChanged(); });
    spbRefreshBranchUsers = new QToolButton(more);
    spbRefreshBranchUsers->setObjectName(QStringLiteral("spbRefreshBranchUsers"));
    spbRefreshBranchUsers->setToolTip(QStringLiteral("刷新列表"));
    spbRefreshBranchUsers->setText(QStringLiteral("↻"));
    // Only returns to the directory page; nothing is requested here. Focus is dropped first,
    // because the prompt must not stand in a field that is still being edited.
    connect(spbRefreshBranchUsers, &QToolButton::clicked, this, [this] {
        edtSearchMoreUser->clearFocus();
        edtSearchMoreUser->setText(kSearchPrompt);
        edtSearchMoreUser->setStyleSheet(QStringLiteral("color: #808080"));
        showDirectory();
    });
    bar->addWidget(edtSearchMoreUser, 1);
    bar->addWidget(spbRefreshBranchUsers);
    moreLayout->addLayout(bar);
    m_cityStack = new QStackedWidget(more);
    CityTree = makeTree(nullptr);
    SearchTree = makeTree(nullptr);
    m_cityStack->addWidget(CityTree);
    m_cityStack->addWidget(SearchTree);
    moreLayout->addWidget(m_cityStack, 1);
    PageControl->addTab(more, QStringLiteral("全市"));

    auto *team = new QWidget;
    auto *teamLayout = new QVBoxLayout(team);
    teamLayout->setContentsMargins(0, 0, 0, 0);
    auto *teamBar = new QHBoxLayout;
    edtSelectTeam = new QLineEdit(team);
    edtSelectTeam->setObjectName(QStringLiteral("edtSelectTeam"));
    edtSelectTeam->setReadOnly(true);
    btnSelectTeam = new QToolButton(team);
    btnSelectTeam->setObjectName(QStringLiteral("btnSelectTeam"));
    btnSelectTeam->setArrowType(Qt::DownArrow);
    ppTeamList = new QMenu(this);
    ppTeamList->setObjectName(QStringLiteral("ppTeamList"));
    connect(btnSelectTeam, &QToolButton::clicked, this,
            [this] { ppTeamList->popup(edtSelectTeam->mapToGlobal(edtSelectTeam->rect().bottomLeft())); });
    teamBar->addWidget(edtSelectTeam, 1);
    teamBar->addWidget(btnSelectTeam);
    teamLayout->addLayout(teamBar);
    TeamTree = makeTree(nullptr);
    // Stays hidden until ChangeTeam shows a team for the first time.
    TeamTree->setVisible(false);
    teamLayout->addWidget(TeamTree, 1);
    PageControl->addTab(team, QStringLiteral("群组"));

    // The teams are read once. The menu actions hold indexes into this list, so its order must not
    // change while the menu exists.
    m_teams = m_client.Teams();
    for (int i = 0; i < m_teams.size(); ++i) {
        QAction *a = ppTeamList->addAction(m_teams.at(i).name);
        a->setToolTip(m_teams.at(i).id);
        connect(a, &QAction::triggered, this, [this, i] { ChangeTeam(i); });
    }
    m_searchFill = new QTimer(this);
    // A zero interval fires whenever the event loop has dealt with its waiting events, so typing
    // and painting get their turn between two batches.
    m_searchFill->setInterval(0);
    connect(m_searchFill, &QTimer::timeout, this, [this] { fillSearchRows(kPickerSearchRowBatch); });

    PageControl->setCurrentIndex(0);
    fillUnitTree();
    fillCityTree();
}

// Members are destroyed before the QWidget base deletes its children, so trees left to the base
// would outlive m_source. Deleting a child here also takes it off its parent, so it is not deleted
// twice.
TSelUserForm::~TSelUserForm()
{
    m_searchFill->stop();
    // The trees go before the records they draw.
    for (auto *tree : {UnitTree, CityTree, SearchTree, TeamTree})
        delete tree;
}

// The tree reads its records through a plain pointer to m_source, which therefore has to exist
// before the first call. Both callbacks end in m_selection, the branch one by way of
// TreeBranchClick.
zam::TZamtrelContacterTreeView *TSelUserForm::makeTree(QWidget *parent)
{
    auto *tree = new zam::TZamtrelContacterTreeView(parent);
    tree->SetSource(m_source.get());
    // The pictures of the contact pages: head images, tick boxes, branch buttons.
    ApplyContactLook(*tree, QStringLiteral("Vista"));
    tree->ShowOnlineNumber = false;
    tree->ShowCheckBox = true;
    tree->AllowSelAll = false;
    tree->OnItemChecked = [this](zam::TZamtrelEmployee *e) {
        if (e)
            m_selection.TreeItemChecked(*e);
    };
    tree->OnBranchClick = [this](QObject *sender, zam::TZamtrelBranch *branch) {
        if (auto *t = qobject_cast<zam::TZamtrelContacterTreeView *>(sender); t && branch)
            TreeBranchClick(*t, *branch);
    };
    return tree;
}

// Skips blank logins and users the tree already has, so a user listed twice keeps the first row
// added. The new row starts ticked when the login is already selected.
void TSelUserForm::addUser(zam::TZamtrelContacterTreeView &tree, const PickerUser &u, const QString &branchId)
{
    if (u.login.trimmed().isEmpty() || tree.FindEmployee(u.login))
        return;
    m_source->add(u);
    if (zam::TZamtrelEmployee *e = tree.AddEmployee(u.login, branchId))
        e->Checked = m_selection.Holds(u.login);
}

// Branches go in before users, because a user is only added when the branch is found. Users are
// added from last to first, as in the other trees filled from a client's list.
void TSelUserForm::fillUnitTree()
{
    UnitTree->BeginUpdate();
    for (const PickerBranch &b : m_client.OrgBranches()) {
        if (UnitTree->FindBranch(b.id))
            continue;
        m_source->add(b);
        // The own organisation comes whole; m_loaded is the directory's, whose ids may be the same.
        UnitTree->AddBranch(b.id);
    }
    UnitTree->NestBranches();
    const QList<PickerUser> users = m_client.OrgUsers();
    for (auto it = users.crbegin(); it != users.crend(); ++it) {
        // A user of a branch that is not in the tree is not shown.
        if (UnitTree->FindBranch(it->branchId))
            addUser(*UnitTree, *it, it->branchId);
    }
    // The own user's branch and its ancestors open; without the own user, the first branch's.
    zam::TZamtrelBranch *open = nullptr;
    if (const zam::TZamtrelEmployee *me = UnitTree->FindEmployee(m_client.OwnLogin()))
        open = me->ParentBranch;
    else
        open = UnitTree->BranchItems.Objects(0);
    // Walks up from the chosen branch to the top, since a branch is only visible when its
    // ancestors are open too. A null start opens nothing.
    for (; open; open = open->ParentBranch)
        UnitTree->SetExpanded(open, true);
    UnitTree->EndUpdate();
    UnitTree->ScrollToTop();
}

// The root is the branch whose parent id is "0"; with several of them, the last one added is
// opened.
void TSelUserForm::fillCityTree()
{
    CityTree->BeginUpdate();
    zam::TZamtrelBranch *root = nullptr;
    for (const PickerBranch &b : m_client.MoreBranches())
        if (zam::TZamtrelBranch *added = addCityBranch(b); added && b.parentId == QLatin1String("0"))
            root = added;
    CityTree->NestBranches();
    if (root) {
        CityTree->SetExpanded(root, true);
        // addCityBranch has already asked for the root's users, so a click on the root must count
        // as a click on a loaded branch and not start a download.
        m_loaded.insert(root->BranchID.toLower());
    }
    CityTree->EndUpdate();
    CityTree->ScrollToTop();
    showDirectory();
}

// Returns null for a branch the tree already has, which leaves its counts alone; CityUsersArrived
// updates those itself.
zam::TZamtrelBranch *TSelUserForm::addCityBranch(const PickerBranch &b)
{
    if (CityTree->FindBranch(b.id))
        return nullptr;
    m_source->add(b);
    zam::TZamtrelBranch *added = CityTree->AddBranch(b.id);
    added->OnlineCount = b.online;
    added->TotalCount = b.total;
    // The root's users come at once when it has any.
    if (b.parentId == QLatin1String("0") && b.total != 0) {
        try {
            m_client.RequestMoreUsers(b.id);
        } catch (const std::exception &) {
        }
    }
    return added;
}

// The placeholder row doubles as the sign that a download is running. With 7, 12 and 15 clicked in
// turn, 7 is requested at once and 12 and 15 wait in m_pending; clicking 12 again changes nothing.
// For a loaded branch the ticks are synced against a second tree: the organisation's while the
// directory page (index 1) is open, otherwise the directory.
void TSelUserForm::TreeBranchClick(zam::TZamtrelContacterTreeView &tree, zam::TZamtrelBranch &branch)
{
    const QString id = branch.BranchID;
    if (&tree == CityTree && !m_loaded.contains(id.toLower())) {
        if (m_pending.contains(id, Qt::CaseInsensitive))
            return;
        if (CityTree->FindEmployee(zam::DownloadingPlaceholderName()))
            m_pending.append(id);
        else
            requestBranchUsers(id);
        return;
    }
    // A branch tick may have changed its employees' ticks.
    m_selection.SyncSelection(tree, PageControl->currentIndex() == 1 ? UnitTree : CityTree);
}

// Collects a branch and its known descendants, parent first: if 5 has children 7 and 8, and 7 has
// child 9, the ids are 5, 7, 9, 8 when 7 is listed before 8. They are marked loaded when the
// request is made, not when it is answered, so a click in between does not ask again.
void TSelUserForm::collectBranchIds(const QString &branchId, QStringList &ids)
{
    ids.append(branchId);
    m_loaded.insert(branchId.toLower());
    for (int i = 0; i < CityTree->BranchItems.Count(); ++i)
        if (const zam::TZamtrelBranch *b = CityTree->BranchItems.Objects(i); b && b->ParentID() == branchId)
            collectBranchIds(b->BranchID, ids);
}

void TSelUserForm::requestBranchUsers(const QString &branchId)
{
    // Shown under the branch from the moment its request goes until the answer arrives.
    const QString placeholder = zam::DownloadingPlaceholderName();
    // The placeholder is an employee row like the others, so it needs a record of its own to be
    // drawn from.
    m_source->add(PickerUser{placeholder, branchId, placeholder, {}, {}, 1});
    CityTree->AddEmployee(placeholder, branchId);
    if (zam::TZamtrelBranch *b = CityTree->FindBranch(branchId))
        CityTree->SetExpanded(b, true);
    QStringList ids;
    collectBranchIds(branchId, ids);
    try {
        // Sub-branches are asked for the clicked branch alone, but users for its whole known
        // subtree in one request.
        m_client.RequestMoreBranches(branchId);
        m_client.RequestMoreUsers(ids.join(QLatin1Char(',')));
    } catch (const std::exception &) {
        // Not logged in: the picker shows what it has.
    }
}

// Without a placeholder in the tree, as for the root's users requested at creation, the answer
// only adds or updates rows: no branch is opened and the queue does not move.
void TSelUserForm::CityUsersArrived(const QList<PickerUser> &users, const QList<PickerBranch> &subBranches)
{
    CityTree->BeginUpdate();
    zam::TZamtrelBranch *b = nullptr;
    const int at = CityTree->EmployeeItems.IndexOf(zam::DownloadingPlaceholderName());
    if (at >= 0) {
        // The parent has to be read before the placeholder row is deleted.
        b = CityTree->EmployeeItems.Objects(at)->ParentBranch;
        CityTree->EmployeeItems.Delete(at);
        // A queued id stays in m_pending while its own download runs and leaves here. With 12 and
        // 15 queued behind 7, the answer for 7 removes nothing and starts 12; the answer for 12
        // removes 12 and starts 15.
        if (b)
            m_pending.removeIf([&](const QString &p) { return p.compare(b->BranchID, Qt::CaseInsensitive) == 0; });
    }
    for (auto it = users.crbegin(); it != users.crend(); ++it) {
        if (it->login.trimmed().isEmpty() || CityTree->FindEmployee(it->login))
            continue;
        m_source->add(*it);
        // Users arriving under a ticked branch come ticked, even when the selection does not hold
        // them yet; the sync further down adds them.
        if (zam::TZamtrelEmployee *e = CityTree->AddEmployee(it->login, it->branchId))
            e->Checked = (b && b->Checked) || m_selection.Holds(it->login);
    }
    for (auto it = subBranches.crbegin(); it != subBranches.crend(); ++it) {
        // A branch already shown only gets new counts; its caption and place stay as they are.
        if (zam::TZamtrelBranch *known = CityTree->FindBranch(it->id)) {
            known->OnlineCount = it->online;
            known->TotalCount = it->total;
            known->Repaint();
        } else {
            addCityBranch(*it);
        }
    }
    CityTree->NestBranches();
    if (b) {
        CityTree->SetExpanded(b, true);
        m_loaded.insert(b->BranchID.toLower());
        if (b->Checked)
            m_selection.SyncSelection(*CityTree, UnitTree);
    }
    CityTree->EndUpdate();
    // The next queued branch follows once this answer is in.
    if (at >= 0 && !m_pending.isEmpty())
        requestBranchUsers(m_pending.first());
}

void TSelUserForm::showDirectory()
{
    m_cityStack->setCurrentWidget(CityTree);
}

// Emptying the field sends nothing, so the last answer stays on view until the field loses focus
// or the refresh button is clicked.
void TSelUserForm::searchChanged()
{
    const QString text = edtSearchMoreUser->text().trimmed();
    if (text.isEmpty() || text == kSearchPrompt)
        return;
    try {
        m_client.SendSearchUser(text);
    } catch (const std::exception &) {
        // Not logged in: the picker shows what it has.
    }
}

// A new answer replaces one still being built, so the timer stops before the rows are cleared. An
// answer of 2500 users gives 200 at once, then 1000, 1000 and 300 on three timer ticks.
void TSelUserForm::SearchUserResult(const QList<PickerUser> &users)
{
    m_searchFill->stop();
    SearchTree->Clear();
    m_cityStack->setCurrentWidget(SearchTree);
    m_searchAnswer = users;
    m_searchLeft = users.size();
    fillSearchRows(kPickerFirstSearchRows);
}

// The count covers users taken from the answer, including those addUser skips, so a portion may
// add fewer rows. The timer runs only while users are left, and the answer is released after the
// last one.
void TSelUserForm::fillSearchRows(qsizetype count)
{
    SearchTree->BeginUpdate();
    // Last first, as the whole answer was always added: the rows keep the order users have seen them in.
    for (; count > 0 && m_searchLeft > 0; --count) {
        const PickerUser &u = m_searchAnswer.at(--m_searchLeft);
        addUser(*SearchTree, u, u.branchId);
    }
    SearchTree->EndUpdate();
    if (m_searchLeft > 0) {
        m_searchFill->start();
    } else {
        m_searchFill->stop();
        m_searchAnswer.clear();
    }
}

// The old rows go first, so an index outside the list leaves an empty tree.
void TSelUserForm::ChangeTeam(int index)
{
    TeamTree->Clear();
    if (index < 0 || index >= m_teams.size())
        return;
    const PickerTeam &team = m_teams.at(index);
    edtSelectTeam->setText(team.name);
    TeamTree->BeginUpdate();
    for (const auto &[login, alias] : team.members) {
        if (login.trimmed().isEmpty())
            continue;
        // The user's own caption when known, else the alias given in the team, else the login name.
        PickerUser u = m_client.User(login).value_or(PickerUser{});
        // Set after the look-up because an unknown member comes back as an empty user, which would
        // have no login.
        u.login = login;
        if (u.caption.trimmed().isEmpty())
            u.caption = alias.trimmed().isEmpty() ? login : alias;
        addUser(*TeamTree, u, QString());
    }
    TeamTree->EndUpdate();
    TeamTree->setVisible(true);
}

// Sets employee ticks from the selection and leaves branch ticks alone. It is needed after the
// owner edits the list directly, since that raises no change notice.
void TSelUserForm::RefreshTicks()
{
    for (auto *tree : {UnitTree, CityTree, SearchTree, TeamTree}) {
        for (int i = 0; i < tree->EmployeeItems.Count(); ++i)
            if (zam::TZamtrelEmployee *e = tree->EmployeeItems.Objects(i))
                e->Checked = m_selection.Holds(e->LoginName);
        tree->viewport()->update();
    }
}

void TSelUserForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    RefreshTicks();
}

void TSelUserForm::closeEvent(QCloseEvent *event)
{
    // Freed with its owner, never closed on its own.
    event->ignore();
}

// Only watches the search field: the events still go on to it. The prompt is cleared on entry and
// put back when the field is left empty, which also returns to the directory.
bool TSelUserForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtSearchMoreUser) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
            if (edtSearchMoreUser->text().trimmed() == kSearchPrompt)
                edtSearchMoreUser->clear();
            edtSearchMoreUser->setStyleSheet(QString());
        } else if (event->type() == QEvent::FocusOut) {
            if (edtSearchMoreUser->text().trimmed().isEmpty()) {
                edtSearchMoreUser->setText(kSearchPrompt);
                showDirectory();
            }
            edtSearchMoreUser->setStyleSheet(QStringLiteral("color: #808080"));
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zam::app
