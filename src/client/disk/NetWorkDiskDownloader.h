#pragma once

#include "client/download/DownFile.h"
#include "client/net/Proxy.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

namespace zam::disk {

// One HTTP download of a disk file, through the link's proxy. The body goes to a temporary file beside the target,
// which it replaces only when complete; a failure or a cancel leaves an older target as it was.
class TZamtrelNWDFileDownloader
{
public:
    TZamtrelNWDFileDownloader(uint32_t fileId, const QString &fileName, const QString &url, const TProxy &proxy);
    ~TZamtrelNWDFileDownloader();

    const uint32_t FileId;
    const QString FileName;
    const QString URL;
    qint64 TotalSize() const { return m_total.load(); }
    qint64 TransmittedSize() const { return m_transmitted.load(); }
    bool Completed() const { return m_completed; }
    // Why the download failed; empty after success.
    const QString &ErrorText() const { return m_errorText; }

    // On the main thread: progress at most every 500 ms, and the end.
    std::function<void(TZamtrelNWDFileDownloader *)> OnTransmitting;
    std::function<void(TZamtrelNWDFileDownloader *, bool ok)> OnFinished;

    void Start();
    void Cancel();

private:
    QObject m_context; // drops progress posted after this downloader is gone
    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_transmitted{0};
    std::atomic<uint32_t> m_lastProgressTick{0};
    bool m_completed = false;
    QString m_errorText;
    // Last, so it is destroyed first: its destructor stops the worker before the counters above go.
    TDownFile m_job;
};

} // namespace zam::disk
