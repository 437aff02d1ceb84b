/*
 * Runs a window that sends text messages in one of three modes: to typed numbers, to one contact
 * (m_userId), or to a list of recipients (m_isTeam). The Set methods choose the mode, relayout()
 * shows it and Send() acts on it. Send() creates a message per receiver, stores its row in m_rows
 * under the message id and puts it in m_queue, which calls sendOne() back. Results arrive later in
 * ShowSendResult(), which finds message and row by that id. A timer meanwhile keeps asking the
 * client for the sending allowance.
 */
#include "app/dialogs/sms/SMSForm.h"

#include "app/dialogs/sms/SmsLogging.h"
#include "app/dialogs/sms/SmsRules.h"
#include "base/Gbk.h"
#include "gfx/SkinColor.h"
#include "gfx/VclColors.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScreen>
#include <QTextDocument>
#include <QUrl>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zam::app::sms {

namespace {

const QString kTitle = QStringLiteral("提示");
constexpr uint32_t kListSummaryId = 10000;

// A contact in state 2 or 3 with a leave message is shown by that message instead of the fixed
// word.
QString stateWord(const SmsContact &u)
{
    if ((u.State == 2 || u.State == 3) && !u.LeaveMessage.isEmpty())
        return u.LeaveMessage;
    static const char16_t *names[] = {u"离线", u"在线", u"离开", u"忙碌", u"勿扰"};
    // Keeps the index within the five names whatever the state: 5 becomes 0 and reads as offline,
    // 7 becomes 2. Adding 5 brings a negative remainder back into range.
    return QString::fromUtf16(names[((u.State % 5) + 5) % 5]);
}

// State 5 counts as offline like 0, in line with stateWord(), where it wraps to the first name.
bool online(const SmsContact &u) { return u.State != 0 && u.State != 5; }

} // namespace

