/*
 * Runs a wizard that collects a group name and a member list, sends the create request and waits
 * for its outcome. NextOrOk checks the current page and moves on, showPage switches page and
 * caption, and UpdateWizardPage then fits the picker and the buttons to the page, so it has to run
 * after showPage. The member tree is the shared state: MembersChanged rebuilds it from the docked
 * picker, and its rows later become the request. Two single-shot timers give the buttons back, one
 * shortly after a click and one when no answer arrives in time.
 */
#include "app/teams/CreateTeamForm.h"

#include "app/services/UserNotices.h"
#include "app/teams/TeamRules.h"
#include "app/teams/TeamWindowLook.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zam::app::teams {

namespace {
// Indexed by the Page enum, as are the pages added to PageControl below, so all three orders must
// agree.
const char *const kPageCaptions[] = {"输入群名称", "输入群基本信息", "选择群组成员", "群组创建中..."};
}

TCreateTeamForm::TCreateTeamForm(const TeamsEnv &env, QWidget *parent)
    : TZamtrelSkinForm(parent)
    , m_env(env)
{
    setObjectName(QStringLiteral("CreateTeamForm"));
    // Closing the window deletes it, so it must be created with new, and code that shows a notice
    // or sends a request has to check that the form still exists.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("创建群"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    m_env.shell.CloseAllAlertForms();
    QWidget *panel = MakeClientPanel(*this);
    panel->setFixedSize(466, 316);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(12, 10, 12, 10);
    lblState = new QLabel(panel);
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->setTextFormat(Qt::PlainText);
    QFont bold = lblState->font();
    bold.setBold(true);
    lblState->setFont(bold);
    v->addWidget(lblState);
    PageControl = new QStackedWidget(panel);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    v->addWidget(PageControl, 1);

    auto *caption = new QWidget(PageControl);
    caption->setObjectName(QStringLiteral("tsTeamCaption"));
    auto *cv = new QVBoxLayout(caption);
    cv->addWidget(new QLabel(QStringLiteral("群名称(&D):"), caption));
    edTeamCaption = new QLineEdit(caption);
    edTeamCaption->setObjectName(QStringLiteral("edTeamCaption"));
    edTeamCaption->setMaxLength(50);
    cv->addWidget(edTeamCaption);
    cv->addWidget(new QLabel(QStringLiteral("例如: 读书俱乐部"), caption));
    cv->addStretch();
    PageControl->addWidget(caption);

    auto *info = new QWidget(PageControl);
    info->setObjectName(QStringLiteral("tsTeamInfo"));
    auto *form = new QFormLayout(info);
    edTeamCreater = new QLineEdit(info);
    edTeamCreater->setObjectName(QStringLiteral("edTeamCreater"));
    edTeamCreater->setEnabled(false);
    mmTeamCallBoard = new QPlainTextEdit(info);
    mmTeamCallBoard->setObjectName(QStringLiteral("mmTeamCallBoard"));
    mmTeamIntro = new QPlainTextEdit(info);
    mmTeamIntro->setObjectName(QStringLiteral("mmTeamIntro"));
    cbValidate = new QComboBox(info);
    cbValidate->setObjectName(QStringLiteral("cbValidate"));
    cbValidate->addItems(JoinRuleTexts());
    cbValidate->setCurrentIndex(1);
    form->addRow(QStringLiteral("创建人:"), edTeamCreater);
    form->addRow(QStringLiteral("群内公告（仅成员可见）:"), mmTeamCallBoard);
    form->addRow(QStringLiteral("群的简介（任何人可见）:"), mmTeamIntro);
    form->addRow(QStringLiteral("身份验证:"), cbValidate);
    PageControl->addWidget(info);

    lvTeamMembers = new QTreeWidget(PageControl);
    lvTeamMembers->setObjectName(QStringLiteral("tsTeamMembers"));
    lvTeamMembers->setRootIsDecorated(false);
    lvTeamMembers->setHeaderLabels({QStringLiteral("登录名"), QStringLiteral("呢称"), QStringLiteral("个性签名")});
    lvTeamMembers->header()->resizeSection(0, 100);
    lvTeamMembers->header()->resizeSection(1, 138);
    PageControl->addWidget(lvTeamMembers);

    lblResult = new QLabel(PageControl);
    lblResult->setObjectName(QStringLiteral("tsCreatingTeam"));
    // The group name and the service's reason appear here; plain text keeps them from being read
    // as markup.
    lblResult->setTextFormat(Qt::PlainText);
    lblResult->setAlignment(Qt::AlignCenter);
    lblResult->setWordWrap(true);
    PageControl->addWidget(lblResult);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btPrev = new QPushButton(QStringLiteral("上一步"), panel);
    btPrev->setObjectName(QStringLiteral("btPrev"));
    btPrev->setEnabled(false);
    btNextOrOk = new QPushButton(QStringLiteral("下一步"), panel);
    btNextOrOk->setObjectName(QStringLiteral("btNextOrOk"));
    btNextOrOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("取消"), panel);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btPrev);
    buttons->addWidget(btNextOrOk);
    buttons->addWidget(btCancel);
    v->addLayout(buttons);

    TimerForShowButtonState.setInterval(500);
    TimerForShowButtonState.setSingleShot(true);
    TimerCheckResult.setInterval(30000);
    TimerCheckResult.setSingleShot(true);
    connect(&TimerForShowButtonState, &QTimer::timeout, this, [this] {
        const int i = PageIndex();
        // Page 2 gives true, pages 0 and 3 give false: the first has nothing before it, and the
        // last is past the point of sending.
        btPrev->setEnabled(i > 0 && i < tsCreatingTeam);
        btNextOrOk->setEnabled(true);
    });
    // Fires 30 seconds after sending unless ShowCreateResult has stopped the timer, and unlocks
    // the buttons that were off during the wait.
    connect(&TimerCheckResult, &QTimer::timeout, this, [this] {
        lblResult->setText(QStringLiteral("创建群组失败：等待反馈超时！"));
        btNextOrOk->setEnabled(true);
        btCancel->setEnabled(true);
    });
    connect(btNextOrOk, &QPushButton::clicked, this, &TCreateTeamForm::NextOrOk);
    connect(btPrev, &QPushButton::clicked, this, &TCreateTeamForm::Prev);
    connect(btCancel, &QPushButton::clicked, this, &QWidget::close);

    ApplyTeamWindowLook(*this, m_env.shell.MainSkinName(), m_env.shell.UIMainColor());
    showPage(tsTeamCaption);
}

