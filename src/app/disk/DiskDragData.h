#pragma once

// Dragging rows of the disk page out to the desktop: the drop target asks for file addresses only when it takes the
// drop, and then the rows are fetched through the page's download queue into a staging folder of this drag, so the
// target copies whole files from there. Until they are in, the request waits with events running.

#include "app/disk/DiskRemote.h"

#include <QList>
#include <QMimeData>
#include <QPointer>
#include <QString>

#include <functional>

namespace zam::app::disk {

class DiskQueues;

class DiskDragData : public QMimeData
{
public:
    // entries are queued into stagingFolder when the addresses are first asked for.
    DiskDragData(DiskQueues &queues, QList<DiskEntry> entries, QString stagingFolder, int waitLimitMs = 600000);

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;
    // The staged files that arrived, as local file addresses; none when they could not be fetched.
    QList<QUrl> StagedUrls() const;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    void fetch() const;

    DiskQueues &m_queues;
    QList<DiskEntry> m_entries;
    QString m_folder;
    int m_waitLimitMs;
    mutable bool m_fetched = false;
    mutable QList<QUrl> m_urls;
};

} // namespace zam::app::disk
