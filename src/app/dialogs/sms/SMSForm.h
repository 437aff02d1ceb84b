#pragma once

#include "app/dialogs/sms/SmsMessages.h"
#include "app/dialogs/sms/SmsServices.h"
#include "controls/skin/ZamtrelSkinForm.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPrinter;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zam::app::sms {

struct SmsFormDeps
{
    ISmsClient &Client;
    IUserNotices &Notices;
    SMSMessageList &Messages;
    ISmsHistory *History = nullptr;
    // Milliseconds of a monotonic clock; the send spacing and the one-send-per-second rule run on it.
    std::function<qint64()> NowMs;
    // Opens the recipient picker with the current recipients; returns nullopt on cancel.
    std::function<std::optional<QList<SmsContact>>(QWidget *, const QList<SmsContact> &)> PickRecipients;
    SmsFormHooks Hooks;
};

// The SMS window: one recipient, free numbers, or a list of recipients; the text with its piece counter, the sent
// view with a state per row, the quota line. A skinned window of its own (no owner), in the main window's skin.
class SMSForm : public TZamtrelSkinForm
{
    Q_OBJECT
public:
    explicit SMSForm(SmsFormDeps deps, QWidget *parent = nullptr);
    ~SMSForm() override;

    void SetRecipient(const QString &userId);
    // Prefills the free-number line (a contact's number clicked in a view).
    void SetMobiles(const QString &numbers);
    void SetTeam(const SmsTeam &team);
    void SetRecipients(const QList<SmsContact> &users);

    bool IsTeam() const { return m_isTeam; }
    QString UserID() const { return m_userId; }
    QString TeamID() const { return m_teamId; }
    QList<SmsContact> ListedRecipients() const;

    // The send button; refusals come as message boxes or view notices.
    void Send();
    void ShowSendResult(uint32_t messageId, int result);
    void ShowReceivedSMS(const QString &senderLogin, const QString &senderNumber, const QString &content,
                         const QDateTime &time);
    void UpdateQuotaText();
    void SetOnline(bool online);

    // The sent view as a page of its own (rows escaped) or as plain lines, for saving and printing.
    QString ViewHtml() const;
    QString ViewText() const;
    // Writes the view to the file; false (and a notice) when it cannot be written.
    bool SaveView(const QString &path, bool html);
    void PrintView(QPrinter &printer) const;
    // The look of the main window: the frame and the panels take the colour (VCL colour, -1 leaves the look).
    void ApplyUIColor(int colour);
    void ChangeSkinColor(TColor colour) override;
    // The main window's skin ("MainForm" taken out of the name), then its colour again; a skin that cannot be loaded
    // leaves the frame as it was.
    void SetSkinName(const QString &mainSkinName);
    // Marked from the chat windows' stay-on-top option when the window opens.
    QAction *AlwaysOnTopAction() const { return m_onTop; }
    // The SMS records page in the browser.
    void OpenSMSManage();

    // For the recipient list's menu and tests.
    void RemoveRecipient(const QString &loginName);
    void PickRecipients();

    // Parts the tests and the assembly reach.
    QPlainTextEdit *Input() const { return m_input; }
    QLineEdit *Mobiles() const { return m_mobiles; }
    QLabel *StateLabel() const { return m_smsState; }
    QLabel *QuotaLabel() const { return m_quota; }
    QLabel *DestLabel() const { return m_dest; }
    QLabel *MemberCountLabel() const { return m_memberCount; }
    QTreeWidget *View() const { return m_view; }
    QListWidget *RecipientList() const { return m_members; }
    QCheckBox *ScheduleBox() const { return m_schedule; }
    QDateTimeEdit *SchedulePicker() const { return m_when; }
    QPushButton *SendButton() const { return m_send; }
    QPushButton *ManageButton() const { return m_manage; }
    QMenuBar *MenuBar() const { return m_menuBar; }
    SmsSendQueue &Queue() { return *m_queue; }

signals:
    void Closed();

protected:
    void closeEvent(class QCloseEvent *e) override;
    bool eventFilter(QObject *watched, class QEvent *event) override;

private:
    void relayout();
    void buildMenus();
    void saveViewAs(bool html);
    void restoreBounds();
    void inputChanged();
    void mobilesChanged();
    void updateCounter();
    void addRecipient(const SmsContact &user);
    void updateMemberCount();
    QTreeWidgetItem *addRow(const QString &from, const QString &to, const QString &text, const QDateTime &time,
                            const QString &state);
    void addNotice(const QString &text);
    void setRowState(uint32_t id, const QString &state, bool ok);
    bool sendOne(TSMSMessage &m);
    void updateRecipientSuccess(const QString &loginName);

    SmsFormDeps m_deps;
    QString m_userId;
    QString m_teamId;
    bool m_isTeam = false;
    qint64 m_lastSendMs = -1000000;
    bool m_scheduled = false;
    QDateTime m_scheduledAt;
    // Listed recipients by login, each with the messages sent to them.
    std::map<QString, std::vector<std::shared_ptr<TSMSMessage>>> m_recipientMessages;
    std::map<QString, SmsContact> m_recipientUsers;
    std::map<uint32_t, QTreeWidgetItem *> m_rows;

    QLabel *m_dest;
    QWidget *m_mobilePanel;
    QLineEdit *m_mobiles;
    QWidget *m_usersPanel;
    QLabel *m_memberCount;
    QListWidget *m_members;
    QTreeWidget *m_view;
    QLabel *m_smsState;
    QLabel *m_quota;
    QLabel *m_hint;
    QPlainTextEdit *m_input;
    QCheckBox *m_schedule;
    QDateTimeEdit *m_when;
    QPushButton *m_multiSend;
    QPushButton *m_manage;
    QMenuBar *m_menuBar = nullptr;
    QWidget *m_client = nullptr;
    QAction *m_onTop = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    bool m_ctrlEnter = false;
    QPushButton *m_send;
    QTimer *m_quotaTimer;
    SmsSendQueue *m_queue;
};

} // namespace zam::app::sms
