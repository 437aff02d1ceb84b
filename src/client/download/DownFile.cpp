#include "client/download/DownFile.h"

#include "base/Logging.h"
#include "base/MainThread.h"
#include "base/TickClock.h"
#include "client/download/PartFile.h"

#include <QCoreApplication>
#include <QMutex>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

namespace zam::download {
QString cancelledText()
{
    return QStringLiteral("下载已取消");
}
QString timedOutText()
{
    return QStringLiteral("下载超时");
}
QString incompleteText()
{
    return QStringLiteral("下载的数据不完整");
}
QString unsupportedUrlText()
{
    return QStringLiteral("不支持的下载地址：%1");
}
} // namespace zam::download

class TThreadDown;

struct TDownFile::Job
{
    mutable QMutex mutex;
    QString url;
    QString fileName;
    TProgressEvent onProgress;
    TCompleteEvent onComplete;
    bool detached = false;
    int transferTimeout = 30000;
    QNetworkProxy proxy{QNetworkProxy::DefaultProxy};
    int running = 0;
    // Main thread only: the workers to cancel and join on destruction.
    std::vector<QPointer<TThreadDown>> workers;
};

namespace {

// libcurl's global state must be set up once before any thread uses it; Download calls this on the main thread
// before it starts a worker.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using DownClock = std::chrono::steady_clock;

bool isHttpScheme(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// The hops a download follows before it gives up, as many as Qt allowed.
constexpr int MaxDownRedirects = 50;

} // namespace

// One download on its own thread: libcurl receives on this thread and its write callback gathers the pieces into large
// writes to the file, so nothing is handed between threads on its way to the disk.
class TThreadDown : public QThread
{
public:
    TThreadDown(const QString &url, std::shared_ptr<TDownFile::Job> job, const QString &fileName)
        : Job(std::move(job))
        , URL(url)
        , FileName(fileName)
        , LastProgressTick(zam::GetTickCount())
    {
        QMutexLocker lock(&Job->mutex);
        Timeout = Job->transferTimeout;
        Proxy = Job->proxy;
    }

    void cancel()
    {
        m_cancelled = true;
        // Wakes the transfer loop at once, even while no data flows.
        QMutexLocker lock(&m_cancelMutex);
        if (m_multi)
            curl_multi_wakeup(m_multi);
    }

protected:
    void run() override
    {
        fetch();
        // The end is reported on the main thread; the job outlives its owner, and its detached mark says whether
        // anyone still listens.
        zam::runOnMainThread(
            [job = Job, url = URL, fileName = FileName, error = ErrorText, ok = Success] {
                TDownFile::TCompleteEvent handler;
                {
                    QMutexLocker lock(&job->mutex);
                    --job->running;
                    if (!job->detached)
                        handler = job->onComplete;
                }
                if (handler)
                    handler(url, fileName, error, ok);
            },
            QCoreApplication::instance());
    }

private:
    // What one response of the chain of redirects said.
    struct Response
    {
        long status = 0;
        QByteArray reason;
        bool headersDone = false;
        bool redirect = false;
        bool encoded = false;
        QByteArray location;
        qint64 contentLength = -1;
    };

    void fetch()
    {
        // An HTTP client: addresses of other kinds (file:, ftp:, data:) from a server are not followed.
        QUrl url(URL);
        if (!url.isValid() || !isHttpScheme(url)) {
            ErrorText = zam::download::unsupportedUrlText().arg(URL);
            return;
        }
        TPartFile file(FileName);
        if (!file.open()) {
            ErrorText = file.errorString();
            return;
        }
        m_file = &file;
        m_easy = curl_easy_init();
        CURL *easy = m_easy;
        CURLM *multi = curl_multi_init();
        if (easy && multi) {
            {
                QMutexLocker lock(&m_cancelMutex);
                m_multi = multi;
            }
            fetchWith(easy, multi, url);
            QMutexLocker lock(&m_cancelMutex);
            m_multi = nullptr;
        } else {
            ErrorText = QString::fromLatin1(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        }
        if (multi)
            curl_multi_cleanup(multi);
        if (easy)
            curl_easy_cleanup(easy);
        // Work end: no report.
        Position = Total;
        if (ErrorText.isEmpty()) {
            if (file.commit())
                Success = true;
            else
                ErrorText = file.errorString();
        }
        if (!Success)
            file.cancel();
        m_file = nullptr;
        m_easy = nullptr;
    }

    // Sets ErrorText on failure; leaves it empty when the whole body is in the file.
    void fetchWith(CURL *easy, CURLM *multi, QUrl url)
    {
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // Redirects are followed below, so that an https address never continues over plain http.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // Any encoding libcurl can decode; the file gets the decoded body.
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Mozilla/5.0");
        // Large reads from the socket.
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, long(PendingBytes));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TThreadDown::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TThreadDown::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        // The headers of a proxy tunnel's CONNECT are the proxy's, not the file's.
        curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        if (Timeout > 0)
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(Timeout));

