/*
 * Carries one team upload from request to end: the mission starts a transport, turns its progress
 * into scripts for the team's page, and ends by completion or by Stop. The transport wraps a
 * transmitter owned by the client's streams and passes its events on through three callbacks.
 * Completion and failure are queued to the event loop, while progress is handled inside the
 * transfer's event. The stopped and finished flags keep late events from ending an upload twice.
 */
#include "app/chat/files/TeamUploadMission.h"

#include "app/services/DiskTexts.h"
#include "app/chat/files/OfflineFileMission.h"
#include "client/transfer/ResponsionPart.h"
#include "client/transfer/ResponsionTransmitter.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMetaObject>

#include <exception>
#include <stdexcept>

namespace zam::app::disk {

ServerStreamTeamUpload::ServerStreamTeamUpload(TResponsionPart &streams)
    : m_streams(streams)
{
}

ServerStreamTeamUpload::~ServerStreamTeamUpload()
{
    Stop();
}

void ServerStreamTeamUpload::Start(const QString &fileName, const QString &teamId)
{
    // Mode 3: a file for a team's shared space, the team id as the server path.
    TFileTransmitter *t = m_streams.UploadFile(fileName, 3, teamId);
    if (!t)
        throw std::runtime_error("无法发送文件");
    // Only the id is kept, because the streams own the transmitter and may free it; later calls
    // find it again through transmitter().
    m_id = t->ID;
    t->OnProgress = [this](TResponsionStreamTransmitter *, int64_t position) {
        if (OnProgress)
            OnProgress(position);
    };
    t->OnCompleted = [this](TResponsionStreamTransmitter *) {
        if (OnCompleted)
            OnCompleted();
    };
    t->OnFailed = [this](TResponsionStreamTransmitter *, const QString &message) {
        if (OnFailed)
            OnFailed(message);
    };
    // The request goes out last, so that no event can arrive before the callbacks are set.
    t->SendFileRequest();
}

TFileTransmitter *ServerStreamTeamUpload::transmitter() const
{
    return m_id ? dynamic_cast<TFileTransmitter *>(m_streams.Find(m_id)) : nullptr;
}

qint64 ServerStreamTeamUpload::FileSize() const
{
    auto *t = transmitter();
    return t ? t->FileSize : 0;
}

uint32_t ServerStreamTeamUpload::PeerId() const
{
    auto *t = transmitter();
    return t ? t->PeerID : 0;
}

void ServerStreamTeamUpload::Stop()
{
    TFileTransmitter *t = transmitter();
    // With the id cleared first, Running() turns false and a second Stop, such as the
    // destructor's, finds nothing to do.
    m_id = 0;
    if (!t)
        return;
    // The callbacks capture this object, so they are removed before the cancel: it cannot come
    // back as a failure, nor reach a destroyed object.
    t->OnProgress = nullptr;
    t->OnCompleted = nullptr;
    t->OnFailed = nullptr;
    if (!t->Finished)
        t->Cancel();
}

TeamUploadMission::TeamUploadMission(ITeamUploadHost &host, std::unique_ptr<ITeamUploadTransport> transport,
                                     const QString &fileName, const QString &teamId, const QString &requestText)
    : Id(OfflineFileMission::NewId())
    , FileName(fileName)
    , TeamId(teamId)
    , RequestText(requestText)
    , m_host(host)
    , m_transport(std::move(transport))
{
}

TeamUploadMission::~TeamUploadMission()
{
    if (m_transport) {
        m_transport->OnProgress = nullptr;
        m_transport->OnCompleted = nullptr;
        m_transport->OnFailed = nullptr;
        m_transport->Stop();
    }
}

qint64 TeamUploadMission::now() const
{
    return Now ? Now() : QDateTime::currentMSecsSinceEpoch();
}

QString TeamUploadMission::ScriptText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c.unicode() < 0x20 || c == QChar(0x2028) || c == QChar(0x2029))
            out += QString::asprintf("\\u%04x", c.unicode());
        else
            out += c;
    }
    return out;
}

