/*
 * Puts the network-disk client behind the interface the disk page works with. Commands are
 * forwarded; answers are read from the client at each call, and its directory and file objects are
 * copied into plain structs, so the page gets ids instead of pointers into the tree. OpenDirectory
 * turns such an id back into a tree node. Connect takes only a name and a password, the address
 * coming from SetServer.
 */
#include "app/disk/DiskClientAdapter.h"

#include "client/disk/NetWorkDiskClient.h"

#include <QStringList>

#include <stdexcept>

using namespace zam::disk;

namespace zam::app::disk {

DiskClientAdapter::DiskClientAdapter(TZamtrelNetWorkDiskClient &client)
    : m_client(client)
{
}

void DiskClientAdapter::SetServer(const QString &host, int port, const TProxy &proxy)
{
    m_client.Link().SetHost(host);
    m_client.Link().SetPort(port);
    m_client.Link().Proxy() = proxy;
}

bool DiskClientAdapter::Connected() const { return m_client.LoggedIn(); }
bool DiskClientAdapter::Connecting() const { return m_client.LoggingIn(); }
QString DiskClientAdapter::UserName() const { return m_client.UserName(); }
qint64 DiskClientAdapter::UsedSpace() const { return m_client.UsedSpace(); }
qint64 DiskClientAdapter::TotalSpace() const { return m_client.TotalSpace(); }

// Null is allowed and gives a default DiskDirInfo, which is what Current() returns while the
// client has no current directory.
DiskDirInfo DiskClientAdapter::Info(const TZamtrelNetWorkDiskDirectory *dir)
{
    DiskDirInfo info;
    if (!dir)
        return info;
    info.id = dir->Id;
    info.parentId = dir->ParentId;
    info.name = dir->Name;
    info.hasParent = dir->Parent != nullptr;
    // False both without a parent and with a parent whose Listed flag is unset; hasParent tells
    // the two apart.
    info.parentListed = dir->Parent && dir->Parent->Listed;
    return info;
}

// Unlike Info, this needs a non-null file.
DiskEntry DiskClientAdapter::Entry(const TZamtrelNetWorkDiskFile *f)
{
    DiskEntry e;
    e.isDir = false;
    e.id = f->Id;
    e.name = f->Name;
    e.size = f->Size;
    e.createTime = f->CreateTime;
    e.modifyTime = f->ModifyTime;
    return e;
}

DiskDirInfo DiskClientAdapter::Current() const { return Info(m_client.CurrentDirectory()); }

QString DiskClientAdapter::CurrentPath() const
{
    QStringList parts;
    for (auto *d = m_client.CurrentDirectory(); d; d = d->Parent)
        parts.prepend(d->Name + "\\");
    return parts.join(QString());
}

QList<DiskEntry> DiskClientAdapter::Entries() const
{
    QList<DiskEntry> out;
    auto *cur = m_client.CurrentDirectory();
    if (!cur)
        return out;
    out.reserve(int(cur->Directories.size() + cur->Files.size()));
    for (const auto &d : cur->Directories) {
        DiskEntry e;
        e.isDir = true;
        e.id = d->Id;
        e.name = d->Name;
        // A directory has a single Time, so it fills both fields; size keeps its default.
        e.createTime = e.modifyTime = d->Time;
        out << e;
    }
    for (const auto &f : cur->Files)
        out << Entry(f.get());
    return out;
}

void DiskClientAdapter::Connect(const QString &userName, const QString &password) { m_client.Login(userName, password); }
void DiskClientAdapter::Disconnect() { m_client.Disconnect(); }
void DiskClientAdapter::ReloadRoot() { m_client.ReloadRoot(); }

void DiskClientAdapter::OpenDirectory(uint32_t id)
{
    // An id that is not in the tree is ignored.
    if (auto *d = m_client.Tree().FindDirectory(id))
        m_client.OpenDirectory(d);
}

void DiskClientAdapter::OpenParent()
{
    if (auto *cur = m_client.CurrentDirectory(); cur && cur->Parent)
        m_client.OpenDirectory(cur->Parent);
}

void DiskClientAdapter::NewDirectory(const QString &name) { m_client.NewDirectory(name); }
void DiskClientAdapter::Rename(uint8_t kind, uint32_t id, const QString &name) { m_client.Rename(kind, id, name); }
void DiskClientAdapter::Delete(const QString &keys) { m_client.Delete(keys); }
void DiskClientAdapter::RequestUsedSpace() { m_client.RequestUsedSpaceSize(); }

// Throws std::runtime_error when not logged in, so the caller has to catch it; the login test must
// stay ahead of the client call.
void DiskClientAdapter::UploadFile(const QString &path, uint32_t dirId, const QString &missionId)
{
    // The client drops an upload without a word when it is not logged in; the queue must hear of it.
    if (!m_client.LoggedIn())
        throw std::runtime_error("网络硬盘连接已断开");
    m_client.UploadFile(path, dirId, missionId);
}

void DiskClientAdapter::CancelUpload(const QString &missionId) { m_client.CancelUpload(missionId); }
void DiskClientAdapter::DownloadFile(uint32_t fileId, const QString &localFile) { m_client.DownloadFile(fileId, localFile); }
void DiskClientAdapter::CancelDownload() { m_client.CancelDownload(); }

} // namespace zam::app::disk
