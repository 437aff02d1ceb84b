/*
 * Shows the open folder of the network disk as rows and turns clicks into requests. Folder
 * changes, renames and deletes go straight to the remote, transfers go to DiskQueues as missions,
 * and the client's events come back through handlers that alter the rows and pass transfer results
 * on to the queues. The queues report through OnChanged, so refreshMissions redraws the mission
 * lists and updateMissionState sets the buttons. The mission panel being shown doubles as the busy
 * sign that holds back file actions. Dialogs may run events, so the page checks by a QPointer that
 * it still exists once they return.
 */
#include "app/disk/NetWorkDiskPage.h"

#include "app/disk/DiskDragData.h"
#include "app/disk/DiskLogging.h"
#include "app/disk/DiskPageServices.h"
#include "app/disk/DiskPageRows.h"
#include "app/services/DiskTexts.h"
#include "app/services/UserNotices.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QDrag>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zam::app::disk {

using namespace rows;

namespace {
// The same characters as hasForbidden tests, spaced for the notice; change both together.
const QString Forbidden = QStringLiteral("\\ / : * \" < > |");

bool hasForbidden(const QString &name)
{
    for (const QChar c : QStringLiteral("\\/:*\"<>|")) {
        if (name.contains(c))
            return true;
    }
    return false;
}
} // namespace

NetWorkDiskPage::NetWorkDiskPage(IDiskRemote &remote, IDiskAsks &asks, IUserNotices &notices,
                                 IDiskPageServices &services, QWidget *parent)
    : QWidget(parent)
    , m_remote(remote)
    , m_asks(asks)
    , m_notices(notices)
    , m_services(services)
    , m_queues(std::make_unique<DiskQueues>(remote, asks, notices))
{
    setObjectName("tsNetWorkDisk");
    setWindowTitle("网络硬盘");
    // The widgets must exist before the queue callbacks and the first OnConnectStateChanged, which
    // write to them.
    buildUi();
    m_queues->OnChanged = [this] { refreshMissions(); };
    m_queues->OnStateText = [this](const QString &t) { setState(t); };
    OnConnectStateChanged();
}

NetWorkDiskPage::~NetWorkDiskPage()
{
    // Child widgets are deleted by the QWidget base, after this class's own members are gone, so
    // the viewport must no longer send its events here.
    m_files->viewport()->removeEventFilter(this);
    // Both callbacks capture this page; they are cleared so the queues cannot reach a half
    // destroyed page.
    m_queues->OnChanged = nullptr;
    m_queues->OnStateText = nullptr;
}

