/*
 * Shows one group: its notice, its member list with a right-click menu, and a share area that
 * replaces both while open. The bar keeps the group's id and looks the data up through team(), and
 * Refresh rebuilds list, count and commands from it. Member commands act on MenuUserLoginName,
 * which PrepareMemberMenu or a double click has to set first. Commands that prompt the user hold a
 * guarded pointer where they go on to use the bar, since it may be gone when the prompt returns.
 */
#include "app/teams/TeamBar.h"

#include "app/services/UserNotices.h"
#include "app/teams/TeamOptionsForm.h"
#include "app/teams/TeamRules.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace zam::app::teams {

namespace {

// States 0 and 5 get the grey figure, other states the green one. Refresh uses the same test for
// its online count, so the two have to change together.
QIcon memberIcon(int state)
{
    const bool online = state != 0 && state != 5;
    QPixmap p(14, 14);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(online ? QColor(0x3C, 0xB3, 0x3C) : QColor(0xA0, 0xA0, 0xA0));
    painter.drawEllipse(3, 0, 8, 8);
    painter.drawRoundedRect(1, 8, 12, 6, 3, 3);
    return QIcon(p);
}

// The # selector ties the rule to the object name, so border and background do not spread to child
// widgets. The styled-background attribute makes a plain QWidget paint them.
QWidget *roundPanel(QWidget *parent, const char *name)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(
        QStringLiteral("#%1{background:white;border:1px solid #BF957D;border-radius:10px}").arg(QLatin1String(name)));
    return w;
}

} // namespace

// Asks for users to invite into a talk and returns nullopt when nothing should be sent: tasks
// still open, a cancelled or empty choice, or too many names. With missionCount 2 the notice names
// 2 and the chooser does not open.
std::optional<QStringList> ChooseTalkMembers(const TeamsEnv &env, QWidget *owner, const QString &contactLogin,
                                             int missionCount)
{
    if (missionCount > 0) {
        env.notices.Information(QStringLiteral("提示"),
                                QStringLiteral("当前窗口还有 %1 个未结束的任务！").arg(missionCount));
        return std::nullopt;
    }
    const auto chosen = env.shell.ChooseUsers(owner);
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    const QStringList list = TalkInviteList(*chosen, env.client.OwnLogin(), contactLogin);
    if (list.size() > MaxTeamMemberCount) {
        env.notices.Information(QStringLiteral("提示"), MemberLimitText());
        return std::nullopt;
    }
    return list;
}

