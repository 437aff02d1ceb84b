/*
 * Replaces the disk connection and the user's dialogs, so that page and queue code can run without
 * a server or a person. FakeDiskRemote keeps a tree of nodes and a current folder, and its
 * callbacks run inside the call that triggers them. Uploads, downloads, renames and deletes are
 * recorded in calls but leave the tree as it is. FakeDiskAsks answers questions from lists the
 * test fills beforehand and falls back to cancelling or aborting when they run out.
 */
#pragma once

// An in-memory disk for the queue and page tests: folders and files by id, every call recorded as a line. Listings
// are answered at once, as the client does for a folder it has listed before.

#include "app/disk/DiskRemote.h"

#include <QMap>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace zam::test {

class FakeDiskRemote : public app::disk::IDiskRemote
{
public:
    struct Node
    {
        bool isDir = true;
        uint32_t parent = 0;
        QString name;
        qint64 size = 0;
    };

    // The root is its own parent, so a walk upwards must stop on id 0 and not wait for a missing
    // parent.
    FakeDiskRemote() { nodes[0] = {true, 0, "", 0}; }

    uint32_t addDir(uint32_t parent, const QString &name)
    {
        // Folders and files draw from one counter, so an id names a single node; the first is 101.
        nodes[++lastId] = {true, parent, name, 0};
        return lastId;
    }
    uint32_t addFile(uint32_t dir, const QString &name, qint64 size = 10)
    {
        nodes[++lastId] = {false, dir, name, size};
        return lastId;
    }

    bool Connected() const override { return connected; }
    bool Connecting() const override { return false; }
    QString UserName() const override { return "alice"; }
    qint64 UsedSpace() const override { return 5 * 1048576; }
    qint64 TotalSpace() const override { return 100 * 1048576; }
    app::disk::DiskDirInfo Current() const override
    {
        app::disk::DiskDirInfo i;
        i.id = current;
        // Indexing a const QMap returns a default value for a missing key and inserts nothing, so
        // an unknown id reads as a nameless child of the root.
        i.parentId = nodes[current].parent;
        i.name = nodes[current].name;
        i.hasParent = current != 0;
        i.parentListed = current != 0;
        return i;
    }
    QString CurrentPath() const override
    {
        QString p;
        for (uint32_t d = current;; d = nodes[d].parent) {
            // The separator follows each name and the root's name is empty, so the root gives "\"
            // and docs inside it "\docs\".
            p.prepend(nodes[d].name + "\\");
            if (d == 0)
                break;
        }
        return p;
    }
    QList<app::disk::DiskEntry> Entries() const override
    {
        QList<app::disk::DiskEntry> dirs, files;
        for (auto it = nodes.begin(); it != nodes.end(); ++it) {
            // The root has parent 0 and would otherwise be listed inside itself.
            if (it.key() == 0 || it->parent != current)
                continue;
            app::disk::DiskEntry e;
            e.isDir = it->isDir;
            e.id = it.key();
            e.name = it->name;
            e.size = it->size;
            (e.isDir ? dirs : files) << e;
        }
        // Folders come first, and each group is in id order because QMap iterates by key.
        return dirs + files;
    }
    void Connect(const QString &u, const QString &) override { calls << "connect " + u; }
    void Disconnect() override { calls << "disconnect"; }
    void ReloadRoot() override { OpenDirectory(0); }
    void OpenDirectory(uint32_t id) override
    {
        calls << "open " + path(id);
        // Must be set before onListed runs, since the handler may read Current() and Entries() at
        // once.
        current = id;
        if (onListed)
            onListed();
    }
    void OpenParent() override { OpenDirectory(nodes[current].parent); }
    void NewDirectory(const QString &name) override
    {
        calls << "mkdir " + name;
        const uint32_t id = addDir(current, name);
        if (onNewDir) {
            app::disk::DiskDirInfo i;
            i.id = id;
            i.parentId = current;
            i.name = name;
            i.hasParent = true;
            onNewDir(i);
        }
    }
    void Rename(uint8_t kind, uint32_t id, const QString &name) override
    {
        calls << QString("rename %1 %2 %3").arg(kind).arg(path(id), name);
    }
    void Delete(const QString &keys) override
    {
        QStringList names;
        // Keys are separated by line breaks; the first character of each is dropped and the rest
        // read as the id, so one character followed by 101 names node 101.
        for (const QString &k : keys.split('\n', Qt::SkipEmptyParts))
            names << path(k.mid(1).toUInt());
        calls << "delete " + names.join(",");
    }
    void RequestUsedSpace() override { calls << "space"; }
    void UploadFile(const QString &p, uint32_t dirId, const QString &) override
    {
        const QString name = p.section('/', -1);
        // A count of 2 makes the first two offers throw and lets the third be recorded; a failed
        // offer leaves no line in calls.
        if (failUploads.contains(name) && failUploads[name]-- > 0)
            throw std::runtime_error("磁盘读取错误");
        calls << "upload " + name + " > " + path(dirId);
    }
    void CancelUpload(const QString &id) override { calls << "cancel upload " + id.section('/', -1); }
    void DownloadFile(uint32_t fileId, const QString &localFile) override
    {
        // Keeps the last two parts, such as dl/a.bin, so the leading temporary path stays out of
        // the line.
        calls << "download " + path(fileId) + " > " + localFile.section('/', -2);
    }
    void CancelDownload() override { calls << "cancel download"; }

    QString path(uint32_t id) const
    {
        if (id == 0)
            return "/";
        QString p;
        for (uint32_t d = id; d != 0; d = nodes[d].parent)
            p.prepend("/" + nodes[d].name);
        return p;
    }

    QMap<uint32_t, Node> nodes;
    uint32_t lastId = 100;
    uint32_t current = 0;
    bool connected = true;
    QStringList calls;
    QMap<QString, int> failUploads; // file name -> how many offers fail
    std::function<void()> onListed;
    std::function<void(const app::disk::DiskDirInfo &)> onNewDir;
};

// Scripted answers of the page's questions.
class FakeDiskAsks : public app::disk::IDiskAsks
{
public:
    int AskReplace(const QString &name) override
    {
        asked << "replace " + name;
        // Both kinds of question take from the same list, so replies must stand in the order the
        // questions come up.
        return replies.isEmpty() ? app::disk::ReplaceCancel : replies.takeFirst();
    }
    int AskAbortRetryIgnore(const QString &text) override
    {
        // Joins the two paragraphs with one space; a text without a blank line gets a trailing
        // space.
        asked << text.section("\r\n\r\n", 0, 0) + " " + text.section("\r\n\r\n", 1);
        return replies.isEmpty() ? app::disk::AnswerAbort : replies.takeFirst();
    }
    bool InputText(const QString &caption, const QString &, QString &value) override
    {
        asked << "input " + caption;
        if (inputs.isEmpty())
            return false;
        value = inputs.takeFirst();
        return true;
    }
    QStringList ChooseUploadFiles() override { return uploadChoice; }
    QString ChooseFolder() override { return folderChoice; }
    QString ChooseSaveFile(const QString &name) override { return saveFolder.isEmpty() ? QString() : saveFolder + "/" + name; }

    QList<int> replies;
    QStringList inputs;
    QStringList asked;
    QStringList uploadChoice;
    QString folderChoice;
    QString saveFolder;
};

} // namespace zam::test
