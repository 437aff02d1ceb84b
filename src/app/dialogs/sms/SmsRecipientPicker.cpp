/*
 * Shows a dialog of check-box trees and returns the ticked contacts that have a mobile number. The
 * constructor fills the organisation, friends and team trees at once, while the address book and
 * the city-wide tree grow as branches are opened. Opening such a branch hangs a placeholder under
 * it and asks the sources for its people; their callback removes the placeholder and lists the
 * people under their branches. Contact nodes hold only an index into one shared contact list,
 * which is how the final selection gets back from nodes to contacts.
 */
#include "app/dialogs/sms/SmsRecipientPicker.h"

#include "app/dialogs/sms/SmsLogging.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zam::app::sms {

// Both texts are shown to the user and also serve as the mark by which placeholder() recognises a
// waiting node, so creating and finding one must use the same constant.
const QString SmsRecipientPicker::BookPlaceholder = QStringLiteral("正在下载联系人");
const QString SmsRecipientPicker::CityPlaceholder = QStringLiteral("正在下载用户");

namespace {

const QString kSearchHint = QStringLiteral("查找联系人...");
// The roles tell the kinds of node apart: a contact has an index, a branch has a branch id, and
// placeholders and team headings have neither.
constexpr int kIndexRole = Qt::UserRole;      // contact nodes: index into the picker's contacts
constexpr int kBranchRole = Qt::UserRole + 1; // branch nodes: the branch id
constexpr int kLoadedRole = Qt::UserRole + 2; // branch nodes: its people were asked for (or are held)
constexpr int kParentRole = Qt::UserRole + 3; // branch nodes: the parent id
// Compared with the check state in branchTicked, to tell a new tick from other changes to the
// node.
constexpr int kTickedRole = Qt::UserRole + 4; // branch nodes: the tick its people last took

bool isBranch(const QTreeWidgetItem *item)
{
    return item && item->data(0, kBranchRole).isValid();
}

QTreeWidget *makeTree(QWidget *parent, const QString &name)
{
    auto *tree = new QTreeWidget(parent);
    tree->setObjectName(name);
    tree->setHeaderHidden(true);
    return tree;
}

} // namespace

