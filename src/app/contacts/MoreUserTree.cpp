/*
 * Keeps a tree of another server's organisation, loading the users of a branch when it is first
 * clicked. SetServer asks for the branches, BranchListArrived builds or updates the tree, and a
 * click queues the branch in m_requested. m_fetching names the one branch being loaded;
 * UserListArrived finishes it, notes it in m_loaded and starts the next. Two timers repeat the
 * requests so that online states stay current. The arrival methods read their data from the
 * client, so they must be called after it has stored the answer.
 */
#include "app/contacts/MoreUserTree.h"

#include "app/contacts/ContactsLogging.h"
#include "controls/contacts/ContacterTreeView.h"

namespace zam::app {

MoreUserTree::MoreUserTree(IContactsClient &client, std::function<TZamtrelContacterTreeView *()> makeTree,
                           QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_makeTree(std::move(makeTree))
    , m_source(client)
{
    m_branchTimer.setObjectName(QStringLiteral("TimerForGetBranchOnlineStates"));
    // Branches are refreshed every 5 minutes; each round starts the single-shot timer, which
    // refreshes the users 10 seconds later.
    m_branchTimer.setInterval(300000);
    m_usersTimer.setObjectName(QStringLiteral("TimerForGetBranchUsersOnlineStates"));
    m_usersTimer.setInterval(10000);
    m_usersTimer.setSingleShot(true);
    connect(&m_branchTimer, &QTimer::timeout, this, &MoreUserTree::refreshBranches);
    connect(&m_usersTimer, &QTimer::timeout, this, &MoreUserTree::refreshUsers);
}

MoreUserTree::~MoreUserTree()
{
    // The tree reads this object's source: it goes first.
    delete m_tree.data();
}

// Drops the tree and all loading state. The empty server address also makes the refresh slots
// return without sending.
void MoreUserTree::Reset()
{
    delete m_tree.data();
    m_tree = nullptr;
    m_server.clear();
    m_requested.clear();
    m_loaded.clear();
    m_fetching.clear();
    m_branchTimer.stop();
    m_usersTimer.stop();
}

void MoreUserTree::SetServer(const QString &address)
{
    // Reset comes first because it clears the address and stops the timer that are set below.
    Reset();
    m_server = address;
    m_client.SendGetMoreBranchList(address, 0);
    m_branchTimer.start();
}

// Needs an existing tree; branches without a node are skipped.
void MoreUserTree::applyCounts(const std::vector<ContactBranch> &branches)
{
    // The counts are the server's: members added to the tree do not count twice.
    for (const ContactBranch &b : branches)
        if (TZamtrelBranch *node = m_tree->FindBranch(b.ID)) {
            node->OnlineCount = b.OnlineCount;
            node->TotalCount = b.TotalCount;
            node->Repaint();
        }
}

void MoreUserTree::BranchListArrived()
{
    const std::vector<ContactBranch> branches = m_client.MoreBranches();
    // The root is the first branch whose parent is "0"; the id stays empty if the answer has none.
    QString rootId;
    for (const ContactBranch &b : branches)
        if (b.ParentID == QLatin1String("0")) {
            rootId = b.ID;
            break;
        }
    // The organisation is unchanged if the tree already has this root as a top-level node. An
    // answer without a root does not replace an existing tree either.
    const bool sameRoot =
        m_tree && !rootId.isEmpty() && m_tree->FindBranch(rootId) && !m_tree->FindBranch(rootId)->ParentBranch;
    const bool rebuilt = !sameRoot && !rootId.isEmpty();
    if (!m_tree || rebuilt) {
        // Another organisation (or the first): the old tree goes.
        delete m_tree.data();
        m_tree = m_makeTree();
        if (!m_tree)
            return;
        m_tree->SetSource(&m_source);
        m_tree->OnBranchClick = [this](QObject *, TZamtrelBranch *b) { ExpandBranchOnDemand(b); };
        // Ids noted for the old tree must not keep branches of the new one from being loaded.
        m_loaded.clear();
        m_requested.clear();
        m_fetching.clear();
    }
    // The source gets the new list before nodes are added, because the tree reads from it.
    m_source.SetBranches(branches);
    m_tree->BeginUpdate();
    for (const ContactBranch &b : branches) {
        if (m_tree->FindBranch(b.ID))
            continue;
        m_tree->AddBranch(b.ID);
        // Users directly under a root are asked for at once, but only for a new tree and only if
        // the branch has members.
        if (b.ParentID == QLatin1String("0") && b.TotalCount > 0 && rebuilt)
            m_client.SendGetMoreUserList(b.ID, m_server);
    }
    m_tree->NestBranches();
    applyCounts(branches);
    // Done only for a new tree, so a periodic refresh keeps the scroll position and the expanded
    // branches.
    if (rebuilt) {
        if (TZamtrelBranch *root = m_tree->FindBranch(rootId))
            m_tree->SetExpanded(root, true);
        m_tree->ScrollToTop();
    }
    m_tree->EndUpdate();
}

void MoreUserTree::ExpandBranchOnDemand(TZamtrelBranch *branch)
{
    if (!branch || !m_tree)
        return;
    const QString id = branch->BranchID;
    // Loaded and queued branches are not asked for again. m_loaded holds lower-case ids, while
    // m_requested keeps them as written for sending and is searched without regard to case.
    if (!m_loaded.contains(id.toLower()) && !m_requested.contains(id, Qt::CaseInsensitive)) {
        m_requested << id;
        // One request at a time: while a placeholder stands in the tree, the branch waits its turn.
        if (m_fetching.isEmpty())
            requestBranch(id);
    }
    m_tree->SetExpanded(branch, true);
}

void MoreUserTree::requestBranch(const QString &id)
{
    m_fetching = id;
    bool numeric = false;
    const uint32_t number = id.toUInt(&numeric);
    // Sub-branches can be asked for only by number: "12" sends both requests, "a1" only the one
    // for users.
    if (numeric)
        m_client.SendGetMoreBranchList(m_server, number);
    m_client.SendGetMoreUserList(id, m_server);
    if (m_tree)
        m_tree->AddEmployee(DownloadingPlaceholderName(), id);
}

void MoreUserTree::UserListArrived()
{
    if (!m_tree)
        return;
    m_tree->BeginUpdate();
    // The placeholder goes before the users are added, so that it does not stand among them.
    if (TZamtrelEmployee *placeholder = m_tree->FindEmployee(DownloadingPlaceholderName())) {
        const int at = m_tree->EmployeeItems.IndexOf(placeholder->LoginName);
        m_tree->EmployeeItems.Delete(at);
    }
    ContactUser user;
    for (const QString &login : m_client.MoreUserLogins()) {
        // Known users are only refreshed in place; a new one is added only if the client knows the
        // user and the tree has the branch.
        if (m_tree->FindEmployee(login)) {
            m_tree->ContactChanged(login);
            continue;
        }
        if (m_client.FindUser(login, user) && m_tree->FindBranch(user.BranchID))
            m_tree->AddEmployee(login, user.BranchID);
    }
    // Sub-branches that came with the answer.
    const std::vector<ContactBranch> branches = m_client.MoreBranches();
    m_source.SetBranches(branches);
    for (const ContactBranch &b : branches)
        if (!m_tree->FindBranch(b.ID))
            m_tree->AddBranch(b.ID);
    m_tree->NestBranches();
    applyCounts(branches);
    // Ends the current fetch. With A and B queued and A loading, m_loaded gains A, the queue
    // shrinks to B, and B is requested below.
    if (!m_fetching.isEmpty()) {
        m_loaded.insert(m_fetching.toLower());
        if (TZamtrelBranch *b = m_tree->FindBranch(m_fetching))
            m_tree->SetExpanded(b, true);
        m_requested.removeAll(m_fetching);
        m_fetching.clear();
    }
    m_tree->EndUpdate();
    // The next request waits until m_fetching is cleared and the update has ended, as it sets the
    // one and adds a placeholder to the tree.
    if (!m_requested.isEmpty())
        requestBranch(m_requested.first());
}

void MoreUserTree::refreshBranches()
{
    if (m_server.isEmpty())
        return;
    m_client.SendGetMoreBranchList(m_server, 0);
    m_usersTimer.start();
}

void MoreUserTree::refreshUsers()
{
    m_usersTimer.stop();
    if (!m_tree || m_server.isEmpty())
        return;
    // The ids of all expanded branches go into one request, each followed by a comma, as in
    // "12,15,". With none expanded only the branch list is asked for.
    QString ids;
    for (int i = 0; i < m_tree->BranchItems.Count(); ++i)
        if (TZamtrelBranch *b = m_tree->BranchItems.Objects(i); b->Expanded)
            ids += b->BranchID + QLatin1Char(',');
    m_client.SendGetMoreBranchList(m_server, 0);
    if (!ids.isEmpty())
        m_client.SendGetMoreUserList(ids, m_server);
}

} // namespace zam::app