TCreateTeamForm::~TCreateTeamForm() = default;

int TCreateTeamForm::PageIndex() const
{
    return PageControl->currentIndex();
}

// The index must be 0 to 3, as the caption table is read without a range check.
void TCreateTeamForm::showPage(int index)
{
    PageControl->setCurrentIndex(index);
    lblState->setText(QString::fromUtf8(kPageCaptions[index]));
}

// Returns the logins from top to bottom. Once the member page has been filled, the first one is
// the own login, and NextOrOk and UpdateWizardPage rely on that.
QStringList TCreateTeamForm::RowLogins() const
{
    QStringList logins;
    for (int i = 0; i < lvTeamMembers->topLevelItemCount(); ++i)
        logins << lvTeamMembers->topLevelItem(i)->text(0);
    return logins;
}

void TCreateTeamForm::addRow(const TeamUser &user)
{
    auto *item = new QTreeWidgetItem(lvTeamMembers);
    item->setText(0, user.login);
    item->setText(1, user.caption);
    item->setText(2, user.signature);
}

void TCreateTeamForm::memberCountText()
{
    lblState->setText(QStringLiteral("%1（已添加 %2 个成员）")
                          .arg(QString::fromUtf8(kPageCaptions[tsTeamMembers]))
                          .arg(lvTeamMembers->topLevelItemCount()));
}

// Switches the button off first, so a quick second click cannot skip a page, then handles the page
// being left. A failed check stays on the page and starts the half-second timer that switches the
// button on again.
void TCreateTeamForm::NextOrOk()
{
    btNextOrOk->setEnabled(false);
    // The form may be deleted while a notice or a send is running; the guarded pointer then turns
    // null and restart does nothing.
    QPointer<TCreateTeamForm> self(this);
    auto restart = [self] {
        if (self)
            self->TimerForShowButtonState.start();
    };
    const int page = PageIndex();
    if (page == tsTeamCaption) {
        if (edTeamCaption->text().trimmed().isEmpty()) {
            m_env.notices.Information(QStringLiteral("提示"), QStringLiteral("请输入群组名称！"));
            restart();
            return;
        }
        edTeamCreater->setText(m_env.client.OwnLogin());
    }
    if (page == tsTeamMembers) {
        const QStringList rows = RowLogins();
        if (rows.size() > MaxTeamMemberCount) {
            m_env.notices.Information(QStringLiteral("提示"), MemberLimitText());
            restart();
            return;
        }
        // The own login takes the first row, so a single row means that nobody else was picked.
        if (rows.size() <= 1) {
            m_env.notices.Information(QStringLiteral("提示"), QStringLiteral("请选择群组成员！"));
            restart();
            return;
        }
        m_sentName = edTeamCaption->text().trimmed();
        // With the rows own, a, b the own login goes out as the second argument and a, b as the
        // list.
        const bool sent = m_env.sender.SendWebGroupAdd(m_sentName, rows.first(), rows.mid(1));
        if (!self)
            return;
        m_picker.reset();
        showPage(tsCreatingTeam);
        if (sent) {
            // Nothing else ever tells the wizard that the answer did not come.
            TimerCheckResult.start();
        } else {
            lblResult->setText(QStringLiteral("创建群组失败：群组服务未连接！"));
        }
        // The timer has to be started before this call, because UpdateWizardPage takes an active
        // timer as the sign to show the waiting text and lock the buttons. After a failed send it
        // is idle and the error text stays.
        UpdateWizardPage();
        if (TimerCheckResult.isActive())
            return; // the answer or the time-out enables the button
        restart();
        return;
    }
    if (page == tsCreatingTeam) {
        close();
        return;
    }
    int next = page + 1;
    // From page 0 the sum is 1, which is replaced by 2, so the name page leads straight to the
    // members.
    if (next == tsTeamInfo)
        next = tsTeamMembers;
    showPage(next);
    UpdateWizardPage();
    restart();
}

