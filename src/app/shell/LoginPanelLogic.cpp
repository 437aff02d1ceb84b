/*
 * Turns the login flags, a typed name, the two ticks and a login result into small value structs,
 * touching neither a widget nor the client. Nothing is kept between calls, so the caller passes
 * the current values in and applies what comes back. The state table and the history list follow
 * the same pattern and supply ready rows for menus.
 */
#include "app/shell/LoginPanelLogic.h"

namespace zam::app {

const QList<LoginStateItem> &LoginStateItems()
{
    // Built at the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const QList<LoginStateItem> items = {
        {"miOnline", QStringLiteral("在线"), 1, {}},
        {"miLeave", QStringLiteral("离开"), 2, QStringLiteral("离开")},
        {"miBusy", QStringLiteral("忙碌"), 3, QStringLiteral("忙碌")},
        {"miMute", QStringLiteral("勿扰"), 4, QStringLiteral("勿扰")},
        {"miHidden", QStringLiteral("隐身"), 5, {}},
    };
    return items;
}

QString LoginStateButtonCaption(int state, const QString &leaveText, const QString &stateCaption)
{
    // State 4 has a leave text in the table too, yet the button shows stateCaption for it.
    return (state == 2 || state == 3) ? leaveText : stateCaption;
}

LoginPanelView ComputeLoginPanelView(const LoginFlags &f)
{
    LoginPanelView v;
    // Logged in with a broken connection does not count as online, so the work area stays hidden
    // then.
    const bool online = f.loggedIn && f.connected;
    v.registerAndOptionsEnabled = !f.loggingIn && !f.registering;
    v.logoutEnabled = online && !f.loggingIn && !f.registering;
    v.loginButtonDefault = !v.logoutEnabled;
    v.workAreaShown = online && !f.loggingIn;
    // Returns early, so the placeholder and loginAsEnabled keep their false defaults during a
    // login, even with a saved password.
    if (f.loggingIn) {
        v.stateLabel = QStringLiteral("正在登录...");
        v.loginFieldsVisible = false;
        v.loginButtonCaption = QStringLiteral("取消(&C)");
        v.loginButtonCancels = true;
        v.loginAsCaption = QStringLiteral("作为 ... 登录(&S)");
        return v;
    }
    v.loginButtonCaption = QStringLiteral("登录(&S)");
    v.loginFieldsVisible = true;
    if (f.hasSavedPassword && !f.loggedIn) {
        v.passwordPlaceholder = true;
        v.loginAsEnabled = !online;
        v.loginAsCaption = QStringLiteral("作为 ") + f.lastLoginName + QStringLiteral(" 登录(&S)");
    } else {
        v.loginAsCaption = QStringLiteral("作为 ... 登录(&S)");
    }
    return v;
}

Ticks ApplyTicks(bool savePassword, bool autoLogin)
{
    // ApplyTicks(false, true) gives false for all three: dropping the saved password also drops
    // automatic login.
    return {savePassword, autoLogin && savePassword, savePassword};
}

LoginPanelValues LoginNameChanged(const QString &typed, const SavedLogin &saved, const LoginPanelValues &current)
{
    LoginPanelValues next = current;
    // The empty check keeps a cleared name box from matching an empty saved name.
    if (saved.hasSavedPassword && !typed.isEmpty() && typed.compare(saved.loginName, Qt::CaseInsensitive) == 0) {
        next.placeholderShown = true;
        next.state = saved.state;
        next.leaveText = saved.leaveText;
        next.savePassword = true;
        next.autoLogin = saved.autoLogin;
    } else if (current.placeholderShown) {
        next.placeholderShown = false;
        next.state = 1;
        next.savePassword = false;
        next.autoLogin = false;
    }
    return next;
}

QList<HistoryEntry> LoginHistoryMenu(const QStringList &remembered)
{
    QList<HistoryEntry> out;
    // With 25 remembered logins n is 20, and the loop runs from index 19 down to 0, which ends up
    // at the bottom.
    const int n = std::min<int>(int(remembered.size()), kLoginHistoryMenuSize);
    for (int i = n - 1; i >= 0; --i)
        out.append({remembered.at(i), i});
    return out;
}

LoginResultReport ReportLoginResult(TZamtrelLoginResultType result, const QString &serverText, bool passwordWasSaved)
{
    LoginResultReport r;
    // A result without a case leaves the report at its defaults: no message, no success.
    switch (result) {
    case rtLoginOK:
    case rtCanUpdate:
        r.succeeded = true;
        break;
    case rtMustUpdate:
        r.mustUpdate = true;
        break;
    case rtVersionError:
        r.message = QStringLiteral("抱歉，您当前使用的客户端版本不受支持");
        break;
    case rtAuthorizationError:
        // A refused saved password is forgotten, and the user is told, so the next start does not try it again.
        r.message = passwordWasSaved
                        ? QStringLiteral("用户名或密码错误") + QStringLiteral("\n保存的密码已被清除，请重新输入密码。")
                        : QStringLiteral("用户名或密码错误");
        // Set whether or not a saved password was used; passwordWasSaved changes just the text.
        r.forgetSavedPassword = true;
        break;
    case rtOther:
        r.message = serverText;
        break;
    case rtLoginErrorByDisplayName:
        r.message = QStringLiteral("存在姓名相同的用户，请使用登录名登录！");
        break;
    }
    return r;
}

QString ReconnectCountdownText(int seconds)
{
    return QStringLiteral("连接已中断") + QLatin1Char('\n') + QString::number(seconds) +
           QStringLiteral(" 秒后重新建立连接。");
}

} // namespace zam::app