// A null sources pointer falls back on the dialog's own m_noSources, so the rest of the code calls
// m_sources without a null check.
SmsRecipientPicker::SmsRecipientPicker(ISmsClient &client, const QList<SmsContact> &preselected, QWidget *parent,
                                       ISmsPickerSources *sources)
    : QDialog(parent)
    , m_client(client)
    , m_sources(sources ? *sources : static_cast<ISmsPickerSources &>(m_noSources))
{
    setWindowTitle(QStringLiteral("选择联系人"));
    resize(352, 416);
    // Numbers are compared trimmed throughout, so " 123 " here ticks a contact listed with "123".
    // Empty numbers stay out of the set; otherwise everybody without a mobile would come up
    // ticked.
    for (const SmsContact &u : preselected)
        if (!u.Mobile.trimmed().isEmpty())
            m_chosen.insert(u.Mobile.trimmed());

    m_pages = new QTabWidget(this);
    QTreeWidget *org = makeTree(m_pages, QStringLiteral("OrganisationTree"));
    QTreeWidget *friends = makeTree(m_pages, QStringLiteral("FriendsTree"));
    QTreeWidget *teams = makeTree(m_pages, QStringLiteral("TeamTree"));
    auto *directory = new QWidget(m_pages);
    m_cityStack = new QStackedWidget(directory);
    QTreeWidget *city = makeTree(m_cityStack, QStringLiteral("CityTree"));
    QTreeWidget *found = makeTree(m_cityStack, QStringLiteral("SearchTree"));
    QTreeWidget *book = makeTree(m_pages, QStringLiteral("AddrBookTree"));
    m_trees = {org, friends, teams, found, book, city};
    for (QTreeWidget *tree : std::as_const(m_trees))
        connect(tree, &QTreeWidget::itemChanged, this, &SmsRecipientPicker::branchTicked);

    for (const SmsContact &u : client.Organisation())
        addContact(org, nullptr, u, m_chosen.contains(u.Mobile.trimmed()));
    for (const SmsContact &u : client.Friends())
        addContact(friends, nullptr, u, m_chosen.contains(u.Mobile.trimmed()));
    // Team members come unticked: a team is a way to find people, not a choice already made.
    for (const SmsTeam &t : client.Teams()) {
        // The heading gets neither an index nor a branch id, so ticks are not passed down from it
        // and it does not count as a selected contact. Members the client cannot resolve to a user
        // are left out.
        auto *team = new QTreeWidgetItem(teams, {t.Name});
        for (const QString &login : t.Members)
            if (!login.trimmed().isEmpty())
                if (auto u = client.User(login.trimmed()))
                    addContact(teams, team, *u, false);
        team->setExpanded(true);
    }

    // The city-wide page: the user search over the departments' tree, which the results replace until "刷新列表".
    auto *directoryLayout = new QVBoxLayout(directory);
    directoryLayout->setContentsMargins(0, 0, 0, 0);
    auto *searchRow = new QHBoxLayout;
    m_search = new QLineEdit(directory);
    m_search->setObjectName(QStringLiteral("edtSearchMoreUser"));
    m_search->setPlaceholderText(kSearchHint);
    m_refresh = new QToolButton(directory);
    m_refresh->setObjectName(QStringLiteral("spbRefreshBranchUsers"));
    m_refresh->setText(QStringLiteral("↻"));
    m_refresh->setToolTip(QStringLiteral("刷新列表"));
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_refresh);
    m_cityStack->addWidget(city);
    m_cityStack->addWidget(found);
    directoryLayout->addLayout(searchRow);
    directoryLayout->addWidget(m_cityStack, 1);
    // Connected to textChanged, so a search starts with each edit of the text and not on Enter.
    connect(m_search, &QLineEdit::textChanged, this, &SmsRecipientPicker::search);
    connect(m_refresh, &QToolButton::clicked, this, &SmsRecipientPicker::showCityTree);
    // Clicking and expanding lead to the same handler, which may therefore run twice for one
    // branch; the loaded flag makes the second run do nothing. A mouse click on the check box is a
    // click on the node too, so ticking a department that way also asks for its people.
    connect(city, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { CityBranchClicked(item); });
    connect(city, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) { CityBranchClicked(item); });
    connect(book, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { BookBranchClicked(item); });
    connect(book, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) { BookBranchClicked(item); });

    m_pages->addTab(org, QStringLiteral("单位"));
    m_pages->addTab(directory, QStringLiteral("全市"));
    m_pages->addTab(book, QStringLiteral("通讯录"));
    m_pages->addTab(friends, QStringLiteral("好友"));
    m_pages->addTab(teams, QStringLiteral("群组"));

    // The keyboard follows the page: the arrows move in its tree at once.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        // The city-wide page is a plain container without keyboard handling of its own, so the
        // focus goes to whichever of its two trees is showing.
        QWidget *page = m_pages->widget(index);
        if (page == m_cityStack->parentWidget())
            m_cityStack->currentWidget()->setFocus();
        else if (page)
            page->setFocus();
    });

    // The answers of the sources while the picker is open; the destructor takes them back.
    m_sources.OnBookGroups = [this] { loadBookGroups(); };
    m_sources.OnBookContacts = [this] { bookContactsArrived(); };
    m_sources.OnCityBranches = [this] { LoadCityBranches(); };
    m_sources.OnCityUsers = [this] { cityUsersArrived(); };
    // Called after the callbacks are in place, so an answer to the request below is heard however
    // soon it comes. Groups already held are listed straight away, and a request goes out only
    // when there are none.
    loadBookGroups();
    if (m_sources.BookGroups().isEmpty())
        m_sources.RequestBookGroups();
    // Only prepared here; showEvent starts it, and an answer with departments may arrive before it
    // fires.
    m_loadCity.setSingleShot(true);
    m_loadCity.setInterval(1000);
    connect(&m_loadCity, &QTimer::timeout, this, &SmsRecipientPicker::LoadCityBranches);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addWidget(new QLabel(QStringLiteral("没有手机号码的用户，将不会被添加"), this));
    layout->addWidget(buttons);
    // The keyboard starts in the organisation: arrows move, space ticks, Enter confirms.
    org->setFocus();
}