SMSForm::SMSForm(SmsFormDeps deps, QWidget *parent)
    : TZamtrelSkinForm(parent)
    , m_deps(std::move(deps))
{
    // Without a clock from the caller, time is counted in milliseconds from the making of the
    // window. The same clock serves the rate limit in Send() and the queue, so it must be set
    // before the queue is built.
    if (!m_deps.NowMs) {
        auto start = QDateTime::currentMSecsSinceEpoch();
        m_deps.NowMs = [start] { return QDateTime::currentMSecsSinceEpoch() - start; };
    }
    setWindowTitle(QStringLiteral("手机短信"));
    resize(658, 402);

    auto *top = new QHBoxLayout;
    m_schedule = new QCheckBox(QStringLiteral("定时发送"), this);
    m_when = new QDateTimeEdit(QDateTime::currentDateTime(), this);
    m_when->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_when->setEnabled(false);
    m_multiSend = new QPushButton(QStringLiteral("选择用户(群发短信)"), this);
    m_manage = new QPushButton(QStringLiteral("短信管理"), this);
    m_manage->setObjectName(QStringLiteral("spbSMSManage"));
    m_quota = new QLabel(this);
    m_quota->setVisible(false);
    // A long quota line must not widen the window; the whole text stays in the tooltip.
    m_quota->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(m_schedule);
    top->addWidget(m_when);
    top->addWidget(m_multiSend);
    top->addWidget(m_manage);
    top->addWidget(m_quota, 1);

    m_mobilePanel = new QWidget(this);
    auto *mobileRow = new QHBoxLayout(m_mobilePanel);
    mobileRow->setContentsMargins(0, 0, 0, 0);
    mobileRow->addWidget(new QLabel(QStringLiteral("对方手机号码:"), m_mobilePanel));
    m_mobiles = new QLineEdit(m_mobilePanel);
    m_mobiles->setObjectName(QStringLiteral("edMobiles"));
    // Only digits and commas get in, typed or pasted.
    m_mobiles->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), m_mobiles));
    mobileRow->addWidget(m_mobiles, 1);

    m_dest = new QLabel(this);
    m_dest->setObjectName(QStringLiteral("lblDest"));
    m_view = new QTreeWidget(this);
    m_view->setObjectName(QStringLiteral("SMSView"));
    m_view->setHeaderLabels({QStringLiteral("时间"), QStringLiteral("收发"), QStringLiteral("内容"),
                             QStringLiteral("状态")});
    m_view->setRootIsDecorated(false);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *copyRows = new QAction(QStringLiteral("复制所选内容(&C)"), m_view);
    copyRows->setObjectName(QStringLiteral("miCopyFromIE"));
    connect(copyRows, &QAction::triggered, this, [this] {
        QStringList lines;
        // Goes through the rows from top to bottom, so the copied lines follow the view and not
        // the order of selecting. Empty cells are left out, so a notice row gives just its text.
        for (int i = 0; i < m_view->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = m_view->topLevelItem(i);
            if (!row->isSelected())
                continue;
            QStringList cells;
            for (int c = 0; c < m_view->columnCount(); ++c)
                if (!row->text(c).isEmpty())
                    cells << row->text(c);
            lines << cells.join(QStringLiteral("  "));
        }
        if (!lines.isEmpty())
            QGuiApplication::clipboard()->setText(lines.join(u'\n'));
    });
    auto *selectRows = new QAction(QStringLiteral("全选(&A)"), m_view);
    selectRows->setObjectName(QStringLiteral("miSelAllFromIE"));
    connect(selectRows, &QAction::triggered, m_view, &QTreeWidget::selectAll);
    m_view->addActions({copyRows, selectRows});
    m_view->setWordWrap(true);
    m_view->header()->setStretchLastSection(false);
    // The message text takes the spare width; stretching the last section is turned off so that
    // the state column keeps its own.
    m_view->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_view->setColumnWidth(0, 60);
    m_view->setColumnWidth(1, 110);
    m_view->setColumnWidth(3, 110);
    m_hint = new QLabel(this);
    m_hint->setWordWrap(true);
    m_hint->setVisible(false);

    auto *inputPanel = new QWidget(this);
    auto *inputLayout = new QVBoxLayout(inputPanel);
    inputLayout->setContentsMargins(0, 0, 0, 0);
    m_smsState = new QLabel(QStringLiteral("准备发送消息"), inputPanel);
    m_smsState->setObjectName(QStringLiteral("lblSMSState"));
    m_input = new QPlainTextEdit(inputPanel);
    m_input->setObjectName(QStringLiteral("RichEdInputer"));
    // The editor would treat Enter itself, so eventFilter() has to see the key first.
    m_input->installEventFilter(this);
    m_send = new QPushButton(QStringLiteral("发送(&S)"), inputPanel);
    m_send->setObjectName(QStringLiteral("btSend"));
    auto *sendRow = new QHBoxLayout;
    sendRow->addStretch(1);
    sendRow->addWidget(m_send);
    inputLayout->addWidget(m_smsState);
    inputLayout->addWidget(m_input, 1);
    inputLayout->addLayout(sendRow);

    auto *displayer = new QWidget(this);
    auto *displayLayout = new QVBoxLayout(displayer);
    displayLayout->setContentsMargins(0, 0, 0, 0);
    displayLayout->addWidget(m_dest);
    displayLayout->addWidget(m_hint);
    displayLayout->addWidget(m_view, 1);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(displayer);
    split->addWidget(inputPanel);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    m_usersPanel = new QWidget(this);
    auto *usersLayout = new QVBoxLayout(m_usersPanel);
    usersLayout->setContentsMargins(0, 0, 0, 0);
    m_memberCount = new QLabel(QStringLiteral("接收者(0/0)"), m_usersPanel);
    m_members = new QListWidget(m_usersPanel);
    m_members->setObjectName(QStringLiteral("MembersView"));
    m_members->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_members->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *remove = new QAction(QStringLiteral("移除用户"), m_members);
    connect(remove, &QAction::triggered, this, [this] {
        const auto sel = m_members->selectedItems();
        if (!sel.isEmpty())
            RemoveRecipient(sel.first()->data(Qt::UserRole).toString());
    });
    m_members->addAction(remove);
    usersLayout->addWidget(m_memberCount);
    usersLayout->addWidget(m_members, 1);
    m_usersPanel->setFixedWidth(228);
    m_usersPanel->setVisible(false);

    auto *body = new QHBoxLayout;
    body->addWidget(split, 1);
    body->addWidget(m_usersPanel);

    // Everything stands on the client panel inside the skin's frame.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("pnlClient"));
    m_client->setAutoFillBackground(true);
    m_client->setMinimumSize(520, 315);
    outer->addWidget(m_client);
    auto *root = new QVBoxLayout(m_client);
    // The menu bar and m_client must both be there before SetSkinName() below, because a colour
    // change reaches ChangeSkinColor(), which uses them.
    buildMenus();
    root->setMenuBar(m_menuBar);
    root->addLayout(top);
    root->addWidget(m_mobilePanel);
    root->addLayout(body, 1);

    m_quotaTimer = new QTimer(this);
    // The starting pace. UpdateQuotaText() slows it by a second per call; typing and successful
    // sends bring it back to 5000.
    m_quotaTimer->setInterval(5000);
    connect(m_quotaTimer, &QTimer::timeout, this, [this] { m_deps.Client.SendGetCanSendSMSCount(); });
    m_queue = new SmsSendQueue(m_deps.NowMs, [this](TSMSMessage &m) { return sendOne(m); }, this);

    connect(m_schedule, &QCheckBox::toggled, m_when, &QWidget::setEnabled);
    connect(m_input, &QPlainTextEdit::textChanged, this, &SMSForm::inputChanged);
    // textEdited, not textChanged: mobilesChanged() rewrites the field with setText and must not
    // be called again by that.
    connect(m_mobiles, &QLineEdit::textEdited, this, &SMSForm::mobilesChanged);
    connect(m_send, &QPushButton::clicked, this, &SMSForm::Send);
    connect(m_multiSend, &QPushButton::clicked, this, &SMSForm::PickRecipients);
    connect(m_manage, &QPushButton::clicked, this, &SMSForm::OpenSMSManage);

    // The chat windows' stay-on-top option holds for the SMS windows too; the window has no menu entry for it.
    m_onTop = new QAction(QStringLiteral("对话窗口总在最前面(&N)"), this);
    m_onTop->setObjectName(QStringLiteral("actAlwayOnTop"));
    m_onTop->setCheckable(true);
    m_onTop->setChecked(m_deps.Hooks.AlwaysOnTop && m_deps.Hooks.AlwaysOnTop());
    // Done while the window is still hidden, as changing a window flag hides a visible window.
    setWindowFlag(Qt::WindowStaysOnTopHint, m_onTop->isChecked());

    SetSkinName(m_deps.Hooks.SkinName ? m_deps.Hooks.SkinName() : QString());
    restoreBounds();

    // Starts in the typed-number mode; the caller switches afterwards with SetRecipient, SetTeam
    // or SetRecipients.
    SetRecipient({});
    // The first request goes out at once instead of after the first five-second tick.
    m_deps.Client.SendGetCanSendSMSCount();
    m_quotaTimer->start();
}