void NetWorkDiskPage::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto *bar = new QWidget(this);
    bar->setObjectName("pnlNDToolBar");
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(1);
    auto button = [&](const char *name, const QString &hint, auto slot) {
        auto *b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(hint);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, slot);
        barLayout->addWidget(b);
        return b;
    };
    m_connect = button("spbNDConnect", "连接", [this] { Connect(); });
    m_disconnect = button("spbNDDisconnect", "断开连接", [this] { m_remote.Disconnect(); });
    m_up = button("spbNDMoveUp", "向上", [this] { MoveUp(); });
    m_newDir = button("spbNDNewDir", "新建文件夹", [this] { NewDir(); });
    m_delete = button("spbNDDelete", "删除", [this] {
        // Holding Shift while clicking skips the confirmation; the menu's delete does the same.
        DeleteSelected(QApplication::keyboardModifiers() & Qt::ShiftModifier);
    });
    m_upload = button("spbNDUpload", "上传文件", [this] { UploadChosen(); });
    m_download = button("spbNDDownload", "下载文件", [this] { DownloadSelected(); });
    m_refresh = button("spbNDRefresh", "刷新", [this] { Refresh(); });
    m_cancelAll = button("spbNDCancelAll", "取消当前所有任务", [this] { CancelAllMissions(); });
    barLayout->addStretch();
    layout->addWidget(bar);

    m_dir = new QLineEdit(this);
    m_dir->setObjectName("edNDDir");
    m_dir->setReadOnly(true);
    layout->addWidget(m_dir);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName("pnlNDFiles");
    m_files = new QTreeWidget(m_splitter);
    m_files->setObjectName("lvNetWorkFiles");
    m_files->setHeaderLabels({"名称", "大小"});
    m_files->setRootIsDecorated(false);
    m_files->setUniformRowHeights(true);
    m_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_files->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_files->header()->setStretchLastSection(false);
    m_files->setAcceptDrops(true);
    m_files->viewport()->setAcceptDrops(true);
    // Mouse, drag and tooltip events of an item view arrive at its viewport, so the filter sits
    // there and not on the tree.
    m_files->viewport()->installEventFilter(this);
    m_files->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_files, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { OpenItem(item); });
    connect(m_files, &QTreeWidget::itemSelectionChanged, this, [this] { updateFileButtons(); });

    m_fileMenu = new QMenu(this);
    m_fileMenu->setObjectName("ppNetWorkFile");
    auto *miNew = m_fileMenu->addAction("新建目录(&W)...", this, [this] { NewDir(); });
    auto *miDelete = m_fileMenu->addAction("删除(&D)", this, [this] {
        DeleteSelected(QApplication::keyboardModifiers() & Qt::ShiftModifier);
    });
    auto *miRename = m_fileMenu->addAction("重命名(&M)...", this, [this] { RenameSelected(); });
    auto *miDownload = m_fileMenu->addAction("下载(&S)...", this, [this] { DownloadSelected(); });
    // The menu copies the toolbar's states, which is why updateFileButtons runs first. Renaming
    // has no button: it takes exactly one selected row and no missions shown.
    connect(m_files, &QWidget::customContextMenuRequested, this, [=, this](const QPoint &pos) {
        updateFileButtons();
        miNew->setEnabled(m_newDir->isEnabled());
        miDelete->setEnabled(m_delete->isEnabled());
        miDownload->setEnabled(m_download->isEnabled());
        miRename->setEnabled(m_files->selectedItems().size() == 1 && !MissionsVisible());
        m_fileMenu->popup(m_files->viewport()->mapToGlobal(pos));
    });

    m_missions = new QWidget(m_splitter);
    m_missions->setObjectName("pnlNDMissions");
    m_missions->setMinimumHeight(98);
    auto *ml = new QVBoxLayout(m_missions);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->setSpacing(0);
    m_missionPages = new QStackedWidget(m_missions);
    m_missionPages->setObjectName("PageControlNDMission");
    // Makes one mission list with the columns caption, state and cancel button. Its menu handler
    // reads m_missionMenu, which is made further down, but not before the user asks for the menu.
    auto missionList = [&](const char *name) {
        auto *l = new QTreeWidget(m_missionPages);
        l->setObjectName(name);
        l->setHeaderHidden(true);
        l->setColumnCount(3);
        l->setRootIsDecorated(false);
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        l->header()->setStretchLastSection(false);
        l->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(l, &QWidget::customContextMenuRequested, this, [this, l](const QPoint &pos) {
            m_missionMenu->actions().value(0)->setEnabled(!l->selectedItems().isEmpty());
            m_missionMenu->popup(l->viewport()->mapToGlobal(pos));
        });
        m_missionPages->addWidget(l);
        return l;
    };
    m_uploadList = missionList("lvUploadMissions");
    m_downloadList = missionList("lvDownloadMissions");
    m_missionMenu = new QMenu(this);
    m_missionMenu->setObjectName("ppNetWorkMisson");
    m_missionMenu->addAction("取消(&D)", this, [this] { CancelSelectedMissions(); });
    m_tabs = new QTabBar(m_missions);
    m_tabs->setObjectName("TabSetNDMissions");
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->addTab("上传(0)");
    m_tabs->addTab("下载(0)");
    // Tabs and pages go by index, uploads 0 and downloads 1; the order of the addTab and of the
    // missionList calls must agree, and CancelSelectedMissions relies on it.
    connect(m_tabs, &QTabBar::currentChanged, m_missionPages, &QStackedWidget::setCurrentIndex);
    ml->addWidget(m_missionPages);
    ml->addWidget(m_tabs);
    m_missions->hide();
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 1);
    layout->addWidget(m_splitter, 1);

    auto *stateBar = new QWidget(this);
    stateBar->setObjectName("pnlNDStateBar");
    auto *sl = new QHBoxLayout(stateBar);
    sl->setContentsMargins(2, 0, 2, 0);
    m_state = new QLabel(stateBar);
    m_state->setObjectName("lblNDState");
    m_state->setMinimumWidth(10);
    // With the Ignored policy a long text, such as a path in a message, is cut instead of widening
    // the page; setState puts the full text in the tooltip.
    m_state->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_space = new QLabel(stateBar);
    m_space->setObjectName("lblNDSpaceSize");
    m_space->setMinimumWidth(m_space->fontMetrics().horizontalAdvance("000000M/000000M"));
    m_space->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sl->addWidget(m_state, 1);
    sl->addWidget(m_space);
    layout->addWidget(stateBar);
}

