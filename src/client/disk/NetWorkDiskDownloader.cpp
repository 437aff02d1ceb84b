#include "client/disk/NetWorkDiskDownloader.h"

#include "base/MainThread.h"
#include "base/TickClock.h"

#include <QFileInfo>
#include <QNetworkProxy>

#include <algorithm>

namespace zam::disk {

namespace {

QNetworkProxy toNetworkProxy(const TProxy &proxy)
{
    QNetworkProxy::ProxyType type = QNetworkProxy::NoProxy;
    if (proxy.ProxyType() == ptSocks5)
        type = QNetworkProxy::Socks5Proxy;
    else if (proxy.ProxyType() == ptHttp)
        type = QNetworkProxy::HttpProxy;
    if (type == QNetworkProxy::NoProxy)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return QNetworkProxy(type, proxy.Address(), quint16(proxy.Port()), proxy.Username(), proxy.Password());
}

constexpr uint32_t ProgressInterval = 500;

} // namespace

TZamtrelNWDFileDownloader::TZamtrelNWDFileDownloader(uint32_t fileId, const QString &fileName, const QString &url,
                                                     const TProxy &proxy)
    : FileId(fileId)
    , FileName(fileName)
    , URL(url)
    , m_lastProgressTick(GetTickCount())
{
    m_job.SetProxy(toNetworkProxy(proxy));
    // The disk's files can be large and the server slow to start: only a transfer that stalls this long fails.
    m_job.SetTransferTimeout(60000);
    m_job.SetOnProgress([this](qint64 position, qint64 total, const QString &, const QString &) {
        // Worker thread: keep the counters current, hand a report to the main thread now and then.
        m_total = total;
        m_transmitted = position;
        const uint32_t now = GetTickCount();
        if (tickDiff(m_lastProgressTick, now) <= ProgressInterval)
            return;
        m_lastProgressTick = now;
        runOnMainThread(
            [this] {
                if (OnTransmitting && !m_completed)
                    OnTransmitting(this);
            },
            &m_context);
    });
    m_job.SetOnComplete([this](const QString &, const QString &, const QString &error, bool ok) {
        m_errorText = error;
        m_completed = ok;
        // A fast download can finish before any progress report: the file itself then tells the size.
        if (ok)
            m_transmitted = m_total = std::max({m_total.load(), m_transmitted.load(), QFileInfo(FileName).size()});
        if (OnFinished)
            OnFinished(this, ok);
    });
}

TZamtrelNWDFileDownloader::~TZamtrelNWDFileDownloader() = default;

void TZamtrelNWDFileDownloader::Start()
{
    m_job.Download(URL, FileName);
}

void TZamtrelNWDFileDownloader::Cancel()
{
    m_job.Cancel();
}

} // namespace zam::disk