SMSForm::~SMSForm()
{
    // The next window opens where this one was, unless it was maximised.
    if (m_deps.Hooks.StoreBounds && !isMaximized())
        m_deps.Hooks.StoreBounds(geometry());
}

void SMSForm::restoreBounds()
{
    // Without a hook, or with an empty stored rectangle, the size set in the constructor stays.
    if (!m_deps.Hooks.StoredBounds)
        return;
    QRect r = m_deps.Hooks.StoredBounds();
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // Kept on the screen: never left of or above it, moved back when it reaches past the right or bottom edge.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Moves the window without resizing it: on an area ending at 1919, a window 658 wide at
        // left 1500 would end at 2157 and is moved to left 1262.
        if (r.right() > area.right())
            r.moveRight(area.right());
        if (r.bottom() > area.bottom())
            r.moveBottom(area.bottom());
    }
    // Comes after the right and bottom edges on purpose: a window larger than the screen has been
    // pushed to a negative position by then, and its top left corner is brought back into view.
    if (r.left() < 0)
        r.moveLeft(0);
    if (r.top() < 0)
        r.moveTop(0);
    setGeometry(r);
}

void SMSForm::SetSkinName(const QString &mainSkinName)
{
    QString skin = mainSkinName;
    // The main window's skin name is turned into the part shared by both windows: "MainFormBlue"
    // becomes "Blue". An empty rest or the skin already in use loads nothing.
    skin.remove(QStringLiteral("MainForm"), Qt::CaseInsensitive);
    if (!skin.isEmpty() && skin != SkinName()) {
        try {
            SetSkin(skin);
            qCInfo(lcSms).noquote() << "sms window skin:" << skin;
        } catch (const std::exception &e) {
            // A skin that cannot be loaded is only logged; the window goes on and still takes the
            // colour below.
            qCWarning(lcSms) << "sms window skin" << skin << "not loaded:" << e.what();
        }
    }
    // -1 stands for no chosen colour; ApplyUIColor() ignores negative values.
    ApplyUIColor(m_deps.Hooks.UIColor ? m_deps.Hooks.UIColor() : -1);
}

void SMSForm::ApplyUIColor(int colour)
{
    if (colour >= 0)
        ChangeSkinColor(TColor(colour));
}

void SMSForm::ChangeSkinColor(TColor colour)
{
    TZamtrelSkinForm::ChangeSkinColor(colour);
    // The panels take the window's colour; the menu bar its font.
    const QColor background = TColorToQColor(FormColor());
    // The client panel fills its own background and covers the window, so both palettes need the
    // colour.
    for (QWidget *w : {static_cast<QWidget *>(this), m_client}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, background);
        w->setPalette(p);
    }
    QFont menuFont(QStringLiteral("宋体"));
    menuFont.setPointSize(9);
    m_menuBar->setFont(menuFont);
}

