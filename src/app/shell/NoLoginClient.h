/*
 * Satisfies the login interface with fixed answers and empty commands, so a window can be built
 * and operated while no call changes what a later one returns.
 */
#pragma once

#include "app/shell/LoginServices.h"

namespace zam::app {

// A login client for windows made without a server (tests of the window's other parts): never logged in, every
// request ignored.
class NoLoginClient : public ILoginClient
{
public:
    LoginFlags Flags() const override { return {}; }
    QString SavedLoginName() const override { return {}; }
    int SavedLoginState() const override { return 1; }
    QString SavedLeaveText() const override { return {}; }
    bool AutoLoginOption() const override { return false; }
    // The value is not kept: AutoLoginOption still gives false after SetAutoLogin(true).
    void SetAutoLogin(bool) override {}
    QStringList RememberedLogins() const override { return {}; }
    bool HasStoredPassword(const QString &) const override { return false; }
    QString StateCaption(int) const override { return {}; }
    // Returns without reporting success or failure, so code that waits for an outcome after a
    // login request gets none.
    void Login(const QString &, const QString &, int, const QString &, bool) override {}
    void LoginWithStoredPassword(const QString &, int, const QString &, bool) override {}
    void AutoLogin() override {}
    void CancelLogin() override {}
    void Reconnect() override {}
    void CancelReconnect() override {}
    void Logout() override {}
    void ClearSavedPassword() override {}
    void RemoveLoginedUser(bool, const QString &) override {}
    // The listener is dropped and not stored. Every caller gets the same number 0, which causes no
    // mix-up because RemoveListener ignores its argument.
    int AddListener(LoginListener) override { return 0; }
    void RemoveListener(int) override {}
};

} // namespace zam::app
