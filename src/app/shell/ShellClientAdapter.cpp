/*
 * Forwards the shell's questions and commands to the protocol client and its settings, and spreads
 * the client's login events to the registered listeners. The constructor subscribes to six events,
 * and each one walks the listener map through each(), calling the callbacks that are set. Stored
 * passwords are looked for in two places, the saved login and the list of remembered logins. Own
 * state takes a separate path with a single listener, filtered down to the current user.
 */
#include "app/shell/ShellClientAdapter.h"

#include "app/services/ClientEvents.h"
#include "app/shell/ShellLogging.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelUser.h"
#include "client/settings/ClientSettings.h"

#include "base/Digests.h"
#include "client/core/ZamtrelLogin.h"

#include <stdexcept>

namespace zam::app {

ShellClientAdapter::ShellClientAdapter(TZamtrelClient &client, TClientEvents &events)
    : m_client(client)
    , m_events(events)
{
    // The handlers capture this, so their registrations are kept in m_tokens and end with the
    // adapter.
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnLoginStateChanged, [this](QObject *) {
        each([](LoginListener &l) {
            if (l.stateChanged)
                l.stateChanged();
        });
    });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnLoginResult,
                                [this](QObject *, TZamtrelLoginResultType r, const QString &text) {
                                    each([&](LoginListener &l) {
                                        if (l.result)
                                            l.result(r, text);
                                    });
                                });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnLoginFailed, [this](QObject *, const std::exception &e) {
        // Made once before the walk, so all listeners get the same text and none needs the
        // exception object.
        const QString text = exceptionText(e);
        each([&](LoginListener &l) {
            if (l.failed)
                l.failed(text);
        });
    });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnDisconnected, [this](QObject *) {
        each([](LoginListener &l) {
            if (l.disconnected)
                l.disconnected();
        });
    });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnBeDropped, [this](QObject *, const QString &excuse) {
        each([&](LoginListener &l) {
            if (l.dropped)
                l.dropped(excuse);
        });
    });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnReConnectExecute, [this](QObject *, int seconds) {
        each([&](LoginListener &l) {
            if (l.reconnectCountdown)
                l.reconnectCountdown(seconds);
        });
    });
}

ShellClientAdapter::~ShellClientAdapter() = default;

// Calls f for the listeners present when the walk starts. Each key is looked up again just before
// its turn: with keys 1, 2 and 3, if listener 1 removes 2, only 1 and 3 run. A listener added
// during the walk waits for the next event.
template <typename F> void ShellClientAdapter::each(F f)
{
    // A listener may remove itself or another one while it runs: walk a copy of the keys.
    std::vector<int> keys;
    for (const auto &[key, listener] : m_listeners)
        keys.push_back(key);
    for (int key : keys) {
        const auto it = m_listeners.find(key);
        if (it != m_listeners.end()) {
            // The copy keeps the running callback alive when the listener removes its own map
            // entry.
            LoginListener copy = it->second;
            f(copy);
        }
    }
}

int ShellClientAdapter::AddListener(LoginListener listener)
{
    // Keys count up and are not reused after a removal, so an old key cannot remove a newer
    // listener.
    const int key = m_nextKey++;
    m_listeners[key] = std::move(listener);
    return key;
}

void ShellClientAdapter::RemoveListener(int key)
{
    // Erasing an unknown key does nothing, so removing twice is harmless.
    m_listeners.erase(key);
}

LoginFlags ShellClientAdapter::Flags() const
{
    LoginFlags f;
    f.loggingIn = m_client.LoggingIn;
    f.registering = m_client.Registering;
    f.loggedIn = m_client.Logined();
    f.connected = m_client.Connected();
    f.hasSavedPassword = m_client.Settings().HasSavedPassword();
    f.reconnecting = m_client.Reconnecting();
    // The name the client is using wins; the saved one stands in while that is empty.
    f.lastLoginName = m_client.LoginName.get().isEmpty() ? m_client.Settings().LoginName() : m_client.LoginName.get();
    return f;
}

QString ShellClientAdapter::SavedLoginName() const
{
    return m_client.Settings().LoginName();
}

int ShellClientAdapter::SavedLoginState() const
{
    return m_client.Settings().LoginState();
}

QString ShellClientAdapter::SavedLeaveText() const
{
    return m_client.Settings().LeaveMessage();
}

