/*
 * Declares the bridge through which the disk page drives a network-disk client it does not own.
 * Queries and commands override IDiskRemote, while SetServer is the adapter's own and is called by
 * code that holds this type rather than the interface.
 */
#pragma once

// The disk page's remote over the real network-disk client.

#include "app/disk/DiskRemote.h"
#include "client/net/Proxy.h"

namespace zam::disk {
// Forward declarations are enough for the references and pointers below, so includers of this
// header need not pull in the client's.
class TZamtrelNetWorkDiskClient;
class TZamtrelNetWorkDiskDirectory;
class TZamtrelNetWorkDiskFile;
} // namespace zam::disk

namespace zam::app::disk {

class DiskClientAdapter : public IDiskRemote
{
public:
    explicit DiskClientAdapter(zam::disk::TZamtrelNetWorkDiskClient &client);

    // The disk server the messaging server announced at login, and the proxy of the messaging link.
    void SetServer(const QString &host, int port, const TProxy &proxy);

    bool Connected() const override;
    bool Connecting() const override;
    QString UserName() const override;
    qint64 UsedSpace() const override;
    qint64 TotalSpace() const override;
    DiskDirInfo Current() const override;
    QString CurrentPath() const override;
    QList<DiskEntry> Entries() const override;
    void Connect(const QString &userName, const QString &password) override;
    void Disconnect() override;
    void ReloadRoot() override;
    void OpenDirectory(uint32_t id) override;
    void OpenParent() override;
    void NewDirectory(const QString &name) override;
    void Rename(uint8_t kind, uint32_t id, const QString &name) override;
    void Delete(const QString &keys) override;
    void RequestUsedSpace() override;
    void UploadFile(const QString &path, uint32_t dirId, const QString &missionId) override;
    void CancelUpload(const QString &missionId) override;
    void DownloadFile(uint32_t fileId, const QString &localFile) override;
    void CancelDownload() override;

    // Static, so a caller can convert a directory or a file without having an adapter.
    static DiskDirInfo Info(const zam::disk::TZamtrelNetWorkDiskDirectory *dir);
    static DiskEntry Entry(const zam::disk::TZamtrelNetWorkDiskFile *file);

private:
    // Held by reference: the client must outlive the adapter.
    zam::disk::TZamtrelNetWorkDiskClient &m_client;
};

} // namespace zam::app::disk
