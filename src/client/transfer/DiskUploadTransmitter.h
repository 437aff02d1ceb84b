#pragma once

#include "client/disk/NetWorkDiskUpload.h"
#include "client/transfer/DiskUpload.h"
#include "client/transfer/ResponsionTransmitter.h"

#include <memory>

namespace zam::transfer {

// One file going up to the network disk. The stream part is the server transfers' stop-and-wait sender, with its
// frames sent on the disk link instead of the messaging server's.
class TNetWorkFileTransmitter : public zam::disk::INetWorkDiskUpload
{
public:
    // Opens the file (raises the file system's text when it cannot) and sends the offer.
    TNetWorkFileTransmitter(TBlockingTCPClient &link, const QString &path, uint32_t directoryId,
                            const QString &missionId, uint32_t id,
                            std::shared_ptr<TNetWorkFileTransmitterFactory::Registry> registry);
    ~TNetWorkFileTransmitter() override;

    QString MissionID() const override { return m_missionId; }
    uint32_t DirectoryID() const override { return m_directoryId; }
    uint32_t FileID() const override { return m_fileId; }
    QString FileName() const override { return m_fileName; }
    qint64 FileSize() const override { return m_stream.FileSize; }
    uint32_t LastActiveTick() const override { return m_stream.LastActiveTick; }
    void Cancel() override;

    uint32_t ID() const { return m_stream.ID; }
    uint32_t PeerID() const { return m_stream.PeerID; }
    bool Started() const { return m_started; }

    // The server's answer: its id for the stream and the new file's id; the first block leaves.
    void HandleAnswer(uint32_t serverId, uint32_t fileId);
    void HandleAck(int64_t offset) { m_stream.HandleAck(offset); }

private:
    class Stream : public TResponsionStreamTransmitter
    {
    public:
        Stream(TBlockingTCPClient &link, uint32_t id)
            : TResponsionStreamTransmitter(id, false)
            , m_link(link)
        {
        }
        using TResponsionStreamTransmitter::OpenSource;

    protected:
        void SendServer(const QByteArray &frame) override;

    private:
        TBlockingTCPClient &m_link;
    };

    // Ends the upload once: stops the stream, tells the server, reports it aborted.
    void abort();

    Stream m_stream;
    QString m_missionId;
    uint32_t m_directoryId;
    uint32_t m_fileId = 0;
    QString m_fileName;
    bool m_started = false;
    bool m_ended = false;
    std::shared_ptr<TNetWorkFileTransmitterFactory::Registry> m_registry;
};

} // namespace zam::transfer
