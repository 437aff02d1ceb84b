/*
 * Shows an offered folder transfer, lets the user accept or refuse it, and then follows the
 * reception on labels, gauges and a tree. Accept asks for a target folder, obtains the transmitter
 * from the client and binds its events to the dialog; those events grow the tree through place.
 * Three flags steer the rest: m_accepted means a transmitter may be looked up, m_finished means
 * closing needs no question, and m_refused records a refusal. Each end after acceptance clears
 * m_accepted and goes through finish. Message boxes and choosers can outlive the dialog, so a
 * QPointer is tested after them.
 */
#include "app/chat/files/FolderDialogs.h"

#include "app/chat/files/ConfirmDialogs.h"
#include "app/chat/files/FileRules.h"
#include "app/chat/files/FolderDialogWidgets.h"
#include "app/services/UserNotices.h"
#include "client/transfer/FolderTransferPart.h"
#include "client/transfer/FolderTransmitter.h"
#include "client/transfer/TransferParts.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zam::app::files {

using namespace folderui;

// ---------------------------------------------------------------------------------------------------------------
// The receive dialog

TReceiveFolderDialog::TReceiveFolderDialog(TFolderDialogHooks hooks, uint32_t folderId, uint32_t itemCount,
                                           const QString &sender, const QStringList &lines, QWidget *parent)
    : QDialog(parent)
    , m_hooks(std::move(hooks))
    , m_folderId(folderId)
    , m_itemCount(itemCount)
    , m_sender(sender)
{
    setWindowTitle(QStringLiteral("接收文件夹"));
    // Closing deletes the dialog. Code that waits in a box or chooser must therefore test its
    // QPointer before it touches a member again.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(573, 532);
    auto *outer = new QVBoxLayout(this);
    const QString caption = m_hooks.Caption ? m_hooks.Caption(sender) : QString();
    lbInformation =
        plainLabel(this, "lbInformation",
                   caption.trimmed().isEmpty() ? QStringLiteral("%1 要给您传输文件夹。").arg(sender)
                                               : QStringLiteral("%1<%2> 要给您传输文件夹。").arg(caption, sender));
    outer->addWidget(lbInformation);
    tvFiles = new QTreeWidget(this);
    tvFiles->setObjectName(QStringLiteral("tvFiles"));
    tvFiles->setHeaderHidden(true);
    outer->addWidget(tvFiles, 1);
    for (const QString &line : lines) {
        // Offered top-level folders come as "<name>" and are shown without the brackets.
        const bool folder = line.startsWith(QLatin1Char('<')) && line.endsWith(QLatin1Char('>'));
        // "<Photos>" has 8 characters, so mid(1, 6) leaves "Photos". KindRole is 0 for a folder
        // and 2 for a file, the values place compares later.
        const QString name = folder ? line.mid(1, line.size() - 2) : line;
        auto *node = new QTreeWidgetItem(tvFiles, {name});
        node->setData(0, KindRole, folder ? 0 : 2);
        node->setData(0, NameRole, name);
        node->setData(0, StateRole, 0); // not received yet
    }
    outer->addWidget(statusBox(this, Gauge1, Gauge2, lblState, lblSpeed));
    lblState->setText(QStringLiteral("未接受"));
    lblSpeed->setText(QStringLiteral("传输状态"));
    auto *buttons = new QHBoxLayout;
    btOK = button(this, "btOK", QStringLiteral("接受"));
    btCancel = button(this, "btCancel", QStringLiteral("拒绝"));
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    outer->addLayout(buttons);
    connect(btOK, &QPushButton::clicked, this, [this] { Accept(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { CancelClicked(); });
}

// Frees only a transfer still running, since transmitter() finds nothing after an end. Silence
// comes before Free so that no event reaches the dialog while it is being destroyed.
TReceiveFolderDialog::~TReceiveFolderDialog()
{
    if (TZamtrelFolderTransmitter *t = transmitter()) {
        t->Silence();
        m_hooks.Transfers()->Folders().Free(t);
    }
}

// The pointer is looked up for each use and not stored, because the client may free the
// transmitter in between. Null means no client, an offer not accepted, or a transfer already
// ended, so callers must test it.
TZamtrelFolderTransmitter *TReceiveFolderDialog::transmitter() const
{
    TZamtrelTransferParts *parts = m_hooks.Transfers ? m_hooks.Transfers() : nullptr;
    if (!parts || !m_folderId || !m_accepted)
        return nullptr;
    return parts->Folders().Find(m_folderId, m_sender);
}

bool TReceiveFolderDialog::Accept()
{
    if (m_finished || m_accepted)
        return false;
    QPointer<TReceiveFolderDialog> self(this);
    const QString folder =
        m_hooks.ChooseFolder ? m_hooks.ChooseFolder(QStringLiteral("请选择文件（夹）存放的目录")) : QString();
    // The chooser may have run an event loop in which the dialog was deleted, so self is tested
    // before anything else. A cancelled choice or a path that is not a folder leaves the offer
    // open for another try.
    if (!self || folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    TZamtrelTransferParts *parts = m_hooks.Transfers ? m_hooks.Transfers() : nullptr;
    if (!parts)
        return false;
    TZamtrelFolderTransmitter *t = nullptr;
    try {
        t = parts->Folders().AcceptFolder(m_sender, m_folderId, folder);
    } catch (const std::exception &e) {
        if (m_hooks.Notices)
            m_hooks.Notices->Information(QStringLiteral("错误"), QStringLiteral("抱歉，系统在接受文件时发生错误：") +
                                                                     QString::fromUtf8(e.what()));
        return false;
    }
    if (!t)
        return false;
    m_folder = QDir::cleanPath(folder);
    // Set only once a transmitter exists, because transmitter() returns null without it. Every
    // failure above leaves the buttons and the offered list as they were.
    m_accepted = true;
    // The offered list is every item in tree order without its depth: once accepted, the tree is grown from the
    // items as they arrive instead.
    tvFiles->clear();
    // clear() has deleted the tree items, so a kept pointer would dangle.
    m_currentFile = nullptr;
    bind(*t);
    lblState->setText(QStringLiteral("已接受，正在建立连接，请稍候……"));
    lblSpeed->clear();
    btOK->hide();
    btCancel->setText(QStringLiteral("停止"));
    return true;
}

void TReceiveFolderDialog::localStop()
{
    // The lookup has to come before m_accepted is cleared and before finish sets the folder id to
    // 0; after either, the transmitter could no longer be found and freed.
    if (TZamtrelFolderTransmitter *t = transmitter()) {
        t->Silence();
        m_hooks.Transfers()->Folders().Free(t);
    }
    m_accepted = false;
    finish(QStringLiteral("此次文件夹转输任务已被取消！"));
}

// The common end state. Setting the id to 0 cuts the link to the transmitter, and m_finished turns
// the remaining button into a plain close and lets closeEvent pass without a question.
void TReceiveFolderDialog::finish(const QString &state)
{
    lblState->setText(state);
    lblSpeed->clear();
    btOK->hide();
    btCancel->setText(QStringLiteral("关闭"));
    m_finished = true;
    m_folderId = 0;
}

void TReceiveFolderDialog::CancelClicked()
{
    if (m_finished) {
        close();
        return;
    }
    if (m_accepted) {
        localStop();
        return;
    }
    if (TZamtrelTransferParts *parts = m_hooks.Transfers ? m_hooks.Transfers() : nullptr)
        parts->Folders().RefuseFolder(m_sender, m_folderId);
    m_refused = true;
    // Must be set before close(), or closeEvent would ask its question and refuse the offer a
    // second time.
    m_finished = true;
    close();
}

void TReceiveFolderDialog::CanceledSendFolder()
{
    // Silenced but not freed, unlike in localStop. Before acceptance the lookup gives null and
    // only the dialog's state changes.
    if (TZamtrelFolderTransmitter *t = transmitter())
        t->Silence(); // the client ends it; nothing reports here any more
    m_accepted = false;
    finish(QStringLiteral("对方已经取消此次文件夹转输任务！"));
}

void TReceiveFolderDialog::closeEvent(QCloseEvent *event)
{
    if (!m_finished) {
        QPointer<TReceiveFolderDialog> self(this);
        // Without Notices there is nobody to ask, ok is false and an unfinished dialog stays open.
        const bool ok = m_hooks.Notices && m_hooks.Notices->Confirm(Title, QStringLiteral("关闭窗口吗？"));
        if (!self)
            return;
        if (!ok) {
            event->ignore();
            return;
        }
        if (m_accepted) {
            localStop();
        } else if (TZamtrelTransferParts *parts = m_hooks.Transfers ? m_hooks.Transfers() : nullptr) {
            parts->Folders().RefuseFolder(m_sender, m_folderId);
            m_refused = true;
        }
    }
    event->accept();
}

// Walks down from the top level and creates what is missing. For the components Photos, 2024 and
// a.jpg it reuses or adds two folder nodes and then the file node. The node reached is selected
// and scrolled into view. A path without components returns null, so callers test the result.
QTreeWidgetItem *TReceiveFolderDialog::place(const QString &relativePath, bool isFile)
{
    // Matched component by component from the top; a top-level file finds its offered node not yet received.
    const QStringList names = parts(relativePath);
    QTreeWidgetItem *node = nullptr;
    for (int i = 0; i < names.size(); ++i) {
        const bool last = i == names.size() - 1;
        QTreeWidgetItem *found = nullptr;
        const int n = node ? node->childCount() : tvFiles->topLevelItemCount();
        for (int c = 0; c < n && !found; ++c) {
            QTreeWidgetItem *cand = node ? node->child(c) : tvFiles->topLevelItem(c);
            if (cand->data(0, NameRole).toString().compare(names[i], Qt::CaseInsensitive) != 0)
                continue;
            const bool candFile = cand->data(0, KindRole).toInt() == 2;
            // A file matches only a file node still in state 0, so a second a.jpg in the same
            // folder gets its own node. Folder components match any folder node of that name,
            // which keeps repeated paths in one branch.
            if (last && isFile ? (candFile && cand->data(0, StateRole).toInt() == 0) : !candFile)
                found = cand;
        }
        if (!found) {
            found = node ? new QTreeWidgetItem(node, {names[i]}) : new QTreeWidgetItem(tvFiles, {names[i]});
            found->setData(0, KindRole, last && isFile ? 2 : 0);
            found->setData(0, NameRole, names[i]);
            found->setData(0, StateRole, 0);
        }
        node = found;
    }
    if (node) {
        tvFiles->clearSelection();
        node->setSelected(true);
        tvFiles->scrollToItem(node);
    }
    return node;
}

void TReceiveFolderDialog::setItems()
{
    if (TZamtrelFolderTransmitter *t = transmitter()) {
        const auto p = t->ProgressOf(m_sender);
        // The transmitter's own count is preferred; while it is 0, the count announced with the
        // offer serves as the total.
        setGauge(Gauge1, p.items, t->ItemCount ? t->ItemCount : m_itemCount);
    }
}

void TReceiveFolderDialog::bind(TZamtrelFolderTransmitter &t)
{
    // The transmitter belongs to the client and can outlast the dialog, so the handlers capture
    // this guarded pointer and test it before using the dialog.
    QPointer<TReceiveFolderDialog> self(this);
    t.OnReady = [self](TZamtrelFolderTransmitter *, const QString &) {
        if (!self)
            return;
        self->lblState->setText(QStringLiteral("连接已建立，准备接收文件（夹）……"));
        if (self->m_hooks.Procedure)
            self->m_hooks.Procedure(QStringLiteral("Inc_Log_RecvFolderTimes"), QString());
    };
    t.OnDirectoryCreated = [self](TZamtrelFolderTransmitter *, const QString &path) {
        if (!self)
            return;
        self->setItems();
        self->lblState->setText(QStringLiteral("创建文件夹：") + path);
        self->place(path, false);
    };
    t.OnReceiveFile = [self](TZamtrelFolderTransmitter *, const QString &, const QString &path) {
        if (!self)
            return;
        self->setItems();
        setGauge(self->Gauge2, 0, 0);
        self->lblState->setText(QStringLiteral("接收文件：") + path);
        self->m_currentFile = self->place(path, true);
        // Marked after place, which looks for state 0; from now on this node is taken and no later
        // file will match it.
        if (self->m_currentFile)
            self->m_currentFile->setData(0, StateRole, 1);
    };
    t.OnFileProgress = [self](TZamtrelFolderTransmitter *, const QString &, const QString &, int speed, int64_t done,
                              int64_t total) {
        if (!self)
            return;
        // Scaled down because QProgressBar counts in int: 5000000000 bytes would overflow it,
        // 500000 does not. The division drops the remainder, so a file below 10000 bytes gives 0
        // of 0.
        setGauge(self->Gauge2, done / 10000, total / 10000);
        self->lblSpeed->setText(FileProgressLine(done, total, speed));
    };
    t.OnFileCompleted = [self](TZamtrelFolderTransmitter *, const QString &, const QString &path, int64_t size) {
        if (!self)
            return;
        self->setItems();
        setGauge(self->Gauge2, 100, 100);
        self->lblSpeed->clear();
        // Only the shown text gets the size. The bare name stays in NameRole, which place
        // compares.
        if (self->m_currentFile)
            self->m_currentFile->setText(0, self->m_currentFile->text(0) + " (" + AmountText(size) + ")");
        if (self->m_hooks.Procedure) {
            self->m_hooks.Procedure(QStringLiteral("Inc_Log_RecvFileLengthByFolder"), QString::number(size));
            self->m_hooks.Procedure(QStringLiteral("Inc_FileExt_Log_Counter_Recver"),
                                    ExtensionCounterArgument(path, size));
        }
    };
    t.OnFileExists = [self](TZamtrelFolderTransmitter *, const QString &localPath, uint8_t &action) {
        if (!self)
            return;
        const uint8_t handed = action;
        // The answer is written to the transmitter's variable before self is tested, so it arrives
        // even when the dialog was closed during the question. The value handed in is passed on to
        // the question.
        action = AskReplace(self, QFileInfo(localPath).fileName(), handed);
        if (!self)
            return;
        if (action == ActionStop) {
            self->localStop();
            return;
        }
        if ((action == ActionSkip || action == ActionSkipAll) && self->m_currentFile)
            self->m_currentFile->setText(0, self->m_currentFile->text(0) + QStringLiteral(" (文件已存在，跳过)"));
    };
    t.OnDeleteFailed = [self](TZamtrelFolderTransmitter *, const QString &localPath, uint8_t &action) {
        if (!self)
            return;
        const int choice =
            self->m_hooks.AbortRetryIgnore
                ? self->m_hooks.AbortRetryIgnore(FillName(QStringLiteral("无法替换本地文件 %s 。"), localPath))
                : 2;
        if (!self)
            return;
        // 0 stops the whole transfer, 1 tries the same file again, and anything else skips it,
        // which is also the result without a hook. If the dialog vanished during the question,
        // action keeps the value it came with.
        if (choice == 0) {
            action = ActionStop;
            self->localStop();
        } else if (choice == 1) {
            action = ActionRetry;
        } else {
            action = ActionSkip;
            if (self->m_currentFile)
                self->m_currentFile->setText(0, QFileInfo(localPath).fileName() +
                                                    QStringLiteral(" (无法替换本地文件，跳过)"));
        }
    };
    t.OnItemFailed = [self](TZamtrelFolderTransmitter *, const QString &, const QString &path, const QString &message) {
        // One failed item changes only the status line; the transfer is not ended here, and
        // OnFolderCompleted reports the number of failures.
        if (self)
            self->lblState->setText(path + QStringLiteral("：") + message);
    };
    t.OnFailed = [self](TZamtrelFolderTransmitter *, const QString &, const QString &message) {
        if (!self)
            return;
        self->m_accepted = false;
        self->finish(message);
    };
    t.OnCanceled = [self](TZamtrelFolderTransmitter *) {
        if (self)
            self->CanceledSendFolder();
    };
    t.OnFolderCompleted = [self](TZamtrelFolderTransmitter *, const QString &, int failed) {
        if (!self)
            return;
        setGauge(self->Gauge1, 100, 100);
        setGauge(self->Gauge2, 100, 100);
        // Cleared without freeing the transmitter, so the destructor will not find it and free it
        // either.
        self->m_accepted = false;
        self->finish(failed > 0 ? QStringLiteral("传输完毕！（%1 项未能接收）").arg(failed)
                                : QStringLiteral("传输完毕！"));
    };
}

} // namespace zam::app::files