void SMSForm::OpenSMSManage()
{
    // Asked for on each click, since the address may be empty until the server has supplied it.
    const QString url = m_deps.Client.SmsManageUrl();
    if (url.isEmpty()) {
        m_deps.Notices.Information(kTitle, QStringLiteral("短信管理页面的地址尚未从服务器取得，请登录后再试。"));
        return;
    }
    if (m_deps.Hooks.OpenUrl)
        m_deps.Hooks.OpenUrl(url);
    else
        QDesktopServices::openUrl(QUrl(url));
}

void SMSForm::closeEvent(QCloseEvent *e)
{
    // Sent before the close is handled further, while the window can still be asked for its state.
    emit Closed();
    QWidget::closeEvent(e);
}

// Turns Enter in the input box into either a send or a line break. Returning true keeps the key
// from the editor, which would otherwise add its own line break as well.
bool SMSForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Read again at each Enter press, so a changed option works in a window that is
            // already open.
            if (m_deps.Hooks.CtrlEnterSends)
                m_ctrlEnter = m_deps.Hooks.CtrlEnterSends();
            // The send key is Enter or Ctrl+Enter as chosen; the other one breaks the line.
            if (bool(key->modifiers() & Qt::ControlModifier) != m_ctrlEnter) {
                // Reached when the key differs from the chosen one: with Ctrl+Enter as the send
                // key, a plain Enter comes here and Ctrl+Enter goes on to Send().
                m_input->insertPlainText(QStringLiteral("\n"));
                return true;
            }
            Send();
            return true;
        }
    }
    return TZamtrelSkinForm::eventFilter(watched, event);
}

// Leaves the group mode. An empty id means typed numbers and shows the number field; any other id
// addresses that one contact and hides it.
void SMSForm::SetRecipient(const QString &userId)
{
    m_userId = userId.trimmed();
    m_isTeam = false;
    m_usersPanel->setVisible(false);
    m_mobilePanel->setVisible(m_userId.isEmpty());
    relayout();
}

void SMSForm::SetMobiles(const QString &numbers)
{
    const QString line = numbers.trimmed();
    // A trailing comma lets the user type a further number straight away: "123" becomes "123,",
    // while "123," and an empty line stay as they are. setText does not raise textEdited, so the
    // counter is updated by hand.
    m_mobiles->setText(line.isEmpty() || line.endsWith(u',') ? line : line + u',');
    updateCounter();
}

void SMSForm::addRecipient(const SmsContact &user)
{
    // A contact without a mobile number never enters the list and so does not count as a
    // recipient.
    if (user.Mobile.trimmed().isEmpty())
        return;
    // The bare index makes an empty message list for a new login and leaves an existing one alone;
    // updateRecipientSuccess() needs the entry.
    m_recipientMessages[user.LoginName];
    m_recipientUsers[user.LoginName] = user;
    // A login that is already listed has its stored contact refreshed above but gets no second
    // item.
    for (int i = 0; i < m_members->count(); ++i)
        if (m_members->item(i)->data(Qt::UserRole).toString() == user.LoginName)
            return;
    auto *item = new QListWidgetItem(user.DisplayName() + QStringLiteral("  ") + user.Mobile, m_members);
    item->setData(Qt::UserRole, user.LoginName);
}

void SMSForm::SetTeam(const SmsTeam &team)
{
    m_teamId = team.Id;
    m_isTeam = true;
    // The list widget and both maps are keyed by the same logins, so they are emptied together
    // before the new members go in.
    m_members->clear();
    m_recipientMessages.clear();
    m_recipientUsers.clear();
    for (const QString &login : team.Members) {
        if (login.trimmed().isEmpty())
            continue;
        // Members the client does not know are skipped, so the list can be shorter than the team.
        if (auto user = m_deps.Client.User(login.trimmed()))
            addRecipient(*user);
    }
    m_usersPanel->setVisible(true);
    m_mobilePanel->setVisible(false);
    updateMemberCount();
    relayout();
}

void SMSForm::SetRecipients(const QList<SmsContact> &users)
{
    // An empty choice is not an empty group: it drops the old recipients and returns the window to
    // typed numbers.
    if (users.isEmpty()) {
        m_members->clear();
        m_recipientMessages.clear();
        m_recipientUsers.clear();
        m_userId.clear();
        SetRecipient({});
        return;
    }
    m_isTeam = true;
    m_members->clear();
    m_recipientMessages.clear();
    m_recipientUsers.clear();
    for (const SmsContact &u : users)
        addRecipient(u);
    m_usersPanel->setVisible(true);
    m_mobilePanel->setVisible(false);
    updateMemberCount();
    relayout();
}

