/*
 * Gives the shell one object that serves three interfaces: general client queries, the login and
 * the user's own state. Commands go straight through to the client, while events come back through
 * listeners. Login listeners can be many and are removed by key; the own state has a single one,
 * replaced by each new call.
 */
#pragma once

#include "app/services/ShellServices.h"
#include "app/shell/LoginServices.h"
#include "app/shell/OwnState.h"
#include "base/Registration.h"

#include <map>

class TZamtrelClient;

namespace zam::app {

class TClientEvents;

// IShellClient and ILoginClient over the real protocol client, through its public members only. It listens to the
// client's login events on the event bridge and hands them to every login listener.
class ShellClientAdapter : public IShellClient, public ILoginClient, public IOwnStateClient
{
public:
    // Subscribes to the login events at once. Both references are kept, so the client and the
    // event bridge must outlive the adapter.
    ShellClientAdapter(TZamtrelClient &client, TClientEvents &events);
    ~ShellClientAdapter() override;
    bool Connected() const override;
    bool Logined() const override;
    bool ReadyForChats() const override;
    QString OwnLoginName() const override;
    std::optional<QString> UserCaption(const QString &loginName) override;
    void RequestStrangerInfo(const QString &loginName) override;
    bool IsFriend(const QString &loginName) const override;
    bool EnterpriseMode() const override;
    void Logout() override;
    bool CanAutoLogin() const override;
    void AutoLogin() override;
    bool ShowRemark() const override;
    void SetShowRemark(bool on) override;

    // ILoginClient
    LoginFlags Flags() const override;
    QString SavedLoginName() const override;
    int SavedLoginState() const override;
    QString SavedLeaveText() const override;
    bool AutoLoginOption() const override;
    void SetAutoLogin(bool on) override;
    QStringList RememberedLogins() const override;
    bool HasStoredPassword(const QString &loginName) const override;
    QString StateCaption(int state) const override;
    void Login(const QString &name, const QString &password, int state, const QString &leave,
               bool savePassword) override;
    // Throws std::runtime_error when no stored password for the name can be read.
    void LoginWithStoredPassword(const QString &name, int state, const QString &leave, bool savePassword) override;
    void CancelLogin() override;
    void Reconnect() override;
    void CancelReconnect() override;
    void ClearSavedPassword() override;
    void RemoveLoginedUser(bool all, const QString &loginName) override;
    // The returned key is what RemoveListener needs; the caller has to keep it.
    int AddListener(LoginListener listener) override;
    void RemoveListener(int key) override;

    // IOwnStateClient
    OwnStateInfo OwnState() const override;
    // Throws std::runtime_error unless the client is logged in and connected.
    void ChangeLoginState(int state, const QString &text) override;
    bool PasswordMatches(const QString &answer) const override;
    void SetOwnStateListener(std::function<void()> listener) override;

private:
    // Defined in the .cpp file, so it can be used only there.
    template <typename F> void each(F f);

    TZamtrelClient &m_client;
    TClientEvents &m_events;
    // Ordered by key, so listeners are called in the order they were added.
    std::map<int, LoginListener> m_listeners;
    int m_nextKey = 1;
    std::function<void()> m_ownStateListener;
    // Declared after m_ownStateListener and therefore destroyed before it, so the registration
    // never outlasts the function it calls.
    zam::Registration m_ownStateToken;
    zam::Registrations m_tokens; // last: they go first
};

} // namespace zam::app
