/*
 * Runs one password change at a time as a small state machine over m_ticker, m_resultArrived and
 * m_waitSeconds. btOKClick() checks the fields, starts the ticker and hands the change to the
 * client. The wait then ends in one of three ways: ChangePasswordResult() brings the answer,
 * tick() reaches the time limit, or the client throws at once. All three go through idle(), which
 * stops the ticker and gives the buttons back. Until then CanClose() refuses to close the window.
 */
#include "app/dialogs/options/ChangePassForm.h"

#include "app/services/UserNotices.h"
#include "base/Exception.h"
#include "controls/buttons/ZamtrelButton.h"
#include "gfx/VclColors.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace zam::app::options {

// OnTick is looked up at each timeout, so it can be set after construction or cleared again. The
// timer is a member, so the connection that captures this ends with the object.
QtSecondTicker::QtSecondTicker()
{
    m_timer.setInterval(1000);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (OnTick)
            OnTick();
    });
}

// The client and the notices are held by reference and must outlive the window; the ticker is
// owned.
TChangePassForm::TChangePassForm(IPasswordClient &client, IUserNotices &notices, std::unique_ptr<ISecondTicker> ticker,
                                 QWidget *parent)
    : ModalSkinForm(parent)
    , m_client(client)
    , m_notices(notices)
    , m_ticker(ticker ? std::move(ticker) : std::make_unique<QtSecondTicker>())
{
    setObjectName(QStringLiteral("ChangePassForm"));
    SetSizeable(false);
    setWindowTitle(QStringLiteral("更改登录密码"));
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlClient"));
    m_panel->setAutoFillBackground(true);
    m_panel->setFixedSize(354, 222);
    outer->addWidget(m_panel);
    auto *v = new QVBoxLayout(m_panel);
    v->setContentsMargins(10, 8, 10, 8);

    auto *imgTitle = new QLabel(QStringLiteral("更改登录密码"), m_panel);
    imgTitle->setObjectName(QStringLiteral("imgTitle"));
    imgTitle->setFixedHeight(28);
    QFont title = imgTitle->font();
    title.setPixelSize(14);
    title.setBold(true);
    imgTitle->setFont(title);
    v->addWidget(imgTitle);

    auto *box = new QGroupBox(m_panel);
    box->setObjectName(QStringLiteral("GroupBoxReg"));
    auto *grid = new QGridLayout(box);
    // Takes the edit pointer by reference, so the call fills the member itself. Every field hides
    // its text and accepts at most 20 characters.
    auto row = [&](int r, const QString &caption, QLineEdit *&edit, const QString &name) {
        auto *label = new QLabel(caption, box);
        auto *star = new QLabel(QStringLiteral("*"), box);
        QPalette pal = star->palette();
        pal.setColor(QPalette::WindowText, Qt::red);
        star->setPalette(pal);
        edit = new QLineEdit(box);
        edit->setObjectName(name);
        edit->setMaxLength(20);
        edit->setEchoMode(QLineEdit::Password);
        grid->addWidget(label, r, 0);
        grid->addWidget(star, r, 1);
        grid->addWidget(edit, r, 2);
    };
    row(0, QStringLiteral("原密码"), edOldPassword, QStringLiteral("edOldPassword"));
    row(1, QStringLiteral("新密码"), edPassword, QStringLiteral("edPassword"));
    row(2, QStringLiteral("确认密码"), edConfirmPassword, QStringLiteral("edConfirmPassword"));
    grid->setColumnStretch(2, 1);
    v->addWidget(box, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btOK = new TZamtrelButton(QStringLiteral("确定"), m_panel);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btOK->setMinimumWidth(90);
    btCancel = new TZamtrelButton(QStringLiteral("取消"), m_panel);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setMinimumWidth(75);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    v->addLayout(buttons);

    connect(btOK, &QPushButton::clicked, this, &TChangePassForm::btOKClick);
    connect(btCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    m_ticker->OnTick = [this] { tick(); };
    adjustSize();
}

// The callback captures this, so it is cleared before the rest of the form is torn down; a late
// beat then finds nothing to call.
TChangePassForm::~TChangePassForm()
{
    m_ticker->OnTick = nullptr;
    m_ticker->Stop();
}

// The ticker runs from the click to the end of the wait, so no separate flag is needed. The second
// test ends the wait as soon as the answer is in, even before idle() stops the ticker.
bool TChangePassForm::Waiting() const
{
    return m_ticker->Active() && !m_resultArrived;
}

// Blanks around all three entries are dropped before checking and sending: " abc " goes out as
// "abc", and a field of blanks counts as empty. Only the first problem found is reported.
void TChangePassForm::btOKClick()
{
    const QString oldPassword = edOldPassword->text().trimmed();
    const QString newPassword = edPassword->text().trimmed();
    const QString confirm = edConfirmPassword->text().trimmed();
    const QString *problem = nullptr;
    static const QString emptyOld = QStringLiteral("原密码不能为空");
    static const QString emptyNew = QStringLiteral("新密码不能为空");
    static const QString differ = QStringLiteral("两次输入的密码不一致");
    if (oldPassword.isEmpty())
        problem = &emptyOld;
    else if (newPassword.isEmpty())
        problem = &emptyNew;
    else if (newPassword != confirm)
        problem = &differ;
    if (problem) {
        m_notices.Information(QStringLiteral("错误"), *problem);
        return;
    }
    // Left over from an earlier attempt, a true flag would make Waiting() false and let the window
    // close during the new wait, and an old count would shorten it.
    m_resultArrived = false;
    m_waitSeconds = 0;
    // Runs before the send, so a send that throws has to stop it again through idle().
    m_ticker->Start();
    try {
        m_client.ChangePassword(oldPassword, newPassword);
    } catch (const zam::Exception &e) {
        // Nothing went out: no answer can come, so the wait ends at once with the reason.
        idle();
        m_notices.Information(QStringLiteral("错误"), e.message());
        return;
    }
    // Both stay disabled until idle(), so a second request cannot start while the first is
    // pending.
    btOK->setEnabled(false);
    btCancel->setEnabled(false);
}

// Restores the caption too, because the countdown has replaced it. The count of seconds stays
// until the next attempt resets it.
void TChangePassForm::idle()
{
    m_ticker->Stop();
    btOK->setText(QStringLiteral("确定"));
    btOK->setEnabled(true);
    btCancel->setEnabled(true);
}

// With a limit of 30, the first beat shows 29 and the 29th shows 1; the 30th drops through to the
// timeout.
void TChangePassForm::tick()
{
    ++m_waitSeconds;
    if (m_waitSeconds < ChangePasswordTimeout) {
        btOK->setText(QStringLiteral("改密码(%1)").arg(ChangePasswordTimeout - m_waitSeconds));
        btOK->repaint();
        return;
    }
    if (m_resultArrived)
        return;
    // The ticker stops before the notice appears, so no further beat can report the timeout again
    // while it is open.
    idle();
    m_notices.Information(QStringLiteral("错误"), QStringLiteral("等待服务器反馈超时"));
}

// Does not ask whether a wait is running, so an answer that comes after the timeout is reported
// the same way. A failure leaves the window open for another try.
void TChangePassForm::ChangePasswordResult(bool success, const QString &text)
{
    Q_UNUSED(text);
    m_resultArrived = true;
    idle();
    // The form may be deleted while a notice is on screen, so its members are touched afterwards
    // only if this pointer is still set.
    QPointer<TChangePassForm> self(this);
    if (success) {
        m_notices.Information(QStringLiteral("提示"), QStringLiteral("密码修改成功！"));
        if (self)
            SetModalResult(mrOK);
        return;
    }
    m_notices.Information(QStringLiteral("错误"), QStringLiteral("未能修改密码，原密码不正确！"));
    if (self)
        edOldPassword->setFocus();
}

// Closing during the wait would leave the answer without a window to report it.
bool TChangePassForm::CanClose()
{
    return !Waiting();
}

// The base class runs first because the panel takes its colour from FormColor(); the buttons get
// the raw skin colour.
void TChangePassForm::ChangeSkinColor(TColor Color)
{
    ModalSkinForm::ChangeSkinColor(Color);
    if (!m_panel)
        return;
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, TColorToQColor(FormColor()));
    m_panel->setPalette(pal);
    btOK->ChangeSkinColor(Color);
    btCancel->ChangeSkinColor(Color);
}

} // namespace zam::app::options