// Creates and connects the widgets, then fills them through Refresh. The host is called later on,
// so it must outlive the bar; options may be null, which SeeTeamOptions checks.
TTeamBar::TTeamBar(const TeamsEnv &env, ITeamBarHost &host, TTeamOptionsWindows *options, const QString &teamId,
                   QWidget *parent)
    : QWidget(parent)
    , m_env(env)
    , m_host(host)
    , m_options(options)
    , m_teamId(teamId)
{
    setObjectName(QStringLiteral("TeamBar"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);

    pnlTeamCallBoard = roundPanel(this, "pnlTeamCallBoard");
    pnlTeamCallBoard->setFixedHeight(108);
    auto *cb = new QVBoxLayout(pnlTeamCallBoard);
    cb->setContentsMargins(8, 4, 8, 6);
    auto *title = new QLabel(QStringLiteral("公告"), pnlTeamCallBoard);
    title->setObjectName(QStringLiteral("lblTeamCallBoardTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    cb->addWidget(title);
    mmTeamCallBoard = new QPlainTextEdit(pnlTeamCallBoard);
    mmTeamCallBoard->setObjectName(QStringLiteral("mmTeamCallBoard"));
    mmTeamCallBoard->setReadOnly(true);
    mmTeamCallBoard->setFrameShape(QFrame::NoFrame);
    mmTeamCallBoard->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mmTeamCallBoard->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cb->addWidget(mmTeamCallBoard);
    v->addWidget(pnlTeamCallBoard);

    pnlTeamMembers = roundPanel(this, "pnlTeamMembers");
    auto *mv = new QVBoxLayout(pnlTeamMembers);
    mv->setContentsMargins(6, 4, 6, 6);
    auto *mh = new QHBoxLayout;
    lblTeamMemberCount = new QLabel(QStringLiteral("参与者(0/0)"), pnlTeamMembers);
    lblTeamMemberCount->setObjectName(QStringLiteral("lblTeamMemberCount"));
    lblTeamMemberCount->setTextFormat(Qt::PlainText);
    SpbForTeamMemberInfo = new QToolButton(pnlTeamMembers);
    SpbForTeamMemberInfo->setObjectName(QStringLiteral("SpbForTeamMemberInfo"));
    SpbForTeamMemberInfo->setText(QStringLiteral("选项"));
    SpbForTeamMemberInfo->setToolTip(QStringLiteral("选项"));
    SpbForTeamMemberInfo->setAutoRaise(true);
    mh->addWidget(lblTeamMemberCount, 1);
    mh->addWidget(SpbForTeamMemberInfo);
    mv->addLayout(mh);
    FLVTeamMembers = new QListWidget(pnlTeamMembers);
    FLVTeamMembers->setObjectName(QStringLiteral("FLVTeamMembers"));
    FLVTeamMembers->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FLVTeamMembers->setContextMenuPolicy(Qt::CustomContextMenu);
    FLVTeamMembers->setStyleSheet(QStringLiteral("QListWidget{border:1px solid #BF957D;border-radius:4px}"));
    mv->addWidget(FLVTeamMembers, 1);
    v->addWidget(pnlTeamMembers, 1);

    PnlTeamWebDisk = new QWidget(this);
    PnlTeamWebDisk->setObjectName(QStringLiteral("PnlTeamWebDisk"));
    auto *wv = new QVBoxLayout(PnlTeamWebDisk);
    wv->setContentsMargins(0, 0, 0, 0);
    auto *shareBar = new QWidget(PnlTeamWebDisk);
    shareBar->setObjectName(QStringLiteral("imgTeamWebDiskToolbarBack"));
    shareBar->setFixedHeight(25);
    shareBar->setAttribute(Qt::WA_StyledBackground);
    shareBar->setStyleSheet(QStringLiteral("#imgTeamWebDiskToolbarBack{background:#DCE8F5}"));
    auto *wh = new QHBoxLayout(shareBar);
    wh->setContentsMargins(6, 0, 2, 0);
    wh->addWidget(new QLabel(QStringLiteral("群共享空间"), shareBar), 1);
    spbUploadTeamFileProcess = new QLabel(QStringLiteral("0%"), shareBar);
    spbUploadTeamFileProcess->setObjectName(QStringLiteral("spbUploadTeamFileProcess"));
    // Room for the widest text is reserved at once, so the bar does not shift as the figure grows
    // from 5% to 100%.
    spbUploadTeamFileProcess->setMinimumWidth(
        spbUploadTeamFileProcess->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 4);
    spbUploadTeamFileProcess->setVisible(false);
    wh->addWidget(spbUploadTeamFileProcess);
    spbCloseTeamWebDisk = new QToolButton(shareBar);
    spbCloseTeamWebDisk->setObjectName(QStringLiteral("spbCloseTeamWebDisk"));
    spbCloseTeamWebDisk->setText(QStringLiteral("×"));
    spbCloseTeamWebDisk->setToolTip(QStringLiteral("关闭群共享"));
    spbCloseTeamWebDisk->setAutoRaise(true);
    wh->addWidget(spbCloseTeamWebDisk);
    wv->addWidget(shareBar);
    m_shareLayout = new QVBoxLayout;
    m_shareLayout->setContentsMargins(0, 0, 0, 0);
    // Covers the area until the chat window hands over its browser.
    m_shareCover = new QLabel(QStringLiteral("读取中..."), PnlTeamWebDisk);
    m_shareCover->setObjectName(QStringLiteral("pnlForHideTeamDisk"));
    m_shareCover->setAlignment(Qt::AlignCenter);
    m_shareLayout->addWidget(m_shareCover, 1);
    wv->addLayout(m_shareLayout, 1);
    PnlTeamWebDisk->setVisible(false);
    v->addWidget(PnlTeamWebDisk, 1);

    ppUserItemRightMenu = new QMenu(this);
    ppUserItemRightMenu->setObjectName(QStringLiteral("ppUserItemRightMenu"));
    miSendMessage = ppUserItemRightMenu->addAction(QStringLiteral("开始对话(&S)..."));
    miSendSms = ppUserItemRightMenu->addAction(QStringLiteral("发送短信(&M)..."));
    miSeeUserInformation = ppUserItemRightMenu->addAction(QStringLiteral("查看资料(&T)..."));
    miAddFriend = ppUserItemRightMenu->addAction(QStringLiteral("加为好友(&A)..."));
    UpdateAliasItem = ppUserItemRightMenu->addAction(QStringLiteral("更改别名"));

    auto action = [this](const char *name, const QString &text, const QString &hint) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        return a;
    };
    actAddUser = action("actAddUser", QStringLiteral("邀请"), QStringLiteral("邀请成员加入"));
    actSeeTeamOptions = action("actSeeTeamOptions", QStringLiteral("群资料"), QStringLiteral("查看群组详细资料"));
    actQuitTeam = action("actQuitTeam", QStringLiteral("退出群"), QStringLiteral("退出该群组"));
    actDisbandTeam = action("actDisbandTeam", QStringLiteral("解散群"), QStringLiteral("解散该群组"));
    actTeamNetWorkDisk = action("actTeamNetWorkDisk", QStringLiteral("群共享"), QStringLiteral("群共享"));
    actSendSMS = action("actSendSMS", QStringLiteral("群发短信"), QStringLiteral("群发手机短信"));

    connect(actAddUser, &QAction::triggered, this, &TTeamBar::AddUser);
    connect(actSeeTeamOptions, &QAction::triggered, this, &TTeamBar::SeeTeamOptions);
    connect(actQuitTeam, &QAction::triggered, this, &TTeamBar::QuitTeam);
    connect(actDisbandTeam, &QAction::triggered, this, &TTeamBar::DisbandTeam);
    connect(actTeamNetWorkDisk, &QAction::triggered, this, &TTeamBar::OpenTeamShare);
    connect(actSendSMS, &QAction::triggered, this, &TTeamBar::SendGroupSMS);
    connect(spbCloseTeamWebDisk, &QToolButton::clicked, this, &TTeamBar::CloseTeamShare);
    connect(SpbForTeamMemberInfo, &QToolButton::clicked, this, [this] {
        m_host.ShowOptionsMenu(SpbForTeamMemberInfo->mapToGlobal(QPoint(0, SpbForTeamMemberInfo->height())));
    });
    // The target is worked out first; with nothing selected the login is empty and no menu opens.
    // An item view reports the position relative to its viewport, hence the mapping.
    connect(FLVTeamMembers, &QListWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PrepareMemberMenu();
        if (!MenuUserLoginName.isEmpty())
            ppUserItemRightMenu->popup(FLVTeamMembers->viewport()->mapToGlobal(pos));
    });
    // Sets the target itself, because a double click does not pass through PrepareMemberMenu.
    connect(FLVTeamMembers, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        MenuUserLoginName = item->data(Qt::UserRole).toString();
        SendMessageToMember();
    });
    connect(miSendMessage, &QAction::triggered, this, &TTeamBar::SendMessageToMember);
    connect(miSendSms, &QAction::triggered, this, &TTeamBar::SendSmsToMember);
    connect(miSeeUserInformation, &QAction::triggered, this, &TTeamBar::SeeMemberInformation);
    connect(miAddFriend, &QAction::triggered, this, &TTeamBar::AddMemberAsFriend);
    connect(UpdateAliasItem, &QAction::triggered, this, &TTeamBar::UpdateAlias);
    // Has to come last, as it fills the list and sets the state of the actions created above.
    Refresh();
}