        for (int hop = 0;; ++hop) {
            const QByteArray address = url.toEncoded();
            curl_easy_setopt(easy, CURLOPT_URL, address.constData());
            applyProxy(easy, url);
            m_response = Response{};
            m_errorBuffer[0] = 0;
            CURLcode result = transfer(easy, multi);
            if (result == CURLE_OK && !m_cancelled && !flush())
                result = CURLE_WRITE_ERROR;
            if (m_cancelled) {
                ErrorText = zam::download::cancelledText();
            } else if (m_writeFailed) {
                ErrorText = m_file->errorString();
            } else if (m_timedOut || result == CURLE_OPERATION_TIMEDOUT) {
                ErrorText = zam::download::timedOutText();
            } else if (m_response.status >= 400) {
                // The shape of the network layer's own text for a refused request.
                const QString reason = m_response.reason.isEmpty() ? QString::number(m_response.status)
                                                                   : QString::fromLatin1(m_response.reason);
                ErrorText =
                    QStringLiteral("Error transferring %1 - server replied: %2").arg(url.toDisplayString(), reason);
            } else if (result == CURLE_PARTIAL_FILE) {
                // A body cut short by a closed connection must not pass for the whole file.
                ErrorText = zam::download::incompleteText();
            } else if (result != CURLE_OK) {
                ErrorText = m_errorBuffer[0] ? QString::fromLocal8Bit(m_errorBuffer)
                                             : QString::fromLatin1(curl_easy_strerror(result));
            } else if (m_response.redirect) {
                // The target as libcurl resolved it against this address; none for kinds of address it does not
                // know.
                char *resolved = nullptr;
                curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &resolved);
                const QByteArray location = resolved ? QByteArray(resolved) : m_response.location;
                const QUrl next = QUrl::fromEncoded(location);
                if (hop + 1 >= MaxDownRedirects) {
                    ErrorText = QStringLiteral("Too many redirects");
                } else if (!next.isValid() || !isHttpScheme(next) ||
                           (url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https"))) {
                    // Other kinds of address, and a secure download going on in the clear, are not followed.
                    ErrorText = zam::download::unsupportedUrlText().arg(QString::fromUtf8(location));
                } else {
                    url = next;
                    continue;
                }
            } else if (m_response.contentLength >= 0 && !m_response.encoded && m_response.contentLength != m_written) {
                ErrorText = zam::download::incompleteText();
            }
            return;
        }
    }

