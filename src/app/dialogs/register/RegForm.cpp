/*
 * Builds a two-page window: a waiting page and the entry form. Showing it starts a short timer
 * whose tick asks the client to begin registration; the answer arrives in OnRegisterCodeImage,
 * which turns to the form or hands over to a web page. OK runs CheckRegistration and then
 * RegisterUser, and OnRegResult or OnRegFailed decides whether the form stays for another try or
 * the dialog ends. Endings by code go through end(), a title bar close through closeEvent; both
 * share m_ended, so finished() is emitted once and late client events are ignored.
 */
#include "app/dialogs/register/RegForm.h"

#include "app/dialogs/register/RegisterRules.h"
#include "app/dialogs/register/RegistrationServices.h"
#include "app/services/UserNotices.h"
#include "gfx/VclColors.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>

namespace zam::app {

namespace {

QLineEdit *edit(QWidget *parent, const char *name, int maxLength, bool password = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    if (password)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

// A check code sent as text is drawn like the picture servers send.
QPixmap codeTextPicture(const QString &text)
{
    // Same size as the minimum set for imgRegisterCode, so a drawn code takes the same room on the
    // form.
    QPixmap pixmap(90, 26);
    pixmap.fill(QColor(0xf4, 0xf4, 0xe8));
    QPainter p(&pixmap);
    QFont font = p.font();
    font.setPointSize(13);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0x30, 0x30, 0x90));
    p.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return pixmap;
}

} // namespace

TRegForm::TRegForm(IRegistrationClient &client, IRegistrationServices &services, IUserNotices &notices,
                   QWidget *parent)
    : TZamtrelSkinForm(parent), m_client(client), m_services(services), m_notices(notices)
{
    setObjectName(QStringLiteral("RegForm"));
    // close() also schedules the deletion of the dialog, so end() needs no delete of its own.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("新用户注册"));
    SetSizeable(false);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlClient"));
    m_panel->setAutoFillBackground(true);
    outer->addWidget(m_panel);
    auto *v = new QVBoxLayout(m_panel);
    v->setContentsMargins(12, 10, 12, 10);
    pgPages = new QStackedWidget(m_panel);
    pgPages->setObjectName(QStringLiteral("pgPages"));
    v->addWidget(pgPages);

    // Page 0: waiting for the server.
    auto *waiting = new QWidget(pgPages);
    waiting->setObjectName(QStringLiteral("TabSheet2"));
    auto *w = new QVBoxLayout(waiting);
    auto *wait = new QLabel(QStringLiteral("请稍候，正在连接服务器以获取新用户注册配置信息..."), waiting);
    wait->setWordWrap(true);
    w->addStretch(1);
    w->addWidget(wait);
    w->addStretch(1);
    auto *wb = new QHBoxLayout;
    btCancel2 = new QPushButton(QStringLiteral("取消"), waiting);
    btCancel2->setObjectName(QStringLiteral("btCancel2"));
    wb->addStretch(1);
    wb->addWidget(btCancel2);
    w->addLayout(wb);
    pgPages->addWidget(waiting);

    // Page 1: the form.
    auto *form = new QWidget(pgPages);
    form->setObjectName(QStringLiteral("TabSheet1"));
    auto *f = new QVBoxLayout(form);
    GroupBoxReg = new QGroupBox(form);
    GroupBoxReg->setObjectName(QStringLiteral("GroupBoxReg"));
    auto *fields = new QFormLayout(GroupBoxReg);
    edLoginName = edit(GroupBoxReg, "edLoginName", 50);
    edPassword = edit(GroupBoxReg, "edPassword", 50, true);
    edConfirmPassword = edit(GroupBoxReg, "edConfirmPassword", 50, true);
    edDisplayName = edit(GroupBoxReg, "edDisplayName", 50);
    edWatchword = edit(GroupBoxReg, "edWatchword", 200);
    cbSex = new QComboBox(GroupBoxReg);
    cbSex->setObjectName(QStringLiteral("cbSex"));
    cbSex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    // No sex is preselected: index -1 goes into RegistrationInput::sex, and CheckRegistration
    // refuses it until the user chooses.
    cbSex->setCurrentIndex(-1);
    edRegisterCode = edit(GroupBoxReg, "edRegisterCode", 5);
    edRegisterCode->setToolTip(QStringLiteral("<-- 输入下方图片中显示的文字"));
    // textEdited comes from user edits only, so the setText inside does not call this handler
    // again. setText moves the cursor to the end, hence the saved position: typing "b" into "AC"
    // after the A gives "AbC" with the cursor at 2, and it is still at 2 in "ABC".
    connect(edRegisterCode, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int at = edRegisterCode->cursorPosition();
        edRegisterCode->setText(text.toUpper());
        edRegisterCode->setCursorPosition(at);
    });
    imgRegisterCode = new QLabel(GroupBoxReg);
    imgRegisterCode->setObjectName(QStringLiteral("imgRegisterCode"));
    imgRegisterCode->setMinimumSize(90, 26);
    fields->addRow(QStringLiteral("帐号"), edLoginName);
    fields->addRow(QStringLiteral("登录密码"), edPassword);
    fields->addRow(QStringLiteral("确认密码"), edConfirmPassword);
    fields->addRow(QStringLiteral("呢称"), edDisplayName);
    fields->addRow(QStringLiteral("个性签名"), edWatchword);
    fields->addRow(QStringLiteral("性别"), cbSex);
    fields->addRow(QStringLiteral("校验码"), edRegisterCode);
    fields->addRow(QString(), imgRegisterCode);
    cbLogin = new QCheckBox(QStringLiteral("注册成功后立即登录"), GroupBoxReg);
    cbLogin->setObjectName(QStringLiteral("cbLogin"));
    cbLogin->setChecked(true);
    cbSavePassword = new QCheckBox(QStringLiteral("保存密码"), GroupBoxReg);
    cbSavePassword->setObjectName(QStringLiteral("cbSavePassword"));
    cbAutoLogin = new QCheckBox(QStringLiteral("自动登录"), GroupBoxReg);
    cbAutoLogin->setObjectName(QStringLiteral("cbAutoLogin"));
    // Matches the unticked cbSavePassword; cbSavePasswordClick enables it once the password is to
    // be saved.
    cbAutoLogin->setEnabled(false);
    fields->addRow(QString(), cbLogin);
    auto *checks = new QHBoxLayout;
    checks->addWidget(cbSavePassword);
    checks->addWidget(cbAutoLogin);
    checks->addStretch(1);
    fields->addRow(QString(), checks);
    f->addWidget(GroupBoxReg);
    auto *fb = new QHBoxLayout;
    btOK = new QPushButton(QStringLiteral("确定"), form);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("取消"), form);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    fb->addStretch(1);
    fb->addWidget(btOK);
    fb->addWidget(btCancel);
    f->addLayout(fb);
    pgPages->addWidget(form);
    pgPages->setCurrentIndex(0);

    connect(btOK, &QPushButton::clicked, this, &TRegForm::btOKClick);
    connect(btCancel, &QPushButton::clicked, this, &TRegForm::btCancelClick);
    connect(btCancel2, &QPushButton::clicked, this, &TRegForm::btCancelClick);
    // clicked() comes from the user's click, not from setChecked(), so code that ticks these boxes
    // must also call the handlers to keep the enabled states right.
    connect(cbLogin, &QCheckBox::clicked, this, &TRegForm::cbLoginClick);
    connect(cbSavePassword, &QCheckBox::clicked, this, &TRegForm::cbSavePasswordClick);

    Timer1.setInterval(500);
    // One shot per showing: later rounds are started directly by OnRegResult.
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, [this] { m_client.StartRegistration(); });

    // The final size must be known before centring, because the position is worked out from
    // rect().
    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TRegForm::~TRegForm()
{
    // Runs when the object is destroyed, not when finished() is emitted, so the services object
    // must outlive the dialog.
    m_services.RefreshLoginState();
}