// The callbacks capture this dialog and the sources can outlive it, so they must be emptied here
// or a late answer would call into a destroyed object.
SmsRecipientPicker::~SmsRecipientPicker()
{
    m_client.EndSearch();
    m_sources.OnBookGroups = nullptr;
    m_sources.OnBookContacts = nullptr;
    m_sources.OnCityBranches = nullptr;
    m_sources.OnCityUsers = nullptr;
}

// The dialog may be shown more than once: the timer is started again only while it is idle and the
// tree still has no departments.
void SmsRecipientPicker::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The city-wide tree fills once the dialog is on the screen: a large directory must not hold up its opening.
    if (!m_loadCity.isActive() && Tree(CityTree)->topLevelItemCount() == 0)
        m_loadCity.start();
}

// Adds a contact node to the tree, under parent or at the top level when parent is null. The
// node's index stays valid because m_contacts is only appended to, even when a tree is cleared.
// The login name is noted per tree, so the same person can stand in several trees while callers
// avoid listing them twice in one.
QTreeWidgetItem *SmsRecipientPicker::addContact(QTreeWidget *tree, QTreeWidgetItem *parent, const SmsContact &u,
                                                bool ticked)
{
    m_contacts << u;
    m_listed[tree].insert(u.LoginName);
    const QString text = u.DisplayName() + (u.Mobile.isEmpty() ? QString() : QStringLiteral("  ") + u.Mobile);
    auto *item = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(tree, {text});
    item->setData(0, kIndexRole, int(m_contacts.size() - 1));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    // Grey marks a contact without a mobile number; it can still be ticked, but SelectedMobiles
    // passes over it.
    if (u.Mobile.trimmed().isEmpty())
        item->setForeground(0, QColor(0x99, 0x99, 0x99));
    return item;
}

// Adds the branch at the top level whatever its parent; nestBranches must run afterwards to put it
// in its place. Callers check m_branches first, since a second branch with the same id would take
// over the entry of the first.
QTreeWidgetItem *SmsRecipientPicker::addBranch(QTreeWidget *tree, const SmsBranch &b, bool loaded)
{
    auto *item = new QTreeWidgetItem(tree, {b.Name});
    item->setData(0, kBranchRole, b.Id);
    item->setData(0, kParentRole, b.ParentId);
    item->setData(0, kLoadedRole, loaded);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    // Equal to the check state just set, so branchTicked sees no new tick on a fresh branch.
    item->setData(0, kTickedRole, int(Qt::Unchecked));
    // A branch whose people are not fetched yet can still be opened.
    item->setChildIndicatorPolicy(loaded ? QTreeWidgetItem::DontShowIndicatorWhenChildless
                                         : QTreeWidgetItem::ShowIndicator);
    m_branches[tree].insert(b.Id, item);
    return item;
}

