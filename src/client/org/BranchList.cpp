/*
 * Owns the branch records in arrival order and keeps two hashes of plain pointers to them, by id
 * and by parent id, in step.
 */
#include "client/org/BranchList.h"

#include <QSet>

const TZamtrelBranchInfo *TZamtrelBranchList::Add(std::unique_ptr<TZamtrelBranchInfo> branch)
{
    const TZamtrelBranchInfo *added = branch.get();
    m_items.push_back(std::move(branch));
    if (!m_index.contains(added->BranchID))
        m_index.insert(added->BranchID, added);
    m_children[added->ParentID].push_back(added);
    return added;
}

void TZamtrelBranchList::Clear()
{
    // The pointers go before the records they point to.
    m_index.clear();
    m_children.clear();
    m_items.clear();
}

std::vector<const TZamtrelBranchInfo *> TZamtrelBranchList::Children(const QString &parentId) const
{
    return m_children.value(parentId);
}

QStringList TZamtrelBranchList::Ancestors(const QString &branchId) const
{
    QStringList out;
    // Holding the start id from the outset ends loops: with A under B and B under A, Ancestors(A)
    // gives only B.
    QSet<QString> seen{branchId};
    const TZamtrelBranchInfo *at = Find(branchId);
    while (at && !seen.contains(at->ParentID)) {
        const TZamtrelBranchInfo *parent = Find(at->ParentID);
        if (!parent)
            break;
        seen.insert(parent->BranchID);
        out << parent->BranchID;
        at = parent;
    }
    return out;
}