// Searches the children by the object name given in buildUi; null for an unknown name.
QToolButton *NetWorkDiskPage::Button(const QString &name) const
{
    return findChild<QToolButton *>(name);
}

QString NetWorkDiskPage::StateText() const { return m_state->text(); }
QString NetWorkDiskPage::SpaceText() const { return m_space->text(); }
QString NetWorkDiskPage::PathText() const { return m_dir->text(); }
QString NetWorkDiskPage::TabText(int index) const { return m_tabs->tabText(index); }
// isHidden() tells whether the panel itself was hidden, so this stays true while missions run and
// the whole page is out of sight; isVisible() would turn false then.
bool NetWorkDiskPage::MissionsVisible() const { return !m_missions->isHidden(); }

void NetWorkDiskPage::setState(const QString &text)
{
    m_state->setText(text);
    m_state->setToolTip(text);
}

void NetWorkDiskPage::showSpace()
{
    // Qualified, because the page's own SpaceText() hides the free function here.
    m_space->setText(zam::app::disk::SpaceText(m_remote.UsedSpace(), m_remote.TotalSpace()));
}

// Connects when the page comes up, or connects anew when the link belongs to another user than the
// messaging login. An existing or starting link of the same user is left as it is.
void NetWorkDiskPage::PageShown()
{
    if (m_services.DiskServerPort() == 0) {
        setState("没有服务器");
        return;
    }
    QString user = m_services.LoginName();
    // The disk user is the part after the first '+': "shop+desk2" gives "desk2", and a name
    // without one is used whole. Connect cuts it the same way; if the two differed, the page could
    // reconnect at each showing.
    const int plus = user.indexOf('+');
    if (plus >= 0)
        user = user.mid(plus + 1);
    if (!m_remote.Connected() && !m_remote.Connecting()) {
        Connect();
    } else if (m_remote.UserName().compare(user, Qt::CaseInsensitive) != 0) {
        m_remote.Disconnect();
        Connect();
    }
}

void NetWorkDiskPage::Connect()
{
    if (m_services.DiskServerPort() == 0) {
        setState("没有服务器");
        return;
    }
    QString user = m_services.LoginName();
    const int plus = user.indexOf('+');
    if (plus >= 0)
        user = user.mid(plus + 1);
    // Has to come first: Connect gets only the name and password and relies on the address set
    // here.
    m_services.PrepareConnect();
    m_remote.Connect(user, m_services.Password());
}

// Sets the page for the link's three states: connecting, connected and down. It also forgets a
// Replace All answer, so a new link asks again.
void NetWorkDiskPage::OnConnectStateChanged()
{
    m_queues->ResetReplaceAnswer();
    const bool connected = m_remote.Connected();
    const bool connecting = m_remote.Connecting();
    if (connecting) {
        setState("正在连接...");
        m_space->clear();
    } else if (connected) {
        setState("已连接");
        showSpace();
    } else {
        setState("连接已断开");
        m_space->clear();
        m_files->clear();
        m_queues->OnConnectionChanged();
    }
    for (QWidget *w : {static_cast<QWidget *>(m_up), static_cast<QWidget *>(m_refresh),
                       static_cast<QWidget *>(m_newDir), static_cast<QWidget *>(m_delete),
                       static_cast<QWidget *>(m_dir), static_cast<QWidget *>(m_upload),
                       static_cast<QWidget *>(m_download)})
        w->setEnabled(connected);
    m_cancelAll->setEnabled(MissionsVisible());
    m_connect->setEnabled(!connected && !connecting && m_services.MessagingConnected());
    m_disconnect->setEnabled(!m_connect->isEnabled() && !connecting);
    if (!connected)
        m_dir->clear();
    // Runs last and narrows what the loop above enabled: Up needs a parent folder, delete and
    // download a selection, and missions at work switch the buttons off.
    if (connected)
        updateMissionState();
}

void NetWorkDiskPage::OnLoginResult(uint8_t result)
{
    // Success opens the current folder, and its listing fills the page through
    // OnDirectoryListReady. A code other than 0, 1 or 2 leaves the state text as it was.
    if (result == 0)
        m_remote.OpenDirectory(m_remote.Current().id);
    else if (result == 1)
        setState("连接失败，服务器版本错误");
    else if (result == 2)
        setState("连接失败，用户验证错误");
}