QString TeamUploadMission::ProgressScript(const QString &requestText, const QString &fileName, qint64 fileSize,
                                          qint64 position, const QString &speed, const QString &remaining)
{
    // The many-argument arg() fills all places in one pass, so a file name that contains "%2"
    // stays as it is.
    return QString("UploadProgress(\"%1\", \"%2\", %3, %4, \"%5\", \"%6\")")
        .arg(ScriptText(requestText), ScriptText(fileName), QString::number(fileSize), QString::number(position),
             ScriptText(speed), ScriptText(remaining));
}

QString TeamUploadMission::EndScript(const QString &requestText, int code)
{
    return QString("StopUpload(\"%1\", %2)").arg(ScriptText(requestText)).arg(code);
}

bool TeamUploadMission::Start()
{
    m_transport->OnProgress = [this](qint64 position) { TransferProgress(position); };
    m_transport->OnCompleted = [this] {
        // Inside the transfer's own event: the end runs on the next turn of the loop.
        QMetaObject::invokeMethod(this, [this] { TransferCompleted(); }, Qt::QueuedConnection);
    };
    m_transport->OnFailed = [this](const QString &) {
        QMetaObject::invokeMethod(this, [this] {
            if (!m_stopped && !m_finished)
                Stop();
        }, Qt::QueuedConnection);
    };
    try {
        m_startMs = now();
        m_transport->Start(FileName, TeamId);
    } catch (const std::exception &) {
        m_host.RunPageScript(EndScript(RequestText, 2));
        m_stopped = true;
        return false;
    }
    // Read only after the start has succeeded; until then FileSize is 0 and TransferProgress
    // ignores what it gets.
    FileSize = m_transport->FileSize();
    return true;
}

void TeamUploadMission::TransferProgress(qint64 position)
{
    if (FileSize <= 0 || m_stopped)
        return;
    const qint64 elapsed = (now() - m_startMs) / 1000;
    // Whole seconds are used, and a zero speed is not reported, which also avoids dividing by zero
    // below. For 1000000 bytes after 4 s the speed is 250000 * 1.2 = 300000; with a size of
    // 4000000 the remaining 3000000 bytes take 10 s.
    const qint64 speed = elapsed > 0 ? qint64(double(position / elapsed) * 1.2) : 0;
    if (speed == 0)
        return;
    const QString remaining = RemainingTimeText((FileSize - position) / speed);
    if (!m_host.RunPageScript(
            ProgressScript(RequestText, FileName, FileSize, position, MissionSpeedText(speed), remaining)))
        Stop();
}

void TeamUploadMission::TransferCompleted()
{
    if (m_finished || m_stopped)
        return;
    m_finished = true;
    // The team is told only if the page took the end script. Backslashes become slashes so that
    // "C:\docs\a.txt" yields "a.txt" on every platform.
    if (m_host.RunPageScript(EndScript(RequestText, 0)))
        m_host.SendTeamMessage(TeamId, "<TeamShare>" + QFileInfo(QString(FileName).replace('\\', '/')).fileName() +
                                           "</TeamShare>");
    if (m_transport)
        m_transport->Stop();
    if (OnFinished)
        OnFinished(this);
    // Deletion waits for the event loop, so OnFinished still gets a valid mission.
    deleteLater();
}

void TeamUploadMission::Stop()
{
    m_host.RunPageScript(EndScript(RequestText, 2));
    if (m_transport && m_transport->Running()) {
        // The peer id must be read before the transport stops, because afterwards the transmitter
        // is no longer found and the id would be 0.
        if (m_host.LoggedIn())
            m_host.ExecuteDBProcedure("StopFileTransmitter", QString::number(m_transport->PeerId()));
        m_transport->Stop();
    }
    m_stopped = true;
}

} // namespace zam::app::disk