// The list widget decides who is a recipient and in what order; the map only supplies the contact.
// This matters because RemoveRecipient() takes the item away but leaves the map entry.
QList<SmsContact> SMSForm::ListedRecipients() const
{
    QList<SmsContact> out;
    for (int i = 0; i < m_members->count(); ++i) {
        const auto it = m_recipientUsers.find(m_members->item(i)->data(Qt::UserRole).toString());
        if (it != m_recipientUsers.end())
            out << it->second;
    }
    return out;
}

void SMSForm::RemoveRecipient(const QString &loginName)
{
    for (int i = 0; i < m_members->count(); ++i)
        if (m_members->item(i)->data(Qt::UserRole).toString() == loginName) {
            // takeItem() hands ownership to the caller, hence the delete. Logins are unique in the
            // list, so the loop can stop here.
            delete m_members->takeItem(i);
            break;
        }
    updateMemberCount();
    updateCounter();
}

void SMSForm::PickRecipients()
{
    if (!m_deps.Client.Allowance().CanSendGroupSMS) {
        m_deps.Notices.Information(kTitle, QStringLiteral("您没有群发手机短信的权限！"));
        return;
    }
    if (!m_deps.PickRecipients)
        return;
    // The picker can keep control for a while, and the window may be gone when it returns.
    QPointer<SMSForm> self(this);
    const auto chosen = m_deps.PickRecipients(this, ListedRecipients());
    // No choice leaves the recipients as they were, whereas a choice that is empty goes on to
    // SetRecipients() and ends the group mode.
    if (!self || !chosen)
        return;
    SetRecipients(*chosen);
    qCInfo(lcSms) << "sms recipients picked:" << ListedRecipients().size();
}

void SMSForm::updateMemberCount()
{
    int on = 0;
    const QList<SmsContact> listed = ListedRecipients();
    for (const SmsContact &u : listed)
        on += online(u) ? 1 : 0;
    // Online recipients over all listed ones: three online out of eight reads "接收者(3/8)".
    m_memberCount->setText(QStringLiteral("接收者(%1/%2)").arg(on).arg(listed.size()));
}

// Sets title and destination line from the current mode. The group flag is tested first, because
// m_userId may still hold an earlier contact while a group is shown.
void SMSForm::relayout()
{
    QString dest;
    if (m_isTeam) {
        setWindowTitle(QStringLiteral("群发 - 手机短信"));
        dest = QStringLiteral("短信群发模式");
    } else if (m_userId.isEmpty()) {
        setWindowTitle(QStringLiteral("手机短信"));
        dest = QStringLiteral("请输入接收短信的手机号码，多个号码之间以逗号隔开");
    } else if (auto u = m_deps.Client.User(m_userId)) {
        setWindowTitle(u->DisplayName() + QStringLiteral(" - 手机短信"));
        dest = QStringLiteral("发送至: ") + u->DisplayName() + QStringLiteral("（") + stateWord(*u) + QStringLiteral("）");
        if (!u->Watchword.isEmpty())
            dest += QStringLiteral(" - ") + u->Watchword;
    } else {
        // A contact the client cannot find keeps the line shown before, which the tooltip still
        // holds.
        dest = m_dest->toolTip();
    }
    m_dest->setToolTip(dest);
    m_dest->setText(dest);
    // Each change of mode also brings the input box and send button in line with the login state.
    SetOnline(m_deps.Client.Logined());
}

// Offline, the hint appears and only the input and the send button are disabled; earlier messages
// can still be read and copied.
void SMSForm::SetOnline(bool isOnline)
{
    m_hint->setVisible(!isOnline);
    m_hint->setText(isOnline ? QString()
                             : QStringLiteral("您不能发送任何消息，因为您当前的状态为“") + QStringLiteral("离线") +
                                   QStringLiteral("”"));
    m_input->setEnabled(isOnline);
    m_send->setEnabled(isOnline);
}

void SMSForm::inputChanged()
{
    const QString text = m_input->toPlainText();
    if (gbkLength(text.trimmed()) > MaxSMSInputLength) {
        QPointer<SMSForm> self(this);
        const QString cut = gbkCut(text, MaxSMSInputLength);
        {
            // Without the blocker, setPlainText would raise textChanged and enter this method
            // again. The block ends before the notice is shown.
            const QSignalBlocker block(m_input);
            m_input->setPlainText(cut);
            m_input->moveCursor(QTextCursor::End);
        }
        m_deps.Notices.Information(kTitle, QStringLiteral("对不起，您输入的消息太长"));
        // The window may have been closed and freed while the notice was up; no member may be
        // touched then.
        if (!self)
            return;
    }
    // Typing shows that the allowance matters again. After three calls of UpdateQuotaText() the
    // interval has grown from 5000 to 8000, so the next edit asks at once and returns to the fast
    // pace.
    if (m_quotaTimer->interval() > 7000) {
        m_deps.Client.SendGetCanSendSMSCount();
        m_quotaTimer->setInterval(5000);
    }
    updateCounter();
}