    // The proxy of this download for this address, as Qt chose it: the application's proxy (or its proxy factory)
    // stands in for DefaultProxy. No proxy also means none from the environment (http_proxy and the like).
    void applyProxy(CURL *easy, const QUrl &url)
    {
        QNetworkProxy proxy = Proxy;
        if (proxy.type() == QNetworkProxy::DefaultProxy)
            proxy = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url)).value(0);
        long type = -1;
        switch (proxy.type()) {
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::HttpCachingProxy:
            type = CURLPROXY_HTTP;
            break;
        case QNetworkProxy::Socks5Proxy:
            // Names are resolved at the proxy, as Qt does.
            type = CURLPROXY_SOCKS5_HOSTNAME;
            break;
        default:
            break;
        }
        if (type < 0 || proxy.hostName().isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_PROXY, "");
            return;
        }
        QByteArray host = QUrl::toAce(proxy.hostName());
        if (host.isEmpty())
            host = proxy.hostName().toUtf8();
        if (host.contains(':') && !host.startsWith('['))
            host = '[' + host + ']';
        curl_easy_setopt(easy, CURLOPT_PROXY, host.constData());
        curl_easy_setopt(easy, CURLOPT_PROXYPORT, long(proxy.port()));
        curl_easy_setopt(easy, CURLOPT_PROXYTYPE, type);
        if (!proxy.user().isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy.user().toUtf8().constData());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy.password().toUtf8().constData());
        }
    }

    // Runs one request to its end on this thread. Between reads it sleeps in poll until data comes, the stall limit
    // passes or cancel() wakes it.
    CURLcode transfer(CURL *easy, CURLM *multi)
    {
        m_lastActivity = DownClock::now();
        curl_multi_add_handle(multi, easy);
        CURLcode result = CURLE_FAILED_INIT;
        for (;;) {
            int running = 0;
            const CURLMcode code = curl_multi_perform(multi, &running);
            int queued = 0;
            if (CURLMsg *message = curl_multi_info_read(multi, &queued); message && message->msg == CURLMSG_DONE) {
                result = message->data.result;
                break;
            }
            if (code != CURLM_OK || m_cancelled)
                break;
            int waitMs = 1000;
            if (Timeout > 0) {
                const auto idle =
                    std::chrono::duration_cast<std::chrono::milliseconds>(DownClock::now() - m_lastActivity).count();
                if (idle >= Timeout) {
                    m_timedOut = true;
                    break;
                }
                waitMs = int(std::min<qint64>(waitMs, Timeout - idle));
            }
            curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
        }
        curl_multi_remove_handle(multi, easy);
        return result;
    }

    static size_t onHeader(char *data, size_t size, size_t count, void *self)
    {
        return static_cast<TThreadDown *>(self)->header(QByteArray::fromRawData(data, qsizetype(size * count)));
    }

    size_t header(const QByteArray &line)
    {
        m_lastActivity = DownClock::now();
        if (m_response.headersDone) // trailers of a chunked body
            return size_t(line.size());
        if (line.startsWith("HTTP/")) {
            // A new status line (after a 1xx interim response too): its reason phrase, if the version has one.
            const QList<QByteArray> parts = line.trimmed().split(' ');
            m_response = Response{};
            m_response.reason = parts.size() > 2 ? line.trimmed().mid(parts[0].size() + parts[1].size() + 2) : "";
            return size_t(line.size());
        }
        const QByteArray trimmed = line.trimmed();
        const QByteArray name = trimmed.left(trimmed.indexOf(':')).trimmed().toLower();
        const QByteArray value = trimmed.mid(trimmed.indexOf(':') + 1).trimmed();
        if (name == "content-encoding" && value.toLower() != "identity")
            m_response.encoded = true;
        else if (name == "location")
            m_response.location = value;
        if (!trimmed.isEmpty())
            return size_t(line.size());

        // The end of the headers.
        CURL *easy = m_easy;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 100 && status < 200)
            return size_t(line.size());
        m_response.status = status;
        m_response.headersDone = true;
        if (status >= 400)
            return 0; // fails the transfer: an error page is not the file
        if (status >= 300 && status < 400 && !m_response.location.isEmpty()) {
            m_response.redirect = true;
            return size_t(line.size());
        }
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        m_response.contentLength = length;
        // Work begin: the announced size (unknown for an encoded body, whose decoded size nobody announced),
        // nothing received yet.
        Total = length > 0 && !m_response.encoded ? qint64(length) : 0;
        Position = 0;
        return size_t(line.size());
    }

    static size_t onBody(char *data, size_t size, size_t count, void *self)
    {
        return static_cast<TThreadDown *>(self)->body(data, size * count);
    }

    // Work: the body streams into the file; progress is reported at most every 100 ms. libcurl hands the body over in
    // pieces of at most 16 KiB whatever it read at once, so pieces are gathered up to PendingBytes per write.
    size_t body(const char *data, size_t size)
    {
        m_lastActivity = DownClock::now();
        if (m_response.redirect)
            return size;
        if (m_cancelled)
            return 0;
        if (m_pendingSize + size > PendingBytes && !flush())
            return 0;
        if (size >= PendingBytes) {
            if (m_file->write(data, qint64(size)) != qint64(size)) {
                m_writeFailed = true;
                return 0;
            }
        } else {
            if (!m_pending)
                m_pending = std::make_unique<char[]>(PendingBytes);
            std::memcpy(m_pending.get() + m_pendingSize, data, size);
            m_pendingSize += size;
        }
        m_written += qint64(size);
        Position = m_written;
        reportProgress();
        return size;
    }

    bool flush()
    {
        if (m_pendingSize == 0)
            return true;
        const qint64 size = qint64(m_pendingSize);
        m_pendingSize = 0;
        if (m_file->write(m_pending.get(), size) != size) {
            m_writeFailed = true;
            return false;
        }
        return true;
    }

    void reportProgress()
    {
        const uint32_t now = zam::GetTickCount();
        if (zam::tickDiff(LastProgressTick, now) <= 100)
            return;
        LastProgressTick = now;
        TDownFile::TProgressEvent handler;
        {
            QMutexLocker lock(&Job->mutex);
            if (!Job->detached)
                handler = Job->onProgress;
        }
        if (handler)
            handler(Position, Total, QString(), QString());
    }

