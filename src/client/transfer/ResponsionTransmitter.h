#pragma once

#include "client/core/TransmitterRegistry.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class IZamtrelPartHost;

// One file between this client and the messaging server, stop and wait: a block of at most 4096 bytes (19), then
// the acknowledgement naming the next offset (20). A download is written to a temporary file that replaces the
// target only when the last block is in; the sender reads at the offset the acknowledgement names.
class TResponsionStreamTransmitter : public ITransmitter
{
public:
    static constexpr int BlockLimit = 4096;
    static constexpr uint32_t IdleLimit = 120000;

    TResponsionStreamTransmitter(IZamtrelPartHost &host, uint32_t id, bool isReceiver);
    // A stream on a link of its own (the network disk): its subclass sends every frame through SendServer.
    TResponsionStreamTransmitter(uint32_t id, bool isReceiver);
    uint32_t TransmitterID() const override { return ID; }
    void Stop() override {}

    const uint32_t ID;
    uint32_t PeerID = 0;
    int64_t FileSize = 0;
    const bool IsReceiver;
    bool Cancelled = false;
    bool Finished = false;
    uint32_t LastActiveTick = 0;
    std::function<void(TResponsionStreamTransmitter *Sender, int64_t Position)> OnProgress;
    std::function<void(TResponsionStreamTransmitter *Sender)> OnCompleted;
    std::function<void(TResponsionStreamTransmitter *Sender, const QString &Message)> OnFailed;

    // Sender, once the answer named the peer.
    void StartSending(uint32_t peerId);
    // 20 for this sender: the next offset; anything but a step forward within the file is ignored.
    void HandleAck(int64_t offset);
    // 19 for this receiver: only the block at the offset reached so far is taken.
    void HandleBlock(int64_t offset, const QByteArray &data);
    void Cancel();

protected:
    // Sender: the file to read. Receiver: the temporary file in front of target.
    bool OpenSource(const QString &path, QString *error);
    bool OpenTarget(const QString &target, int64_t size, uint32_t peerId, QString *error);
    virtual void SendServer(const QByteArray &frame);
    virtual void DoCompleted();
    // Receiver, after the file is in place: an error text when its content is not acceptable (it is then removed).
    virtual QString CheckReceived() { return QString(); }
    void Fail(const QString &message);

    IZamtrelPartHost *m_host = nullptr;

private:
    void sendBlock(int64_t offset);
    void progress(int64_t position);

    QFile m_source;
    std::unique_ptr<QSaveFile> m_target;
    int64_t m_reached = 0;
    int64_t m_sentOffset = -1;
    uint32_t m_progressTick = 0;
};

// A file offered by the server ('$') or to it.
class TFileTransmitter : public TResponsionStreamTransmitter
{
public:
    // Upload: opens the file (raises the file system's text when it cannot).
    TFileTransmitter(IZamtrelPartHost &host, uint32_t id, const QString &path, uint8_t kind, const QString &serverPath);
    // Download into localPath (checked by the caller).
    TFileTransmitter(IZamtrelPartHost &host, uint32_t id, const QString &localPath, int64_t size, uint32_t serverId,
                     uint8_t kind, const QString &serverPath);

    // Upload: the offer; the name goes without folder and without spaces.
    void SendFileRequest();
    // Download: opens the temporary file and, for a plain file, answers '%'. False with the reason when it cannot.
    bool Begin(QString *error);

    uint8_t Kind = 0;
    QString ServerPath;
    QString FileName; // upload: the source; download: the local file
};

// A head image: ours going up (17, answered by 18), or another user's coming down (17 from the server).
class THeadImageTransmitter : public TResponsionStreamTransmitter
{
public:
    static constexpr int64_t SizeLimit = 51200;

    // Upload of our own image: raises "头像仅支持 BMP/GIF/JPG 格式的文件" or "图片大小不允许超过50K".
    THeadImageTransmitter(IZamtrelPartHost &host, uint32_t id, const QString &loginName, const QString &sourcePath);
    // Download into cacheFile.
    THeadImageTransmitter(IZamtrelPartHost &host, uint32_t id, const QString &loginName, const QString &cacheFile,
                          int64_t size, uint32_t serverId, uint8_t imageType, const QString &imageKey);

    void SendHeadImageOffer();
    bool Begin(QString *error);

    QString LoginName;
    uint8_t ImageType = 0;
    QString ImageKey;
    QString CacheFile;

    // The type by extension: 0 JPEG, 1 GIF, 2 BMP, -1 anything else.
    static int TypeOf(const QString &path);
    static QString ExtensionOf(uint8_t type);

protected:
    QString CheckReceived() override;
};
