/*
 * Creates uploads to the network disk and routes the link's incoming frames to them. The factory
 * and its uploads share one registry, which an upload enters in its constructor and leaves in its
 * destructor. The answer to an offer is matched by the upload's own id and brings the server's id,
 * by which later acknowledgements are matched.
 */
#include "client/transfer/DiskUpload.h"

#include "client/disk/NetWorkDiskClient.h"
#include "client/disk/NetWorkDiskProtocol.h"
#include "client/transfer/DiskUploadTransmitter.h"
#include "client/transfer/ResponsionFrames.h"

#include <QRandomGenerator>

namespace zam::transfer {

TNetWorkFileTransmitterFactory::TNetWorkFileTransmitterFactory()
    : m_registry(std::make_shared<Registry>())
{
}

TNetWorkFileTransmitterFactory::~TNetWorkFileTransmitterFactory() = default;

std::unique_ptr<zam::disk::INetWorkDiskUpload> TNetWorkFileTransmitterFactory::CreateUpload(TBlockingTCPClient &link,
                                                                                            const QString &fileName,
                                                                                            uint32_t directoryId,
                                                                                            const QString &missionId)
{
    uint32_t id;
    // An id still in the map is drawn again: a duplicate would replace the other upload's entry
    // and take its answer.
    do
        id = QRandomGenerator::global()->generate();
    while (id == 0 || m_registry->byId.count(id));
    return std::make_unique<TNetWorkFileTransmitter>(link, fileName, directoryId, missionId, id, m_registry);
}

void TNetWorkFileTransmitterFactory::HandleUploadAnswer(const QByteArray &payload)
{
    const auto answer = zam::disk::ParseUploadAnswer(payload);
    if (!answer)
        return;
    const auto it = m_registry->byId.find(answer->uploaderId);
    // An answer for an upload already freed finds no entry and is ignored.
    if (it != m_registry->byId.end())
        it->second->HandleAnswer(answer->serverId, answer->fileId);
}

void TNetWorkFileTransmitterFactory::HandleDataBlock(const QByteArray &)
{
}

void TNetWorkFileTransmitterFactory::HandleBlockAck(const QByteArray &payload)
{
    const auto ack = ParseStreamAck(payload);
    if (!ack)
        return;
    // The acknowledgement names the server's id: the upload it answered is the started one with that peer.
    for (const auto &[id, upload] : m_registry->byId) {
        // An upload still waiting for its answer has no server id to compare, so Started is tested
        // first.
        if (upload->Started() && upload->PeerID() == ack->receiverId) {
            // The loop must not go on after this call: a completion handler that frees the upload
            // would erase its entry from the map being walked.
            upload->HandleAck(ack->nextOffset);
            return;
        }
    }
}

int TNetWorkFileTransmitterFactory::Count() const
{
    return int(m_registry->byId.size());
}

void UseStreamUploads(zam::disk::TZamtrelNetWorkDiskClient &client)
{
    client.SetUploadFactory(std::make_shared<TNetWorkFileTransmitterFactory>());
}

} // namespace zam::transfer