bool ShellClientAdapter::AutoLoginOption() const
{
    return m_client.Settings().AutoLogin();
}

void ShellClientAdapter::SetAutoLogin(bool on)
{
    m_client.Settings().SetAutoLogin(on);
}

QStringList ShellClientAdapter::RememberedLogins() const
{
    QStringList names;
    for (const zam::settings::TLoginUser &u : m_client.Settings().RememberedLogins())
        names << u.LoginName;
    return names;
}

bool ShellClientAdapter::HasStoredPassword(const QString &loginName) const
{
    const auto &s = m_client.Settings();
    // The saved login is tried first, ignoring case, so "Bob" finds the password stored for "bob".
    if (s.HasSavedPassword() && s.LoginName().compare(loginName, Qt::CaseInsensitive) == 0)
        return true;
    // The first remembered entry with this name decides: with an empty password there the answer
    // is false.
    for (const zam::settings::TLoginUser &u : s.RememberedLogins())
        if (u.LoginName.compare(loginName, Qt::CaseInsensitive) == 0)
            return !u.Password.isEmpty();
    return false;
}

QString ShellClientAdapter::StateCaption(int state) const
{
    return LoginStateCaption(state);
}

void ShellClientAdapter::Login(const QString &name, const QString &password, int state, const QString &leave,
                               bool savePassword)
{
    m_client.Login(name, password, state, leave, savePassword);
}

void ShellClientAdapter::LoginWithStoredPassword(const QString &name, int state, const QString &leave,
                                                 bool savePassword)
{
    // The password is decrypted here and handed to the client only.
    auto &s = m_client.Settings();
    zam::settings::SavedPasswordResult stored;
    // Same order as HasStoredPassword: the saved login first, then the remembered ones. Here
    // entries without a password are passed over, and the search ends at the first one that has
    // one.
    if (s.HasSavedPassword() && s.LoginName().compare(name, Qt::CaseInsensitive) == 0) {
        stored = s.ReadSavedPassword();
    } else {
        for (const zam::settings::TLoginUser &u : s.RememberedLogins())
            if (u.LoginName.compare(name, Qt::CaseInsensitive) == 0 && !u.Password.isEmpty()) {
                stored = s.DecryptPassword(u.Password);
                break;
            }
    }
    // Both failures are thrown before the client is called, so no login starts without a readable
    // password.
    if (stored.status == zam::settings::SavedPasswordResult::NoPassword)
        throw std::runtime_error("并未保存登录密码，不能自动登录");
    // The reason given by the settings goes to the caller; the general text is used only when
    // there is none.
    if (!stored.ok())
        throw std::runtime_error(stored.error.isEmpty() ? "保存的密码无法读取" : stored.error.toStdString());
    // The client gets the name as the caller wrote it, even when the stored spelling differs in
    // case.
    m_client.Login(name, stored.password, state, leave, savePassword);
}

void ShellClientAdapter::CancelLogin()
{
    m_client.CancelLogin();
}

void ShellClientAdapter::Reconnect()
{
    m_client.Reconnect();
}

void ShellClientAdapter::CancelReconnect()
{
    m_client.CancelReconnect();
}

void ShellClientAdapter::ClearSavedPassword()
{
    m_client.Settings().ClearSavedPassword();
}

void ShellClientAdapter::RemoveLoginedUser(bool all, const QString &loginName)
{
    m_client.Settings().RemoveLoginedUser(all, loginName);
}

bool ShellClientAdapter::Connected() const
{
    return m_client.Connected();
}

bool ShellClientAdapter::Logined() const
{
    return m_client.Logined();
}

bool ShellClientAdapter::ReadyForChats() const
{
    // The current user is looked up last, only once the client is logged in and connected.
    return m_client.Logined() && m_client.Connected() && m_client.ChatPart().Core.Users.GetCurrentUser() != nullptr;
}

QString ShellClientAdapter::OwnLoginName() const
{
    // Falls back to the name used for the login while the client has no own login name.
    return m_client.OwnLoginName.get().isEmpty() ? m_client.LoginName.get() : m_client.OwnLoginName.get();
}

std::optional<QString> ShellClientAdapter::UserCaption(const QString &loginName)
{
    // A name the user directory does not know gives nullopt, which a caller can tell from an empty
    // caption.
    if (TZamtrelUser *user = m_client.ChatPart().Core.Users.GetUser(loginName))
        return user->GetCaption();
    return std::nullopt;
}