// Branches may arrive before their parents, so nesting is a separate pass once a batch has been
// added. A branch whose parent is unknown stays at the top and is looked at again on the next
// call.
void SmsRecipientPicker::nestBranches(QTreeWidget *tree)
{
    const QHash<QString, QTreeWidgetItem *> &branches = m_branches[tree];
    // Collected first and moved afterwards, because taking a node out shifts the indexes the loop
    // above the move runs over.
    QList<QTreeWidgetItem *> moving;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (isBranch(tree->topLevelItem(i)) && branches.value(tree->topLevelItem(i)->data(0, kParentRole).toString()))
            moving << tree->topLevelItem(i);
    // In list order, each under its parent after the parent's sub-branches and before its people.
    for (QTreeWidgetItem *item : std::as_const(moving)) {
        QTreeWidgetItem *parent = branches.value(item->data(0, kParentRole).toString());
        // A parent that is the branch itself or under it (a loop in the server's data) leaves it at the top.
        bool loop = false;
        // If A names B as its parent and B names A, A moves under B first; for B the walk then
        // goes from A up to B itself, so B stays at the top.
        for (QTreeWidgetItem *p = parent; p && !loop; p = p->parent())
            loop = p == item;
        if (loop)
            continue;
        // The node must leave the top level first, as insertChild ignores an item that still
        // belongs to a tree.
        tree->takeTopLevelItem(tree->indexOfTopLevelItem(item));
        int at = 0;
        while (at < parent->childCount() && isBranch(parent->child(at)))
            ++at;
        parent->insertChild(at, item);
    }
}

// Finds a waiting node anywhere in the tree by its text and by its lack of both roles, so a
// contact or branch of the same name is not mistaken for one. Callers also use it as the test for
// a download under way: null means none is.
QTreeWidgetItem *SmsRecipientPicker::placeholder(QTreeWidget *tree, const QString &name) const
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (!isBranch(*it) && !(*it)->data(0, kIndexRole).isValid() && (*it)->text(0) == name)
            return *it;
    return nullptr;
}

// Returns the ids of the branch and of the sub-branches not yet loaded, joined by commas, and
// marks them loaded so that further clicks do not ask again. For branch 5 with children 6 and 8,
// and 7 under 6, the result is "5,6,7,8"; if 6 is already loaded, it is skipped with all below it
// and the result is "5,8".
QString SmsRecipientPicker::collectBranchIds(QTreeWidget *tree, QTreeWidgetItem *branch)
{
    QString ids;
    QList<QTreeWidgetItem *> todo{branch};
    while (!todo.isEmpty()) {
        QTreeWidgetItem *b = todo.takeFirst();
        if (!ids.isEmpty())
            ids += u',';
        ids += b->data(0, kBranchRole).toString();
        b->setData(0, kLoadedRole, true);
        QList<QTreeWidgetItem *> subs;
        for (int i = 0; i < b->childCount(); ++i)
            if (isBranch(b->child(i)) && !b->child(i)->data(0, kLoadedRole).toBool())
                subs << b->child(i);
        todo = subs + todo; // depth first, in list order
    }
    Q_UNUSED(tree);
    return ids;
}

void SmsRecipientPicker::branchTicked(QTreeWidgetItem *item)
{
    // Ticking a branch ticks everybody under it (and those still to come).
    // Every change of a node comes here: only a new tick of a branch is passed down.
    if (m_ticking || !isBranch(item))
        return;
    // Either state is passed down, so unticking a branch clears everybody under it. Nothing goes
    // upwards: unticking one person leaves the branch ticked.
    const Qt::CheckState state = item->checkState(0);
    if (item->data(0, kTickedRole).toInt() == int(state))
        return;
    // The setCheckState calls below raise itemChanged again; the flag keeps those calls from
    // starting a walk of their own for each sub-branch.
    m_ticking = true;
    item->setData(0, kTickedRole, int(state));
    QList<QTreeWidgetItem *> todo{item};
    while (!todo.isEmpty()) {
        QTreeWidgetItem *b = todo.takeFirst();
        for (int i = 0; i < b->childCount(); ++i) {
            QTreeWidgetItem *c = b->child(i);
            if (c->flags() & Qt::ItemIsUserCheckable)
                c->setCheckState(0, state);
            // Recorded along with the check state, or a later unrelated change to the sub-branch
            // would look like a new tick and overwrite what the user set under it since.
            if (isBranch(c))
                c->setData(0, kTickedRole, int(state));
            todo << c;
        }
    }
    m_ticking = false;
}