TTeamBar::~TTeamBar() = default;

// Looked up afresh on each call and null when the client has no such group, so callers test the
// result and should not keep it across a prompt or a send.
const TZamtrelTeamNew *TTeamBar::team() const
{
    return m_env.client.FindTeam(m_teamId);
}

bool TTeamBar::OwnIsListedManager() const
{
    const TZamtrelTeamNew *t = team();
    return t && IsListedManager(t->Managers, m_env.client.OwnLogin());
}

bool TTeamBar::OwnIsManagerOrCreator() const
{
    const TZamtrelTeamNew *t = team();
    return t && IsManagerOrCreator(*t, m_env.client.OwnLogin());
}

// Rebuilds the view from the client's data. Without a group the notice and the list are empty and
// the count reads 0/0.
void TTeamBar::Refresh()
{
    const TZamtrelTeamNew *t = team();
    mmTeamCallBoard->setPlainText(t ? t->Notice : QString());
    // The current row is remembered by login, since clear() destroys the items; the new item with
    // the same login becomes current again.
    const QString current =
        FLVTeamMembers->currentItem() ? FLVTeamMembers->currentItem()->data(Qt::UserRole).toString() : QString();
    FLVTeamMembers->setUpdatesEnabled(false);
    FLVTeamMembers->clear();
    int online = 0, total = 0;
    if (t) {
        for (const auto &m : t->Members()) {
            if (m->UserID.trimmed().isEmpty())
                continue;
            const auto user = m_env.client.FindUser(m->UserID);
            const int state = user ? user->state : 0;
            // The alias wins, then the user's caption, then the id: id bob with caption Bob and
            // alias Bobby shows Bobby, and without the alias it shows Bob.
            QString caption = user && !user->caption.isEmpty() ? user->caption : m->UserID;
            if (!m->Alias.trimmed().isEmpty())
                caption = m->Alias;
            // Plain item texts: aliases and names from the service are never read as markup.
            auto *item = new QListWidgetItem(memberIcon(state), caption, FLVTeamMembers);
            // The login travels with the item because the visible text may be an alias; the other
            // methods identify members by this value.
            item->setData(Qt::UserRole, m->UserID);
            // Tool tips take markup when a text looks like it: a login from the service is shown as text.
            item->setToolTip(Qt::convertFromPlainText(m->UserID));
            ++total;
            // Members in states 1, 0 and 5 give one online out of three, shown as 1/3.
            if (state != 0 && state != 5)
                ++online;
            if (m->UserID == current)
                FLVTeamMembers->setCurrentItem(item);
        }
    }
    FLVTeamMembers->setUpdatesEnabled(true);
    lblTeamMemberCount->setText(QStringLiteral("参与者(%1/%2)").arg(online).arg(total));
    updateCommands();
}