public:
    std::shared_ptr<TDownFile::Job> Job;
    QString URL;
    QString FileName;
    bool Success = false;
    QString ErrorText;
    qint64 Total = 0;
    qint64 Position = 0;
    uint32_t LastProgressTick = 0;
    int Timeout = 30000;
    QNetworkProxy Proxy;

private:
    std::atomic<bool> m_cancelled{false};
    QMutex m_cancelMutex;
    CURLM *m_multi = nullptr;
    // The transfer's state, on the worker thread only.
    CURL *m_easy = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    TPartFile *m_file = nullptr;
    Response m_response;
    DownClock::time_point m_lastActivity;
    qint64 m_written = 0;
    bool m_writeFailed = false;
    bool m_timedOut = false;
    // Body bytes received and not yet written.
    static constexpr size_t PendingBytes = 512 * 1024;
    std::unique_ptr<char[]> m_pending;
    size_t m_pendingSize = 0;
};

TDownFile::TDownFile()
    : d(std::make_shared<Job>())
{
}

TDownFile::~TDownFile()
{
    {
        QMutexLocker lock(&d->mutex);
        d->detached = true;
        d->onProgress = nullptr;
        d->onComplete = nullptr;
    }
    for (const QPointer<TThreadDown> &w : d->workers) {
        if (w) {
            w->cancel();
            w->wait();
        }
    }
}

QString TDownFile::URL() const
{
    QMutexLocker lock(&d->mutex);
    return d->url;
}

QString TDownFile::FileName() const
{
    QMutexLocker lock(&d->mutex);
    return d->fileName;
}

void TDownFile::SetOnProgress(TProgressEvent event)
{
    QMutexLocker lock(&d->mutex);
    d->onProgress = std::move(event);
}

void TDownFile::SetOnComplete(TCompleteEvent event)
{
    QMutexLocker lock(&d->mutex);
    d->onComplete = std::move(event);
}

void TDownFile::SetTransferTimeout(int ms)
{
    QMutexLocker lock(&d->mutex);
    d->transferTimeout = ms;
}

int TDownFile::TransferTimeout() const
{
    QMutexLocker lock(&d->mutex);
    return d->transferTimeout;
}

void TDownFile::SetProxy(const QNetworkProxy &proxy)
{
    QMutexLocker lock(&d->mutex);
    d->proxy = proxy;
}

int TDownFile::RunningCount() const
{
    QMutexLocker lock(&d->mutex);
    return d->running;
}

void TDownFile::Download(const QString &URL, const QString &FileName)
{
    initCurlOnce();
    {
        QMutexLocker lock(&d->mutex);
        d->url = URL;
        d->fileName = FileName;
        ++d->running;
    }
    auto *worker = new TThreadDown(URL, d, FileName);
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    std::erase_if(d->workers, [](const QPointer<TThreadDown> &w) { return w.isNull(); });
    d->workers.emplace_back(worker);
    worker->start();
}

void TDownFile::Cancel()
{
    for (const QPointer<TThreadDown> &w : d->workers) {
        if (w)
            w->cancel();
    }
}