void SmsRecipientPicker::loadBookGroups()
{
    QTreeWidget *tree = Tree(AddrBookTree);
    QTreeWidgetItem *lastTop = nullptr;
    for (const SmsBranch &g : m_sources.BookGroups()) {
        // Known groups are skipped, so the method can run on every answer and only adds what is
        // new.
        if (m_branches[tree].contains(g.Id))
            continue;
        QTreeWidgetItem *item = addBranch(tree, g, m_sources.BookGroupLoaded(g.Id));
        if (g.ParentId == QStringLiteral("0"))
            lastTop = item;
    }
    nestBranches(tree);
    // What the client holds already is there at once: a group the address book's own page opened needs no request.
    bookContactsArrived();
    if (lastTop) {
        // Opened to show its groups, not to fetch the whole book.
        const QSignalBlocker block(tree);
        lastTop->setExpanded(true);
    }
    tree->scrollToTop();
}

// Fetches a group's people on the first click and opens the group. While another group is still
// waiting for its answer, a click only opens this one without asking; a later click can then fetch
// it.
void SmsRecipientPicker::BookBranchClicked(QTreeWidgetItem *branch)
{
    QTreeWidget *tree = Tree(AddrBookTree);
    if (!isBranch(branch) || branch->treeWidget() != tree)
        return;
    if (!branch->data(0, kLoadedRole).toBool() && !placeholder(tree, BookPlaceholder)) {
        const QString id = branch->data(0, kBranchRole).toString();
        const bool held = m_sources.BookGroupLoaded(id);
        // Hung in before the people are listed or asked for, because bookContactsArrived learns
        // from its parent which branch to open.
        auto *waiting = new QTreeWidgetItem(branch, {BookPlaceholder});
        waiting->setForeground(0, QColor(0x99, 0x99, 0x99));
        const QString ids = collectBranchIds(tree, branch);
        // The client already has these people, so they are listed directly and no request goes
        // out.
        if (held) {
            bookContactsArrived();
        } else if (!m_sources.RequestBookContacts(ids)) {
            // Nothing went out: the next click asks again.
            delete waiting;
            branch->setData(0, kLoadedRole, false);
        }
    }
    if (!branch->isExpanded()) {
        // Expanding would raise itemExpanded and bring the call back here. Blocking the widget's
        // signals does not hide the change, since the view follows its model, which still signals.
        const QSignalBlocker block(tree);
        branch->setExpanded(true);
    }
}

// People not listed yet go under their branches, ticked when the branch is or their number was chosen; the branch
// the user opened shows them. Returns how many were added.
int SmsRecipientPicker::listUnderBranches(QTreeWidget *tree, const QList<SmsContact> &people, QTreeWidgetItem *opened)
{
    const QHash<QString, QTreeWidgetItem *> &branches = m_branches[tree];
    int added = 0;
    for (const SmsContact &u : people) {
        // Somebody whose branch is not in the tree yet is passed over, and can be listed by a
        // later call once the branch exists. A person who appears under two branches is listed
        // only under the first.
        QTreeWidgetItem *branch = branches.value(u.BranchId);
        if (!branch || m_listed[tree].contains(u.LoginName))
            continue;
        // This is how a tick on a branch reaches people who arrive after it was set.
        const bool ticked = branch->checkState(0) == Qt::Checked || m_chosen.contains(u.Mobile.trimmed());
        const QSignalBlocker block(tree);
        addContact(tree, branch, u, ticked);
        ++added;
    }
    if (opened) {
        const QSignalBlocker block(tree);
        opened->setExpanded(true);
    }
    return added;
}

// Runs on the sources' answer, after groups are loaded, and when a clicked group is already held.
// Without a placeholder it lists new people but opens no branch.
void SmsRecipientPicker::bookContactsArrived()
{
    QTreeWidget *tree = Tree(AddrBookTree);
    QTreeWidgetItem *opened = nullptr;
    if (QTreeWidgetItem *waiting = placeholder(tree, BookPlaceholder)) {
        // The parent has to be read before the placeholder is deleted; deleting the node also
        // takes it out of the tree.
        opened = waiting->parent();
        delete waiting;
    }
    const int added = listUnderBranches(tree, m_sources.BookContacts(), opened);
    if (added)
        qCInfo(lcSms) << "address-book contacts listed in the picker:" << added;
}

