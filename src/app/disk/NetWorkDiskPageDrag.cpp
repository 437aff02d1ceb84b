// The network-disk page's file list as a drag source, a drop target and a place of row hints.
#include "app/disk/NetWorkDiskPage.h"

#include "app/disk/DiskDragData.h"
#include "app/disk/DiskPageRows.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTreeWidget>

namespace zam::app::disk {

using namespace rows;

void NetWorkDiskPage::DropLocalPaths(const QStringList &paths)
{
    m_queues->DropPaths(paths);
}

// Every refusal before the staging folder is made leaves the previous drag's folder in place. Null
// tells the event filter to start no drag.
QMimeData *NetWorkDiskPage::MakeDragData()
{
    const QList<DiskEntry> entries = selectedEntries();
    if (entries.isEmpty() || m_queues->Busy() || !m_remote.Connected())
        return nullptr;
    // The new folder exists before the assignment destroys the old QTemporaryDir, which removes
    // its folder with any files left from the last drag.
    m_stage = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/zam-disk-drag-XXXXXX");
    if (!m_stage->isValid())
        return nullptr;
    return new DiskDragData(*m_queues, entries, m_stage->path());
}

// Returning true keeps an event from the list's viewport; whatever falls through goes to the base
// class and then on to the viewport. A plain press or release is only noted here, so normal
// selection still works.
bool NetWorkDiskPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_files->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *e = static_cast<QMouseEvent *>(event);
            // A left press on empty space leaves this false, so moving from there never starts a
            // drag.
            m_pressed = e->button() == Qt::LeftButton && m_files->itemAt(e->position().toPoint());
            m_pressPos = e->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_pressed = false;
        } else if (event->type() == QEvent::MouseMove && m_pressed) {
            auto *e = static_cast<QMouseEvent *>(event);
            // Manhattan length adds both axes: with a start distance of 10, a move of 6 right and
            // 4 down is enough.
            if ((e->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
                // Cleared before exec(), which runs its own event loop and may take the button
                // release, so a later move cannot start a second drag.
                m_pressed = false;
                if (QMimeData *data = MakeDragData()) {
                    // The page can be destroyed while exec() runs. The drag is its child and would
                    // go with it, so it is released here only if the page survives.
                    QPointer<NetWorkDiskPage> self(this);
                    auto *drag = new QDrag(this);
                    drag->setMimeData(data);
                    drag->exec(Qt::CopyAction);
                    if (self)
                        drag->deleteLater();
                }
                return true;
            }
        }
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            if (QTreeWidgetItem *item = m_files->itemAt(help->pos())) {
                // The hint is built from what the row stores, without asking the remote.
                DiskEntry e;
                e.isDir = item->data(0, DirRole).toBool();
                e.name = item->text(0);
                e.size = item->data(0, SizeRole).toLongLong();
                e.createTime = item->data(0, CreatedRole).toDouble();
                e.modifyTime = item->data(0, ModifiedRole).toDouble();
                QToolTip::showText(help->globalPos(), entryHint(e), m_files->viewport());
            } else {
                QToolTip::hideText();
            }
            return true;
        }
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *e = static_cast<QDropEvent *>(event);
            // Our own rows dragged back onto the list would fetch and send the same files again.
            if (e->mimeData()->hasUrls() && m_remote.Connected() &&
                !dynamic_cast<const DiskDragData *>(e->mimeData())) {
                e->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto *e = static_cast<QDropEvent *>(event);
            if (dynamic_cast<const DiskDragData *>(e->mimeData()))
                return true;
            QStringList paths;
            for (const QUrl &u : e->mimeData()->urls()) {
                // Links that are not local files are skipped, so the list passed on can be empty.
                if (u.isLocalFile())
                    paths << u.toLocalFile();
            }
            e->acceptProposedAction();
            DropLocalPaths(paths);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zam::app::disk
