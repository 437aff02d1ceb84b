/*
 * Builds the login form and keeps it in step with two sources: the login client, asked for flags,
 * saved data and remembered names, and m_values, the panel's own state choice, ticks and
 * placeholder flag. User actions change m_values or call the client, and the widgets are then
 * written from those values. RefreshLoginState turns the client's flags into a view and applies
 * it, while ClickLogin uses the same flags to choose between cancelling, logging out and logging
 * in. The outcome of a login comes back through LoginResult or LoginFailed.
 */
#include "app/shell/LoginPanel.h"

#include "app/services/ShellServices.h"
#include "app/shell/ShellLogging.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zam::app {

namespace {

// The href is a dummy: the click arrives through linkActivated, which the callers connect to. The
// text is escaped because it is placed inside HTML.
QLabel *linkLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()), parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return label;
}

} // namespace

// The widgets are made first and the name box is connected near the end, because the final
// RefreshLoginState may set the name and so run loginNameChanged, which writes to the password box
// and the ticks.
TLoginPanel::TLoginPanel(ILoginClient &client, IUserNotices &notices, const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_client(client)
    , m_notices(notices)
{
    setObjectName(QStringLiteral("pnlLogout"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 24, 20, 16);
    layout->setSpacing(8);

    auto *caption = new QLabel(title, this);
    QFont big = caption->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    caption->setFont(big);
    layout->addWidget(caption, 0, Qt::AlignHCenter);
    layout->addSpacing(12);

    auto *nameTitle = new QLabel(QStringLiteral("用户名："), this);
    nameTitle->setObjectName(QStringLiteral("lblLoginNameTitle"));
    layout->addWidget(nameTitle);
    auto *nameRow = new QHBoxLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edLoginName"));
    m_history = new QToolButton(this);
    m_history->setObjectName(QStringLiteral("spbChangeLoginName"));
    m_history->setArrowType(Qt::DownArrow);
    m_history->setPopupMode(QToolButton::InstantPopup);
    m_historyMenu = new QMenu(this);
    m_historyMenu->setObjectName(QStringLiteral("ppLoginedUsers"));
    // The separator and the clear entry stay at the end of this menu; HistoryMenu counts on these
    // two being last.
    m_historyMenu->addSeparator();
    QAction *clear = m_historyMenu->addAction(QStringLiteral("清除登录历史记录(&C)..."));
    clear->setObjectName(QStringLiteral("miClearLoginHistory"));
    connect(clear, &QAction::triggered, this, [this] { ForgetLogins(true); });
    connect(m_historyMenu, &QMenu::aboutToShow, this, [this] { HistoryMenu(); });
    m_history->setMenu(m_historyMenu);
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(m_history);
    layout->addLayout(nameRow);

    m_passwordTitle = new QLabel(QStringLiteral("密码："), this);
    m_passwordTitle->setObjectName(QStringLiteral("lblPasswordTitle"));
    layout->addWidget(m_passwordTitle);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->installEventFilter(this);
    layout->addWidget(m_password);

    auto *stateRow = new QHBoxLayout;
    auto *stateTitle = new QLabel(QStringLiteral("状态："), this);
    stateTitle->setObjectName(QStringLiteral("lblLoginStateTitle"));
    m_state = new QToolButton(this);
    m_state->setObjectName(QStringLiteral("spbLoginState"));
    m_state->setPopupMode(QToolButton::InstantPopup);
    auto *states = new QMenu(m_state);
    states->setObjectName(QStringLiteral("ppLoginStates"));
    // The lambda takes a copy of the item, since the loop variable is gone by the time the action
    // fires.
    for (const LoginStateItem &item : LoginStateItems()) {
        QAction *a = states->addAction(item.caption);
        a->setObjectName(QLatin1String(item.objectName));
        connect(a, &QAction::triggered, this, [this, item] { ChooseState(item.state, item.leaveText); });
    }
    m_state->setMenu(states);
    stateRow->addWidget(stateTitle);
    stateRow->addWidget(m_state, 1);
    layout->addLayout(stateRow);

    auto *tickRow = new QHBoxLayout;
    m_savePassword = new QCheckBox(QStringLiteral("保存密码"), this);
    m_savePassword->setObjectName(QStringLiteral("spbSavePassword"));
    m_autoLogin = new QCheckBox(QStringLiteral("自动登录"), this);
    m_autoLogin->setObjectName(QStringLiteral("spbAutoLogin"));
    // The ticks follow the panel's values only; a click goes through the handlers, which set them.
    connect(m_savePassword, &QCheckBox::clicked, this, [this] { ClickSavePassword(); });
    connect(m_autoLogin, &QCheckBox::clicked, this, [this] { ClickAutoLogin(); });
    tickRow->addWidget(m_savePassword);
    tickRow->addWidget(m_autoLogin);
    layout->addLayout(tickRow);

    m_login = new QPushButton(QStringLiteral("登录(&S)"), this);
    m_login->setObjectName(QStringLiteral("btLogin"));
    connect(m_login, &QPushButton::clicked, this, [this] { ClickLogin(); });
    layout->addWidget(m_login);
    m_loginAs = new QPushButton(QStringLiteral("作为 ... 登录(&S)"), this);
    m_loginAs->setObjectName(QStringLiteral("actLoginAs"));
    m_loginAs->setFlat(true);
    connect(m_loginAs, &QPushButton::clicked, this, [this] { LoginAs(); });
    layout->addWidget(m_loginAs);

    m_stateLabel = new QLabel(this);
    m_stateLabel->setObjectName(QStringLiteral("lblLoginState"));
    m_stateLabel->setAlignment(Qt::AlignCenter);
    m_stateLabel->setWordWrap(true);
    layout->addWidget(m_stateLabel);
    m_reconnect = linkLabel(QStringLiteral("立即连接"), QStringLiteral("lblReConnect"), this);
    connect(m_reconnect, &QLabel::linkActivated, this, [this] {
        // An exception must not leave a slot into Qt's event loop, so a refusal is logged here.
        try {
            m_client.Reconnect();
        } catch (const std::exception &e) {
            qCWarning(lcShell) << "reconnect refused:" << e.what();
        }
    });
    m_reconnect->hide();
    layout->addWidget(m_reconnect, 0, Qt::AlignHCenter);
    m_removeMine = linkLabel(QStringLiteral("删除我的信息"), QStringLiteral("lblRemoveMyLoginInfo"), this);
    connect(m_removeMine, &QLabel::linkActivated, this, [this] { ForgetLogins(false); });
    layout->addWidget(m_removeMine, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // The network settings and the registration of a new account, as links under the login fields.
    auto *linkRow = new QHBoxLayout;
    m_networkConfig = linkLabel(QStringLiteral("网络设置"), QStringLiteral("lblNetworkConfig"), this);
    connect(m_networkConfig, &QLabel::linkActivated, this, [this] {
        if (OnNetworkConfig)
            OnNetworkConfig();
    });
    m_register = linkLabel(QStringLiteral("注册新用户"), QStringLiteral("lblRegister"), this);
    connect(m_register, &QLabel::linkActivated, this, [this] {
        if (OnRegister && m_register->isEnabled())
            OnRegister();
    });
    m_register->hide();
    linkRow->addWidget(m_networkConfig);
    linkRow->addStretch(1);
    linkRow->addWidget(m_register);
    layout->addLayout(linkRow);

    // ShowLoginControls shows and hides these together. The register and remove links are left out
    // because each has a further condition for being visible.
    m_fields = {nameTitle,  m_name,  m_history,      m_passwordTitle, m_password,
                stateTitle, m_state, m_savePassword, m_autoLogin,     m_login, m_networkConfig};
    connect(m_name, &QLineEdit::textChanged, this, &TLoginPanel::loginNameChanged);
    connect(m_name, &QLineEdit::returnPressed, this, [this] { m_password->setFocus(); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] { ClickLogin(); });

    m_values.autoLogin = m_client.AutoLoginOption();
    applyLoginStateChoice();
    RefreshLoginState();
}

TLoginPanel::~TLoginPanel() = default;

QString TLoginPanel::StateButtonCaption() const
{
    return m_state->text();
}

void TLoginPanel::information(const QString &title, const QString &text)
{
    m_notices.Information(title, text);
}

// The automatic-login value that ApplyTicks returns is stored back, so m_values agrees with the
// box. setChecked() does not emit clicked, so writing the ticks does not run the click handlers
// again.
void TLoginPanel::applyLoginStateChoice()
{
    m_state->setText(
        LoginStateButtonCaption(m_values.state, m_values.leaveText, m_client.StateCaption(m_values.state)));
    const Ticks t = ApplyTicks(m_values.savePassword, m_values.autoLogin);
    m_values.autoLogin = t.autoLogin;
    m_savePassword->setChecked(t.savePassword);
    m_autoLogin->setChecked(t.autoLogin);
    m_autoLogin->setEnabled(t.autoLoginEnabled);
}

void TLoginPanel::ChooseState(int state, const QString &leaveText)
{
    m_values.state = state;
    m_values.leaveText = leaveText;
    applyLoginStateChoice();
}

// The check box has already flipped itself when clicked arrives; m_values is flipped as well and
// then decides what the box shows. The client learns of the choice when ClickLogin passes it on.
void TLoginPanel::ClickSavePassword()
{
    m_values.savePassword = !m_values.savePassword;
    applyLoginStateChoice();
}

void TLoginPanel::ClickAutoLogin()
{
    m_values.autoLogin = !m_values.autoLogin;
    // With saving off, ticking automatic login still stores false at the client.
    m_client.SetAutoLogin(m_values.autoLogin && m_values.savePassword);
    applyLoginStateChoice();
}

void TLoginPanel::EnterPassword()
{
    m_values.savePassword = true;
    m_values.autoLogin = true;
    m_client.SetAutoLogin(true);
    applyLoginStateChoice();
}

// The box then shows a fixed text that stands for the stored password and cannot be edited.
// Turning the placeholder off empties the box, so this must not be called with false while a typed
// password has to be kept.
void TLoginPanel::showPlaceholder(bool on)
{
    const QSignalBlocker block(m_password);
    m_values.placeholderShown = on;
    m_password->setText(on ? kSavedPasswordPlaceholder : QString());
    m_password->setEnabled(!on);
    m_passwordTitle->setEnabled(!on);
    m_savePassword->setEnabled(!on);
}

void TLoginPanel::loginNameChanged(const QString &text)
{
    const SavedLogin saved{m_client.SavedLoginName(), m_client.Flags().hasSavedPassword, m_client.SavedLoginState(),
                           m_client.SavedLeaveText(), m_client.AutoLoginOption()};
    const bool before = m_values.placeholderShown;
    m_values = LoginNameChanged(text, saved, m_values);
    // Skipped when the placeholder was off and stays off, since showPlaceholder(false) would wipe
    // a password already typed. The other three combinations go through.
    if (m_values.placeholderShown != before || m_values.placeholderShown)
        showPlaceholder(m_values.placeholderShown);
    const Ticks t = ApplyTicks(m_values.savePassword, m_values.autoLogin);
    m_savePassword->setChecked(t.savePassword);
    m_autoLogin->setChecked(t.autoLogin);
    m_autoLogin->setEnabled(t.autoLoginEnabled);
}

QMenu *TLoginPanel::HistoryMenu()
{
    const QList<QAction *> actions = m_historyMenu->actions();
    // Stops before the last two actions: of five, 0, 1 and 2 go, while the separator and the clear
    // entry stay. The loop runs over a copy of the list, so removing does not shift the indexes.
    // deleteLater() puts the deletion off until control is back in the event loop.
    for (int i = 0; i + 2 < actions.size(); ++i) {
        m_historyMenu->removeAction(actions.at(i));
        actions.at(i)->deleteLater();
    }
    // This is now the separator. Each entry is inserted above the one before it, which turns the
    // order round: A, B, C from LoginHistoryMenu stand in the menu as C, B, A.
    QAction *top = m_historyMenu->actions().value(0);
    for (const HistoryEntry &entry : LoginHistoryMenu(m_client.RememberedLogins())) {
        auto *a = new QAction(entry.loginName, m_historyMenu);
        a->setData(entry.index);
        const int index = entry.index;
        connect(a, &QAction::triggered, this, [this, index] { ChooseHistoryEntry(index); });
        m_historyMenu->insertAction(top, a);
        top = a;
    }
    return m_historyMenu;
}

void TLoginPanel::ChooseHistoryEntry(int index)
{
    // The list is read again at the choice and may have changed since the menu was built, hence
    // the range check.
    const QStringList logins = m_client.RememberedLogins();
    if (index < 0 || index >= logins.size())
        return;
    const QString name = logins.at(index);
    {
        const QSignalBlocker block(m_password);
        m_password->clear();
    }
    // A changed name runs loginNameChanged before setText() returns, and that may already have put
    // up the placeholder; the test below then has nothing left to do.
    m_name->setText(name);
    // An entry with a stored password logs in with it; the box only shows that there is one.
    if (!m_values.placeholderShown && !name.isEmpty() && m_client.HasStoredPassword(name)) {
        showPlaceholder(true);
        m_values.savePassword = true;
        m_savePassword->setChecked(true);
        m_autoLogin->setEnabled(true);
    }
    m_removeMine->show();
}

// The menu entry passes true for all logins, the link false with the name in the box. Both end
// with an empty form.
void TLoginPanel::ForgetLogins(bool all)
{
    m_client.RemoveLoginedUser(all, m_name->text().trimmed());
    {
        // With signals blocked loginNameChanged does not run, so the placeholder and the ticks are
        // reset by hand below.
        const QSignalBlocker block(m_name);
        m_name->clear();
    }
    showPlaceholder(false);
    m_values.savePassword = false;
    m_values.autoLogin = false;
    applyLoginStateChoice();
    m_loginAs->hide();
    ShowLoginControls(true);
}

void TLoginPanel::SetRegisterOffered(bool offered)
{
    m_registerOffered = offered;
    // isVisibleTo() tells whether the link would show if the panel were shown, so an offer made
    // while the panel is hidden still counts. The network link stands here for the login fields as
    // a whole.
    m_register->setVisible(offered && m_networkConfig->isVisibleTo(this));
}

void TLoginPanel::ShowLoginControls(bool visible)
{
    m_register->setVisible(visible && m_registerOffered);
    for (QWidget *w : std::as_const(m_fields))
        w->setVisible(visible);
    const bool removeVisible = visible && m_client.Flags().hasSavedPassword;
    m_removeMine->setVisible(removeVisible);
    if (!m_values.placeholderShown) {
        m_passwordTitle->setEnabled(!removeVisible || !m_values.placeholderShown);
        m_password->setEnabled(true);
    }
}

void TLoginPanel::applyView(const LoginPanelView &view)
{
    m_stateLabel->setText(view.stateLabel);
    m_login->setText(view.loginButtonCaption);
    m_login->setEnabled(view.loginButtonEnabled);
    m_login->setDefault(view.loginButtonDefault);
    m_login->setVisible(true);
    m_loginAs->setText(view.loginAsCaption);
    m_loginAs->setEnabled(view.loginAsEnabled);
    m_loginAs->setVisible(view.loginAsEnabled);
    m_reconnect->hide();
    ShowLoginControls(view.loginFieldsVisible);
    // ShowLoginControls(false) has hidden this button along with the fields, yet it is still
    // needed then, for instance to cancel a running login.
    m_login->setVisible(true);
}

void TLoginPanel::RefreshLoginState()
{
    const LoginFlags flags = m_client.Flags();
    const LoginPanelView view = ComputeLoginPanelView(flags);
    // Registering and logging in exclude each other.
    m_register->setEnabled(!flags.loggingIn && !flags.registering);
    // While a login runs, the name box is left alone. Otherwise it takes the last login name
    // before the placeholder is settled, because the change runs loginNameChanged, and the view
    // below may still overrule the placeholder that it chose.
    if (!flags.loggingIn && m_name->text() != flags.lastLoginName)
        m_name->setText(flags.lastLoginName);
    if (!flags.loggingIn) {
        if (view.passwordPlaceholder) {
            showPlaceholder(true);
        } else if (!flags.loggedIn && m_values.placeholderShown) {
            // Reached only with the placeholder up, so a refresh does not empty a box in which a
            // password is being typed.
            showPlaceholder(false);
        }
    }
    applyView(view);
    // Focus goes to an empty name box only: entering the password box ticks the save options.
    if (view.loginFieldsVisible && m_name->text().isEmpty())
        m_name->setFocus();
}

void TLoginPanel::ClickLogin()
{
    // Comes before the flags are read, so they reflect whatever the callback did to the client.
    if (OnLoginButton)
        OnLoginButton();
    const LoginFlags flags = m_client.Flags();
    try {
        if (flags.loggingIn) {
            m_client.CancelLogin();
            return;
        }
        if (flags.reconnecting) {
            m_client.CancelReconnect();
            return;
        }
        // The box holds the placeholder text and not a password, so the login has to go by the
        // stored one.
        if (m_values.placeholderShown) {
            LoginAs();
            return;
        }
        if (flags.loggedIn) {
            m_client.Logout();
            return;
        }
        const QString name = m_name->text().trimmed();
        if (name.isEmpty()) {
            information(QStringLiteral("提示"), QStringLiteral("请输入用户名！"));
            return;
        }
        if (m_password->text().isEmpty()) {
            information(QStringLiteral("提示"), QStringLiteral("请输入密码！"));
            return;
        }
        m_client.SetAutoLogin(m_values.autoLogin && m_values.savePassword);
        // Set before the call in case the result arrives before Login returns, since LoginResult
        // reads it. The name goes out trimmed, the password as typed.
        m_storedPasswordUsed = false;
        m_client.Login(name, m_password->text(), m_values.state, m_values.leaveText, m_values.savePassword);
    } catch (const std::exception &e) {
        information(QStringLiteral("错误"), QString::fromUtf8(e.what()));
    }
}

// Returns without a message when there is no name or the placeholder is not up.
void TLoginPanel::LoginAs()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty() || !m_values.placeholderShown)
        return;
    try {
        m_client.SetAutoLogin(m_values.autoLogin);
        m_storedPasswordUsed = true;
        m_client.LoginWithStoredPassword(name, m_values.state, m_values.leaveText, true);
    } catch (const std::exception &e) {
        information(QStringLiteral("错误"), QString::fromUtf8(e.what()));
    }
}

void TLoginPanel::LoginResult(TZamtrelLoginResultType result, const QString &text)
{
    // Taken and cleared at once, so a later result is not judged by the kind of password this
    // login used.
    const bool wasSaved = m_storedPasswordUsed;
    m_storedPasswordUsed = false;
    const LoginResultReport report = ReportLoginResult(result, text, wasSaved);
    // With the saved password gone, the placeholder must go too; otherwise the box would stay
    // disabled and no new password could be typed.
    if (report.forgetSavedPassword) {
        m_client.ClearSavedPassword();
        showPlaceholder(false);
        m_values.savePassword = false;
        m_values.autoLogin = false;
        applyLoginStateChoice();
        m_loginAs->hide();
        ShowLoginControls(true);
    }
    if (report.message) {
        // The box runs a nested loop in which the panel may go with its window.
        QPointer<TLoginPanel> self(this);
        information(QStringLiteral("登录失败"), *report.message);
        if (!self)
            return;
    }
}

void TLoginPanel::LoginFailed(const QString &text)
{
    // Done before the message, so the form behind the box already shows the state after the
    // failure.
    RefreshLoginState();
    information(QStringLiteral("登录失败"), QStringLiteral("抱歉，您现在无法登录至服务器： ") + text);
}

void TLoginPanel::ReconnectCountdown(int seconds)
{
    m_stateLabel->setText(ReconnectCountdownText(seconds));
    m_stateLabel->show();
    // This hides the login button too, so it is shown again below, now as the cancel button. While
    // the client's flags report a reconnection, a click on it reaches CancelReconnect.
    ShowLoginControls(false);
    m_login->setText(QStringLiteral("取消(&C)"));
    m_login->show();
    m_reconnect->show();
}

void TLoginPanel::Disconnected()
{
    m_stateLabel->setText(QStringLiteral("正在注销..."));
    // The login button disappears with the fields until applyView or a countdown shows it again.
    ShowLoginControls(false);
}

bool TLoginPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the box ticks both save options, even if they were taken off before; with the
    // placeholder up or the box disabled nothing changes. The event is passed on and not consumed,
    // so the box still handles its focus.
    if (watched == m_password && event->type() == QEvent::FocusIn && !m_values.placeholderShown &&
        m_password->isEnabled())
        EnterPassword();
    return QWidget::eventFilter(watched, event);
}

} // namespace zam::app