void SMSForm::updateCounter()
{
    const QString text = m_input->toPlainText();
    if (text.trimmed().isEmpty()) {
        m_smsState->setText(QStringLiteral("准备发送消息"));
        return;
    }
    // -1 tells CounterText() that there is no number of receivers to multiply by, as with a single
    // contact. Three listed recipients give 3, and typed numbers give as many as SplitMobiles()
    // finds.
    int multiplier = -1;
    if (m_isTeam)
        multiplier = m_members->count();
    else if (m_userId.isEmpty() && !m_mobiles->text().trimmed().isEmpty())
        multiplier = int(SplitMobiles(m_mobiles->text()).size());
    m_smsState->setText(CounterText(text, multiplier));
}

void SMSForm::mobilesChanged()
{
    // Commas are only put in while the user types at the end; a correction in the middle of the
    // line is left alone, so the cursor does not jump.
    if (m_mobiles->cursorPosition() == m_mobiles->text().size()) {
        const QString fixed = AutoCommaMobiles(m_mobiles->text());
        if (fixed != m_mobiles->text()) {
            m_mobiles->setText(fixed);
            m_mobiles->setCursorPosition(int(fixed.size()));
        }
    }
    updateCounter();
}

QTreeWidgetItem *SMSForm::addRow(const QString &from, const QString &to, const QString &text, const QDateTime &time,
                                 const QString &state)
{
    // Rows from today show the time only, older or later ones the full date as well.
    const QString when = time.date() == QDate::currentDate() ? time.toString(QStringLiteral("HH:mm:ss"))
                                                            : time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The view owns the row. The returned pointer is for callers that keep it in m_rows or colour
    // it.
    auto *row = new QTreeWidgetItem(m_view, {when, from + QStringLiteral(" -> ") + to, text, state});
    row->setToolTip(2, text);
    m_view->scrollToItem(row);
    return row;
}

void SMSForm::addNotice(const QString &text)
{
    auto *row = new QTreeWidgetItem(m_view, {text});
    // A notice uses the whole width of the list and has no message id, so setRowState() never
    // changes it.
    row->setFirstColumnSpanned(true);
    row->setForeground(0, QColor(0x99, 0x33, 0x00));
    m_view->scrollToItem(row);
}

void SMSForm::setRowState(uint32_t id, const QString &state, bool ok)
{
    const auto it = m_rows.find(id);
    // An id without a row here is ignored.
    if (it == m_rows.end())
        return;
    it->second->setText(3, state);
    it->second->setForeground(3, ok ? QColor(0x00, 0x99, 0x00) : QColor(0xCC, 0x00, 0x00));
}

