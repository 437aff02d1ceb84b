/*
 * Downloads one file at a time in two requests: a probe that learns the size, then a transfer into
 * a temporary file that is renamed at the end. Network signals drive the steps from StartDownload
 * through probeFinished and startTransfer to transferFinished, while poll feeds the watchdog from
 * the clock. Errors go through fail, and success, failure and cancelling share finish for the
 * cleanup. m_generation ties each signal handler to the download that connected it, so a late
 * signal of an ended download does nothing.
 */
#include "toolkit/FileDownloader.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cmath>

#include "base/Logging.h"
#include "toolkit/HttpRequest.h"
#include "toolkit/ToolPaths.h"

namespace zam::tools {

namespace {
QString oneLine(QString text)
{
    // Network error texts may span lines; the failure event and the log get them as one.
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

QNetworkRequest makeRequest(const QString &url)
{
    QNetworkRequest request{QUrl(url, QUrl::TolerantMode)};
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kToolUserAgent));
    // Both requests must reach the server, so no cached copy may answer them.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return request;
}
} // namespace

FileDownloader::FileDownloader(ToolClock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_nam(new QNetworkAccessManager(this))
{
}

FileDownloader::~FileDownloader()
{
    // Aborts a running reply and removes the partial file while the members are still alive.
    Cancel();
}

void FileDownloader::setDownloadFolder(const QString &programFolder, const QString &relative)
{
    m_absoluteFolder = AddBackslash(AddBackslash(programFolder) + FromWindowsPath(relative));
}

void FileDownloader::StartDownload(const QString &RmtUrl, const QString &SavePath)
{
    // The old download must be ended before the fields below are reset, because its cleanup needs
    // the old reply and partial file.
    Cancel();
    ++m_generation;
    m_busy = true;
    m_watchdog = true;
    m_method = 0;
    m_ticks = 0;
    m_lastChecked = 0;
    m_received = 0;
    m_size = 0;
    m_url = RmtUrl;
    // Starting from the present keeps the idle time before this download from counting as watchdog
    // ticks.
    m_lastTickMs = m_clock.monotonicMs();
    if (m_url.isEmpty()) {
        // This failure is reported before StartDownload returns.
        fail(QStringLiteral("UrlCheck"), 1100, QStringLiteral("URL参数为空值！"));
        return;
    }
    if (!SavePath.isEmpty()) {
        m_savePath = SavePath;
    } else {
        // The URL's own folders below the download folder, without "." or ".." levels.
        const QUrl u(m_url, QUrl::TolerantMode);
        QStringList levels = u.path().split(u'/', Qt::SkipEmptyParts);
        const QString name = levels.isEmpty() ? QString() : levels.takeLast();
        // Dot levels are dropped, not followed: /a/../b/f.zip is saved as a/b/f.zip below the
        // download folder.
        levels.removeAll(QStringLiteral("."));
        levels.removeAll(QStringLiteral(".."));
        m_savePath = m_absoluteFolder + (levels.isEmpty() ? QString() : levels.join(u'/') + u'/') + name;
    }
    CreateFolderTree(GetFolderPart(m_savePath));

    m_method = 1;
    QNetworkRequest probe = makeRequest(m_url);
    probe.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
    probe.setRawHeader("Range", "bytes=-1");
    m_reply = m_nam->get(probe);
    // The handler keeps its own copy of the number and compares it with the current one when the
    // signal arrives.
    const quint64 generation = m_generation;
    connect(m_reply, &QNetworkReply::finished, this, [this, generation] {
        if (generation == m_generation)
            probeFinished();
    });
}

void FileDownloader::probeFinished()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Without an HTTP answer the status attribute is unset and reads as 0, so the network error is
    // reported instead.
    if (status == 0) {
        fail(QStringLiteral("ErrorResume"), reply->error(), oneLine(reply->errorString()));
        return;
    }
    const QByteArray body = reply->readAll();
    if (status >= 400 || body.isEmpty()) {
        fail(QStringLiteral("XMLSend"), 1102, QStringLiteral("远程文件不存在！"));
        return;
    }
    const QByteArray range = reply->rawHeader("Content-Range");
    if (!range.isEmpty()) {
        // The total stands after the slash: "bytes 4095-4095/4096" gives 4096. An unknown total,
        // written "*", converts to 0 and fails the size check below.
        const qsizetype slash = range.indexOf('/');
        m_size = slash >= 0 ? range.mid(slash + 1).trimmed().toLongLong() : 0;
    } else {
        // A server that ignores the range sends the whole file, so its content length is the full
        // size.
        m_size = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    }
    const QString contentType = QString::fromLatin1(reply->rawHeader("Content-Type")).trimmed();
    if (m_size <= 0) {
        fail(QStringLiteral("XMLSend"), 1108, QStringLiteral("文件大小为0！"));
        return;
    }
    // A provider's error page put in place of the file: text/html of exactly this size.
    if (contentType.compare(QLatin1String("text/html"), Qt::CaseInsensitive) == 0 && m_size == 806) {
        fail(QStringLiteral("XMLSend"), 1103, QStringLiteral("流氓电信重定向！"));
        return;
    }
    // SizeKnown may cancel or start another download. Either changes the generation, and the
    // transfer of this one is then not started.
    const quint64 generation = m_generation;
    if (SizeKnown)
        SizeKnown(m_size, m_url, m_savePath);
    if (generation == m_generation && m_busy)
        startTransfer();
}

