#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace zam {
class TBlockingTCPClient;
}

// The seam between the network-disk client and the block-and-acknowledge upload that runs on its link. The client
// creates uploads through a factory and routes the link's upload frames to it; the upload stream itself lives with the
// other stream transmitters.
namespace zam::disk {

class INetWorkDiskUpload
{
public:
    virtual ~INetWorkDiskUpload() = default;

    virtual QString MissionID() const = 0;
    virtual uint32_t DirectoryID() const = 0;
    // The server's id of the new file; known once the server has answered the offer.
    virtual uint32_t FileID() const = 0;
    // Without folder.
    virtual QString FileName() const = 0;
    virtual qint64 FileSize() const = 0;
    virtual uint32_t LastActiveTick() const = 0;
    // Stops sending, fires OnAborted and tells the server.
    virtual void Cancel() = 0;

    std::function<void(INetWorkDiskUpload *)> OnCompleted;
    std::function<void(INetWorkDiskUpload *)> OnAborted;
    std::function<void(INetWorkDiskUpload *, qint64 position)> OnProgress;
};

class INetWorkDiskUploadFactory
{
public:
    virtual ~INetWorkDiskUploadFactory() = default;
    // Opens the file and sends the offer on link; throws std::exception (a file that cannot be read) to the caller.
    virtual std::unique_ptr<INetWorkDiskUpload> CreateUpload(TBlockingTCPClient &link, const QString &fileName,
                                                             uint32_t directoryId, const QString &missionId) = 0;
    // Payloads (after the 3-byte header) of the link's frames 6 (answer), 19 (block) and 20 (acknowledgement).
    virtual void HandleUploadAnswer(const QByteArray &payload) = 0;
    virtual void HandleDataBlock(const QByteArray &payload) = 0;
    virtual void HandleBlockAck(const QByteArray &payload) = 0;
};

} // namespace zam::disk
