#pragma once

// The rules of the login panel as pure functions: which controls show and what they say for a login state, what a
// typed login name does to the saved-password placeholder, the ticks, the history menu and the texts of the login
// results. The panel widget only applies what these return.

#include "app/shell/LoginServices.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zam::app {

inline const QString kSavedPasswordPlaceholder = QStringLiteral("保存的密码");
inline constexpr int kLoginHistoryMenuSize = 20;

// One entry of the state menu.
struct LoginStateItem
{
    const char *objectName;
    QString caption;
    int state;
    QString leaveText;
};
const QList<LoginStateItem> &LoginStateItems();

// The caption of the state button: the leave text for leave and busy, else the client's caption of the state.
QString LoginStateButtonCaption(int state, const QString &leaveText, const QString &stateCaption);

// What the whole window shows for the client's login flags.
struct LoginPanelView
{
    bool workAreaShown = false;      // logged in and connected: the contacts instead of the login panel
    bool loginFieldsVisible = false; // name, password, state, ticks
    bool loginButtonEnabled = true;
    QString loginButtonCaption;
    bool loginButtonCancels = false; // the button cancels the running login
    bool loginButtonDefault = false;
    bool passwordPlaceholder = false; // the password box shows the placeholder, disabled
    bool loginAsEnabled = false;
    QString loginAsCaption;
    QString stateLabel;
    bool registerAndOptionsEnabled = false;
    // Logout and everything that follows it: the state commands, views, options of a logged-in user.
    bool logoutEnabled = false;
};
LoginPanelView ComputeLoginPanelView(const LoginFlags &flags);

// The two ticks after a change: automatic login only with a saved password.
struct Ticks
{
    bool savePassword = false;
    bool autoLogin = false;
    bool autoLoginEnabled = false;
};
Ticks ApplyTicks(bool savePassword, bool autoLogin);

// The panel's own values that a typed name may change.
struct LoginPanelValues
{
    int state = 1;
    QString leaveText;
    bool savePassword = false;
    bool autoLogin = false;
    bool placeholderShown = false;
};
// The client's saved login, as the name handler compares against it.
struct SavedLogin
{
    QString loginName;
    bool hasSavedPassword = false;
    int state = 1;
    QString leaveText;
    bool autoLogin = false;
};
// A typed name: the remembered one (any letter case) with a saved password shows the placeholder and takes the saved
// values; leaving it clears the placeholder and resets state and ticks; anything else changes nothing.
LoginPanelValues LoginNameChanged(const QString &typed, const SavedLogin &saved, const LoginPanelValues &current);

// The history menu: the first twenty remembered logins, the one with the highest index on top. Each entry carries the
// index into the remembered list.
struct HistoryEntry
{
    QString loginName;
    int index;
};
QList<HistoryEntry> LoginHistoryMenu(const QStringList &remembered);

// What a login result shows: a message box text (title "登录失败") or nothing, and whether the saved password goes.
struct LoginResultReport
{
    std::optional<QString> message;
    bool forgetSavedPassword = false;
    bool succeeded = false;
    bool mustUpdate = false;
};
LoginResultReport ReportLoginResult(TZamtrelLoginResultType result, const QString &serverText, bool passwordWasSaved);

// The line shown while the client waits to reconnect.
QString ReconnectCountdownText(int seconds);

} // namespace zam::app