// One match brings a full Refresh, and a login that is not listed changes nothing. The return
// matters, as the items the loop was walking have just been replaced.
void TTeamBar::UpdateMember(const QString &login)
{
    for (int i = 0; i < FLVTeamMembers->count(); ++i) {
        if (FLVTeamMembers->item(i)->data(Qt::UserRole).toString().compare(login, Qt::CaseInsensitive) == 0) {
            Refresh();
            return;
        }
    }
}

void TTeamBar::updateCommands()
{
    const TZamtrelTeamNew *t = team();
    const bool creator = t && IsCreator(*t, m_env.client.OwnLogin());
    actAddUser->setEnabled(t != nullptr);
    actSeeTeamOptions->setEnabled(t != nullptr);
    actQuitTeam->setEnabled(t != nullptr);
    // Only the creator may dissolve a team; the service's answer decides whether it went.
    actDisbandTeam->setEnabled(creator);
    actDisbandTeam->setVisible(creator);
    actTeamNetWorkDisk->setEnabled(t != nullptr && !t->IsMultiTalk);
}

QStringList TTeamBar::MemberLogins() const
{
    QStringList logins;
    for (int i = 0; i < FLVTeamMembers->count(); ++i)
        logins << FLVTeamMembers->item(i)->data(Qt::UserRole).toString();
    return logins;
}

// Checks in turn that the group exists, that the own user is a listed manager and that no task is
// open, so the chooser is not opened for an invitation that would be refused here.
void TTeamBar::AddUser()
{
    const TZamtrelTeamNew *t = team();
    if (!t)
        return;
    if (!OwnIsListedManager()) {
        m_env.notices.Information(QStringLiteral("提示"), QStringLiteral("您没有添加群组成员的权限！"));
        return;
    }
    const int missions = m_host.MissionCount();
    if (missions > 0) {
        m_env.notices.Information(QStringLiteral("提示"),
                                  QStringLiteral("当前窗口还有 %1 个未结束的任务！").arg(missions));
        return;
    }
    // The bar may be destroyed while the chooser is open; self is tested first so that no member
    // is read after that.
    QPointer<TTeamBar> self(this);
    const auto chosen = m_env.shell.ChooseUsers(window());
    if (!self || !chosen || chosen->isEmpty())
        return;
    const QStringList list = TeamInviteList(*chosen, MemberLogins());
    if (list.size() > MaxTeamMemberCount) {
        m_env.notices.Information(QStringLiteral("提示"), MemberLimitText());
        return;
    }
    m_env.sender.SendWebGroupInvite(m_teamId, list);
}

