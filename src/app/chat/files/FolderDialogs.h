#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QTreeWidget;
class QTreeWidgetItem;
class TZamtrelFolderTransmitter;
class TZamtrelTransferParts;

namespace zam::app {
class IUserNotices;
}

// The two folder dialogs of a chat: "发送文件夹" collects folders and files into a send list, offers it to the
// recipients and shows each one's progress; "接收文件夹" shows an offered list, receives it into a folder the user
// chooses and grows the tree as the items arrive, asking before an existing file is replaced. The transfer is the
// client's folder transmitter; the dialogs hold it by folder id and find it again for every step, so one that the
// client freed is never touched.
namespace zam::app::files {

struct TFolderDialogHooks
{
    std::function<TZamtrelTransferParts *()> Transfers;
    // The contact's caption (empty when unknown).
    std::function<QString(const QString &loginName)> Caption;
    // A counter procedure on the server, with its argument.
    std::function<void(const QString &procedure, const QString &argument)> Procedure;
    // The folder chooser with its caption; empty when cancelled.
    std::function<QString(const QString &caption)> ChooseFolder;
    // The file dialog of "添加文件"; empty when cancelled.
    std::function<QStringList()> ChooseFiles;
    // Opens the chat window of a recipient.
    std::function<void(const QString &loginName)> OpenChat;
    // Boxes and OK/Cancel questions (title "提示").
    IUserNotices *Notices = nullptr;
    // "无法替换本地文件 %s 。": 0 abort, 1 retry, 2 ignore. Without it the file is skipped.
    std::function<int(const QString &text)> AbortRetryIgnore;
};

// Recipient states of the send dialog.
enum RecipientState {
    RecipientCompleted = -1,
    RecipientIdle = 0,
    RecipientOffered,
    RecipientConnecting,
    RecipientTransferring
};

class TSendFolderDialog : public QDialog
{
public:
    TSendFolderDialog(TFolderDialogHooks hooks, const QString &loginName, QWidget *parent = nullptr);
    ~TSendFolderDialog() override;

    // A folder already listed (ignoring case) is rescanned in place; a file already listed is only selected.
    void AddFolder(const QString &path);
    void AddFile(const QString &path);
    // Files and folders dropped on the dialog, taken from the last to the first.
    void AddDropped(const QStringList &paths);
    // "发送": false (with the box) for an empty list or no recipient.
    bool Send();
    // "取消" after its question.
    void CancelAll();
    // "隐藏": into the tray (a click on its icon shows the dialog again), or minimised where there is no tray.
    void HideToTray();
    // The recipient menu while the list is under way: "发送(&S)" offers it again to a recipient whose part ended
    // without the folder (idle), "取消(&T)" cancels a recipient whose part is open. False when the item is not
    // enabled for that recipient.
    bool ResendTo(const QString &loginName);
    bool StopFor(const QString &loginName);
    // The menu for the selected row, its items enabled (and shown) as the row allows.
    QMenu *UsersMenu();

    QTreeWidget *tvFiles = nullptr;
    QTreeWidget *lvUsers = nullptr;
    QLabel *lbInformation = nullptr;
    QLabel *lblState = nullptr;
    QLabel *lblSpeed = nullptr;
    QProgressBar *Gauge1 = nullptr;
    QProgressBar *Gauge2 = nullptr;
    QMenu *ppUsers = nullptr;
    QAction *miSend = nullptr, *miStop = nullptr, *miTalk = nullptr;
    QPushButton *btAddFolder = nullptr, *btAddFile = nullptr, *btRemoveFolder = nullptr, *btSend = nullptr,
                *btCancel = nullptr, *btHide = nullptr, *btOK = nullptr;

    int StateOf(const QString &loginName) const;
    QString StateTextOf(const QString &loginName) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    TZamtrelFolderTransmitter *transmitter() const;
    void freeTransmitter();
    void bind(TZamtrelFolderTransmitter &t);
    void scan(const QString &path, QTreeWidgetItem *parent);
    QTreeWidgetItem *row(const QString &loginName) const;
    void setRow(const QString &loginName, int state, const QString &text);
    void setAll(int state, const QString &text);
    void lockList(bool locked);
    void showItem(const QString &loginName, const QString &relativePath, const QString &stateText);
    QTreeWidgetItem *nodeOf(const QString &relativePath) const;
    void rowChanged();
    void updateButtons();

    TFolderDialogHooks m_hooks;
    uint32_t m_folderId = 0;
    QStringList m_receivers;
    QSystemTrayIcon *m_tray = nullptr;
};

class TReceiveFolderDialog : public QDialog
{
public:
    // The offer: its folder id, the announced item count, the sender and the offered top-level lines.
    TReceiveFolderDialog(TFolderDialogHooks hooks, uint32_t folderId, uint32_t itemCount, const QString &sender,
                         const QStringList &lines, QWidget *parent = nullptr);
    ~TReceiveFolderDialog() override;

    // "接受": after the folder chooser; false when none was chosen (the offer stays open).
    bool Accept();
    // "拒绝" / "停止" / "关闭".
    void CancelClicked();
    // The sender withdrew the offer or stopped the transfer.
    void CanceledSendFolder();

    QTreeWidget *tvFiles = nullptr;
    QLabel *lbInformation = nullptr;
    QLabel *lblState = nullptr;
    QLabel *lblSpeed = nullptr;
    QProgressBar *Gauge1 = nullptr;
    QProgressBar *Gauge2 = nullptr;
    QPushButton *btOK = nullptr;
    QPushButton *btCancel = nullptr;

    bool Finished() const { return m_finished; }
    const QString &Folder() const { return m_folder; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TZamtrelFolderTransmitter *transmitter() const;
    void bind(TZamtrelFolderTransmitter &t);
    void localStop();
    void finish(const QString &state);
    QTreeWidgetItem *place(const QString &relativePath, bool isFile);
    void setItems();

    TFolderDialogHooks m_hooks;
    uint32_t m_folderId = 0;
    uint32_t m_itemCount = 0;
    QString m_sender;
    QString m_folder;
    QTreeWidgetItem *m_currentFile = nullptr;
    bool m_finished = false;
    bool m_accepted = false;
    bool m_refused = false;
};

} // namespace zam::app::files
