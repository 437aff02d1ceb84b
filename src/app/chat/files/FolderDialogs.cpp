/*
 * Runs the dialog that sends folders and files to a recipient and shows how far each row has come.
 * The add methods fill tvFiles, Send passes its top entries to a new transmitter, and the
 * callbacks set in bind write the progress back into the rows, gauges and labels. The transmitter
 * is kept only as m_folderId and looked up on each use. The enabled state of btAddFolder, btSend
 * and btCancel doubles as the dialog's record of whether a transfer is under way, so other methods
 * read it before they act.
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
#include <QMenu>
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
// The send dialog

TSendFolderDialog::TSendFolderDialog(TFolderDialogHooks hooks, const QString &loginName, QWidget *parent)
    : QDialog(parent)
    , m_hooks(std::move(hooks))
{
    setWindowTitle(QStringLiteral("发送文件夹"));
    // Closing destroys the dialog, so code that may run after a close has to hold it through a
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    resize(508, 532);
    auto *outer = new QVBoxLayout(this);
    const QString caption = m_hooks.Caption ? m_hooks.Caption(loginName) : QString();
    // The login name stands alone when there is no caption. In the other form both values go into
    // one arg call, so a "%2" inside the caption is not taken for a placeholder.
    lbInformation =
        plainLabel(this, "lbInformation",
                   caption.trimmed().isEmpty() ? QStringLiteral("您要给 %1 传输文件夹。").arg(loginName)
                                               : QStringLiteral("您要给 %1<%2> 传输文件夹。").arg(caption, loginName));
    outer->addWidget(lbInformation);

    auto *sender = new QGroupBox(QStringLiteral(" 发送列表 "), this);
    auto *sl = new QHBoxLayout(sender);
    tvFiles = new QTreeWidget(sender);
    tvFiles->setObjectName(QStringLiteral("tvFiles"));
    tvFiles->setHeaderHidden(true);
    tvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    sl->addWidget(tvFiles, 1);
    auto *sb = new QVBoxLayout;
    btAddFolder = button(sender, "btAddFolder", QStringLiteral("添加文件夹"));
    btAddFile = button(sender, "btAddFile", QStringLiteral("添加文件"));
    btRemoveFolder = button(sender, "btRemoveFolder", QStringLiteral("移除"));
    sb->addWidget(btAddFolder);
    sb->addWidget(btAddFile);
    sb->addWidget(btRemoveFolder);
    sb->addStretch(1);
    sl->addLayout(sb);
    outer->addWidget(sender, 3);

    auto *receivers = new QGroupBox(QStringLiteral(" 接收人 "), this);
    auto *rl = new QVBoxLayout(receivers);
    lvUsers = new QTreeWidget(receivers);
    lvUsers->setObjectName(QStringLiteral("lvUsers"));
    lvUsers->setHeaderHidden(true);
    lvUsers->setRootIsDecorated(false);
    lvUsers->setColumnCount(3);
    rl->addWidget(lvUsers);
    outer->addWidget(receivers, 1);
    outer->addWidget(statusBox(this, Gauge1, Gauge2, lblState, lblSpeed));

    auto *buttons = new QHBoxLayout;
    btSend = button(this, "btSend", QStringLiteral("发送"));
    btCancel = button(this, "btCancel", QStringLiteral("取消"));
    btHide = button(this, "btHide", QStringLiteral("隐藏"));
    btOK = button(this, "btOK", QStringLiteral("关闭"));
    buttons->addStretch(1);
    for (QPushButton *b : {btSend, btCancel, btHide, btOK})
        buttons->addWidget(b);
    outer->addLayout(buttons);
    // Cancel is off until lockList(true) runs; closeEvent and rowChanged take an enabled Cancel as
    // the sign of a running transfer.
    btCancel->setEnabled(false);

    // Column 0 is the login name and the key by which row finds the line, column 1 the caption,
    // column 2 the state text. The state itself lives in StateRole, so the text can change freely.
    auto *item = new QTreeWidgetItem(lvUsers, {loginName, caption, QString()});
    item->setData(0, StateRole, int(RecipientIdle));

    connect(btAddFolder, &QPushButton::clicked, this, [this] {
        const QString folder =
            m_hooks.ChooseFolder ? m_hooks.ChooseFolder(QStringLiteral("请选择要发送的文件夹")) : QString();
        if (!folder.isEmpty())
            AddFolder(folder);
    });
    connect(btAddFile, &QPushButton::clicked, this, [this] {
        if (m_hooks.ChooseFiles)
            for (const QString &f : m_hooks.ChooseFiles())
                AddFile(f);
    });
    connect(btRemoveFolder, &QPushButton::clicked, this, [this] {
        const auto selected = tvFiles->selectedItems();
        for (auto it = selected.rbegin(); it != selected.rend(); ++it)
            delete *it;
        updateButtons();
    });
    connect(btSend, &QPushButton::clicked, this, [this] { Send(); });
    connect(btCancel, &QPushButton::clicked, this, [this] {
        // The question may let other events run while it is open, and the dialog may be destroyed
        // by then. The pointer is therefore tested after the answer and before CancelAll touches a
        // member.
        QPointer<TSendFolderDialog> self(this);
        if (m_hooks.Notices && m_hooks.Notices->Confirm(Title, QStringLiteral("取消本次任务吗?")) && self)
            CancelAll();
    });
    connect(btHide, &QPushButton::clicked, this, [this] { HideToTray(); });
    // Goes through close, and so through closeEvent with its question and clean-up.
    connect(btOK, &QPushButton::clicked, this, &QWidget::close);
    connect(tvFiles, &QTreeWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(lvUsers, &QTreeWidget::itemSelectionChanged, this, [this] { rowChanged(); });
    ppUsers = new QMenu(this);
    miSend = ppUsers->addAction(QStringLiteral("发送(&S)"));
    miStop = ppUsers->addAction(QStringLiteral("取消(&T)"));
    miTalk = ppUsers->addAction(QStringLiteral("对话(&T)..."));
    lvUsers->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvUsers, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The menu and its actions work on the current row, so the row under the mouse is made
        // current first. A click on the empty area keeps the earlier one.
        if (QTreeWidgetItem *it = lvUsers->itemAt(at))
            lvUsers->setCurrentItem(it);
        UsersMenu()->popup(lvUsers->viewport()->mapToGlobal(at));
    });
    connect(miSend, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem *c = lvUsers->currentItem())
            ResendTo(c->text(0));
    });
    connect(miStop, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem *c = lvUsers->currentItem())
            StopFor(c->text(0));
    });
    connect(miTalk, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem *c = lvUsers->currentItem(); c && m_hooks.OpenChat)
            m_hooks.OpenChat(c->text(0));
    });
    connect(lvUsers, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *it) {
        if (m_hooks.OpenChat)
            m_hooks.OpenChat(it->text(0));
    });
    updateButtons();
}

// Covers a dialog that is destroyed without being closed. After a normal close m_folderId is
// already 0 and nothing is left to free.
TSendFolderDialog::~TSendFolderDialog()
{
    freeTransmitter();
}

// Finds the transmitter by its id on each call instead of keeping a pointer, so one that has left
// the list gives null rather than a dangling pointer. An id of 0 means that there is none. Callers
// must test the result.
TZamtrelFolderTransmitter *TSendFolderDialog::transmitter() const
{
    TZamtrelTransferParts *parts = m_hooks.Transfers ? m_hooks.Transfers() : nullptr;
    if (!parts || !m_folderId)
        return nullptr;
    for (const auto &t : parts->Folders().Folders())
        if (t->FolderID == m_folderId && t->IsSender)
            return t.get();
    return nullptr;
}

// A transmitter that was found proves that the Transfers hook is set and gave a result, which is
// why it is called here without a test. The id is cleared in any case, so a second call finds
// nothing.
void TSendFolderDialog::freeTransmitter()
{
    if (TZamtrelFolderTransmitter *t = transmitter()) {
        t->Silence();
        m_hooks.Transfers()->Folders().Free(t);
    }
    m_folderId = 0;
}

// Fills parent with the content of path, depth first: the folders by name, each with its own
// content, then the files by name. Hidden entries are listed too. The names stored in NameRole are
// single steps, not paths; AddFolder and nodeOf rely on that when they walk the tree.
void TSendFolderDialog::scan(const QString &path, QTreeWidgetItem *parent)
{
    const QDir dir(path);
    for (const QFileInfo &sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        if (sub.isSymLink())
            continue; // the transfer does not follow links to folders either
        auto *node = new QTreeWidgetItem(parent, {sub.fileName()});
        node->setData(0, KindRole, 0);
        node->setData(0, NameRole, sub.fileName());
        scan(sub.absoluteFilePath(), node);
    }
    for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        auto *node = new QTreeWidgetItem(parent, {FileNodeText(f.fileName(), f.size())});
        node->setData(0, KindRole, 2);
        node->setData(0, NameRole, f.fileName());
    }
}

void TSendFolderDialog::AddFolder(const QString &rawPath)
{
    // An absolute, cleaned path with forward slashes, the form in which findIn puts its paths
    // together; a raw path with ".." in it would never match a listed folder.
    const QString path = QDir::cleanPath(QFileInfo(rawPath).absoluteFilePath());
    if (!QFileInfo(path).isDir())
        return;
    QTreeWidgetItem *node = nullptr;
    // A listed folder, or a folder inside one, is rescanned where it is.
    std::function<QTreeWidgetItem *(QTreeWidgetItem *, const QString &)> findIn =
        [&](QTreeWidgetItem *item, const QString &itemPath) -> QTreeWidgetItem * {
        // File nodes cannot hold the folder that is looked for.
        if (item->data(0, KindRole).toInt() != 0)
            return nullptr;
        if (itemPath.compare(path, Qt::CaseInsensitive) == 0)
            return item;
        // The path of a child is rebuilt from the names on the way down. With D:/a listed and
        // D:/a/b added, the child "b" gives "D:/a" + "/" + "b", which matches, and that node is
        // refreshed instead of a new top entry being made.
        for (int i = 0; i < item->childCount(); ++i)
            if (auto *found = findIn(item->child(i), itemPath + '/' + item->child(i)->data(0, NameRole).toString()))
                return found;
        return nullptr;
    };
    for (int i = 0; i < tvFiles->topLevelItemCount() && !node; ++i)
        node = findIn(tvFiles->topLevelItem(i), tvFiles->topLevelItem(i)->data(0, NameRole).toString());
    if (node) {
        // Only the children go; the node keeps its place in the tree and its stored name, and scan
        // below fills it again from the disk.
        qDeleteAll(node->takeChildren());
    } else {
        node = new QTreeWidgetItem(tvFiles, {path});
        node->setData(0, KindRole, 0);
        // A top entry stores its full path, unlike the nodes below it. Send reads this value as
        // the root to transfer.
        node->setData(0, NameRole, path);
    }
    scan(path, node);
    // Leaves the added or refreshed folder as the only selected entry, so the remove button then
    // acts on it.
    tvFiles->clearSelection();
    node->setSelected(true);
    tvFiles->scrollToItem(node);
    updateButtons();
}

// Lists a single file as a top entry with its full path. A file that is already a top entry is
// selected instead of being listed twice; files inside listed folders are not compared.
void TSendFolderDialog::AddFile(const QString &rawPath)
{
    const QFileInfo info(rawPath);
    if (!info.isFile())
        return;
    const QString path = info.absoluteFilePath();
    for (int i = 0; i < tvFiles->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tvFiles->topLevelItem(i);
        if (top->data(0, KindRole).toInt() == 2 &&
            top->data(0, NameRole).toString().compare(path, Qt::CaseInsensitive) == 0) {
            tvFiles->clearSelection();
            top->setSelected(true);
            return;
        }
    }
    auto *node = new QTreeWidgetItem(tvFiles, {FileNodeText(path, info.size())});
    node->setData(0, KindRole, 2);
    node->setData(0, NameRole, path);
    updateButtons();
}

void TSendFolderDialog::AddDropped(const QStringList &paths)
{
    // The add button is off while the list is locked, and a drop must not change the list then
    // either.
    if (!btAddFolder->isEnabled())
        return;
    // Taken from last to first: a drop of a, b, c adds c, then b, then a. Paths that are neither
    // file nor folder are passed over.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        const QFileInfo info(*it);
        if (info.isFile())
            AddFile(*it);
        else if (info.isDir())
            AddFolder(*it);
    }
}

void TSendFolderDialog::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls() && btAddFolder->isEnabled())
        event->acceptProposedAction();
}

void TSendFolderDialog::dropEvent(QDropEvent *event)
{
    QStringList paths;
    // URLs that do not name a local file, such as a link dragged from a browser, are left out.
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    AddDropped(paths);
    event->acceptProposedAction();
}

// Looks the login name up without regard to letter case and gives null for an unknown one, which
// setRow then ignores.
QTreeWidgetItem *TSendFolderDialog::row(const QString &loginName) const
{
    for (int i = 0; i < lvUsers->topLevelItemCount(); ++i)
        if (lvUsers->topLevelItem(i)->text(0).compare(loginName, Qt::CaseInsensitive) == 0)
            return lvUsers->topLevelItem(i);
    return nullptr;
}

// An unknown login name reads the same as an idle one.
int TSendFolderDialog::StateOf(const QString &loginName) const
{
    QTreeWidgetItem *r = row(loginName);
    return r ? r->data(0, StateRole).toInt() : RecipientIdle;
}

QString TSendFolderDialog::StateTextOf(const QString &loginName) const
{
    QTreeWidgetItem *r = row(loginName);
    return r ? r->text(2) : QString();
}

void TSendFolderDialog::setRow(const QString &loginName, int state, const QString &text)
{
    if (QTreeWidgetItem *r = row(loginName)) {
        r->setData(0, StateRole, state);
        r->setText(2, text);
    }
}

void TSendFolderDialog::setAll(int state, const QString &text)
{
    for (int i = 0; i < lvUsers->topLevelItemCount(); ++i)
        setRow(lvUsers->topLevelItem(i)->text(0), state, text);
}

// Switches the dialog between editing the list and a running transfer: Send and Cancel are always
// set opposite to each other here. updateButtons has to come last, because the remove button
// depends on the new state of btAddFolder.
void TSendFolderDialog::lockList(bool locked)
{
    for (QPushButton *b : {btAddFolder, btAddFile, btSend})
        b->setEnabled(!locked);
    btCancel->setEnabled(locked);
    updateButtons();
}

QMenu *TSendFolderDialog::UsersMenu()
{
    QTreeWidgetItem *c = lvUsers->currentItem();
    // Only while a transfer is under way (the send button is off) does a single recipient get its own step.
    const bool underWay = !btSend->isEnabled() && transmitter() != nullptr;
    const int state = c ? c->data(0, StateRole).toInt() : RecipientIdle;
    // A disabled item is not shown at all (a hidden action counts as disabled: shown first, then enabled).
    const auto allow = [](QAction *a, bool on) {
        a->setVisible(on);
        a->setEnabled(on);
    };
    // Sending and stopping exclude each other: an idle row can be offered the files again, a row
    // with a state above idle can be stopped. Without a current row the menu has nothing to show.
    allow(miSend, underWay && c && state == RecipientIdle);
    allow(miStop, underWay && c && state > RecipientIdle);
    allow(miTalk, c != nullptr);
    return ppUsers;
}

// Offers the running transfer again to one recipient whose row has gone back to idle, for example
// after a refusal. The conditions repeat those of UsersMenu, as the state may have changed while
// the menu was open.
bool TSendFolderDialog::ResendTo(const QString &loginName)
{
    QTreeWidgetItem *r = row(loginName);
    TZamtrelFolderTransmitter *t = transmitter();
    if (!r || !t || btSend->isEnabled() || r->data(0, StateRole).toInt() != RecipientIdle)
        return false;
    // The row is changed only after the request went out; on failure it keeps its old state and
    // text.
    if (!t->SendRequest(r->text(0)))
        return false;
    setRow(loginName, RecipientOffered, QStringLiteral("等待接收"));
    return true;
}

// Ends the transfer for one recipient and keeps the transmitter, so ResendTo can offer the files
// again later. CancelAll is the way to end it for all.
bool TSendFolderDialog::StopFor(const QString &loginName)
{
    QTreeWidgetItem *r = row(loginName);
    TZamtrelFolderTransmitter *t = transmitter();
    if (!r || !t || btSend->isEnabled() || r->data(0, StateRole).toInt() <= RecipientIdle)
        return false;
    t->SendCancel(r->text(0));
    setRow(loginName, RecipientIdle, QStringLiteral("已取消"));
    return true;
}

void TSendFolderDialog::updateButtons()
{
    // Removing needs both an unlocked list and a selection.
    btRemoveFolder->setEnabled(btAddFolder->isEnabled() && !tvFiles->selectedItems().isEmpty());
}

// Starts a transfer of the whole list to the listed recipients. True means that the requests were
// handed to the transmitter, not that anyone accepted; the list is locked only when
// OnRequestsSended arrives.
bool TSendFolderDialog::Send()
{
    if (tvFiles->topLevelItemCount() == 0) {
        if (m_hooks.Notices)
            m_hooks.Notices->Information(Title, QStringLiteral("发送列表不能为空!"));
        return false;
    }
    if (lvUsers->topLevelItemCount() == 0) {
        if (m_hooks.Notices)
            m_hooks.Notices->Information(Title, QStringLiteral("接收人列表不能为空!"));
        return false;
    }
    // Gauges and labels follow the current row only, so without one the progress would not be
    // seen.
    lvUsers->setCurrentItem(lvUsers->topLevelItem(0));
    QStringList roots;
    // Only the top entries are passed on; the nodes below them are there for display and for
    // following the progress.
    for (int i = 0; i < tvFiles->topLevelItemCount(); ++i)
        roots << tvFiles->topLevelItem(i)->data(0, NameRole).toString();
    m_receivers.clear();
    for (int i = 0; i < lvUsers->topLevelItemCount(); ++i)
        m_receivers << lvUsers->topLevelItem(i)->text(0);
    // The transmitter of an earlier round must go before m_folderId gets the new id, because
    // afterwards it could no longer be found. If a later step fails, the id stays 0 and the dialog
    // can try again.
    freeTransmitter();
    TZamtrelTransferParts *parts = m_hooks.Transfers ? m_hooks.Transfers() : nullptr;
    if (!parts)
        return false;
    TZamtrelFolderTransmitter *t = nullptr;
    // A failure to set up the transfer is shown to the user and leaves the list editable; it must
    // not escape into the Qt event handling that called this.
    try {
        t = parts->Folders().SendFolder(m_receivers, roots, false);
    } catch (const std::exception &e) {
        if (m_hooks.Notices)
            m_hooks.Notices->Information(QStringLiteral("发送文件时出错"), QString::fromUtf8(e.what()));
        return false;
    }
    if (!t)
        return false;
    // The id and the callbacks have to be in place before the requests go out: showItem finds the
    // transmitter by this id, and a callback that is not yet bound would miss its event.
    m_folderId = t->FolderID;
    bind(*t);
    t->SendRequests();
    return true;
}

void TSendFolderDialog::CancelAll()
{
    if (TZamtrelFolderTransmitter *t = transmitter()) {
        // The transmitter tells the recipients; the rows say so here.
        t->Silence();
        m_hooks.Transfers()->Folders().Free(t);
    }
    m_folderId = 0;
    // The rows are set here by hand, and the list is then unlocked with its entries kept, so the
    // same files can be sent once more.
    setAll(RecipientIdle, QStringLiteral("已取消"));
    lockList(false);
}

// Finds the tree node for a path reported by the transmitter. The first step is compared with the
// last name of each top entry, the others with the stored names below it: for the top entry
// D:/work/docs, "docs/a/b.txt" leads to docs, then a, then b.txt. Where two top entries share a
// last name, the first one wins.
QTreeWidgetItem *TSendFolderDialog::nodeOf(const QString &relativePath) const
{
    const QStringList names = parts(relativePath);
    if (names.isEmpty())
        return nullptr;
    QTreeWidgetItem *node = nullptr;
    for (int i = 0; i < tvFiles->topLevelItemCount() && !node; ++i) {
        QTreeWidgetItem *top = tvFiles->topLevelItem(i);
        const QString topPath = top->data(0, NameRole).toString();
        const QString shown = QFileInfo(topPath).fileName().isEmpty() ? topPath : QFileInfo(topPath).fileName();
        if (shown.compare(names.first(), Qt::CaseInsensitive) == 0)
            node = top;
    }
    // Ends with null as soon as a step is not in the tree.
    for (int i = 1; node && i < names.size(); ++i)
        node = childNamed(node, tvFiles, names[i]);
    return node;
}

// Brings the row of one recipient up to date, and the rest of the dialog only if that row is the
// current one. Otherwise the reports for several recipients would overwrite each other in the
// shared gauges and the tree selection.
void TSendFolderDialog::showItem(const QString &loginName, const QString &relativePath, const QString &stateText)
{
    TZamtrelFolderTransmitter *t = transmitter();
    if (!t)
        return;
    const auto progress = t->ProgressOf(loginName);
    setRow(loginName, RecipientTransferring, DoneText(progress.items, progress.itemCount));
    QTreeWidgetItem *current = lvUsers->currentItem();
    if (!current || current->text(0).compare(loginName, Qt::CaseInsensitive) != 0)
        return;
    // This gauge counts finished items, not bytes: 3 of 12 items fills a quarter, however large
    // the files are.
    setGauge(Gauge1, progress.items, progress.itemCount);
    lblState->setText(stateText);
    // A file that is not in the tree, such as one created after the scan, leaves the selection as
    // it was.
    if (QTreeWidgetItem *node = nodeOf(relativePath)) {
        tvFiles->clearSelection();
        node->setSelected(true);
        tvFiles->scrollToItem(node);
    }
}

// Resets the shared gauges and labels when another recipient is picked, since they still show the
// previous one. No progress is fetched here: a row that is not completed starts at 0 and is filled
// by its next report.
void TSendFolderDialog::rowChanged()
{
    // Outside a transfer the last text stays, such as the closing message set by
    // OnFolderCompleted.
    if (!btCancel->isEnabled())
        return;
    QTreeWidgetItem *current = lvUsers->currentItem();
    if (!current) {
        setGauge(Gauge1, 0, 100);
        setGauge(Gauge2, 0, 100);
        lblState->setText(QStringLiteral("请选择一个用户以查看对应的进度！"));
        lblSpeed->clear();
    } else if (current->data(0, StateRole).toInt() == RecipientCompleted) {
        setGauge(Gauge1, 100, 100);
        setGauge(Gauge2, 100, 100);
        lblState->setText(QStringLiteral("已完成！"));
    } else {
        setGauge(Gauge1, 0, 100);
        setGauge(Gauge2, 0, 100);
        lblState->clear();
        lblSpeed->clear();
    }
}

// Connects the events of the transmitter to the rows. A row normally goes from offered to
// connecting, transferring and completed; a refusal, an end or a failure sets it back to idle,
// from where ResendTo can start it again. The callbacks hold a QPointer by value and test it
// first, so an event that arrives after the dialog is gone does nothing.
void TSendFolderDialog::bind(TZamtrelFolderTransmitter &t)
{
    QPointer<TSendFolderDialog> self(this);
    t.OnRequestsSended = [self](TZamtrelFolderTransmitter *) {
        if (!self)
            return;
        // The lock belongs here and not in Send: the list stays editable until the requests are
        // reported as sent.
        self->setAll(RecipientOffered, QStringLiteral("等待接收"));
        self->lockList(true);
    };
    t.OnRequestAccepted = [self](TZamtrelFolderTransmitter *, const QString &login) {
        if (self)
            self->setRow(login, RecipientConnecting, QStringLiteral("建立连接..."));
    };
    t.OnRequestRefused = [self](TZamtrelFolderTransmitter *, const QString &login) {
        if (self)
            self->setRow(login, RecipientIdle, QStringLiteral("拒绝接收"));
    };
    t.OnFinished = [self](TZamtrelFolderTransmitter *, const QString &login) {
        if (self)
            self->setRow(login, RecipientIdle, QStringLiteral("传输已中止"));
    };
    t.OnFailed = [self](TZamtrelFolderTransmitter *, const QString &login, const QString &message) {
        if (!self)
            return;
        self->setRow(login, RecipientIdle, QStringLiteral("传输已中止"));
        // The row shows the same short text as for a plain end; the reason appears in the state
        // line, and only if this recipient is the current one.
        if (QTreeWidgetItem *c = self->lvUsers->currentItem(); c && c->text(0).compare(login, Qt::CaseInsensitive) == 0)
            self->lblState->setText(message);
    };
    t.OnReady = [self](TZamtrelFolderTransmitter *, const QString &login) {
        if (!self)
            return;
        self->setRow(login, RecipientTransferring, QStringLiteral("连接已建立"));
        if (self->m_hooks.Procedure)
            self->m_hooks.Procedure(QStringLiteral("Inc_Log_SendFolderTimes"), QString());
    };
    t.OnSendDirectory = [self](TZamtrelFolderTransmitter *, const QString &login, const QString &path) {
        if (!self)
            return;
        self->showItem(login, path, path);
        // A folder has no speed of its own, so the line of the previous file is removed.
        self->lblSpeed->clear();
    };
    t.OnFileProgress = [self](TZamtrelFolderTransmitter *, const QString &login, const QString &path, int speed,
                              int64_t done, int64_t total) {
        if (!self)
            return;
        // showItem refreshes the row for any recipient; the file gauge below is shared and needs
        // its own test for the current row.
        self->showItem(login, path, QStringLiteral("发送文件：") + path);
        if (QTreeWidgetItem *c = self->lvUsers->currentItem();
            c && c->text(0).compare(login, Qt::CaseInsensitive) == 0) {
            // In units of 10 000 bytes, so a file above 2 GiB still fits the bar.
            setGauge(self->Gauge2, done / 10000, total / 10000);
            // The text gets the full byte counts; only the bar uses the reduced units, in which
            // 5000000000 bytes become 500000.
            self->lblSpeed->setText(FileProgressLine(done, total, speed));
        }
    };
    t.OnFileCompleted = [self](TZamtrelFolderTransmitter *, const QString &login, const QString &path, int64_t size) {
        if (!self)
            return;
        // Called again at the end of the file, as the item count of the recipient may have moved
        // since the last progress report.
        self->showItem(login, path, QStringLiteral("发送文件：") + path);
        if (self->m_hooks.Procedure) {
            self->m_hooks.Procedure(QStringLiteral("Inc_Log_SendFileLengthByFolder"), QString::number(size));
            self->m_hooks.Procedure(QStringLiteral("Inc_FileExt_Log_Counter_Sender"),
                                    ExtensionCounterArgument(path, size));
        }
    };
    t.OnOpenFailed = [self](TZamtrelFolderTransmitter *, const QString &path, uint8_t &action) {
        // action works both ways: its present value is passed to the question and the answer is
        // written back for the transmitter. With the dialog gone it keeps the value it came with.
        if (self)
            action = AskCannotLoad(self, path, action);
    };
    t.OnFolderCompleted = [self](TZamtrelFolderTransmitter *, const QString &login, int) {
        if (!self)
            return;
        // The row must be set before the loop below, which reads the states of all rows, this one
        // included.
        self->setRow(login, RecipientCompleted, QStringLiteral("任务已完成"));
        // A state above 0 means that a recipient still has work under way, so the closing display
        // waits for a later completion.
        for (int i = 0; i < self->lvUsers->topLevelItemCount(); ++i)
            if (self->lvUsers->topLevelItem(i)->data(0, StateRole).toInt() > 0)
                return;
        setGauge(self->Gauge1, 0, 100);
        setGauge(self->Gauge2, 0, 100);
        self->lblState->setText(QStringLiteral("所有任务已结束。"));
        self->lblSpeed->setText(QStringLiteral("请关闭窗口！"));
        // With Send and Cancel both off, closeEvent asks no question, rowChanged leaves the
        // closing text alone and drops are refused. Only hiding, closing and the chat actions
        // remain.
        for (QPushButton *b : {self->btRemoveFolder, self->btAddFolder, self->btAddFile, self->btSend, self->btCancel})
            b->setEnabled(false);
    };
    t.OnItemFailed = [self](TZamtrelFolderTransmitter *, const QString &login, const QString &path,
                            const QString &message) {
        if (!self)
            return;
        // Only the message is shown; the state of the row stays, because a single failed item does
        // not end the transfer here.
        if (QTreeWidgetItem *c = self->lvUsers->currentItem(); c && c->text(0).compare(login, Qt::CaseInsensitive) == 0)
            self->lblState->setText(path + QStringLiteral("：") + message);
    };
}

void TSendFolderDialog::closeEvent(QCloseEvent *event)
{
    // Only a dialog whose work is all done closes without a question.
    if (btSend->isEnabled() || btCancel->isEnabled()) {
        // The question may outlive the dialog. If it is gone after the answer, neither its members
        // nor the event may be used.
        QPointer<TSendFolderDialog> self(this);
        const bool ok = m_hooks.Notices && m_hooks.Notices->Confirm(Title, QStringLiteral("关闭窗口吗？"));
        if (!self)
            return;
        if (!ok) {
            // Without this the close would go on and, through WA_DeleteOnClose, destroy the
            // dialog.
            event->ignore();
            return;
        }
    }
    // Reached only when the close is certain, so a "no" above leaves the running transfer
    // untouched.
    freeTransmitter();
    if (m_tray)
        m_tray->hide();
    event->accept();
}

void TSendFolderDialog::HideToTray()
{
    // A hidden dialog must stay reachable: without a tray it is only minimised.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        return;
    }
    // Made at the first hiding and used again afterwards. As a child of the dialog it is deleted
    // with it.
    if (!m_tray) {
        // A tray icon needs a picture to be seen, so the style's folder icon stands in when the
        // window has none.
        m_tray =
            new QSystemTrayIcon(windowIcon().isNull() ? style()->standardIcon(QStyle::SP_DirIcon) : windowIcon(), this);
        // Any kind of activation brings the window back, and the tray icon is hidden again as it
        // is no longer needed.
        connect(m_tray, &QSystemTrayIcon::activated, this, [this] {
            showNormal();
            raise();
            activateWindow();
            m_tray->hide();
        });
    }
    m_tray->setToolTip(windowTitle());
    // Hiding is not closing: closeEvent does not run, the dialog lives on and the transfer
    // continues.
    hide();
    m_tray->show();
}

} // namespace zam::app::files
