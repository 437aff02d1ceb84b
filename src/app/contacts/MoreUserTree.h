#pragma once

#include "app/contacts/ContactRecords.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace zam {
class TZamtrelContacterTreeView;
class TZamtrelBranch;
} // namespace zam

namespace zam::app {

// The organisation of another server, loaded a branch at a time: its departments come first, the members of a
// department when it is opened (one request at a time, the others queued), and both are asked for again on timers
// so the states stay fresh: the department list every five minutes, the members of the opened departments ten
// seconds after that.
class MoreUserTree : public QObject
{
    Q_OBJECT
public:
    // makeTree: creates a new, registered tree in the page (the old one is gone by then).
    MoreUserTree(IContactsClient &client, std::function<TZamtrelContacterTreeView *()> makeTree,
                 QObject *parent = nullptr);
    ~MoreUserTree() override;

    // Shows another server's organisation: the old tree goes and the server's departments are asked for.
    void SetServer(const QString &address);
    // The login ended: no tree, no server, no timers.
    void Reset();
    QString Server() const { return m_server; }
    TZamtrelContacterTreeView *Tree() const { return m_tree; }
    ContactRecordSource &Source() { return m_source; }

    void BranchListArrived();
    void UserListArrived();
    // A department was opened or clicked: its members are fetched unless they came already or are on the way.
    void ExpandBranchOnDemand(TZamtrelBranch *branch);
    const QStringList &RequestedBranches() const { return m_requested; }
    bool Loaded(const QString &branchId) const { return m_loaded.contains(branchId.toLower()); }

    QTimer &TimerForGetBranchOnlineStates() { return m_branchTimer; }
    QTimer &TimerForGetBranchUsersOnlineStates() { return m_usersTimer; }

private:
    void requestBranch(const QString &id);
    void refreshBranches();
    void refreshUsers();
    void applyCounts(const std::vector<ContactBranch> &branches);

    IContactsClient &m_client;
    std::function<TZamtrelContacterTreeView *()> m_makeTree;
    ContactRecordSource m_source;
    QPointer<TZamtrelContacterTreeView> m_tree;
    QString m_server;
    QStringList m_requested; // first in, first out
    QSet<QString> m_loaded;  // lower-case ids
    QString m_fetching;      // the branch whose members are on the way
    QTimer m_branchTimer, m_usersTimer;
};

} // namespace zam::app