void ShellClientAdapter::RequestStrangerInfo(const QString &loginName)
{
    // The client offers no stranger-information request yet; the lookup through the user directory makes a stranger
    // entry, which the client fills when the user's information arrives.
    if (m_client.Logined() && m_client.Connected())
        m_client.ChatPart().Core.Users.FindUser(loginName.trimmed(), true);
    // Written in either case, so while offline this line is the only effect of the call.
    qCDebug(lcShell) << "stranger information wanted for" << loginName;
}

bool ShellClientAdapter::IsFriend(const QString &loginName) const
{
    return m_client.ChatPart().Core.Users.FriendList.Contains(loginName);
}

bool ShellClientAdapter::EnterpriseMode() const
{
    return m_client.ServerWorkMode == 1;
}

bool ShellClientAdapter::ShowRemark() const
{
    return m_client.Settings().ShowRemark();
}

void ShellClientAdapter::SetShowRemark(bool on)
{
    // A failed save ends in the log instead of reaching the caller, unlike SetAutoLogin, which
    // lets an exception through.
    try {
        m_client.Settings().SetShowRemark(on);
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "remark option not saved:" << e.what();
    }
}

void ShellClientAdapter::Logout()
{
    m_client.Logout();
}

bool ShellClientAdapter::CanAutoLogin() const
{
    // The option alone is not enough: without a saved password there is nothing to log in with.
    return m_client.Settings().AutoLogin() && m_client.Settings().HasSavedPassword();
}

void ShellClientAdapter::AutoLogin()
{
    m_client.AutoLogin();
}

} // namespace zam::app

namespace zam::app {

OwnStateInfo ShellClientAdapter::OwnState() const
{
    OwnStateInfo info;
    auto &users = m_client.ChatPart().Core.Users;
    const TZamtrelUser *me = users.GetCurrentUser();
    // Without a current user or a login the untouched info goes back. known is set only past this
    // point, so callers should look at it before the other fields.
    if (!me || !m_client.Logined())
        return info;
    info.known = true;
    info.state = users.CurrentLoginState();
    info.leaveMessage = users.CurrentLeaveMessage();
    // A user without a display name is shown by login name.
    info.displayName = me->DisplayName.isEmpty() ? me->LoginName : me->DisplayName;
    info.watchword = me->Watchword;
    info.headImage = me->GetHeadImageFileName();
    return info;
}

void ShellClientAdapter::ChangeLoginState(int state, const QString &text)
{
    // Checked first, so a change while offline reaches the caller as an exception and nothing is
    // sent.
    if (!m_client.Logined() || !m_client.Connected())
        throw std::runtime_error("必须先登录");
    // The state must lie between 0 and 255, as the cast keeps only the low eight bits: 256 would
    // arrive as 0.
    m_client.ChatPart().Core.Users.ChangeLoginState(uint8_t(state), text);
}

bool ShellClientAdapter::PasswordMatches(const QString &answer) const
{
    const TZamtrelLogin &login = m_client.LoginPart();
    // With no password held nothing matches, not even an empty answer.
    if (login.Password.isEmpty())
        return false;
    // A login with the stored password holds only its digest: the answer is compared through the same digest.
    if (login.PasswordIsDigest || login.KeepSavedPassword)
        return StringToMD5Hex(answer) == login.Password;
    // Here the login holds the password as typed, so the comparison is exact, including case.
    return answer == login.Password;
}

// Holds one listener at a time: a new one replaces the old, and an empty function just ends the
// listening.
void ShellClientAdapter::SetOwnStateListener(std::function<void()> listener)
{
    m_ownStateListener = std::move(listener);
    // The old registration goes before a new one is made, so one event never calls the listener
    // twice.
    m_ownStateToken.reset();
    if (!m_ownStateListener)
        return;
    m_ownStateToken =
        m_events.Listen(&TZamtrelClientEvents::OnUserInformationReady, [this](QObject *, TZamtrelUser *user) {
            // The event reports any user whose information has arrived. Only the current user's
            // entry, compared by pointer, is passed on, so news about friends does not reach the
            // listener.
            if (m_ownStateListener && user && user == m_client.ChatPart().Core.Users.GetCurrentUser())
                m_ownStateListener();
        });
}

} // namespace zam::app