void NetWorkDiskPage::OnLoginFailed(const QString &error)
{
    setState("连接失败（" + error + "）");
}

void NetWorkDiskPage::fillRow(QTreeWidgetItem *item, const DiskEntry &e)
{
    item->setText(0, e.name);
    item->setText(1, e.isDir ? QString() : PageSizeText(e.size));
    // The key carries the kind, so folder 12 ("D12") and file 12 ("F12") are told apart; rowByKey
    // and the delete requests use it.
    item->setData(0, KeyRole, e.Key());
    item->setData(0, DirRole, e.isDir);
    item->setData(0, EntryIdRole, e.id);
    // The hint is made when asked for (eventFilter): a listing of thousands of rows needs none of them.
    item->setData(0, SizeRole, e.size);
    item->setData(0, CreatedRole, e.createTime);
    item->setData(0, ModifiedRole, e.modifyTime);
    // Looked up once: the style's icon lookup costs more than the whole row.
    static thread_local QIcon dirIcon, fileIcon;
    if (dirIcon.isNull()) {
        dirIcon = style()->standardIcon(QStyle::SP_DirIcon);
        fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    }
    item->setIcon(0, e.isDir ? dirIcon : fileIcon);
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
}

QTreeWidgetItem *NetWorkDiskPage::rowByKey(const QString &key) const
{
    for (int i = 0; i < m_files->topLevelItemCount(); ++i) {
        if (m_files->topLevelItem(i)->data(0, KeyRole).toString() == key)
            return m_files->topLevelItem(i);
    }
    return nullptr;
}

void NetWorkDiskPage::insertSorted(QTreeWidgetItem *item, bool isDir)
{
    // Single rows added later take their place: folders before files, then by name.
    int at = 0;
    for (; at < m_files->topLevelItemCount(); ++at) {
        QTreeWidgetItem *other = m_files->topLevelItem(at);
        const bool otherDir = other->data(0, DirRole).toBool();
        if (isDir && !otherDir)
            break;
        // Stops at the first row that belongs behind the new one. With folder D and files a.txt
        // and c.txt shown, b.txt goes to index 2 and a new folder E to index 1; an equal name goes
        // behind the one already there.
        if (isDir == otherDir && QString::localeAwareCompare(item->text(0), other->text(0)) < 0)
            break;
    }
    m_files->insertTopLevelItem(at, item);
}

void NetWorkDiskPage::showCounts()
{
    int dirs = 0, files = 0;
    for (int i = 0; i < m_files->topLevelItemCount(); ++i)
        (m_files->topLevelItem(i)->data(0, DirRole).toBool() ? dirs : files)++;
    setState(QString::asprintf("目录: %d  文件: %d", dirs, files));
}

void NetWorkDiskPage::OnDirectoryListReady()
{
    const DiskDirInfo cur = m_remote.Current();
    m_up->setEnabled(!MissionsVisible() && cur.hasParent && m_remote.Connected());
    m_dir->setText(m_remote.CurrentPath());
    const QList<DiskEntry> entries = m_remote.Entries();
    // Painting is held while the rows are swapped, and the items are added in one go, so a large
    // folder is drawn once.
    m_files->setUpdatesEnabled(false);
    m_files->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(entries.size());
    for (const DiskEntry &e : entries) {
        auto *item = new QTreeWidgetItem;
        fillRow(item, e);
        items << item;
    }
    m_files->addTopLevelItems(items);
    m_files->setUpdatesEnabled(true);
    showCounts();
    updateFileButtons();
    // Where the rows and the queue's buttons lie on the screen, for the runs that drive the page as a user does.
    const QPoint rows = m_files->viewport()->mapToGlobal(QPoint(0, 0));
    const QPoint upload = m_upload->mapToGlobal(m_upload->rect().center());
    const QPoint cancel = m_cancelAll->mapToGlobal(m_cancelAll->rect().center());
    qCInfo(lcDisk).noquote() << "network disk folder shown:" << m_remote.CurrentPath() << entries.size()
                             << "rows at" << rows.x() << rows.y() << "upload at" << upload.x() << upload.y()
                             << "cancel all at" << cancel.x() << cancel.y();
    // Last, since the queues may now open another folder, start a transfer or ask a question; the
    // page is by then complete for this listing.
    m_queues->OnDirectoryListReady();
}

