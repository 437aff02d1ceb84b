#pragma once

#include <QNetworkProxy>
#include <QString>

#include <functional>
#include <memory>

// Fetches URLs with HTTP GET into local files on worker threads, so the user interface never waits for the network.
// Each Download call runs on its own thread. The body goes into a unique temporary file beside the target, and only a
// complete download replaces the target (by rename); a failure, a time-out or a cancel removes the temporary file and
// leaves an existing target as it was.
class TDownFile
{
public:
    // Bytes received so far and the announced size (0 when unknown); the two texts are always empty. Runs on the
    // worker thread, at most about ten times a second: a handler that touches windows hands over to the main thread.
    using TProgressEvent = std::function<void(qint64 Position, qint64 Total, const QString &, const QString &)>;
    // The end of one download, on the main thread; ErrorText is empty on success.
    using TCompleteEvent =
        std::function<void(const QString &URL, const QString &FileName, const QString &ErrorText, bool Success)>;

    TDownFile();
    // Cancels the downloads still running and waits for their threads; their completion is not reported.
    ~TDownFile();
    TDownFile(const TDownFile &) = delete;
    TDownFile &operator=(const TDownFile &) = delete;

    // The URL and file name of the latest Download call.
    QString URL() const;
    QString FileName() const;

    void SetOnProgress(TProgressEvent event);
    void SetOnComplete(TCompleteEvent event);

    // A download with no data for this long fails (default 30 s).
    void SetTransferTimeout(int ms);
    int TransferTimeout() const;

    // The proxy of the downloads started after this call (default: the application's proxy).
    void SetProxy(const QNetworkProxy &proxy);

    // Starts a download and returns at once; call on the main thread.
    void Download(const QString &URL, const QString &FileName);
    // Stops every running download of this object; each completes with Success false.
    void Cancel();
    // Downloads started and not yet reported.
    int RunningCount() const;

    struct Job;

private:
    std::shared_ptr<Job> d;
};

// The texts of failures this program adds to those of the network layer.
namespace zam::download {
QString cancelledText();
QString timedOutText();
QString incompleteText();
// %1: the address.
QString unsupportedUrlText();
} // namespace zam::download