// Reached from the timer and from the sources' answer, whichever comes first; stopping the timer
// spares a second run.
void SmsRecipientPicker::LoadCityBranches()
{
    m_loadCity.stop();
    QTreeWidget *tree = Tree(CityTree);
    const QList<SmsBranch> branches = m_sources.CityBranches();
    if (branches.isEmpty() && m_branches[tree].isEmpty()) {
        // Nothing fetched yet (the directory page was never opened): the top departments are asked for, once.
        if (!m_cityAsked)
            m_sources.RequestCityBranches();
        m_cityAsked = true;
        return;
    }
    QTreeWidgetItem *last = nullptr;
    int added = 0;
    for (const SmsBranch &b : branches) {
        if (m_branches[tree].contains(b.Id))
            continue;
        // Added as not loaded, so the department shows an expand arrow and its first opening asks
        // for its people.
        last = addBranch(tree, b, false);
        ++added;
    }
    nestBranches(tree);
    if (added)
        qCInfo(lcSms) << "city-wide departments listed in the picker:" << added;
    // Opens the ancestors of the last department added, so that it can be seen, but not the
    // department itself. The signals are blocked because itemExpanded would otherwise request the
    // people of each ancestor.
    for (QTreeWidgetItem *p = last ? last->parent() : nullptr; p; p = p->parent()) {
        const QSignalBlocker block(tree);
        p->setExpanded(true);
    }
    tree->scrollToTop();
}

// Only one city-wide download runs at a time. Departments clicked meanwhile wait in m_pendingCity
// in the order of the clicks, each once, until cityUsersArrived takes them up.
void SmsRecipientPicker::CityBranchClicked(QTreeWidgetItem *branch)
{
    QTreeWidget *tree = Tree(CityTree);
    if (!isBranch(branch) || branch->treeWidget() != tree || branch->data(0, kLoadedRole).toBool())
        return;
    if (placeholder(tree, CityPlaceholder)) {
        if (!m_pendingCity.contains(branch))
            m_pendingCity << branch;
        return;
    }
    requestCityBranch(branch);
}

QStringList SmsRecipientPicker::PendingBranchRequests() const
{
    QStringList out;
    for (QTreeWidgetItem *b : m_pendingCity)
        out << b->data(0, kBranchRole).toString();
    return out;
}

// Must be called only while no placeholder is in the tree, as both callers check, because the
// answer is matched to its department through the single placeholder.
void SmsRecipientPicker::requestCityBranch(QTreeWidgetItem *branch)
{
    QTreeWidget *tree = Tree(CityTree);
    auto *waiting = new QTreeWidgetItem(branch, {CityPlaceholder});
    waiting->setForeground(0, QColor(0x99, 0x99, 0x99));
    const QString ids = collectBranchIds(tree, branch);
    // On a refusal the placeholder goes and the department counts as not loaded again, so another
    // click can retry.
    if (!m_sources.RequestCityUsers(ids)) {
        qCInfo(lcSms).noquote() << "city-wide people not asked for (no directory):" << ids;
        delete waiting;
        branch->setData(0, kLoadedRole, false);
        return;
    }
    qCInfo(lcSms).noquote() << "city-wide people asked for:" << ids;
    const QSignalBlocker block(tree);
    branch->setExpanded(true);
}