void TTeamBar::SeeTeamOptions()
{
    if (m_options)
        m_options->Show(m_teamId);
}

// Nothing here waits for an answer: TeamEnded follows the request at once, provided the bar still
// exists after the prompt and after the send.
void TTeamBar::QuitTeam()
{
    QPointer<TTeamBar> self(this);
    const QString id = m_teamId;
    if (!m_env.notices.Confirm(QStringLiteral("提示"),
                               QStringLiteral("确定要退出 ") + m_host.WindowCaption() + QStringLiteral(" 吗？")))
        return;
    if (!self)
        return;
    m_env.sender.SendWebGroupLeave(id, m_env.client.OwnLogin());
    if (self)
        m_host.TeamEnded();
}

// Tests the creator's right again, whatever state the action is in. The group pointer is not used
// after the prompt, as the client's data may have changed by then.
void TTeamBar::DisbandTeam()
{
    const TZamtrelTeamNew *t = team();
    if (!t || !IsCreator(*t, m_env.client.OwnLogin()))
        return;
    QPointer<TTeamBar> self(this);
    const QString id = m_teamId;
    if (!m_env.notices.Confirm(QStringLiteral("提示"),
                               QStringLiteral("确定要解散 ") + m_host.WindowCaption() + QStringLiteral(" 吗？")))
        return;
    if (!self)
        return;
    m_env.sender.SendWebGroupRemove(id);
    if (self)
        m_host.TeamEnded();
}

// isHidden reflects the explicit hiding of the panel; isVisible would also be false whenever the
// window around it is not shown.
bool TTeamBar::TeamShareOpen() const
{
    return !PnlTeamWebDisk->isHidden();
}

// Puts a browser into the share area, or brings the cover back when given null. The previous
// browser is detached, not deleted, and is left without a parent.
void TTeamBar::SetShareBrowser(QWidget *browser)
{
    if (m_browser)
        m_browser->setParent(nullptr);
    m_browser = browser;
    m_shareCover->setVisible(!browser);
    // The layout makes the browser a child of the share panel, so it would be destroyed together
    // with the bar unless it is detached first.
    if (browser)
        m_shareLayout->addWidget(browser, 1);
}

// Builds the address from the server, the own login, the group, the own caption and the
// manager-or-creator flag. The panels are swapped before the host is told, so the area is already
// on show when the page is opened.
void TTeamBar::OpenTeamShare()
{
    const TZamtrelTeamNew *t = team();
    if (!t)
        return;
    const QString own = m_env.client.OwnLogin();
    const QString url = TeamShareUrl(m_env.shell.TeamShareServer(), own, m_teamId, m_env.shell.OwnCaption(),
                                     IsManagerOrCreator(*t, own));
    pnlTeamCallBoard->setVisible(false);
    pnlTeamMembers->setVisible(false);
    PnlTeamWebDisk->setVisible(true);
    m_host.OpenTeamShare(url);
}

// The host is told first; the bar may be gone after that call, so the panels are restored behind
// the check.
void TTeamBar::CloseTeamShare()
{
    QPointer<TTeamBar> self(this);
    m_host.CloseTeamShare();
    if (!self)
        return;
    pnlTeamCallBoard->setVisible(true);
    pnlTeamMembers->setVisible(true);
    PnlTeamWebDisk->setVisible(false);
}

// A total of 0 would divide by zero and is ignored. Integer division drops the fraction: 1 of 3
// shows 33%, 50 of 200 shows 25%. The first usable report makes the label visible.
void TTeamBar::TeamUploadProgress(qint64 sent, qint64 total, const QString &)
{
    if (total == 0)
        return;
    spbUploadTeamFileProcess->setVisible(true);
    spbUploadTeamFileProcess->setText(QString::number(sent * 100 / total) + QLatin1Char('%'));
}