void NetWorkDiskPage::OnNewDirResult(const DiskDirInfo &dir)
{
    // The queues come first: a folder made for an upload is opened at once and gets no row here.
    if (m_queues->OnNewDir(dir))
        return;
    if (dir.parentId != m_remote.Current().id || rowByKey("D" + QString::number(dir.id)))
        return;
    DiskEntry e;
    e.isDir = true;
    e.id = dir.id;
    e.name = dir.name;
    auto *item = new QTreeWidgetItem;
    fillRow(item, e);
    insertSorted(item, true);
    showCounts();
}

void NetWorkDiskPage::OnRenamed(const DiskEntry &entry, uint32_t ownerDirId)
{
    if (ownerDirId != m_remote.Current().id)
        return;
    qCInfo(lcDisk).noquote() << "network disk renamed:" << entry.Key() << entry.name;
    QTreeWidgetItem *item = rowByKey(entry.Key());
    if (!item)
        return;
    // The row is made anew and not just retitled, so insertSorted can move it to the place of its
    // new name.
    delete m_files->takeTopLevelItem(m_files->indexOfTopLevelItem(item));
    auto *fresh = new QTreeWidgetItem;
    fillRow(fresh, entry);
    insertSorted(fresh, entry.isDir);
}

void NetWorkDiskPage::OnDeleteResult(const QString &keys)
{
    qCInfo(lcDisk).noquote() << "network disk deleted:" << QString(keys).replace('\n', ' ').trimmed();
    // The keys come back joined by LF, as in the requests. Deleting an item also takes it out of
    // the tree; a key without a row is passed over.
    for (const QString &key : keys.split('\n', Qt::SkipEmptyParts)) {
        if (QTreeWidgetItem *item = rowByKey(key.trimmed()))
            delete item;
    }
    showCounts();
    showSpace();
    updateFileButtons();
}

void NetWorkDiskPage::OnUploadedFile(const DiskEntry &file, uint32_t dirId, const QString &missionId)
{
    qCInfo(lcDisk).noquote() << "network disk uploaded:" << file.name << file.Key() << file.size << "to" << dirId;
    // The rows change only if the file went to the shown folder; the queues hear of it in either
    // case, since they must go on to the next mission.
    if (dirId == m_remote.Current().id) {
        QTreeWidgetItem *item = nullptr;
        for (int i = 0; i < m_files->topLevelItemCount() && !item; ++i) {
            QTreeWidgetItem *it = m_files->topLevelItem(i);
            if (!it->data(0, DirRole).toBool() && it->text(0).compare(file.name, Qt::CaseInsensitive) == 0 &&
                it->data(0, EntryIdRole).toUInt() == file.id)
                item = it;
        }
        // The first search wants name and id to match; this one goes by the id alone and finds a
        // row still under another name. A row found is refilled in place, otherwise a new one is
        // sorted in.
        if (!item)
            item = rowByKey(file.Key());
        if (item) {
            fillRow(item, file);
        } else {
            item = new QTreeWidgetItem;
            fillRow(item, file);
            insertSorted(item, false);
        }
        showCounts();
        showSpace();
    }
    // When the upload replaced a file, the queues now ask the remote to delete the old one, and
    // its row goes in OnDeleteResult.
    m_queues->OnUploadedFile(missionId, file.id);
}

void NetWorkDiskPage::OnUploadFileAborted(const QString &missionId)
{
    qCInfo(lcDisk).noquote() << "network disk upload aborted:" << missionId;
    m_queues->OnUploadAborted(missionId);
}

void NetWorkDiskPage::OnUploadingFile(const QString &missionId, const QString &fileName, qint64 position,
                                      qint64 total)
{
    m_queues->OnUploadProgress(missionId, fileName, position, total);
}

void NetWorkDiskPage::OnGettedUsedSpaceSize()
{
    showSpace();
}

void NetWorkDiskPage::OnNoSpace()
{
    showSpace();
    QPointer<NetWorkDiskPage> self(this);
    m_queues->OnNoSpace();
    if (self)
        updateMissionState();
}

void NetWorkDiskPage::OnDownloadFileFinished(uint32_t fileId, bool ok, const QString &error)
{
    qCInfo(lcDisk).noquote() << "network disk downloaded:" << fileId << (ok ? "ok" : "failed") << error;
    m_queues->OnDownloadFinished(fileId, ok, error);
}

