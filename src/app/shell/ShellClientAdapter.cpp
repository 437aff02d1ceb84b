#include "app/shell/ShellClientAdapter.h"

#include "app/shell/ShellLogging.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelUser.h"
#include "client/settings/ClientSettings.h"

namespace zam::app {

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
    return m_client.Logined() && m_client.Connected() && m_client.ChatPart().Core.Users.GetCurrentUser() != nullptr;
}

QString ShellClientAdapter::OwnLoginName() const
{
    return m_client.OwnLoginName.get().isEmpty() ? m_client.LoginName.get() : m_client.OwnLoginName.get();
}

std::optional<QString> ShellClientAdapter::UserCaption(const QString &loginName)
{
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

void ShellClientAdapter::Logout()
{
    m_client.Logout();
}

bool ShellClientAdapter::CanAutoLogin() const
{
    return m_client.Settings().AutoLogin() && m_client.Settings().HasSavedPassword();
}

void ShellClientAdapter::AutoLogin()
{
    m_client.AutoLogin();
}

} // namespace zam::app
