#pragma once

// What the login panel and the login-result handling read and ask of the protocol client. ShellClientAdapter
// implements it over TZamtrelClient; the client's login events reach any number of listeners through it, since the
// client holds one handler per event.

#include "client/core/ClientTypes.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zam::app {

struct LoginFlags
{
    bool loggingIn = false;
    bool registering = false;
    bool loggedIn = false;
    bool connected = false;
    bool hasSavedPassword = false;
    bool reconnecting = false;
    // The login name the box shows: the last one typed or remembered.
    QString lastLoginName;
};

// The client's login events, on the main thread.
struct LoginListener
{
    std::function<void()> stateChanged;
    std::function<void(TZamtrelLoginResultType, const QString &)> result;
    // A login that could not be sent or was cut (the exception's text).
    std::function<void(const QString &)> failed;
    std::function<void()> disconnected;
    std::function<void(int seconds)> reconnectCountdown;
    // The server ended the login (the server's text).
    std::function<void(const QString &excuse)> dropped;
};

class ILoginClient
{
public:
    virtual ~ILoginClient() = default;
    virtual LoginFlags Flags() const = 0;
    // The remembered login name and the values saved with it.
    virtual QString SavedLoginName() const = 0;
    virtual int SavedLoginState() const = 0;
    virtual QString SavedLeaveText() const = 0;
    virtual bool AutoLoginOption() const = 0;
    virtual void SetAutoLogin(bool on) = 0;
    // The remembered logins, newest first, and whether one of them carries a stored password.
    virtual QStringList RememberedLogins() const = 0;
    virtual bool HasStoredPassword(const QString &loginName) const = 0;
    virtual QString StateCaption(int state) const = 0;

    // Raise std::exception with the user's text when the client refuses (empty name, login in progress...).
    virtual void Login(const QString &name, const QString &password, int state, const QString &leave,
                       bool savePassword) = 0;
    // Logs in with the password stored for that name; the decrypted password never leaves the client side.
    virtual void LoginWithStoredPassword(const QString &name, int state, const QString &leave, bool savePassword) = 0;
    virtual void AutoLogin() = 0;
    virtual void CancelLogin() = 0;
    virtual void Reconnect() = 0;
    virtual void CancelReconnect() = 0;
    virtual void Logout() = 0;
    virtual void ClearSavedPassword() = 0;
    // All remembered logins, or only the named one; the saved password and automatic login go with them.
    virtual void RemoveLoginedUser(bool all, const QString &loginName) = 0;

    // Returns a key for RemoveListener.
    virtual int AddListener(LoginListener listener) = 0;
    virtual void RemoveListener(int key) = 0;
};

} // namespace zam::app
