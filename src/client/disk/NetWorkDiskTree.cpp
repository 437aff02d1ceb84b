/*
 * Keeps the directory tree in memory. Ownership runs down from the root through the unique_ptr
 * vectors of each directory, while m_dirs and m_files index the same nodes by raw pointer in the
 * order they were made. Adding a node enters it in both; freeing takes it out of the index first,
 * or a lookup would touch destroyed nodes. Nothing here locks, so calls that change a tree must
 * not overlap with others on it.
 */
#include "client/disk/NetWorkDiskTree.h"

#include <QDateTime>

#include <algorithm>
#include <unordered_set>

namespace zam::disk {

TDateTime DateTimeNow()
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime now = QDateTime::currentDateTime();
    // A day has 86400000 ms, so 129600000 ms after the epoch gives 1.5.
    return double(epoch.msecsTo(now)) / 86400000.0;
}

// Climbs the Parent links from dir, so the cost is its depth and not the size of this subtree. A
// null dir gives false.
bool TZamtrelNetWorkDiskDirectory::Contains(const TZamtrelNetWorkDiskDirectory *dir) const
{
    for (; dir; dir = dir->Parent) {
        if (dir == this)
            return true;
    }
    return false;
}

TZamtrelNetWorkDiskTree::TZamtrelNetWorkDiskTree()
{
    Reset();
}

TZamtrelNetWorkDiskTree::~TZamtrelNetWorkDiskTree() = default;

void TZamtrelNetWorkDiskTree::Reset()
{
    m_dirs.clear();
    m_files.clear();
    // Replacing the root destroys the whole old tree, so node pointers obtained earlier, the old
    // root included, are dangling from here on.
    m_root = std::make_unique<TZamtrelNetWorkDiskDirectory>();
    m_dirs.push_back(m_root.get());
}

TZamtrelNetWorkDiskDirectory *TZamtrelNetWorkDiskTree::FindDirectory(uint32_t id) const
{
    for (auto it = m_dirs.rbegin(); it != m_dirs.rend(); ++it) {
        if ((*it)->Id == id)
            return *it;
    }
    return nullptr;
}

TZamtrelNetWorkDiskFile *TZamtrelNetWorkDiskTree::FindFile(uint32_t id) const
{
    for (auto it = m_files.rbegin(); it != m_files.rend(); ++it) {
        if ((*it)->Id == id)
            return *it;
    }
    return nullptr;
}

// The parent must be a live node of this tree; it is used unchecked. An id already present is not
// refused, and FindDirectory then returns the newer node.
TZamtrelNetWorkDiskDirectory *TZamtrelNetWorkDiskTree::AddDirectory(TZamtrelNetWorkDiskDirectory *parent, uint32_t id,
                                                                    const QString &name, TDateTime time)
{
    auto dir = std::make_unique<TZamtrelNetWorkDiskDirectory>();
    dir->Id = id;
    dir->ParentId = parent->Id;
    dir->Parent = parent;
    dir->Name = name;
    dir->Time = time;
    // Stays valid after the move: when the parent's vector grows it relocates the unique_ptrs, not
    // the nodes.
    auto *raw = dir.get();
    parent->Directories.push_back(std::move(dir));
    m_dirs.push_back(raw);
    return raw;
}

TZamtrelNetWorkDiskFile *TZamtrelNetWorkDiskTree::AddFile(TZamtrelNetWorkDiskDirectory *dir, uint32_t id,
                                                          const QString &name, qint64 size, TDateTime createTime,
                                                          TDateTime modifyTime)
{
    auto file = std::make_unique<TZamtrelNetWorkDiskFile>();
    file->Id = id;
    file->Name = name;
    file->Size = size;
    file->CreateTime = createTime;
    file->ModifyTime = modifyTime;
    // FreeFile depends on this link to reach the vector that owns the file.
    file->Directory = dir;
    auto *raw = file.get();
    dir->Files.push_back(std::move(file));
    m_files.push_back(raw);
    return raw;
}

namespace {
// Gathers the addresses of everything below dir, but not dir itself. Untyped pointers let files
// and directories share one set.
void collect(TZamtrelNetWorkDiskDirectory *dir, std::unordered_set<const void *> &gone)
{
    for (auto &f : dir->Files)
        gone.insert(f.get());
    for (auto &d : dir->Directories) {
        gone.insert(d.get());
        collect(d.get(), gone);
    }
}
} // namespace

void TZamtrelNetWorkDiskTree::forget(TZamtrelNetWorkDiskDirectory *dir, bool self)
{
    // One pass over the index, so emptying a folder of many thousands of entries stays linear.
    std::unordered_set<const void *> gone;
    collect(dir, gone);
    if (self)
        gone.insert(dir);
    std::erase_if(m_files, [&](const auto *f) { return gone.contains(f); });
    std::erase_if(m_dirs, [&](const auto *d) { return gone.contains(d); });
}

void TZamtrelNetWorkDiskTree::FreeContent(TZamtrelNetWorkDiskDirectory *dir)
{
    // The index must be cleaned while the nodes still exist, because collect walks them. The
    // directory itself stays indexed, and its listing state is left alone.
    forget(dir, false);
    dir->Files.clear();
    dir->Directories.clear();
}

void TZamtrelNetWorkDiskTree::FreeDirectory(TZamtrelNetWorkDiskDirectory *dir)
{
    // Only the root has no Parent, which is how it is kept from being freed.
    if (!dir || !dir->Parent)
        return;
    forget(dir, true);
    // Destroys dir with its whole subtree, so the caller's pointer is dead afterwards. The
    // predicate compares addresses only.
    std::erase_if(dir->Parent->Directories, [dir](const auto &d) { return d.get() == dir; });
}

void TZamtrelNetWorkDiskTree::FreeFile(TZamtrelNetWorkDiskFile *file)
{
    if (!file)
        return;
    std::erase(m_files, file);
    std::erase_if(file->Directory->Files, [file](const auto &f) { return f.get() == file; });
}

} // namespace zam::disk