// Checks come first and leave the input as it is, so the user can mend the cause and press send
// again. Then the input is cleared, and one message per receiver is made, shown and queued.
void SMSForm::Send()
{
    QPointer<SMSForm> self(this);
    const SmsAllowance allowance = m_deps.Client.Allowance();
    const QDateTime scheduledAt = m_when->dateTime();
    const bool scheduled = m_schedule->isChecked();
    const qint64 now = m_deps.NowMs();

    if (scheduled && scheduledAt < QDateTime::currentDateTime()) {
        m_deps.Notices.Information(kTitle, QStringLiteral("定时发送时间不能小于当前时间！"));
        return;
    }
    if (!allowance.CanSendSMS) {
        m_deps.Notices.Information(kTitle, QStringLiteral("您没有发送手机短信的权限！"));
        return;
    }
    if (gbkLength(m_input->toPlainText().trimmed()) > MaxSMSInputLength) {
        m_deps.Notices.Information(kTitle, QStringLiteral("对不起，您输入消息太长"));
        if (self)
            m_input->setFocus();
        return;
    }
    // At most one send per second: with the last at 5000, an attempt at 5900 is refused and one at
    // 6000 goes through. m_lastSendMs is set only at the end of this method, so an attempt that
    // returns early does not push the limit further.
    if (now - m_lastSendMs < 1000) {
        addNotice(QStringLiteral("抱歉，您发送消息的速度太快了！"));
        return;
    }
    const bool freeNumbers = !m_isTeam && m_userId.isEmpty();
    if (freeNumbers && m_mobiles->text().trimmed().isEmpty()) {
        m_deps.Notices.Information(kTitle, QStringLiteral("请输入手机号码！"));
        if (self)
            m_input->setFocus();
        return;
    }
    if (freeNumbers)
        m_mobiles->setText(m_mobiles->text().trimmed());

    const QString text = m_input->toPlainText().trimmed();
    {
        // Clearing must not run inputChanged(), so the counter is updated by hand below.
        const QSignalBlocker block(m_input);
        m_input->clear();
    }
    updateCounter();
    m_input->setFocus();
    if (text.isEmpty()) {
        m_deps.Notices.Information(kTitle, QStringLiteral("对不起，不能发送空消息"));
        return;
    }

    const QString ownLogin = m_deps.Client.OwnLoginName();
    const QString ownCaption = m_deps.Client.OwnCaption();
    const QString ownName = ownCaption.isEmpty() ? ownLogin : ownCaption;
    // The sender's name is added after the length check, so it does not count towards the user's
    // limit: "abc" goes out as "abc -- " and the name.
    const QString smsText = text + QStringLiteral(" -- ") + ownName;
    const QDateTime sentAt = QDateTime::currentDateTime();
    // Kept in members because sendOne() receives only the message from the queue and reads the
    // schedule from here.
    m_scheduled = scheduled;
    m_scheduledAt = scheduledAt;
    const QString waiting = scheduled ? QStringLiteral("定时 ") + scheduledAt.toString(QStringLiteral("MM-dd HH:mm"))
                                      : QStringLiteral("发送中...");

    // Fills in what the messages of one send share: sender, text and time. The id set by the store
    // ties together the row, the queue and the later result.
    auto make = [&](const QString &receiver, const QString &receiverName, const QString &number) {
        auto m = m_deps.Messages.Create(this);
        m->Sender = ownLogin;
        m->SenderName = ownName;
        m->Receiver = receiver;
        m->ReceiverName = receiverName;
        m->Number = number;
        m->Text = smsText;
        m->SendTime = sentAt;
        return m;
    };

    if (freeNumbers) {
        const QStringList numbers = SplitMobiles(m_mobiles->text());
        // Several typed numbers count as a group message and need the same right as the recipient
        // list.
        if (numbers.size() > 1 && !allowance.CanSendGroupSMS) {
            m_deps.Notices.Information(kTitle, QStringLiteral("您没有群发手机短信的权限！"));
            return;
        }
        // Every number is checked before anything goes out: a wrong one stays on its row, the others are sent.
        bool refused = false;
        m_queue->SetSpacing(200);
        for (const QString &number : numbers) {
            if (!IsMobileNumber(number)) {
                auto *row = addRow(ownName, number, smsText, sentAt, QStringLiteral("手机号码不正确"));
                row->setForeground(3, QColor(0xCC, 0x00, 0x00));
                refused = true;
                continue;
            }
            // The number stands in for login and name too; ShowSendResult() knows a typed number
            // by receiver and number being equal.
            auto m = make(number, number, number);
            // The row is stored before queueing, so a failure in sendOne() finds a row to mark
            // however soon it comes.
            m_rows[m->MessageID] = addRow(ownName, number, smsText, sentAt, waiting);
            m_queue->Enqueue(m);
        }
        // One notice after the loop, however many numbers were wrong; their rows show which.
        if (refused)
            m_deps.Notices.Information(kTitle, QStringLiteral("手机号码不正确！"));
    } else if (m_isTeam) {
        if (m_members->count() == 0) {
            m_deps.Notices.Information(kTitle, QStringLiteral("请选择用户！"));
            return;
        }
        // A heading row for the whole group send. It has no message id and stays out of m_rows, so
        // no result changes it.
        addRow(ownName, QStringLiteral("群发"), smsText, sentAt, QString());
        m_queue->SetSpacing(50);
        for (const SmsContact &u : ListedRecipients()) {
            const QString mobile = u.Mobile.trimmed();
            if (mobile.isEmpty())
                continue;
            auto m = make(u.LoginName, u.DisplayName(), mobile);
            m->IsTeamItem = true;
            // Added before the number is checked, so a wrong number raises the recipient's total
            // without a success: "成功:0/1条".
            m_recipientMessages[u.LoginName].push_back(m);
            if (!IsMobileNumber(mobile)) {
                m_rows[m->MessageID] = addRow(ownName, u.DisplayName(), smsText, sentAt, QString());
                setRowState(m->MessageID, QStringLiteral("手机号码不正确"), false);
                updateRecipientSuccess(u.LoginName);
                continue;
            }
            m_rows[m->MessageID] = addRow(ownName, u.DisplayName(), smsText, sentAt, waiting);
            m_queue->Enqueue(m);
            updateRecipientSuccess(u.LoginName);
        }
    } else {
        const auto user = m_deps.Client.User(m_userId);
        if (!user)
            return;
        auto m = make(user->LoginName, user->DisplayName(), user->Mobile.trimmed());
        m_rows[m->MessageID] = addRow(ownName, user->DisplayName(), smsText, sentAt, waiting);
        // A contact with a wrong or empty number still gets a row, marked as failed, but nothing
        // is queued.
        if (IsMobileNumber(m->Number))
            m_queue->Enqueue(m);
        else
            setRowState(m->MessageID, QStringLiteral("手机号码不正确"), false);
    }
    m_lastSendMs = now;
}

