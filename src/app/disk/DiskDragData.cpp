/*
 * Offers disk entries as a file drag and downloads them into a staging folder only when the URLs
 * are first asked for. StagedUrls and retrieveData both run fetch, which blocks in a local event
 * loop until the queues are idle or the time limit passes, then lists the files found there. Later
 * requests reuse that list.
 */
#include "app/disk/DiskDragData.h"

#include "app/disk/DiskQueues.h"
#include "app/services/SafeLocalNames.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace zam::app::disk {

DiskDragData::DiskDragData(DiskQueues &queues, QList<DiskEntry> entries, QString stagingFolder, int waitLimitMs)
    : m_queues(queues)
    , m_entries(std::move(entries))
    , m_folder(std::move(stagingFolder))
    , m_waitLimitMs(waitLimitMs)
{
}

QStringList DiskDragData::formats() const
{
    return {QStringLiteral("text/uri-list")};
}

bool DiskDragData::hasFormat(const QString &mimeType) const
{
    return mimeType == QLatin1String("text/uri-list");
}

void DiskDragData::fetch() const
{
    if (m_fetched)
        return;
    // Set before the wait, because the event loop below can bring another request in: it then
    // returns at once instead of queuing the downloads twice.
    m_fetched = true;
    if (m_queues.Busy())
        return; // another transfer runs: the drop gets nothing rather than half a queue
    m_queues.QueueDownloads(m_entries, m_folder);
    QEventLoop loop;
    QTimer poll;
    QTimer limit;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!m_queues.Busy())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(50);
    limit.setSingleShot(true);
    limit.start(m_waitLimitMs);
    if (m_queues.Busy())
        loop.exec();
    if (m_queues.Busy()) {
        // Too slow for a drop: what did not arrive is not offered.
        m_queues.CancelAll();
    }
    for (const DiskEntry &e : m_entries) {
        // An entry is offered only if LocalChild accepts its name and the file exists, so one that
        // did not arrive drops out here.
        const LocalTarget t = LocalChild(m_folder, e.name);
        if (t.ok() && QFileInfo::exists(t.path))
            m_urls << QUrl::fromLocalFile(t.path);
    }
}

QList<QUrl> DiskDragData::StagedUrls() const
{
    fetch();
    return m_urls;
}

QVariant DiskDragData::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (mimeType != QLatin1String("text/uri-list"))
        return {};
    fetch();
    // QMimeData::urls() asks for a variant list; other types get the encoded lines, each ended by
    // CRLF.
    if (type.id() == QMetaType::QVariantList || type.id() == QMetaType::QStringList ||
        type.id() == QMetaType::UnknownType) {
        QVariantList list;
        for (const QUrl &u : m_urls)
            list << u;
        return list;
    }
    QByteArray text;
    for (const QUrl &u : m_urls)
        text += u.toEncoded() + "\r\n";
    return text;
}

} // namespace zam::app::disk