void NetWorkDiskPage::OnDownloadFileTransmitting(const QString &localFile, qint64 position, qint64 total)
{
    m_queues->OnDownloadProgress(localFile, position, total);
}

void NetWorkDiskPage::updateFileButtons()
{
    // With missions shown the states set by updateMissionState stand; a change of selection must
    // not switch delete or download back on.
    if (!MissionsVisible()) {
        const bool any = !m_files->selectedItems().isEmpty() && m_remote.Connected();
        m_delete->setEnabled(any);
        m_download->setEnabled(any);
    }
    m_cancelAll->setEnabled(MissionsVisible());
}

// The panel follows Busy(), which is true for saved queues as well, so the buttons stay off
// between two folders of one job.
void NetWorkDiskPage::updateMissionState()
{
    const bool busy = m_queues->Busy();
    m_missions->setVisible(busy);
    const bool idle = !busy && m_remote.Connected();
    for (QToolButton *b : {m_up, m_newDir, m_delete, m_upload, m_download, m_refresh})
        b->setEnabled(idle);
    m_cancelAll->setEnabled(busy);
    m_up->setEnabled(idle && m_remote.Current().hasParent);
    if (!busy)
        updateFileButtons();
}

// Called for every change the queues report. It brings both lists up to date, opens the panel when
// work begins, and leaves hiding it to updateMissionState.
void NetWorkDiskPage::refreshMissions()
{
    auto fill = [this](QTreeWidget *list, const auto &missions, bool upload) {
        // Progress changes only texts: the rows stay, so a long queue is not rebuilt twice a second.
        bool same = list->topLevelItemCount() == int(missions.size());
        for (int i = 0; same && i < list->topLevelItemCount(); ++i) {
            const auto &m = missions[size_t(i)];
            QTreeWidgetItem *item = list->topLevelItem(i);
            // Rows count as unchanged when ids and running marks agree in order. DirRole, the
            // folder mark of the file list, holds the running mark here.
            same = item->data(0, KeyRole).toString() == m.id && item->data(0, DirRole).toBool() == m.running;
        }
        if (same) {
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                list->topLevelItem(i)->setText(0, missions[size_t(i)].caption);
                list->topLevelItem(i)->setText(1, missions[size_t(i)].secondLine);
            }
            return;
        }
        list->clear();
        for (const auto &m : missions) {
            auto *item = new QTreeWidgetItem(list);
            item->setText(0, m.caption);
            item->setText(1, m.secondLine);
            item->setData(0, KeyRole, m.id);
            item->setData(0, DirRole, m.running);
            // Picks the tooltip by type at compile time: UploadMission has a path member,
            // DownloadMission has not.
            if constexpr (requires { m.path; })
                item->setToolTip(0, m.path);
            else
                item->setToolTip(0, m.kind == KindFolder ? m.localFolder : m.localFile);
            item->setIcon(0, style()->standardIcon(m.running ? (upload ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown)
                                                              : (m.kind == KindFolder ? QStyle::SP_DirIcon
                                                                                      : QStyle::SP_FileIcon)));
            auto *cancel = new QToolButton(list);
            cancel->setAutoRaise(true);
            cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
            cancel->setToolTip(m.running ? QStringLiteral("取消") : QString());
            // Copied for the click handler, as the mission may be gone by then; an id that is no
            // longer queued is ignored by the cancel methods.
            const QString id = m.id;
            connect(cancel, &QToolButton::clicked, this, [this, id, upload] {
                // The lists are rebuilt on every change: the button goes with its row, so it acts later.
                QTimer::singleShot(0, this, [this, id, upload] {
                    if (upload)
                        m_queues->CancelUpload(id);
                    else
                        m_queues->CancelDownload(id);
                });
            });
            list->setItemWidget(item, 2, cancel);
        }
    };
    fill(m_uploadList, m_queues->Uploads(), true);
    fill(m_downloadList, m_queues->Downloads(), false);
    m_tabs->setTabText(0, QString::asprintf("上传(%d)", int(m_queues->Uploads().size())));
    m_tabs->setTabText(1, QString::asprintf("下载(%d)", int(m_queues->Downloads().size())));
    const bool wasVisible = MissionsVisible();
    // Sizes and tab are set only when the panel opens, so a split or tab the user has chosen stays
    // during the job.
    if (m_queues->Busy() && !wasVisible) {
        m_missions->show();
        const int h = m_splitter->height();
        // The panel gets a third of the height but at least 98: a height of 600 splits into 400
        // and 200, one of 240 into 142 and 98.
        m_splitter->setSizes({h - std::max(98, h / 3), std::max(98, h / 3)});
        m_tabs->setCurrentIndex(m_queues->Uploads().empty() && !m_queues->Downloads().empty() ? 1 : 0);
        qCInfo(lcDisk) << "network disk missions shown: uploads" << m_queues->Uploads().size() << "downloads"
                       << m_queues->Downloads().size();
    }
    updateMissionState();
}

