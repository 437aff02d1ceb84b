#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The cached copy of the user's network-disk tree: directories and files as far as they have been listed.
namespace zam::disk {

// Day numbers since 1899-12-30 with the time of day as fraction, as the disk server writes them.
using TDateTime = double;
TDateTime DateTimeNow();

class TZamtrelNetWorkDiskTree;
class TZamtrelNetWorkDiskDirectory;

class TZamtrelNetWorkDiskFile
{
public:
    QString Name;
    TDateTime CreateTime = 0;
    TDateTime ModifyTime = 0;
    qint64 Size = 0;
    uint32_t Id = 0;
    TZamtrelNetWorkDiskDirectory *Directory = nullptr;
    bool Flag = false;
};

class TZamtrelNetWorkDiskDirectory
{
public:
    QString Name;
    TDateTime Time = 0;
    uint32_t Id = 0;
    uint32_t ParentId = 0;
    TZamtrelNetWorkDiskDirectory *Parent = nullptr;
    std::vector<std::unique_ptr<TZamtrelNetWorkDiskDirectory>> Directories;
    std::vector<std::unique_ptr<TZamtrelNetWorkDiskFile>> Files;
    bool Listed = false;
    QByteArray PageBuffer;
    uint16_t NextPage = 0; // the listing page PageBuffer waits for; 0 when no listing is being collected

    // True when dir is this directory or lies below it.
    bool Contains(const TZamtrelNetWorkDiskDirectory *dir) const;
};

// Owns the root and keeps an index of every node for lookups by id. Each client has its own tree, so two logins in
// one process never see each other's nodes.
class TZamtrelNetWorkDiskTree
{
public:
    TZamtrelNetWorkDiskTree();
    ~TZamtrelNetWorkDiskTree();
    TZamtrelNetWorkDiskTree(const TZamtrelNetWorkDiskTree &) = delete;
    TZamtrelNetWorkDiskTree &operator=(const TZamtrelNetWorkDiskTree &) = delete;

    TZamtrelNetWorkDiskDirectory *Root() const { return m_root.get(); }
    // Drops every node and starts again with an empty root (id 0).
    void Reset();

    // The latest node made with this id wins, as with a list scanned from its end.
    TZamtrelNetWorkDiskDirectory *FindDirectory(uint32_t id) const;
    TZamtrelNetWorkDiskFile *FindFile(uint32_t id) const;

    TZamtrelNetWorkDiskDirectory *AddDirectory(TZamtrelNetWorkDiskDirectory *parent, uint32_t id, const QString &name,
                                               TDateTime time);
    TZamtrelNetWorkDiskFile *AddFile(TZamtrelNetWorkDiskDirectory *dir, uint32_t id, const QString &name, qint64 size,
                                     TDateTime createTime, TDateTime modifyTime);
    // Frees a directory with everything below it; the root is never freed.
    void FreeDirectory(TZamtrelNetWorkDiskDirectory *dir);
    void FreeFile(TZamtrelNetWorkDiskFile *file);
    // Frees the files and child directories of dir.
    void FreeContent(TZamtrelNetWorkDiskDirectory *dir);

    int DirectoryCount() const { return int(m_dirs.size()); }
    int FileCount() const { return int(m_files.size()); }

private:
    void forget(TZamtrelNetWorkDiskDirectory *dir, bool self);

    std::unique_ptr<TZamtrelNetWorkDiskDirectory> m_root;
    std::vector<TZamtrelNetWorkDiskDirectory *> m_dirs;
    std::vector<TZamtrelNetWorkDiskFile *> m_files;
};

} // namespace zam::disk
