/*
 * Offers one file to the disk server, streams it once the server answers and reports how it ended.
 * The constructor opens the file and sends the offer, HandleAnswer starts the stream, and the
 * stream's events come back through callbacks set in the constructor. Completion and abort both
 * set m_ended before they report, so a later Cancel does nothing.
 */
#include "client/transfer/DiskUploadTransmitter.h"

#include "base/Exception.h"
#include "base/Logging.h"
#include "client/disk/NetWorkDiskProtocol.h"
#include "client/net/BlockingTCPClient.h"

#include <QFileInfo>

namespace zam::transfer {

void TNetWorkFileTransmitter::Stream::SendServer(const QByteArray &frame)
{
    try {
        m_link.Send(frame);
    } catch (const std::exception &e) {
        // The link's end reaches the disk client, which cancels its uploads.
        qCInfo(lcTransfer) << "disk stream frame not sent:" << e.what();
    }
}

TNetWorkFileTransmitter::TNetWorkFileTransmitter(TBlockingTCPClient &link, const QString &path, uint32_t directoryId,
                                                 const QString &missionId, uint32_t id,
                                                 std::shared_ptr<TNetWorkFileTransmitterFactory::Registry> registry)
    : m_stream(link, id)
    , m_missionId(missionId)
    , m_directoryId(directoryId)
    , m_fileName(QFileInfo(path).fileName())
    , m_registry(std::move(registry))
{
    QString error;
    if (!m_stream.OpenSource(path, &error))
        throw zam::Exception(error);
    const QByteArray offer = zam::disk::UploadOfferFrame(directoryId, m_stream.FileSize, id, m_fileName);
    // This check comes before the upload is registered, so a refused name leaves no entry in the
    // map.
    if (offer.isEmpty())
        throw zam::Exception(QStringLiteral("文件名太长"));
    // Capturing this is sound because m_stream is a member and its callbacks go with the upload.
    m_stream.OnProgress = [this](TResponsionStreamTransmitter *, int64_t position) {
        if (OnProgress)
            OnProgress(this, position);
    };
    m_stream.OnCompleted = [this](TResponsionStreamTransmitter *) {
        m_ended = true;
        if (OnCompleted)
            OnCompleted(this);
    };
    // A file that can no longer be read ends the upload as a cancel would, so the server stops waiting for it.
    m_stream.OnFailed = [this](TResponsionStreamTransmitter *, const QString &) { abort(); };
    m_registry->byId[id] = this;
    link.Send(offer);
}

TNetWorkFileTransmitter::~TNetWorkFileTransmitter()
{
    m_registry->byId.erase(m_stream.ID);
}

void TNetWorkFileTransmitter::HandleAnswer(uint32_t serverId, uint32_t fileId)
{
    // A repeated answer would start the stream again, and one arriving after a cancel would revive
    // an ended upload.
    if (m_started || m_ended)
        return;
    m_started = true;
    m_fileId = fileId;
    m_stream.StartSending(serverId);
}

void TNetWorkFileTransmitter::Cancel()
{
    abort();
}

void TNetWorkFileTransmitter::abort()
{
    if (m_ended)
        return;
    // Set before the calls below, so that a Cancel made from the OnAborted handler returns at the
    // check above.
    m_ended = true;
    m_stream.Cancel();
    if (OnAborted)
        OnAborted(this);
}

} // namespace zam::transfer
