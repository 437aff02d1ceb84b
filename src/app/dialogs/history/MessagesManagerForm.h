#pragma once

#include "app/dialogs/history/HistoryManagerServices.h"
#include "client/history/DBHistoryTypes.h"

#include <QHash>
#include <QLocale>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QProgressDialog;
class TDownFile;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTextBrowser;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace zam {
class TZamtrelDBHistory;
}

namespace zam::app {

class THistoryWorker;

// The browser of the local message history: whom the user talked with on the left, that conversation page by page on
// the right, the chosen message below. Searches by keyword and date, deletes rows or a partner's whole history
// (after asking, in one transaction), exports the history to a file and imports such a file back.
//
// Every read and write runs on the manager's worker (HistoryWorker.h); the window only shows answers, and drops an
// answer that a newer request has overtaken.
class TMessagesManagerForm : public QWidget
{
    Q_OBJECT
public:
    enum SenderNodeKind { skFolder = 0, skUser = 1, skTeam = 2, skSystemMessages = 3, skSearchResults = 4, skSMS = 5 };

    explicit TMessagesManagerForm(HistoryManagerEnv env, QWidget *parent = nullptr);
    ~TMessagesManagerForm() override;

    // Selects that partner's node (added under "其他联系人" when the client knows the user); "<SMS>": the SMS node.
    void SelectUserHistory(const QString &userId);
    void SelectTeamHistory(const QString &teamId);

    // The toolbar's and menus' commands, also for tests.
    void BuildSenderTree();
    void Search();
    void DeleteSelectedRows();
    void DeleteNodeHistory(QTreeWidgetItem *node);
    void Export();
    void Import();
    void ShowListItem();
    // Copies the history to the server as the login's backup; merges the server's backup into the history.
    void Backup();
    void Restore();

    int RecordCount() const { return m_recordCount; }
    int PageCount() const { return m_pageCount; }
    int PageIndex() const { return m_pageIndex; }
    // True while a request to the worker has not been answered.
    bool Busy() const { return m_pending > 0; }
    QTreeWidget *Senders() const { return m_tvSenders; }
    QTreeWidget *Contents() const { return m_lvContents; }
    // The root node of a category: "其他联系人", "查找结果"...
    QTreeWidgetItem *RootNode(const QString &text) const;
    QTreeWidgetItem *FindNode(SenderNodeKind kind, const QString &key) const;

signals:
    // A request was answered and shown (or failed).
    void Answered();
    // A backup or restore ended (after its message box); added: the rows a restore added.
    void BackupEnded(bool ok);
    void RestoreEnded(bool ok, int added);

private:
    struct Row
    {
        bool system = false;
        TMessageSearchResult message;
        TSystemMessageSearchResult systemMessage;
    };

    void buildUi();
    THistoryWorker *worker();
    template <typename R>
    void request(std::function<R(TZamtrelDBHistory &)> job, std::function<void(R)> done,
                 std::function<void(const QString &)> failed = {});
    QTreeWidgetItem *addUserNode(QTreeWidgetItem *parent, const QString &login);
    // The contact-group and organisation folders (MessagesManagerFolders.cpp); their users go into placed.
    void addGroupFolders(QStringList &placed);
    void addBranchFolders(QStringList &placed);
    QString displayText(const QString &login) const;
    void fillOtherContacts(const QStringList &peers);
    void nodeChanged();
    void reloadPage();
    void loadChatPage(const QString &selector, const QString &peer, const QString &self);
    void loadSystemMessagePage();
    void clearContents();
    void updatePageBar();
    void logPlaces();
    void fillMessageList(const TMessagePage &page, int kind);
    void fillSystemMessageList(const TSystemMessagePage &page);
    // The date, time and content texts of a row.
    using RowTexts = std::array<QString, 3>;
    struct SearchAnswer
    {
        QList<TMessageSearchResult> rows;
        QList<RowTexts> texts; // of the rows listed, the last MaxSearchRows
    };
    // A row of the list, not yet in it; texts: written already.
    QTreeWidgetItem *messageRow(const TMessageSearchResult &m, int kind, const RowTexts *texts = nullptr);
    void showSearchResults(const SearchAnswer &answer);
    void showFailure(const QString &prefix, const QString &error);
    int selectedKind() const;
    // MessagesManagerBackup.cpp
    IHistoryBackupServer *backupServer() const;
    void uploadSnapshot(const QString &snapshot);
    void backupEnded(bool ok, const QString &error);
    void restoreDownloaded(const QString &fileName, const QString &error, bool success);
    void restoreEnded(bool ok, int added, const QString &error);

    HistoryManagerEnv m_env;
    std::unique_ptr<THistoryWorker> m_worker;
    int m_pending = 0;
    quint64 m_loadSerial = 0;
    bool m_peersLoaded = false;
    QString m_pendingUser;

    int m_recordCount = 0;
    int m_pageCount = 0;
    int m_pageIndex = 0;
    QString m_pageSelector;
    QString m_peerId;
    QString m_selfId;
    QList<Row> m_rows;
    // Looked up once per fill of the list.
    QHash<QString, std::optional<QString>> m_captions;
    QString m_ownLogin;
    QLocale m_locale;

    QTreeWidget *m_tvSenders = nullptr;
    QTreeWidget *m_lvContents = nullptr;
    QComboBox *m_cbSearchRange = nullptr;
    QLineEdit *m_edKeyword = nullptr;
    QCheckBox *m_ckDate = nullptr;
    QDateEdit *m_dtFrom = nullptr;
    QDateEdit *m_dtTo = nullptr;
    QToolButton *m_btSearch = nullptr;
    QToolButton *m_btDel = nullptr;
    QWidget *m_pnlPageSet = nullptr;
    QLabel *m_lblPages = nullptr;
    QComboBox *m_cbPageSize = nullptr;
    QPushButton *m_btFirst = nullptr;
    QPushButton *m_btPrev = nullptr;
    QPushButton *m_btNext = nullptr;
    QPushButton *m_btLast = nullptr;
    QLabel *m_lblDate = nullptr;
    QLabel *m_lblTime = nullptr;
    QLabel *m_lblSender = nullptr;
    QTextBrowser *m_view = nullptr;
    QMenu *m_ppTreeNode = nullptr;
    QPushButton *m_btSeeInfo = nullptr; // "查看详情" of a system message
    QToolButton *m_btBackup = nullptr;  // "备份"
    QToolButton *m_btRestore = nullptr; // "恢复"

    // The backup's copy of the history being uploaded; the restore's download and its target.
    QString m_backupSnapshot;
    std::unique_ptr<TDownFile> m_restoreJob;
    QString m_restoreFileName;
    QProgressDialog *m_restoreWait = nullptr;
};

} // namespace zam::app
