#pragma once

#include "app/contacts/ContactsClient.h"
#include "app/settings/WindowSettings.h"

#include <QStringList>

#include <vector>

namespace zam {
class TZamtrelContacterTreeView;
class TZamtrelContacterListView;
} // namespace zam

namespace zam::app {

class ContactRecordSource;

// The counts of a branch summed over the branch and all its descendants. Parent ids that run in a circle are cut
// where a branch comes round again, so every branch counts once.
void SumBranchUserCounts(const std::vector<ContactBranch> &branches, const QString &branchId, int &online, int &total);

struct OrgBuildResult
{
    int placed = 0;
    // Users whose details are still to be asked for: outside the organisation, or in a branch the tree lacks.
    QStringList pending;
};

// Fills the own organisation's tree: every branch not yet in it, nested under its parent, then every user of the
// client's list under its branch (users of branch "U" stand outside the organisation and are left out). With
// expandOwn the branches above the own user are opened.
OrgBuildResult BuildOrganisationTree(TZamtrelContacterTreeView &tree, ContactRecordSource &source,
                                     const IContactsClient &client, bool expandOwn);

// The friends tree: a root group (id and caption `rootCaption`), each custom group under it when showGroup is on
// (members found in the user list), every other friend under the root group. The own user is left out. With a
// blacklist caption, the blacklisted users who are not friends follow in a group of that caption.
void BuildFriendsTree(TZamtrelContacterTreeView &tree, ContactRecordSource &source, const IContactsClient &client,
                      const QString &rootCaption, bool showGroup, const std::vector<FriendGroup> &groups,
                      const QString &blacklistCaption = {});

// The latest contacts: at most 20 names of the history, each qualified with the domain prefix when it has none,
// those the client knows and that are not the own user.
void LoadLatestContacts(TZamtrelContacterListView &view, const IContactsClient &client);

} // namespace zam::app