void SmsRecipientPicker::cityUsersArrived()
{
    QTreeWidget *tree = Tree(CityTree);
    QTreeWidgetItem *opened = nullptr;
    if (QTreeWidgetItem *waiting = placeholder(tree, CityPlaceholder)) {
        opened = waiting->parent();
        delete waiting;
        // The department just answered may have been queued as well, and must not be asked for a
        // second time.
        m_pendingCity.removeAll(opened);
    }
    // Departments that came with the download, then the people in them.
    for (const SmsBranch &b : m_sources.CityBranches())
        if (!m_branches[tree].contains(b.Id))
            addBranch(tree, b, false);
    nestBranches(tree);
    const int added = listUnderBranches(tree, m_sources.CityUsers(), opened);
    if (added)
        qCInfo(lcSms) << "city-wide people listed in the picker:" << added;
    // The next department clicked meanwhile; one that an earlier download covered needs nothing.
    while (!m_pendingCity.isEmpty() && !placeholder(tree, CityPlaceholder)) {
        // With A and B queued and A covered by an earlier download, A is dropped and B is
        // requested. B's placeholder then ends the loop until its answer arrives; if the request
        // is refused, no placeholder remains and the next one is tried.
        QTreeWidgetItem *next = m_pendingCity.takeFirst();
        if (!next->data(0, kLoadedRole).toBool())
            requestCityBranch(next);
    }
}

// Switching the stack is what brings the departments back; emptying the field alone does not, as
// search() ignores an empty keyword.
void SmsRecipientPicker::showCityTree()
{
    {
        const QSignalBlocker block(m_search);
        m_search->clear();
    }
    m_search->clearFocus();
    m_cityStack->setCurrentWidget(Tree(CityTree));
}

void SmsRecipientPicker::search()
{
    const QString keyword = m_search->text().trimmed();
    // An emptied field starts no search and leaves the last results on show. The hint text itself
    // counts as empty too.
    if (keyword.isEmpty() || keyword == kSearchHint)
        return;
    // The answer may come after the dialog is gone; the guarded pointer is null by then and the
    // result is dropped.
    QPointer<SmsRecipientPicker> self(this);
    m_client.SearchDirectory(keyword, [self](const QList<SmsContact> &found) {
        if (self)
            self->showSearchResults(found);
    });
}

void SmsRecipientPicker::showSearchResults(const QList<SmsContact> &found)
{
    QTreeWidget *tree = Tree(SearchTree);
    tree->clear();
    // Cleared together with the nodes, or people found by the previous search would be taken for
    // listed and left out now. Ticks set in the old results go with their nodes.
    m_listed[tree].clear();
    for (const SmsContact &u : found)
        if (!m_listed[tree].contains(u.LoginName))
            addContact(tree, nullptr, u, false);
    m_cityStack->setCurrentWidget(tree);
}

// Collects the ticked contacts of all six trees, one per trimmed number. The order of the trees
// decides who stands for a shared number: ticked both in the address book and under friends, it
// yields the address book's contact. Trees that are not showing count as well, so ticks in search
// results hold after returning to the departments.
QList<SmsContact> SmsRecipientPicker::SelectedMobiles() const
{
    QList<SmsContact> out;
    QSet<QString> numbers;
    for (int index :
         {int(AddrBookTree), int(Organisation), int(CityTree), int(FriendsTree), int(TeamsTree), int(SearchTree)}) {
        for (QTreeWidgetItemIterator it(Tree(index), QTreeWidgetItemIterator::Checked); *it; ++it) {
            const QVariant at = (*it)->data(0, kIndexRole);
            // The iterator also stops at ticked branches, which carry no contact index.
            if (!at.isValid())
                continue;
            const SmsContact &u = m_contacts.at(at.toInt());
            const QString number = u.Mobile.trimmed();
            if (number.isEmpty() || numbers.contains(number))
                continue;
            numbers.insert(number);
            out << u;
        }
    }
    return out;
}

// Runs the dialog modally. Cancelling gives nullopt, while confirming with nothing ticked gives an
// empty list, so callers can tell "keep the current choice" from "nobody".
std::optional<QList<SmsContact>> SmsRecipientPicker::Pick(ISmsClient &client, QWidget *parent,
                                                          const QList<SmsContact> &current, ISmsPickerSources *sources)
{
    SmsRecipientPicker picker(client, current, parent, sources);
    if (picker.exec() != QDialog::Accepted)
        return std::nullopt;
    return picker.SelectedMobiles();
}

} // namespace zam::app::sms
