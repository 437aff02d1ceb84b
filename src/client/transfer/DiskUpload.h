#pragma once

#include "client/disk/NetWorkDiskUpload.h"

#include <cstdint>
#include <map>
#include <memory>

namespace zam::disk {
class TZamtrelNetWorkDiskClient;
}

// Uploads to the network disk: the offer (6) on the disk client's own link, then the stop-and-wait stream of the
// server transfers (19 one block at a time, 20 naming the next offset), cancelled with 7. The disk client owns each
// upload and routes its link's 6, 19 and 20 to the factory, all on the main thread.
namespace zam::transfer {

class TNetWorkFileTransmitter;

class TNetWorkFileTransmitterFactory : public zam::disk::INetWorkDiskUploadFactory
{
public:
    TNetWorkFileTransmitterFactory();
    ~TNetWorkFileTransmitterFactory() override;

    std::unique_ptr<zam::disk::INetWorkDiskUpload> CreateUpload(TBlockingTCPClient &link, const QString &fileName,
                                                                uint32_t directoryId,
                                                                const QString &missionId) override;
    void HandleUploadAnswer(const QByteArray &payload) override;
    // The disk sends nothing down this link: its files come over HTTP. A block is dropped.
    void HandleDataBlock(const QByteArray &payload) override;
    void HandleBlockAck(const QByteArray &payload) override;

    // Uploads alive (created and not yet freed by the disk client).
    int Count() const;

    // The uploads by their own id; shared with each upload, which leaves it when freed.
    struct Registry
    {
        std::map<uint32_t, TNetWorkFileTransmitter *> byId;
    };

private:
    std::shared_ptr<Registry> m_registry;
};

// Makes client's uploads go through the stream.
void UseStreamUploads(zam::disk::TZamtrelNetWorkDiskClient &client);

} // namespace zam::transfer
