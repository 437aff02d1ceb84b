#pragma once

// The network-disk page of the main window's work area: one remote folder at a time with its path and state lines,
// the used space, and the upload and download queues (DiskQueues) below it. The main window places it and calls the
// handlers from the disk client's events.

#include "app/disk/DiskQueues.h"
#include "app/disk/DiskRemote.h"

#include <QPoint>
#include <QWidget>

#include <memory>

class QLabel;
class QMimeData;
class QTemporaryDir;
class QLineEdit;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zam::app {
class IUserNotices;
}

namespace zam::app::disk {

class IDiskPageServices;

class NetWorkDiskPage : public QWidget
{
public:
    NetWorkDiskPage(IDiskRemote &remote, IDiskAsks &asks, IUserNotices &notices, IDiskPageServices &services,
                    QWidget *parent = nullptr);
    ~NetWorkDiskPage() override;

    DiskQueues &Queues() { return *m_queues; }

    // Showing the page connects (or reconnects for another user).
    void PageShown();

    // Client events.
    void OnConnectStateChanged();
    void OnLoginResult(uint8_t result);
    void OnLoginFailed(const QString &error);
    void OnDirectoryListReady();
    void OnNewDirResult(const DiskDirInfo &dir);
    void OnRenamed(const DiskEntry &entry, uint32_t ownerDirId);
    void OnDeleteResult(const QString &keys);
    void OnUploadedFile(const DiskEntry &file, uint32_t dirId, const QString &missionId);
    void OnUploadFileAborted(const QString &missionId);
    void OnUploadingFile(const QString &missionId, const QString &fileName, qint64 position, qint64 total);
    void OnGettedUsedSpaceSize();
    void OnNoSpace();
    void OnDownloadFileFinished(uint32_t fileId, bool ok, const QString &error);
    void OnDownloadFileTransmitting(const QString &localFile, qint64 position, qint64 total);

    // Buttons and menu entries, public for the tests that drive the page.
    void Connect();
    void MoveUp();
    void Refresh();
    void NewDir();
    void RenameSelected();
    void DeleteSelected(bool skipConfirm);
    void UploadChosen();
    void DownloadSelected();
    void CancelAllMissions();
    void CancelSelectedMissions();
    void OpenItem(QTreeWidgetItem *item);
    void DropLocalPaths(const QStringList &paths);
    // The selected rows as drag data for the desktop (null when idle rows cannot be dragged now); the caller owns it.
    QMimeData *MakeDragData();

    QString StateText() const;
    QString SpaceText() const;
    QString PathText() const;
    QTreeWidget *FileList() const { return m_files; }
    QStringList UploadRows() const;
    QStringList DownloadRows() const;
    QString TabText(int index) const;
    bool MissionsVisible() const;
    QToolButton *Button(const QString &name) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void setState(const QString &text);
    void showSpace();
    void updateFileButtons();
    void updateMissionState();
    void refreshMissions();
    void fillRow(QTreeWidgetItem *item, const DiskEntry &e);
    QTreeWidgetItem *rowByKey(const QString &key) const;
    void insertSorted(QTreeWidgetItem *item, bool isDir);
    void showCounts();
    void sendDeleteBatches(QStringList batches);
    QList<DiskEntry> selectedEntries() const;

    IDiskRemote &m_remote;
    IDiskAsks &m_asks;
    IUserNotices &m_notices;
    IDiskPageServices &m_services;
    std::unique_ptr<DiskQueues> m_queues;

    QToolButton *m_connect = nullptr, *m_disconnect = nullptr, *m_up = nullptr, *m_newDir = nullptr,
                *m_delete = nullptr, *m_upload = nullptr, *m_download = nullptr, *m_refresh = nullptr,
                *m_cancelAll = nullptr;
    QLineEdit *m_dir = nullptr;
    QTreeWidget *m_files = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_missions = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_missionPages = nullptr;
    QTreeWidget *m_uploadList = nullptr;
    QTreeWidget *m_downloadList = nullptr;
    QLabel *m_state = nullptr;
    QLabel *m_space = nullptr;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_missionMenu = nullptr;
    QPoint m_pressPos;
    bool m_pressed = false;
    // The staging folder of the latest drag to the desktop; its files stay until the next drag or the page goes.
    std::unique_ptr<QTemporaryDir> m_stage;
};

// The real dialogs of the page: the replace question, the error boxes, the input box and the file choosers.
class QtDiskAsks : public IDiskAsks
{
public:
    explicit QtDiskAsks(QWidget *parent);
    int AskReplace(const QString &fileName) override;
    int AskAbortRetryIgnore(const QString &text) override;
    bool InputText(const QString &caption, const QString &prompt, QString &value) override;
    QStringList ChooseUploadFiles() override;
    QString ChooseFolder() override;
    QString ChooseSaveFile(const QString &name) override;

private:
    QWidget *m_parent;
};

} // namespace zam::app::disk