void FileDownloader::startTransfer()
{
    m_method = 2;
    m_part.setFileName(m_savePath + QLatin1String(".part"));
    // Truncating discards what an earlier attempt left, since a transfer begins at the first byte.
    if (!m_part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(QStringLiteral("WriteFile"), 1111, QStringLiteral("文件无法写入！"));
        return;
    }
    m_startMs = m_clock.monotonicMs();
    m_reply = m_nam->get(makeRequest(m_url));
    const quint64 generation = m_generation;
    connect(m_reply, &QNetworkReply::readyRead, this, [this, generation] {
        if (generation == m_generation)
            transferData();
    });
    connect(m_reply, &QNetworkReply::finished, this, [this, generation] {
        if (generation == m_generation)
            transferFinished();
    });
}

void FileDownloader::transferData()
{
    if (!m_reply)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The body of an error answer stays unread, so it never reaches the file; transferFinished
    // reports the status.
    if (status >= 400)
        return;
    const QByteArray data = m_reply->readAll();
    if (data.isEmpty())
        return;
    if (m_part.write(data) != data.size()) {
        fail(QStringLiteral("WriteFile"), 1111, QStringLiteral("文件无法写入！"));
        return;
    }
    m_received += data.size();
    // At least one second is assumed, so early figures do not jump: 5000 bytes after 0.2 s give
    // 5000 per second, and 10000 bytes after 4 s give 2500.
    const double elapsed = qMax(1.0, (m_clock.monotonicMs() - m_startMs) / 1000.0);
    const qint64 speed = std::llround(m_received / elapsed);
    if (Progress)
        Progress(m_size, m_received, speed);
}

void FileDownloader::transferFinished()
{
    if (!m_reply)
        return;
    // Takes the bytes that arrived with the end of the reply. A write error or a cancel inside
    // Progress clears m_busy, and the download is then already over.
    transferData();
    if (!m_busy)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0 && m_received == 0) {
        fail(QStringLiteral("OpenUrl"), 1105, QStringLiteral("发送请求失败！"));
        return;
    }
    if (status >= 400) {
        fail(QStringLiteral("XMLSend"), 1102, QStringLiteral("远程文件不存在！"));
        return;
    }
    // A connection that breaks off is not the end of the file: fewer bytes than announced is a failure.
    if (reply->error() != QNetworkReply::NoError || m_received != m_size) {
        fail(QStringLiteral("ReadFile"), 1110, QStringLiteral("下载数据不完整！"));
        return;
    }
    // Closing flushes the data before the rename, and it also makes finish leave the file alone,
    // as that removes only an open partial file.
    m_part.close();
    // QFile::rename does not overwrite, so the old file has to go first.
    QFile::remove(m_savePath);
    if (!QFile::rename(m_part.fileName(), m_savePath)) {
        fail(QStringLiteral("WriteFile"), 1111, QStringLiteral("文件无法写入！"));
        return;
    }
    const int seconds = static_cast<int>(std::lround((m_clock.monotonicMs() - m_startMs) / 1000.0));
    // Cleanup comes before the event, so busy() is already false inside Completed.
    finish();
    if (Completed)
        Completed(m_received, m_url, m_savePath, seconds);
}

void FileDownloader::poll()
{
    if (!m_watchdog)
        return;
    const qint64 now = m_clock.monotonicMs();
    while (m_watchdog && now - m_lastTickMs >= 1000) {
        // Advancing by whole seconds keeps the remainder: 2500 ms since the last tick run two
        // ticks and leave 500 ms for the next poll. The loop tests m_watchdog again because a tick
        // can end the download.
        m_lastTickMs += 1000;
        watchdogTick();
    }
}

void FileDownloader::watchdogTick()
{
    // Ten ticks only count; the next one compares the byte count with the one last seen. New bytes
    // start the count again, otherwise the download fails. During the probe m_received stays 0, so
    // a silent probe times out the same way.
    if (m_ticks < 10) {
        ++m_ticks;
        return;
    }
    if (m_received != m_lastChecked) {
        m_lastChecked = m_received;
        m_ticks = 0;
        return;
    }
    fail(QStringLiteral("TimeOver:"), 1107, QStringLiteral("引擎%1下载文件超时！").arg(m_method));
}

void FileDownloader::finish()
{
    m_watchdog = false;
    m_busy = false;
    if (m_reply) {
        QNetworkReply *r = m_reply;
        m_reply = nullptr;
        // abort() emits finished at once, so the handlers are disconnected first. m_reply is
        // already null by then.
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
    if (m_part.isOpen()) {
        m_part.close();
        m_part.remove();
    }
}

void FileDownloader::fail(const QString &from, int number, const QString &text)
{
    // Raising the number first makes signals still due from this download count as stale.
    ++m_generation;
    finish();
    qCInfo(lcTools) << "download failed" << from << number << text << m_url;
    if (Failed)
        Failed(from, number, text, m_url);
}

void FileDownloader::Cancel()
{
    if (!m_busy)
        return;
    ++m_generation;
    finish();
}

} // namespace zam::tools
