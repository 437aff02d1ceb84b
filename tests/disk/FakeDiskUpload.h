/*
 * Declares an upload that is driven entirely by the replies handed to it, and the factory that
 * creates such uploads and passes those replies on. The caller owns each upload, while the factory
 * keeps plain pointers to the living ones, so the factory must outlive its uploads.
 */
#pragma once

#include "client/disk/NetWorkDiskUpload.h"

#include <QFile>

#include <memory>
#include <vector>

namespace zamtest {

// A stand-in for the block-and-acknowledge upload stream on the disk link: offer (6), one block of at most 4096 bytes
// in flight (19), the next when the acknowledgement (20) names its offset. Enough to drive the disk client's side.
class FakeDiskUpload : public zam::disk::INetWorkDiskUpload
{
public:
    FakeDiskUpload(zam::TBlockingTCPClient &link, const QString &path, uint32_t dir, const QString &mission,
                   std::vector<FakeDiskUpload *> &registry);
    ~FakeDiskUpload() override;

    QString MissionID() const override { return m_mission; }
    uint32_t DirectoryID() const override { return m_dir; }
    uint32_t FileID() const override { return m_fileId; }
    QString FileName() const override;
    qint64 FileSize() const override { return m_size; }
    uint32_t LastActiveTick() const override { return m_lastActive; }
    void Cancel() override;

    // Chosen on this side and sent in the offer; the upload answer is matched against it.
    uint32_t Id = 0;
    // Taken from the upload answer; acknowledgements are matched against this id, not Id.
    uint32_t PeerId = 0;
    bool Cancelled = false;
    void answer(uint32_t peer, uint32_t fileId);
    void ack(quint64 next);

private:
    void sendBlock(quint64 offset);

    zam::TBlockingTCPClient &m_link;
    QFile m_file;
    QString m_mission;
    uint32_t m_dir;
    uint32_t m_fileId = 0;
    qint64 m_size = 0;
    // Renewed by the upload answer and by each acknowledgement, not by sending a block.
    uint32_t m_lastActive;
    // Refers to the factory's live list, which the destructor still needs.
    std::vector<FakeDiskUpload *> &m_registry;
};

class FakeDiskUploadFactory : public zam::disk::INetWorkDiskUploadFactory
{
public:
    std::unique_ptr<zam::disk::INetWorkDiskUpload> CreateUpload(zam::TBlockingTCPClient &link, const QString &fileName,
                                                                uint32_t directoryId,
                                                                const QString &missionId) override;
    void HandleUploadAnswer(const QByteArray &payload) override;
    void HandleDataBlock(const QByteArray &) override { ++dataBlocks; }
    void HandleBlockAck(const QByteArray &payload) override;

    std::vector<FakeDiskUpload *> live;
    int dataBlocks = 0;
};

} // namespace zamtest
