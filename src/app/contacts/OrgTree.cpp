/*
 * Fills the contact trees and the latest list from what the IContactsClient knows. The two tree
 * builders hand branch records to the ContactRecordSource and give the tree itself only ids, then
 * place logins under those ids between BeginUpdate and EndUpdate. The organisation build adds to
 * whatever the tree already holds, while the friends build clears it first. In both, FindEmployee
 * is the guard that keeps a login from being placed twice, so the order of the passes decides
 * where a user ends up.
 */
#include "app/contacts/OrgTree.h"

#include "app/contacts/ContactRecords.h"
#include "controls/contacts/ContacterListView.h"
#include "controls/contacts/ContacterTreeView.h"

#include <QSet>

namespace zam::app {

// Walks down from branchId with an explicit stack over a parent-to-children index, all ids lowered
// so that letter case cannot split a branch. An id missing from the list adds nothing itself, but
// branches naming it as parent are still summed. With A (2 of 5 online) over B (1 of 3), asking
// for A gives online 3 and total 8.
void SumBranchUserCounts(const std::vector<ContactBranch> &branches, const QString &branchId, int &online, int &total)
{
    online = total = 0;
    QHash<QString, std::vector<const ContactBranch *>> children;
    QHash<QString, const ContactBranch *> byId;
    for (const ContactBranch &b : branches) {
        children[b.ParentID.toLower()].push_back(&b);
        byId.insert(b.ID.toLower(), &b);
    }
    QSet<QString> seen;
    std::vector<QString> todo{branchId.toLower()};
    while (!todo.empty()) {
        const QString id = todo.back();
        todo.pop_back();
        // Ids are marked when popped, so one pushed twice, or reached again through a circle of
        // parents, is dropped here; without this test a circle would never end.
        if (seen.contains(id))
            continue;
        seen.insert(id);
        if (const ContactBranch *b = byId.value(id)) {
            online += b->OnlineCount;
            total += b->TotalCount;
        }
        for (const ContactBranch *child : children.value(id))
            todo.push_back(child->ID.toLower());
    }
}

OrgBuildResult BuildOrganisationTree(TZamtrelContacterTreeView &tree, ContactRecordSource &source,
                                     const IContactsClient &client, bool expandOwn)
{
    OrgBuildResult result;
    tree.AdjustPosition = false;
    tree.BeginUpdate();
    const std::vector<ContactBranch> branches = client.OwnBranches();
    source.SetBranches(branches);
    // Branches already present are kept, so the build can run again on a filled tree.
    for (const ContactBranch &b : branches)
        if (!tree.FindBranch(b.ID))
            tree.AddBranch(b.ID);
    // Nesting waits until the whole list is in, as a child may be listed before its parent.
    tree.NestBranches();

    const QString own = client.OwnLoginName();
    const QStringList logins = client.UserLogins();
    tree.ReserveEmployees(int(logins.size()));
    QString branchId;
    // Last to first, as the list arrived newest last: the tree keeps the order of addition.
    for (qsizetype i = logins.size() - 1; i >= 0; --i) {
        const QString &login = logins[i];
        // Skipped logins count neither as placed nor as pending; on a repeated run, placed
        // therefore holds just the newly added users.
        if (tree.FindEmployee(login) || !client.FindUserBranch(login, branchId))
            continue;
        if (branchId.compare(QLatin1String("U"), Qt::CaseInsensitive) == 0 || !tree.FindBranch(branchId)) {
            // Outside the organisation, or in a branch the server did not list: not placed.
            if (login.contains(QLatin1Char('-')))
                result.pending << login;
            continue;
        }
        tree.AddEmployee(login, branchId);
        ++result.placed;
    }
    if (expandOwn) {
        if (TZamtrelEmployee *me = tree.FindEmployee(own)) {
            // Opens the whole chain from the own user's department up to its top branch, since a
            // closed ancestor would still hide the row.
            for (TZamtrelBranch *b = me->ParentBranch; b; b = b->ParentBranch)
                tree.SetExpanded(b, true);
        } else if (tree.BranchItems.Count() > 0) {
            // Without an own node the top branches open, so the tree does not look empty.
            for (int i = 0; i < tree.BranchItems.Count(); ++i)
                if (TZamtrelBranch *b = tree.BranchItems.Objects(i); !b->ParentBranch)
                    tree.SetExpanded(b, true);
        }
        tree.ScrollToTop();
    }
    tree.EndUpdate();
    return result;
}

// Works in passes of falling priority: custom groups, then the root group, then the blacklist.
void BuildFriendsTree(TZamtrelContacterTreeView &tree, ContactRecordSource &source, const IContactsClient &client,
                      const QString &rootCaption, bool showGroup, const std::vector<FriendGroup> &groups,
                      const QString &blacklistCaption)
{
    tree.BeginUpdate();
    tree.Clear();
    source.ClearExtraBranches();
    source.SetExtraBranch(rootCaption, rootCaption, QStringLiteral("0"));
    TZamtrelBranch *root = tree.AddBranch(rootCaption);
    const QString own = client.OwnLoginName();
    if (showGroup) {
        for (const FriendGroup &g : groups) {
            // A group named like the root gets no branch of its own, and of two groups with one
            // name the first makes the branch.
            if (g.Name.isEmpty() || g.Name.compare(rootCaption, Qt::CaseInsensitive) == 0 || tree.FindBranch(g.Name))
                continue;
            source.SetExtraBranch(g.Name, g.Name, rootCaption);
            tree.AddBranch(g.Name);
        }
        tree.NestBranches();
    }
    ContactUser user;
    if (showGroup) {
        for (const FriendGroup &g : groups) {
            if (!tree.FindBranch(g.Name))
                continue;
            for (const QString &m : g.Members) {
                // A friend listed in several groups stays in the first one that names him.
                if (m.compare(own, Qt::CaseInsensitive) == 0 || !client.IsFriend(m) || tree.FindEmployee(m))
                    continue;
                tree.AddEmployee(m, g.Name);
            }
        }
    }
    const QStringList logins = client.UserLogins();
    tree.ReserveEmployees(int(logins.size()));
    // Takes the friends no group has claimed, or every friend when groups are off.
    for (const QString &login : logins) {
        if (login.compare(own, Qt::CaseInsensitive) == 0 || tree.FindEmployee(login) || !client.IsFriend(login))
            continue;
        tree.AddEmployee(login, rootCaption);
    }
    if (!blacklistCaption.isEmpty()) {
        for (const QString &login : client.BlacklistLogins()) {
            if (login.compare(own, Qt::CaseInsensitive) == 0 || tree.FindEmployee(login) || client.IsFriend(login))
                continue;
            // The blacklist group is made on its first member, so it never appears empty.
            if (!tree.FindBranch(blacklistCaption)) {
                source.SetExtraBranch(blacklistCaption, blacklistCaption, QStringLiteral("0"));
                tree.AddBranch(blacklistCaption);
            }
            tree.AddEmployee(login, blacklistCaption);
        }
    }
    tree.SetExpanded(root, true);
    tree.EndUpdate();
}

void LoadLatestContacts(TZamtrelContacterListView &view, const IContactsClient &client)
{
    const QString prefix = client.DomainPrefix().trimmed();
    const QString own = client.OwnLoginName();
    ContactUser user;
    int taken = 0;
    view.Items.BeginUpdate();
    for (QString name : client.RecentContacts()) {
        // The limit counts names read, not rows added: if 3 of the first 20 are unknown, at most
        // 17 rows come out and the 21st name is not tried.
        if (taken++ >= 20)
            break;
        if (!prefix.isEmpty() && !name.contains(QLatin1Char('+')))
            name = prefix + QLatin1Char('+') + name;
        // Compared after the prefix is added, so a bare history name is looked up in its qualified
        // form.
        if (name.compare(own, Qt::CaseInsensitive) == 0 || !client.FindUser(name, user))
            continue;
        if (view.Items.IndexOf(name) < 0)
            view.Items.Add(name);
    }
    view.Items.EndUpdate();
}

} // namespace zam::app
