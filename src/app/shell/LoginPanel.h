#pragma once

// The login panel of the main window: login name with the history of earlier logins, password, state choice, the
// "保存密码" and "自动登录" ticks and the login button. It keeps the values the login uses and shows the client's login
// state; the rules it applies are in LoginPanelLogic.h.
//
// A saved password is never put into the password box: the box shows the placeholder "保存的密码" and the login then
// asks the client to use the stored password itself.

#include "app/shell/LoginPanelLogic.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace zam::app {

class IUserNotices;

class TLoginPanel : public QWidget
{
    Q_OBJECT
public:
    TLoginPanel(ILoginClient &client, IUserNotices &notices, const QString &title, QWidget *parent = nullptr);
    ~TLoginPanel() override;

    // Shows the client's login state (called at every state change).
    void RefreshLoginState();
    // The handling of a login result: the message of a refusal, the saved password forgotten on a wrong password.
    void LoginResult(TZamtrelLoginResultType result, const QString &text);
    void LoginFailed(const QString &text);
    void ReconnectCountdown(int seconds);
    void Disconnected();

    // The user's actions, also for tests.
    void ChooseState(int state, const QString &leaveText);
    void ClickSavePassword();
    void ClickAutoLogin();
    void EnterPassword();
    void ClickLogin();
    void ChooseHistoryEntry(int index);
    void ForgetLogins(bool all);
    void LoginAs();
    // An automatic login with the stored password starts (its refusal forgets the password and says so).
    void StoredPasswordLoginStarted() { m_storedPasswordUsed = true; }
    void ShowLoginControls(bool visible);
    // Runs first at every click of the login button (the main window lets the group service go there).
    std::function<void()> OnLoginButton;
    // The links "网络设置" (lblNetworkConfig) and the registration (lblRegister).
    std::function<void()> OnNetworkConfig;
    std::function<void()> OnRegister;
    // The registration link shows only where the server offers registration (not in enterprise mode).
    void SetRegisterOffered(bool offered);
    QLabel *RegisterLink() const { return m_register; }
    QLabel *NetworkConfigLink() const { return m_networkConfig; }
    // The history menu as it would drop now.
    QMenu *HistoryMenu();

    const LoginPanelValues &Values() const { return m_values; }
    QString StateButtonCaption() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loginNameChanged(const QString &text);
    void applyLoginStateChoice();
    void applyView(const LoginPanelView &view);
    void showPlaceholder(bool on);
    void information(const QString &title, const QString &text);

    ILoginClient &m_client;
    IUserNotices &m_notices;
    LoginPanelValues m_values;
    // The running login uses the stored password: a refusal forgets it and says so.
    bool m_storedPasswordUsed = false;
    QLineEdit *m_name = nullptr;
    QToolButton *m_history = nullptr;
    QMenu *m_historyMenu = nullptr;
    QLabel *m_passwordTitle = nullptr;
    QLineEdit *m_password = nullptr;
    QToolButton *m_state = nullptr;
    QCheckBox *m_savePassword = nullptr;
    QCheckBox *m_autoLogin = nullptr;
    QPushButton *m_login = nullptr;
    QPushButton *m_loginAs = nullptr;
    QLabel *m_stateLabel = nullptr;
    QLabel *m_removeMine = nullptr;
    QLabel *m_reconnect = nullptr;
    QLabel *m_networkConfig = nullptr;
    QLabel *m_register = nullptr;
    bool m_registerOffered = false;
    QList<QWidget *> m_fields;
};

} // namespace zam::app
