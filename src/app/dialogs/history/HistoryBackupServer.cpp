/*
 * Runs one history backup upload at a time over the client's file stream and reports its end once
 * to the owner. StartUpload keeps the transmitter's ID in m_id, and later calls look the
 * transmitter up by that number instead of holding a pointer, since the client may free it. The
 * end comes from a queued stream callback or from the one-second watch. Both pass through finish,
 * which clears m_id through StopUpload before it calls the owner.
 */
#include "app/dialogs/history/HistoryBackupServer.h"

#include "base/Logging.h"
#include "client/assembly/ProtocolParts.h"
#include "client/core/ZamtrelClient.h"
#include "client/messages/NoticesPart.h"
#include "client/transfer/ResponsionPart.h"
#include "client/transfer/ResponsionTransmitter.h"
#include "client/transfer/TransferParts.h"

#include <QPointer>

#include <stdexcept>

namespace zam::app {

namespace {

// Null when the client has no transfer parts, so callers test the result; it is looked up again
// for each use and not kept.
TResponsionPart *streamsOf(const TZamtrelClient &client)
{
    TZamtrelTransferParts *parts = TZamtrelTransferParts::Of(client);
    return parts ? &parts->Streams() : nullptr;
}

} // namespace

ServerHistoryBackup::ServerHistoryBackup(TZamtrelClient &client)
    : m_client(client)
{
    // The streams free a transfer when the link drops or it stays idle; nothing else tells of that.
    m_watch.setInterval(1000);
    connect(&m_watch, &QTimer::timeout, this, [this] { watch(); });
}

ServerHistoryBackup::~ServerHistoryBackup()
{
    // The stream callbacks capture this object, so they must be detached from a running
    // transmitter before it goes.
    StopUpload();
}

QString ServerHistoryBackup::BackupUrl() const
{
    // Without the protocol parts the answer reads as no backup: an empty address here, an invalid
    // time from BackupTime.
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    return parts ? parts->Notices().ServerHistoryBackup : QString();
}

QDateTime ServerHistoryBackup::BackupTime() const
{
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    return parts ? parts->Notices().ServerHistoryBackupTime : QDateTime();
}

void ServerHistoryBackup::StartUpload(const QString &fileName)
{
    if (m_id)
        throw std::runtime_error("正在备份消息记录");
    m_client.CheckLogined();
    TResponsionPart *streams = streamsOf(m_client);
    if (!streams)
        throw std::runtime_error("无法连接服务器");
    // The server keeps it as the backup of the login named by the path.
    TFileTransmitter *t = streams->UploadFile(fileName, BackupKind, m_client.OwnLogin());
    // Set only after UploadFile has returned, so an exception up to here leaves Uploading() false
    // and no end is reported.
    m_id = t->ID;
    const uint32_t id = m_id;
    t->OnProgress = [this, id](TResponsionStreamTransmitter *s, int64_t position) {
        if (id == m_id && OnUploadProgress)
            OnUploadProgress(position, s->FileSize);
    };
    // The stream's own calls come from inside its handlers: the end is told once they have returned.
    t->OnCompleted = [this, id](TResponsionStreamTransmitter *) {
        QPointer<ServerHistoryBackup> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, id] {
                // Tested when the queued call runs, not when it is posted: a StopUpload or a newer
                // upload in between changes m_id, and the stale end is dropped.
                if (self && id == self->m_id)
                    self->finish(true, {});
            },
            Qt::QueuedConnection);
    };
    t->OnFailed = [this, id](TResponsionStreamTransmitter *, const QString &message) {
        QPointer<ServerHistoryBackup> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, id, message] {
                if (self && id == self->m_id)
                    self->finish(false, message);
            },
            Qt::QueuedConnection);
    };
    m_watch.start();
    qCInfo(lcHistory) << "history backup upload started:" << t->FileSize << "bytes";
}

void ServerHistoryBackup::StopUpload()
{
    // Zeroing m_id first makes ends that are already queued fail their ID test, and a repeated
    // call finds nothing to stop.
    const uint32_t id = std::exchange(m_id, 0);
    m_watch.stop();
    TResponsionPart *streams = id ? streamsOf(m_client) : nullptr;
    auto *t = streams ? dynamic_cast<TFileTransmitter *>(streams->Find(id)) : nullptr;
    if (!t)
        return;
    // Cleared before Cancel, so nothing it triggers can report an upload that was given up.
    t->OnProgress = nullptr;
    t->OnCompleted = nullptr;
    t->OnFailed = nullptr;
    if (!t->Finished)
        t->Cancel();
}

void ServerHistoryBackup::watch()
{
    if (!m_id)
        return;
    TResponsionPart *streams = streamsOf(m_client);
    auto *t = streams ? dynamic_cast<TFileTransmitter *>(streams->Find(m_id)) : nullptr;
    if (t && m_client.Connected())
        return;
    // A finished upload whose end is already queued keeps that end.
    if (t && t->Finished)
        return;
    finish(false, m_client.Connected() ? QStringLiteral("传输已中断") : QStringLiteral("与服务器的连接已断开"));
}

void ServerHistoryBackup::finish(bool ok, const QString &reason)
{
    // Comes before the callbacks, so the owner already sees Uploading() as false when it is told.
    StopUpload();
    qCInfo(lcHistory) << "history backup upload" << (ok ? "completed" : "failed:") << reason;
    if (ok) {
        if (OnUploadCompleted)
            OnUploadCompleted();
    } else if (OnUploadFailed) {
        OnUploadFailed(reason);
    }
}

} // namespace zam::app