void TCreateTeamForm::Prev()
{
    if (PageIndex() > 0)
        showPage(PageIndex() - 1);
    UpdateWizardPage();
}

// Fits picker and buttons to the page already shown. The picker is destroyed on leaving the member
// page, while the tree keeps the choice.
void TCreateTeamForm::UpdateWizardPage()
{
    const int page = PageIndex();
    if (page == tsTeamMembers) {
        if (!m_picker) {
            m_picker = m_env.pickers.CreatePicker(this);
            if (m_picker) {
                // Gives a new picker the earlier choice without the own row. On the first visit
                // the tree is empty, and mid(1) of an empty list is empty too.
                m_picker->SelectedUsers() = RowLogins().mid(1);
                m_picker->SetOnSelectionChange([this] { MembersChanged(); });
            }
        }
        if (lvTeamMembers->topLevelItemCount() == 0) {
            const QString own = m_env.client.OwnLogin();
            // An own login the client cannot find still gets a row, so row 0 stays reserved for
            // the own user.
            addRow(m_env.client.FindUser(own).value_or(TeamUser{own, own, {}, 1, false}));
        }
        memberCountText();
        placePicker();
    } else {
        m_picker.reset();
    }
    btNextOrOk->setText(page == tsCreatingTeam  ? QStringLiteral("关闭")
                        : page == tsTeamMembers ? QStringLiteral("确定")
                                                : QStringLiteral("下一步"));
    if (page == tsCreatingTeam && TimerCheckResult.isActive()) {
        lblResult->setText(QStringLiteral("正在创建群组：") + m_sentName + QStringLiteral("\r\n\r\n请等待回应……"));
        btNextOrOk->setEnabled(false);
        btCancel->setEnabled(false);
    }
}

// Rebuilds the rows from the picker with the own user first. With own login Ann and the selection
// ann, bob the rows are Ann and bob: the repeat is skipped regardless of case, and logins the
// client cannot find are left out.
void TCreateTeamForm::MembersChanged()
{
    if (!m_picker)
        return;
    const QString own = m_env.client.OwnLogin();
    lvTeamMembers->setUpdatesEnabled(false);
    lvTeamMembers->clear();
    addRow(m_env.client.FindUser(own).value_or(TeamUser{own, own, {}, 1, false}));
    for (const QString &login : m_picker->SelectedUsers()) {
        if (login.compare(own, Qt::CaseInsensitive) == 0)
            continue;
        if (const auto user = m_env.client.FindUser(login))
            addRow(*user);
    }
    lvTeamMembers->setUpdatesEnabled(true);
    memberCountText();
}

// Stopping the timer first keeps the time-out from overwriting this outcome. Success and failure
// both unlock the buttons, and the next button then closes the window.
void TCreateTeamForm::ShowCreateResult(const QString &Reason, const QString &, bool Success)
{
    TimerCheckResult.stop();
    if (Success)
        lblResult->setText(QStringLiteral("已成功创建群组：") + edTeamCaption->text().trimmed());
    else
        lblResult->setText(QStringLiteral("创建群组失败：") + Reason.trimmed());
    btNextOrOk->setEnabled(true);
    btCancel->setEnabled(true);
}

// Docks the picker at the right edge of the frame, below the title bar; moveEvent calls it again
// so that the picker follows. QRect::right() is left + width - 1, hence the + 1. With a caption
// height of 30 and a frame 400 high at top 100, the picker is 370 high and starts at 130.
void TCreateTeamForm::placePicker()
{
    if (!m_picker || !m_picker->Widget())
        return;
    QWidget *w = m_picker->Widget();
    const int title = Skin().CaptionHeight;
    w->resize(w->width(), frameGeometry().height() - title);
    w->move(frameGeometry().right() + 1, frameGeometry().top() + title);
    w->show();
    w->raise();
}

void TCreateTeamForm::moveEvent(QMoveEvent *event)
{
    TZamtrelSkinForm::moveEvent(event);
    placePicker();
}

// The time-out is stopped and the picker destroyed before the base class handles the closing.
void TCreateTeamForm::closeEvent(QCloseEvent *event)
{
    TimerCheckResult.stop();
    m_picker.reset();
    TZamtrelSkinForm::closeEvent(event);
}

void TCreateTeamForm::ChangeSkinColor(TColor Color)
{
    TZamtrelSkinForm::ChangeSkinColor(Color);
    ColourClientPanel(*this);
}

} // namespace zam::app::teams