// Called by the queue for each message. An exception from the client is turned into a failed row
// and a false return, so it does not travel into the queue.
bool SMSForm::sendOne(TSMSMessage &m)
{
    try {
        m_deps.Client.SendSMS(m.Number, m.Text, m.MessageID, m_scheduled, m_scheduledAt);
        return true;
    } catch (const std::exception &) {
        m.HasResult = true;
        setRowState(m.MessageID, QStringLiteral("发送失败"), false);
        return false;
    }
}

void SMSForm::ShowSendResult(uint32_t messageId, int result)
{
    // Results for ids the message store does not know are dropped.
    const auto m = m_deps.Messages.Find(messageId);
    if (!m)
        return;
    m->HasResult = true;
    m->Success = result == 0;
    if (result == 0) {
        setRowState(messageId, QStringLiteral("成功"), true);
    } else {
        setRowState(messageId, QStringLiteral("失败") + SendResultReason(result), false);
    }
    // Group messages update the recipient's tally and report failures as a notice; they return
    // before the history entry and the new allowance request.
    if (m->IsTeamItem) {
        updateRecipientSuccess(m->Receiver);
        if (result != 0)
            addNotice(QStringLiteral("无法将短信发送给:") + m->ReceiverName + SendResultReason(result));
        return;
    }
    if (result != 0)
        return;
    if (m_deps.History) {
        // The history gets -3 for a bare number and -2 for a contact, the same split that
        // ShowReceivedSMS() uses.
        const bool bareNumber = m->Receiver == m->Number;
        m_deps.History->AddSMSMessage(m->Sender, m->Receiver, bareNumber ? -3 : -2, m->Text, m->SendTime);
    }
    // A successful send may have changed the allowance, so it is asked for at once and the timer
    // goes back to its fast pace.
    m_deps.Client.SendGetCanSendSMSCount();
    m_quotaTimer->setInterval(5000);
}

void SMSForm::updateRecipientSuccess(const QString &loginName)
{
    const auto it = m_recipientMessages.find(loginName);
    if (it == m_recipientMessages.end())
        return;
    int ok = 0;
    // Only confirmed successes count, while the total includes messages still waiting: two sent
    // and one confirmed reads "成功:1/2条".
    for (const auto &m : it->second)
        ok += (m->HasResult && m->Success) ? 1 : 0;
    const auto user = m_recipientUsers.find(loginName);
    for (int i = 0; i < m_members->count(); ++i) {
        QListWidgetItem *item = m_members->item(i);
        // A recipient removed from the list has no item left, so a late result changes nothing on
        // screen.
        if (item->data(Qt::UserRole).toString() != loginName)
            continue;
        const QString name = user != m_recipientUsers.end() ? user->second.DisplayName() : loginName;
        item->setText(name + QStringLiteral(" (成功:%1/%2条)").arg(ok).arg(it->second.size()));
    }
}

void SMSForm::ShowReceivedSMS(const QString &senderLogin, const QString &senderNumber, const QString &content,
                              const QDateTime &time)
{
    const QString ownLogin = m_deps.Client.OwnLoginName();
    const QString ownCaption = m_deps.Client.OwnCaption();
    const QString ownName = ownCaption.isEmpty() ? ownLogin : ownCaption;
    // The number is the fallback name, used when there is no login or the client does not know it.
    QString senderName = senderNumber;
    if (!senderLogin.isEmpty())
        if (const auto u = m_deps.Client.User(senderLogin))
            senderName = u->DisplayName();
    auto *row = addRow(senderName, ownName, content, time, QStringLiteral("收到"));
    for (int c = 0; c < 4; ++c)
        row->setForeground(c, QColor(0x00, 0x99, 0x00));
    // Stored under the login when there is one, otherwise under the number, with the matching kind
    // code.
    if (m_deps.History)
        m_deps.History->AddSMSMessage(senderLogin.isEmpty() ? senderNumber : senderLogin, ownLogin,
                                      senderLogin.isEmpty() ? -3 : -2, content, time);
}

void SMSForm::UpdateQuotaText()
{
    // The label stays hidden until the first allowance text is there to show.
    m_quota->setVisible(true);
    m_quota->setText(QuotaText(m_deps.Client.Allowance()));
    m_quota->setToolTip(m_quota->text());
    // Each call makes the next request come a second later, so an idle window asks less and less
    // often: 5000, 6000, 7000 and so on, until inputChanged() or ShowSendResult() sets it back.
    m_quotaTimer->setInterval(m_quotaTimer->interval() + 1000);
}

} // namespace zam::app::sms