QStringList NetWorkDiskPage::UploadRows() const
{
    QStringList out;
    for (const auto &m : m_queues->Uploads())
        out << (m.running ? "> " : "") + m.caption;
    return out;
}

QStringList NetWorkDiskPage::DownloadRows() const
{
    QStringList out;
    for (const auto &m : m_queues->Downloads())
        out << (m.running ? "> " : "") + m.caption;
    return out;
}

void NetWorkDiskPage::MoveUp()
{
    if (!m_remote.Current().hasParent)
        return;
    setState("正在载入...");
    m_remote.OpenParent();
}

void NetWorkDiskPage::Refresh()
{
    m_remote.ReloadRoot();
}

void NetWorkDiskPage::NewDir()
{
    QString name;
    QPointer<NetWorkDiskPage> self(this);
    if (!m_asks.InputText("新建目录", "请输入目录名称", name) || !self)
        return;
    // Cut to 200 characters after trimming, so leading blanks do not use up the limit.
    name = name.trimmed().left(200);
    if (name.isEmpty())
        return;
    if (hasForbidden(name)) {
        m_notices.Information("错误", "目录名中不能出现下列任何字符之一\r\n" + Forbidden);
        return;
    }
    for (int i = 0; i < m_files->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = m_files->topLevelItem(i);
        // Case is ignored, and only folders are compared: a file of the same name does not stand
        // in the way.
        if (it->data(0, DirRole).toBool() && it->text(0).compare(name, Qt::CaseInsensitive) == 0) {
            m_notices.Information("提示", "指定的目录已存在！");
            return;
        }
    }
    m_remote.NewDirectory(name);
}

void NetWorkDiskPage::RenameSelected()
{
    const auto selected = m_files->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem *row = selected.last();
    // Kind, id and name are taken before the dialog, because a new listing could delete the row
    // while it is open.
    const bool isDir = row->data(0, DirRole).toBool();
    const uint32_t id = row->data(0, EntryIdRole).toUInt();
    const QString old = row->text(0);
    QString name = old;
    QPointer<NetWorkDiskPage> self(this);
    const bool ok = m_asks.InputText(isDir ? "重命名目录" : "重命名文件",
                                     isDir ? "请输入新的目录名称" : "请输入新的文件名称", name);
    if (!ok || !self)
        return;
    name = name.trimmed().left(200);
    if (name.isEmpty() || name == old)
        return;
    if (hasForbidden(name)) {
        m_notices.Information("错误", QString(isDir ? "目录名" : "文件名") + "中不能出现下列任何字符之一\r\n" +
                                          Forbidden);
        return;
    }
    for (int i = 0; i < m_files->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = m_files->topLevelItem(i);
        // The entry itself is left out by its id, so a change of case only, "a.txt" to "A.txt",
        // passes. Folders are compared with folders and files with files.
        if (it->data(0, DirRole).toBool() == isDir && it->data(0, EntryIdRole).toUInt() != id &&
            it->text(0).compare(name, Qt::CaseInsensitive) == 0) {
            m_notices.Information("提示", isDir ? "指定的目录已存在！" : "指定的文件已存在！");
            return;
        }
    }
    m_remote.Rename(isDir ? 0 : 1, id, name);
}

void NetWorkDiskPage::DeleteSelected(bool skipConfirm)
{
    const auto selected = m_files->selectedItems();
    if (selected.isEmpty())
        return;
    // Keys are gathered before the question, so what is deleted is the selection the user had when
    // asking for it, from the last row up.
    QStringList keys;
    for (int i = m_files->topLevelItemCount() - 1; i >= 0; --i) {
        if (m_files->topLevelItem(i)->isSelected())
            keys << m_files->topLevelItem(i)->data(0, KeyRole).toString();
    }
    QPointer<NetWorkDiskPage> self(this);
    if (!skipConfirm && !m_notices.Confirm("提示", "确认要删除选中的文件吗？"))
        return;
    if (!self)
        return;
    sendDeleteBatches(DiskQueues::DeleteBatches(keys));
}

