#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// One branch (department) of the organisation as the server sent it.
struct TZamtrelBranchInfo
{
    QString BranchID;
    QString ParentID; // "0" marks a top-level branch
    QString BranchName;
    int OnlineCount = 0;
    int TotalCount = 0;
    // 1 for the entries of the user's own branches list (frame 113), 0 for all others, those of frame 250 included.
    // The core never reads it; views take 1 to mean that the branch's members were already fetched.
    uint8_t Flag = 0;
};

// A list of branch records keyed by id, owning them, in the order they arrived. A record whose id is already there
// is kept as well (the server's counts include it); lookups by id find the first. Ids and parents are indexed, so
// finding a branch or the children of one does not depend on the size of the organisation.
class TZamtrelBranchList
{
public:
    int Count() const { return int(m_items.size()); }
    const TZamtrelBranchInfo *At(int index) const { return m_items[size_t(index)].get(); }
    const TZamtrelBranchInfo *Find(const QString &branchId) const { return m_index.value(branchId, nullptr); }
    bool Contains(const QString &branchId) const { return m_index.contains(branchId); }
    const TZamtrelBranchInfo *Add(std::unique_ptr<TZamtrelBranchInfo> branch);
    void Clear();

    // The branches whose parent is parentId, in arrival order.
    std::vector<const TZamtrelBranchInfo *> Children(const QString &parentId) const;
    // The ids from the branch's parent up to the top; a parent that was already passed (a loop in the server's data)
    // or is not in the list ends the walk.
    QStringList Ancestors(const QString &branchId) const;

private:
    std::vector<std::unique_ptr<TZamtrelBranchInfo>> m_items;
    QHash<QString, const TZamtrelBranchInfo *> m_index;
    QHash<QString, std::vector<const TZamtrelBranchInfo *>> m_children;
};
