/*
 * Carries out what a user asks of a contact in the trees and lists, and times the card that
 * appears beside a head picture. The view handlers translate a click into one of the action
 * methods, which pass it on to the client, the chat windows, the dialogs or an optional hook. For
 * the card, a request stores login and position in shared members, and a timer later shows or
 * hides it from them. Methods that ask the user or wait may run other events meanwhile, so they
 * check afterwards that this object still exists.
 */
#include "app/contacts/ContactActions.h"

#include "app/contacts/ContactDialogs.h"
#include "app/contacts/ContactsLogging.h"
#include "app/contacts/UserCard.h"
#include "app/services/ChatServices.h"
#include "app/services/MyInputBox.h"
#include "app/services/ShellServices.h"

#include <QCoreApplication>
#include <QCursor>

namespace zam::app {

QString CannotTalkToSelfText()
{
    return QStringLiteral("对不起，不可以和自己对话！");
}

QString CannotAddSelfText()
{
    return QStringLiteral("不能添加自己为好友");
}

QString NoSMSWindowText()
{
    return QStringLiteral("本程序未提供短信窗口，无法发送短信。");
}

QString NoWebMailText()
{
    return QStringLiteral("未配置网络邮件服务，无法写邮件。");
}

// The client, chats, dialogs and notices are held by reference and must outlive this object, whose
// parent is the main window. Any hook may be empty; those used here are tested before the call.
ContactActions::ContactActions(IContactsClient &client, IChatWindows &chats, IContactDialogs &dialogs,
                               IUserNotices &notices, QWidget *mainWindow, Hooks hooks)
    : QObject(mainWindow)
    , m_client(client)
    , m_chats(chats)
    , m_dialogs(dialogs)
    , m_notices(notices)
    , m_main(mainWindow)
    , m_hooks(std::move(hooks))
{
    m_showTimer.setInterval(400);
    m_showTimer.setSingleShot(true);
    // This timer is left repeating; hideTimerFired stops it as its first step, so it still acts
    // once per start.
    m_hideTimer.setInterval(800);
    connect(&m_showTimer, &QTimer::timeout, this, &ContactActions::showUserCardNow);
    connect(&m_hideTimer, &QTimer::timeout, this, &ContactActions::hideTimerFired);
    m_lingerTimer.setInterval(5000);
    m_lingerTimer.setSingleShot(true);
    connect(&m_lingerTimer, &QTimer::timeout, this, &ContactActions::hideTimerFired);
}

// Moves the show and hide timing onto timers owned elsewhere. Their intervals stay as the owner
// set them, and the linger timer remains this object's own.
void ContactActions::UseTimers(QTimer &show, QTimer &hide)
{
    m_showTimer.stop();
    m_hideTimer.stop();
    // Without their handlers our own timers can neither show nor hide the card, even when they are
    // started again after the fallback below.
    disconnect(&m_showTimer, nullptr, this, nullptr);
    disconnect(&m_hideTimer, nullptr, this, nullptr);
    m_show = &show;
    m_hide = &hide;
    m_show->setSingleShot(true);
    connect(m_show, &QTimer::timeout, this, &ContactActions::showUserCardNow);
    connect(m_hide, &QTimer::timeout, this, &ContactActions::hideTimerFired);
    // The owner may go first while the pages are torn down: fall back to our own, stopped timers.
    connect(m_show, &QObject::destroyed, this, [this] { m_show = &m_showTimer; });
    connect(m_hide, &QObject::destroyed, this, [this] { m_hide = &m_hideTimer; });
}

ContactActions::~ContactActions()
{
    // The pointer is null when the card has already been destroyed elsewhere, and deleting null
    // does nothing. The card must not outlive this object, because its OnLeave callback captures
    // it.
    delete m_card.data();
}

bool ContactActions::isOwn(const QString &login) const
{
    // Letter case is ignored, so "Anna" is recognised as the own login "anna".
    return login.compare(m_client.OwnLoginName(), Qt::CaseInsensitive) == 0;
}

void ContactActions::OpenChat(const QString &login)
{
    if (isOwn(login)) {
        m_notices.Information(QStringLiteral("提示"), CannotTalkToSelfText());
        return;
    }
    m_chats.ShowTalkingForm(login, true);
}

// Opens the chat window if there is none, waits for it to become ready and then starts the call. A
// refusal to open the window ends it without a notice.
void ContactActions::StartVideo(const QString &login)
{
    if (isOwn(login)) {
        m_notices.Information(QStringLiteral("提示"), CannotTalkToSelfText());
        return;
    }
    if (!m_chats.HasTalkingForm(login) && !m_chats.ShowTalkingForm(login, true))
        return;
    // The wait serves other events: the main window or the chat window may be gone when it ends.
    QPointer<ContactActions> self(this);
    // At most 1000 rounds; with a sleep hook that pauses 10 ms a round, this is about 10 seconds
    // plus the time spent on events. Without a chatReady hook there is no wait. Running out of
    // rounds does not cancel the call: the check below asks only whether the chat window still
    // exists.
    for (int round = 0; round < 1000 && m_hooks.chatReady && !m_hooks.chatReady(login); ++round) {
        QCoreApplication::processEvents();
        if (!self)
            return;
        if (m_hooks.sleep)
            m_hooks.sleep(10);
    }
    if (!self || !m_chats.HasTalkingForm(login))
        return;
    if (m_hooks.startVideo)
        m_hooks.startVideo(login);
    else
        qCInfo(lcContacts) << "no video calls in this build; chat with" << login << "opened";
}

// A showAddFriend hook takes over the whole request; otherwise one line is asked for and sent from
// here. Cancelling sends nothing, but an empty note is still a request.
void ContactActions::AddFriend(const QString &login, const QString &displayName)
{
    if (isOwn(login)) {
        m_notices.Information(QStringLiteral("提示"), CannotAddSelfText());
        return;
    }
    if (m_hooks.showAddFriend) {
        m_hooks.showAddFriend(login, displayName);
        return;
    }
    // The request window in one line: the note of the request, then the client's request.
    const QString name = displayName.isEmpty() ? login : displayName;
    // The question may run an event loop in which this object is destroyed; self is tested before
    // any member is touched again.
    QPointer<ContactActions> self(this);
    const std::optional<QString> note =
        AskText(QStringLiteral("添加好友"), QStringLiteral("添加 %1<%2> 为好友。附加说明：").arg(name, login), {}, 200);
    if (!self || !note)
        return;
    try {
        // Trimming comes before the cut, so blanks at the start do not use up the 200 characters.
        // A failure reported by exception is shown to the user, and the success notice below is
        // then skipped.
        m_client.AddFriend(login, note->trimmed().left(200));
    } catch (const std::exception &e) {
        m_notices.Information(QStringLiteral("提示"), QString::fromUtf8(e.what()));
        return;
    }
    // Both values go in with one arg call, so a "%2" inside a display name stays as text and is
    // not replaced by the login.
    m_notices.Information(QStringLiteral("提示"),
                          QStringLiteral("已向 %1<%2> 发送了添加好友的请求。").arg(name, login));
}

// Touches no member once the answer is there, so it needs no check of its own; callers that go on
// using this object must make one.
std::optional<QString> ContactActions::AskText(const QString &caption, const QString &prompt,
                                               const QString &defaultText, int maxLength)
{
    if (m_hooks.askText)
        return m_hooks.askText(caption, prompt, defaultText, maxLength);
    return AskInputBox(caption, prompt, defaultText, maxLength, m_main);
}

void ContactActions::OpenSMS(const QString &login)
{
    if (m_hooks.showSMS)
        m_hooks.showSMS(login);
    else
        m_notices.Information(QStringLiteral("提示"), NoSMSWindowText());
}

void ContactActions::ShowHistory(const QString &login)
{
    if (login.isEmpty())
        return;
    if (m_hooks.showHistory)
        m_hooks.showHistory(login);
    else
        OpenChat(login);
}

// An unknown or empty login ends without a notice, while the own login is refused with one.
void ContactActions::ChangeRemark(const QString &login)
{
    ContactUser user;
    if (login.isEmpty() || !m_client.FindUser(login, user))
        return;
    if (isOwn(login)) {
        m_notices.Information(QString(), QStringLiteral("不允许修改自己的备注名称！"));
        return;
    }
    QPointer<ContactActions> self(this);
    const std::optional<QString> answer =
        AskText(QStringLiteral("修改备注名称"), QStringLiteral("新备注名称"), user.Remark, 50);
    if (!self || !answer)
        return;
    // Compared after trimming: with "Bob" stored, the answer " Bob " sends nothing. Clearing the
    // text of an existing remark does send an empty one.
    const QString remark = answer->trimmed();
    if (remark == user.Remark)
        return;
    try {
        m_client.ChangeRemark(user.LoginName, remark);
    } catch (const std::exception &e) {
        m_notices.Information(QStringLiteral("提示"), QString::fromUtf8(e.what()));
    }
}

// False covers an empty login, a refusal, a failed request and a friend outside the root group. In
// the last case the question is still asked, but the client gets no request.
bool ContactActions::DeleteFriend(const QString &login, bool inRootGroup)
{
    if (login.isEmpty())
        return false;
    QPointer<ContactActions> self(this);
    const bool ok =
        m_notices.Confirm(QStringLiteral("确认删除"), QStringLiteral("确实要将选中的用户从好友列表中删除吗？"));
    if (!self || !ok || !inRootGroup)
        return false;
    try {
        m_client.DeleteFriend(login);
    } catch (const std::exception &e) {
        m_notices.Information(QStringLiteral("提示"), QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

bool ContactActions::ConfirmRemoveFromGroup(const QString &groupName)
{
    return m_notices.Confirm(QStringLiteral("确认删除"),
                             QStringLiteral("确实要将选中的用户从") + groupName + QStringLiteral("删除吗？"));
}

void ContactActions::SeeInformation(const QString &login)
{
    m_dialogs.ShowUserInformation(login);
}

void ContactActions::OpenEmail(const QString &login)
{
    ContactUser user;
    if (!m_client.FindUser(login, user))
        return;
    // A missing webMailUrl hook and an empty result from it count the same; either one, or a
    // missing openUrl, leads to the notice.
    const QString url = m_hooks.webMailUrl ? m_hooks.webMailUrl(user.Email) : QString();
    if (url.isEmpty() || !m_hooks.openUrl) {
        m_notices.Information(QStringLiteral("提示"), NoWebMailText());
        return;
    }
    m_hooks.openUrl(url);
}

void ContactActions::OpenPersonalSpace(const QString &login)
{
    const QString url = m_client.PersonalSpaceUrl(login);
    if (!url.isEmpty() && m_hooks.openUrl)
        m_hooks.openUrl(url);
}

void ContactActions::TreeItemDblClick(TZamtrelEmployee *item, bool addressBookPage)
{
    if (!item || item->IsPlaceholder())
        return;
    // On the address-book page a double click can only lead to a text message to the person's
    // mobile number; no chat is opened, and without the hook nothing happens.
    if (addressBookPage) {
        ContactUser user;
        if (m_hooks.showSMSToNumber && m_client.FindUser(item->LoginName, user))
            m_hooks.showSMSToNumber(user.Mobile);
        return;
    }
    ContactUser user;
    if (m_client.FindUser(item->LoginName, user))
        OpenChat(item->LoginName);
}

// Only two kinds act on a single click. The head picture needs no item, since it merely sends the
// card away.
void ContactActions::TreeItemIconButtonClick(TZamtrelEmployee *item, TZamtrelContacterTreeNodeIconButtonType kind)
{
    if (kind == itHeadImage)
        RequestHideUserCard();
    else if (kind == itSNS && item) {
        // The news is seen: the row loses its personal-space mark.
        const QString login = item->LoginName;
        m_client.MarkSNSUpdateSeen(login);
        OpenPersonalSpace(login);
    }
}

void ContactActions::TreeItemIconButtonDblClick(TZamtrelEmployee *item, TZamtrelContacterTreeNodeIconButtonType kind,
                                                bool addressBookPage)
{
    // Comes before the check of the item, so the card is sent away even when the click leads to no
    // action.
    RequestHideUserCard();
    if (!item || item->IsPlaceholder())
        return;
    if (addressBookPage) {
        TreeItemDblClick(item, true);
        return;
    }
    // Copied because the actions can run other events, during which the row and its login may go
    // away.
    const QString login = item->LoginName;
    switch (kind) {
    case itCamera:
        StartVideo(login);
        break;
    case itHeadImage:
        OpenChat(login);
        break;
    case itSMS:
        OpenSMS(login);
        break;
    case itEmail:
        OpenEmail(login);
        break;
    case itAddFriend: {
        ContactRecord rec;
        // The record's caption serves as display name; a row without a record falls back to the
        // login.
        AddFriend(login, item->Record(rec) ? rec.Caption : login);
        break;
    }
    default:
        break;
    }
}

void ContactActions::ListItemDblClick(TZamtrelContacterListItem *item, bool teamsPage)
{
    if (!item)
        return;
    // Taken before OnCloseSearches, since closing the searches can change the list the item
    // belongs to.
    const QString login = item->LoginName;
    if (OnCloseSearches)
        OnCloseSearches();
    if (teamsPage) {
        if (m_hooks.showTeamChat)
            m_hooks.showTeamChat(login);
        return;
    }
    OpenChat(login);
}

void ContactActions::ListItemIconButtonDblClick(TZamtrelContacterListItem *item,
                                                TZamtrelContacterListItemIconButtonType kind)
{
    if (!item)
        return;
    const QString login = item->LoginName;
    const QString caption = item->Caption();
    if (OnCloseSearches)
        OnCloseSearches();
    switch (kind) {
    case ltCamera:
        StartVideo(login);
        break;
    case ltHeadImage:
        OpenChat(login);
        break;
    case ltSMS:
        OpenSMS(login);
        break;
    case ltEmail:
        OpenEmail(login);
        break;
    case ltAddFriend:
        AddFriend(login, caption);
        break;
    default:
        break;
    }
}

// Each call restarts the wait and overwrites the login, so sweeping over pictures shows only the
// last. With 400 ms, entries at 0, 200 and 350 ms give one card at 750 ms, for the third picture.
void ContactActions::RequestUserCard(const QString &login, int screenY)
{
    m_cardLogin = login;
    m_cardTop = screenY;
    m_show->start();
    m_hide->stop();
    m_lingerTimer.stop();
}

// Stopping the show timer means that a pointer which leaves before the delay is over never brings
// up a card.
void ContactActions::RequestHideUserCard()
{
    m_hide->start();
    m_show->stop();
}

void ContactActions::HeadImageEntered(const QString &login, int screenY)
{
    if (m_card && m_card->isVisible()) {
        // From one head picture to the next: the shown card moves to the new user at once.
        m_cardLogin = login;
        m_cardTop = screenY;
        m_hide->stop();
        showUserCardNow();
        return;
    }
    RequestUserCard(login, screenY);
}

void ContactActions::ShowUserCard(const QString &login)
{
    m_cardLogin = login;
    // The card's top is set 50 pixels above the pointer: at a pointer height of 400 it is 350.
    m_cardTop = QCursor::pos().y() - 50;
    m_hide->stop();
    showUserCardNow();
    // Asked for by a command, not by the pointer: the card stays a while, then goes unless the pointer is on it.
    m_lingerTimer.start();
}

void ContactActions::showUserCardNow()
{
    // A show still pending is cancelled, as it would repeat this one; hideTimerFired also takes an
    // active show timer as a sign that the card is needed again.
    m_show->stop();
    if (!m_card) {
        m_card = new TUserCardForm(m_client, m_main);
        m_card->OnLeave = [this] { RequestHideUserCard(); };
        // Handed over only when a card is created, so BranchPathOf has to be set before the first
        // card is shown.
        m_card->BranchPathOf = BranchPathOf;
    }
    // The company and duty come with the extended information; the card is filled again when it arrives.
    m_client.RequestUserExInformation(m_cardLogin);
    m_card->SetLoginName(m_cardLogin);
    m_card->ShowAt(m_cardTop);
}

// Serves the hide and the linger timer alike. The card goes only if the pointer is off it and no
// other show is pending; in that case it is kept and reused by the pending show.
void ContactActions::hideTimerFired()
{
    m_hide->stop();
    if (!m_card)
        return;
    // With a left edge of 100 and a width of 200, x from 100 to 299 counts as on the card and 300
    // does not.
    const QRect r = m_card->frameGeometry();
    const QPoint p = QCursor::pos();
    // Left and top edges inside, right and bottom outside.
    if (m_card->isVisible() && p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() >= r.top() &&
        p.y() < r.top() + r.height()) {
        m_card->TimerForClose().start();
        return;
    }
    if (!m_show->isActive()) {
        m_card->hide();
        // Deletion waits for the event loop, so the pointer is cleared by hand; otherwise a show
        // before then would reuse a card about to be deleted.
        m_card->deleteLater();
        m_card = nullptr;
    }
}

TUserCardForm *ContactActions::UserCard() const
{
    return m_card.data();
}

// Setting the same login again is what refills the card. Changes to users other than the one on
// the card are ignored.
void ContactActions::UserChanged(const QString &login)
{
    if (m_card && m_card->LoginName().compare(login, Qt::CaseInsensitive) == 0)
        m_card->SetLoginName(login);
}

} // namespace zam::app
