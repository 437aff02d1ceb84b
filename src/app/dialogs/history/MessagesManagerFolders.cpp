// The history manager's folders of the main window's contact groups and of the organisation's branches.
#include "app/dialogs/history/MessagesManagerForm.h"
#include "app/dialogs/history/MessagesManagerItems.h"

#include <QHash>
#include <QSet>
#include <QTreeWidget>

namespace zam::app {

using namespace historyui;

void TMessagesManagerForm::addGroupFolders(QStringList &placed)
{
    if (!m_env.contactGroups)
        return;
    const QStringList users = m_env.friendLogins ? m_env.friendLogins() : QStringList();
    for (const HistoryContactGroup &group : m_env.contactGroups()) {
        QTreeWidgetItem *root = folder(m_tvSenders, group.Name, skFolder);
        for (const QString &member : group.Members) {
            if (!users.contains(member, Qt::CaseInsensitive) || placed.contains(member, Qt::CaseInsensitive))
                continue;
            addUserNode(root, member);
            placed << member;
        }
    }
}

void TMessagesManagerForm::addBranchFolders(QStringList &placed)
{
    if (!m_env.branches)
        return;
    QList<QTreeWidgetItem *> folders;
    QHash<QString, QTreeWidgetItem *> byId; // the first folder of each id, case-folded
    for (const HistoryBranch &b : m_env.branches()) {
        QTreeWidgetItem *f = folder(m_tvSenders, b.Name, skFolder);
        f->setData(0, KeyRole, b.ID);
        folders << f;
        byId.insert(b.ID.toCaseFolded(), byId.value(b.ID.toCaseFolded(), f));
    }
    // Each folder under the first folder of its parent's id; the server's list may name itself or a descendant as
    // parent: such a folder stays where it is.
    const QList<HistoryBranch> branches = m_env.branches();
    for (int i = 0; i < folders.size() && i < branches.size(); ++i) {
        QTreeWidgetItem *parent = byId.value(branches.at(i).ParentID.toCaseFolded());
        if (!parent)
            continue;
        bool cycle = false;
        for (QTreeWidgetItem *up = parent; up && !cycle; up = up->parent())
            cycle = up == folders.at(i);
        if (cycle)
            continue;
        QTreeWidgetItem *f = folders.at(i);
        if (QTreeWidgetItem *old = f->parent())
            old->removeChild(f);
        else
            m_tvSenders->takeTopLevelItem(m_tvSenders->indexOfTopLevelItem(f));
        parent->addChild(f);
        parent->setExpanded(false);
    }
    if (!m_env.userBranch || folders.isEmpty())
        return;
    QHash<QTreeWidgetItem *, int> usersIn;
    for (const QString &login : m_env.friendLogins ? m_env.friendLogins() : QStringList()) {
        if (placed.contains(login, Qt::CaseInsensitive))
            continue;
        QTreeWidgetItem *f = byId.value(m_env.userBranch(login).toCaseFolded());
        if (!f || m_env.userBranch(login).isEmpty())
            continue;
        // Users first in their folder, before its sub-folders, in the user list's order.
        QTreeWidgetItem *node = addUserNode(nullptr, login);
        f->insertChild(usersIn[f]++, node);
        f->setExpanded(false);
        placed << login;
    }
}

} // namespace zam::app