// The right is asked for at the moment of the click, since updateCommands does not touch this
// action.
void TTeamBar::SendGroupSMS()
{
    if (!m_env.shell.CanSendGroupSMS()) {
        m_env.notices.Information(QString(), QStringLiteral("您没有群发手机短信的权限！"));
        return;
    }
    m_env.shell.ShowTeamSMSForm(m_teamId);
}

// Sets the target login and fits the menu to the selection. With the second and fourth rows
// selected, the login is that of the second and count is 2, so talking and viewing details are
// hidden while the remaining entries act on the second row.
void TTeamBar::PrepareMemberMenu()
{
    // The first selected member in list order, not in the order of clicking.
    int count = 0;
    MenuUserLoginName.clear();
    for (int i = 0; i < FLVTeamMembers->count(); ++i) {
        if (!FLVTeamMembers->item(i)->isSelected())
            continue;
        if (count++ == 0)
            MenuUserLoginName = FLVTeamMembers->item(i)->data(Qt::UserRole).toString();
    }
    const bool one = count == 1;
    miSendMessage->setVisible(one);
    miSeeUserInformation->setVisible(one);
    const auto user = m_env.client.FindUser(MenuUserLoginName);
    miSendSms->setEnabled(user && user->hasSms);
    // Managers and the creator may change the alias of others, a plain member just the own one;
    // UpdateAlias repeats this test before asking.
    UpdateAliasItem->setEnabled(OwnIsManagerOrCreator() || MenuUserLoginName == m_env.client.OwnLogin());
}

// Serves the menu and the double click alike. Case is ignored in the comparison, so the own login
// ann is also recognised when the list holds Ann.
void TTeamBar::SendMessageToMember()
{
    if (MenuUserLoginName.isEmpty())
        return;
    if (MenuUserLoginName.compare(m_env.client.OwnLogin(), Qt::CaseInsensitive) == 0) {
        m_env.notices.Information(QStringLiteral("提示"), QStringLiteral("对不起，不可以和自己对话！"));
        return;
    }
    m_env.shell.ShowTalkingForm(MenuUserLoginName);
}

void TTeamBar::SendSmsToMember()
{
    if (!MenuUserLoginName.isEmpty())
        m_env.shell.ShowSMSForm(MenuUserLoginName);
}

void TTeamBar::SeeMemberInformation()
{
    if (!MenuUserLoginName.isEmpty())
        m_env.shell.ShowUserInformation(MenuUserLoginName);
}

void TTeamBar::AddMemberAsFriend()
{
    if (MenuUserLoginName.isEmpty())
        return;
    if (MenuUserLoginName.compare(m_env.client.OwnLogin(), Qt::CaseInsensitive) == 0) {
        m_env.notices.Information(QStringLiteral("提示"), QStringLiteral("不能添加自己为好友"));
        return;
    }
    // The row's visible text is passed on as the name and may be an alias; it stays empty if the
    // member has left the list since the menu was prepared.
    QString display;
    for (int i = 0; i < FLVTeamMembers->count(); ++i) {
        if (FLVTeamMembers->item(i)->data(Qt::UserRole).toString() == MenuUserLoginName)
            display = FLVTeamMembers->item(i)->text();
    }
    m_env.shell.ShowAddFriend(window(), MenuUserLoginName, display);
}

void TTeamBar::UpdateAlias()
{
    if (MenuUserLoginName.isEmpty())
        return;
    if (!OwnIsManagerOrCreator() && MenuUserLoginName != m_env.client.OwnLogin())
        return;
    // Login and id are copied before the input box opens, so the request concerns the member
    // chosen at the start even if MenuUserLoginName changes meanwhile.
    const QString login = MenuUserLoginName;
    const QString id = m_teamId;
    QPointer<TTeamBar> self(this);
    const auto alias =
        m_env.shell.InputBox(window(), QStringLiteral("更改别名"), QStringLiteral("请输入您喜欢的别名"), QString(), 20);
    // Cancelling and entering nothing both end without a request.
    if (!self || !alias || alias->isEmpty())
        return;
    m_env.sender.SendWebGroupMemberUpdate(id, login, *alias);
}

} // namespace zam::app::teams