int TRegForm::PageIndex() const
{
    return pgPages->currentIndex();
}

void TRegForm::ChangeSkinColor(TColor Color)
{
    // The base handles the colour first and FormColor() is read afterwards, so the panel follows
    // the form's own colour. Until the constructor has made the panel, only the base is updated.
    TZamtrelSkinForm::ChangeSkinColor(Color);
    if (!m_panel)
        return;
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, TColorToQColor(FormColor()));
    m_panel->setPalette(pal);
}

void TRegForm::showEvent(QShowEvent *event)
{
    TZamtrelSkinForm::showEvent(event);
    // A dialog hidden and shown again while still waiting starts the timer anew; once the form
    // page is up, showing it does not start another round.
    if (!m_ended && pgPages->currentIndex() == 0)
        Timer1.start();
}

void TRegForm::OnRegisterCodeImage()
{
    if (m_ended)
        return;
    // The web address is looked at before the picture: a server that wants web registration ends
    // the dialog as not accepted, and the form page is never turned to.
    const QString web = m_client.WebRegistrationAddress();
    if (!web.isEmpty()) {
        end(false);
        m_services.OpenWebPage(web);
        return;
    }
    QPixmap picture;
    // Loading fails on empty or unreadable bytes, and the code is then drawn from its text.
    // RegistrationClientAdapter returns empty bytes on purpose for text codes.
    if (!picture.loadFromData(m_client.RegisterCodeImage()))
        picture = codeTextPicture(m_client.RegisterCodeText());
    imgRegisterCode->setPixmap(picture);
    pgPages->setCurrentIndex(1);
    // A new code makes the typed one stale. The other fields keep their values, so after a refused
    // name the user retypes little.
    edRegisterCode->clear();
}

// Locks the form while a request is out. Disabling the group box disables every field in it;
// btCancel lies outside the box and stays usable, so the request can be cancelled.
void TRegForm::setSending(bool sending)
{
    btOK->setText(sending ? QStringLiteral("注册中...") : QStringLiteral("确定"));
    btOK->setEnabled(!sending);
    GroupBoxReg->setEnabled(!sending);
}