void NetWorkDiskPage::sendDeleteBatches(QStringList batches)
{
    if (batches.isEmpty())
        return;
    // Sends the first text and carries the rest in the timer: three texts go at about 0, 1 and 2
    // seconds. The timer is tied to the page, so a destroyed page sends no more.
    m_remote.Delete(batches.takeFirst());
    if (!batches.isEmpty()) {
        // The server takes one request a second; the page stays live meanwhile.
        QTimer::singleShot(1000, this, [this, batches] { sendDeleteBatches(batches); });
    }
}

// Finds the remote's entries for the selected rows by key, in row order. A row without an entry in
// the current listing is left out.
QList<DiskEntry> NetWorkDiskPage::selectedEntries() const
{
    QList<DiskEntry> out;
    const QList<DiskEntry> all = m_remote.Entries();
    for (int i = 0; i < m_files->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = m_files->topLevelItem(i);
        if (!it->isSelected())
            continue;
        const QString key = it->data(0, KeyRole).toString();
        for (const DiskEntry &e : all) {
            if (e.Key() == key) {
                out << e;
                break;
            }
        }
    }
    return out;
}

void NetWorkDiskPage::UploadChosen()
{
    QPointer<NetWorkDiskPage> self(this);
    qCInfo(lcDisk) << "network disk upload: choosing files";
    const QStringList files = m_asks.ChooseUploadFiles();
    if (!self)
        return;
    qCInfo(lcDisk) << "network disk upload: files chosen:" << files.size();
    // Read after the chooser returns, so the files go to the folder open at that time, all to the
    // same one.
    const uint32_t dir = m_remote.Current().id;
    for (const QString &f : files)
        m_queues->AddUploadMission(KindFile, dir, false, f);
    m_queues->ProcessUploadQueue();
}

void NetWorkDiskPage::DownloadSelected()
{
    const QList<DiskEntry> selected = selectedEntries();
    if (selected.isEmpty())
        return;
    // A single file asks for a save name through OpenItem; folders or several entries ask for a
    // target folder and are queued together.
    if (selected.size() == 1 && !selected.first().isDir) {
        OpenItem(m_files->selectedItems().value(0));
        return;
    }
    QPointer<NetWorkDiskPage> self(this);
    const QString folder = m_asks.ChooseFolder();
    if (!self || folder.isEmpty())
        return;
    m_queues->QueueDownloads(selected, folder);
}

void NetWorkDiskPage::OpenItem(QTreeWidgetItem *item)
{
    // Ignored while transfers are queued, since opening a folder would move the remote's current
    // folder away from under them.
    if (!item || !m_queues->Uploads().empty() || !m_queues->Downloads().empty() || m_queues->SavedUploadQueues() > 0)
        return;
    // Read before the chooser opens, as the row may be gone when it returns.
    const uint32_t id = item->data(0, EntryIdRole).toUInt();
    if (item->data(0, DirRole).toBool()) {
        m_remote.OpenDirectory(id);
        return;
    }
    QPointer<NetWorkDiskPage> self(this);
    const QString target = m_asks.ChooseSaveFile(item->text(0));
    if (!self || target.isEmpty())
        return;
    m_queues->AddDownloadMission(KindFile, QFileInfo(target).absolutePath(), id, target, true);
}

void NetWorkDiskPage::CancelAllMissions()
{
    m_queues->CancelAll();
    updateMissionState();
    qCInfo(lcDisk) << "network disk missions cancelled, busy:" << m_queues->Busy();
}

void NetWorkDiskPage::CancelSelectedMissions()
{
    const bool uploads = m_missionPages->currentIndex() == 0;
    QTreeWidget *list = uploads ? m_uploadList : m_downloadList;
    QStringList ids;
    // Ids are collected first, because a cancel rebuilds the list and deletes its rows. Going from
    // the last row up drops waiting missions before the running front: with rows 0 to 2 selected,
    // cancelling 0 last starts neither 1 nor 2.
    for (int i = list->topLevelItemCount() - 1; i >= 0; --i) {
        if (list->topLevelItem(i)->isSelected())
            ids << list->topLevelItem(i)->data(0, KeyRole).toString();
    }
    for (const QString &id : ids) {
        if (uploads)
            m_queues->CancelUpload(id);
        else
            m_queues->CancelDownload(id);
    }
}

} // namespace zam::app::disk
