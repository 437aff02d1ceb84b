#include "client/download/DownFile.h"

#include "base/Logging.h"
#include "base/MainThread.h"
#include "base/TickClock.h"
#include "client/download/PartFile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QUrl>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <atomic>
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

// A QObject living in the worker thread, so that the main thread can reach the running reply there.
class Canceller : public QObject
{
};

} // namespace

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
        QMutexLocker lock(&m_cancelMutex);
        if (m_canceller)
            QMetaObject::invokeMethod(m_canceller, m_abort, Qt::QueuedConnection);
    }

protected:
    void run() override
    {
        fetch();
        // The end is reported on the main thread; the job decides whether anyone still listens.
        // The job outlives its owner; its detached mark says whether anyone still listens.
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
    void fetch()
    {
        // An HTTP client: addresses of other kinds (file:, ftp:, data:) from a server are not followed.
        const QUrl url(URL);
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
            ErrorText = zam::download::unsupportedUrlText().arg(URL);
            return;
        }
        TPartFile file(FileName);
        if (!file.open()) {
            ErrorText = file.errorString();
            return;
        }
        QNetworkAccessManager http;
        http.setProxy(Proxy);
        QNetworkRequest request{url};
        request.setTransferTimeout(Timeout);
        QNetworkReply *reply = http.get(request);
        // No more than this waits in memory when the disk is slower than the network; the network thread reads on
        // while a piece is written, and each piece is one hand-over between the threads.
        constexpr qint64 PieceBytes = 1024 * 1024;
        reply->setReadBufferSize(PieceBytes);
        QEventLoop loop;
        Canceller canceller;
        bool writeFailed = false;
        qint64 written = 0;

        // Work begin: the announced size, nothing received yet.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
            const qint64 total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            Total = total > 0 ? total : 0;
            Position = 0;
        });
        // Work: the body streams straight into the file, all that has come in one write; progress is reported at
        // most every 100 ms.
        const auto drain = [&] {
            const QByteArray piece = reply->readAll();
            if (file.write(piece) != piece.size())
                return false;
            written += piece.size();
            return true;
        };
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            if (writeFailed)
                return;
            if (!drain()) {
                writeFailed = true;
                reply->abort();
                return;
            }
            Position = written;
            reportProgress();
        });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        {
            QMutexLocker lock(&m_cancelMutex);
            m_canceller = &canceller;
            m_abort = [reply] { reply->abort(); };
        }
        if (m_cancelled)
            reply->abort();
        if (!reply->isFinished())
            loop.exec();
        {
            QMutexLocker lock(&m_cancelMutex);
            m_canceller = nullptr;
        }
        if (reply->isOpen() && !writeFailed && !drain())
            writeFailed = true;
        // Work end: no report.
        Position = Total;

        if (m_cancelled) {
            ErrorText = zam::download::cancelledText();
        } else if (writeFailed) {
            ErrorText = file.errorString();
        } else if (reply->error() == QNetworkReply::OperationCanceledError ||
                   reply->error() == QNetworkReply::TimeoutError) {
            ErrorText = zam::download::timedOutText();
        } else if (reply->error() != QNetworkReply::NoError) {
            ErrorText = reply->errorString();
        } else if (reply->hasRawHeader("Content-Length") && !reply->hasRawHeader("Content-Encoding") &&
                   reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() != written) {
            // A body cut short by a closed connection must not pass for the whole file.
            ErrorText = zam::download::incompleteText();
        } else if (!file.commit()) {
            ErrorText = file.errorString();
        } else {
            Success = true;
        }
        if (!Success)
            file.cancel();
        delete reply;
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
    QObject *m_canceller = nullptr;
    std::function<void()> m_abort;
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

namespace {

// Qt's network thread reads each piece of a body into a fresh block of up to the reply's bound (1 MiB). glibc hands
// freed blocks of that size back to the system (by its default thresholds) and the next piece faults every page in
// again: about 10,000 page faults and twice the processor time per 256 MiB. Blocks of up to 4 MiB stay in the heap and
// up to 8 MiB of free heap is kept, which glibc's own moving thresholds may grow to anyway. This is for the whole
// process, set once when the first download starts.
void keepNetworkPiecesInTheHeap()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
    });
#endif
}

} // namespace

void TDownFile::Download(const QString &URL, const QString &FileName)
{
    keepNetworkPiecesInTheHeap();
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