void TRegForm::btOKClick()
{
    // Written back to the field, so the user sees the very name that is checked and sent.
    edLoginName->setText(edLoginName->text().trimmed());
    RegistrationInput input;
    input.loginName = edLoginName->text();
    input.password = edPassword->text();
    input.confirmPassword = edConfirmPassword->text();
    input.displayName = edDisplayName->text();
    input.sex = cbSex->currentIndex();
    input.registerCode = edRegisterCode->text();
    const QString problem = CheckRegistration(input);
    if (!problem.isEmpty()) {
        m_notices.Information(QStringLiteral("错误"), problem);
        return;
    }
    // Watches whether the dialog still exists after RegisterUser, since setSending touches its
    // widgets.
    QPointer<TRegForm> self(this);
    try {
        m_client.RegisterUser(input.loginName, input.password.trimmed(), input.displayName.trimmed(),
                              edWatchword->text().trimmed(), input.registerCode.trimmed(), input.sex);
    } catch (const std::exception &e) {
        // The form was not locked yet, so after the notice the user can correct the values and
        // press OK again.
        m_notices.Information(QStringLiteral("提示"), QString::fromUtf8(e.what()));
        return;
    }
    if (self)
        setSending(true);
}

// Results 0 and 1 end the dialog as registered, 2 and 3 end it without registration, and 4 and the
// rest keep it open with a new round started. For 2 the text is handed on as the update address,
// for unlisted results it is shown as the reason.
void TRegForm::OnRegResult(const QString &loginName, int result, const QString &text)
{
    if (m_ended)
        return;
    setSending(false);
    QPointer<TRegForm> self(this);
    switch (result) {
    case 0:
    case 1: {
        // Everything needed from the widgets is read before end(true) closes the dialog.
        const QString password = edPassword->text().trimmed();
        const bool login = cbLogin->isChecked();
        const bool save = cbSavePassword->isChecked();
        // A disabled box can still be ticked: tick both boxes, then untick cbSavePassword, and
        // cbAutoLogin stays checked but greyed out. Only an enabled tick counts.
        const bool autoLogin = cbAutoLogin->isChecked() && cbAutoLogin->isEnabled();
        end(true);
        m_notices.Information(QStringLiteral("注册成功"), QStringLiteral("新户用 ") + loginName + QStringLiteral(" 注册成功！"));
        if (login) {
            m_client.Login(loginName, password, save);
            m_client.SetAutoLogin(autoLogin);
        }
        return;
    }
    case 2:
        m_services.ShowAutoUpdate(text);
        end(false);
        return;
    case 3:
        end(false);
        m_notices.Information(QStringLiteral("注册失败"), QStringLiteral("此版本的客户端不受支持"));
        return;
    case 4:
        // Asks for a new round, whose check code arrives through OnRegisterCodeImage while the
        // entered values stay in the form.
        m_client.StartRegistration();
        m_notices.Information(QStringLiteral("注册失败"), QStringLiteral("用户名已存在"));
        return;
    default:
        m_client.StartRegistration();
        m_notices.Information(QStringLiteral("注册失败"), text);
        return;
    }
}

// Unlike a refused name in OnRegResult, a failure here ends the dialog; there is no second try in
// the same window.
void TRegForm::OnRegFailed(const QString &errorText)
{
    if (m_ended)
        return;
    setSending(false);
    end(false);
    m_notices.Information(QStringLiteral("注册失败"), errorText);
}

void TRegForm::btCancelClick()
{
    // Read before cancelling, because the decision below needs the state at the moment of the
    // click. Cancel on the form during a request only unlocks the form; a further Cancel, with
    // nothing running, ends the dialog.
    const bool registering = m_client.Registering();
    if (registering) {
        m_client.CancelRegistration();
        setSending(false);
    }
    // The waiting page's button always ends the dialog; the form's only when nothing was being registered.
    if (!registering || sender() == btCancel2)
        end(false);
}

void TRegForm::cbLoginClick()
{
    cbSavePassword->setEnabled(cbLogin->isChecked());
    // Saving the password depends on logging in, and automatic login on saving, so a change in the
    // first box is carried on to the third.
    cbSavePasswordClick();
}

void TRegForm::cbSavePasswordClick()
{
    cbAutoLogin->setEnabled(cbSavePassword->isChecked() && cbSavePassword->isEnabled());
}

void TRegForm::end(bool accepted)
{
    if (m_ended)
        return;
    // Set before finished() and close(), so a slot that calls back in returns at once and
    // closeEvent does not emit a second time. m_accepted is also set first, so slots can already
    // read Accepted().
    m_ended = true;
    m_accepted = accepted;
    Timer1.stop();
    emit finished(accepted);
    close();
}

void TRegForm::closeEvent(QCloseEvent *event)
{
    // Closed from the title bar: as Cancel.
    if (!m_ended) {
        // The same order as in end(): the state is settled before the signal goes out.
        m_ended = true;
        m_accepted = false;
        Timer1.stop();
        emit finished(false);
    }
    TZamtrelSkinForm::closeEvent(event);
}

} // namespace zam::app
