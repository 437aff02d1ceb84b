#include "app/alerts/AlertsClientAdapter.h"

#include "app/alerts/AlertsLogging.h"

#include "base/Digests.h"
#include "client/assembly/ProtocolParts.h"
#include "client/contacts/AddressBookPart.h"
#include "client/core/UserDirectory.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelLogin.h"
#include "client/core/ZamtrelUser.h"
#include "client/messages/NoticesPart.h"

namespace zam::app::alerts {

namespace {

TUserDirectory &users(TZamtrelClient &c)
{
    return c.ChatPart().Core.Users;
}

} // namespace

AlertsClientAdapter::AlertsClientAdapter(TZamtrelClient &client)
    : m_client(client)
{
}

void AlertsClientAdapter::SendGetNotReadMessageCount(uint8_t kind)
{
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (!parts || !m_client.Logined())
        return;
    try {
        parts->Notices().SendGetNotReadMessageCount(kind);
    } catch (const std::exception &e) {
        qCInfo(lcAlerts) << "unread count not asked:" << e.what();
    }
}

void AlertsClientAdapter::SendSystemMessageRead(uint32_t messageNumber, uint32_t number1, uint32_t number2,
                                                const QString &text, bool accepted)
{
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (!parts || !m_client.Logined())
        return;
    try {
        parts->Notices().SendSystemMessageRead(messageNumber, number1, number2, text, accepted);
    } catch (const std::exception &e) {
        qCInfo(lcAlerts) << "system-message reply not sent:" << e.what();
    }
}

QString AlertsClientAdapter::LoginName() const
{
    return m_client.OwnLoginName;
}

QString AlertsClientAdapter::Password() const
{
    const TZamtrelLogin &login = m_client.LoginPart();
    return login.PasswordIsDigest ? QString() : QString(login.Password);
}

QString AlertsClientAdapter::PasswordMD5() const
{
    const TZamtrelLogin &login = m_client.LoginPart();
    // A remembered password is kept as its digest already.
    return login.PasswordIsDigest ? QString(login.Password) : StringToMD5Hex(login.Password);
}

QString AlertsClientAdapter::BranchID() const
{
    const TZamtrelUser *me = users(m_client).FindExisting(m_client.OwnLoginName);
    return me ? me->BranchID : QString();
}

QString AlertsClientAdapter::WebServerAddress() const
{
    QString url = m_client.LoginPart().WebServerUrl;
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

bool AlertsClientAdapter::MiniPageEnabled() const
{
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    return parts && parts->AddressBook().ShowMiniPage;
}

bool AlertsClientAdapter::MiniPageEveryTime() const
{
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    return parts && parts->AddressBook().MiniPageEveryLogin;
}

void AlertsClientAdapter::SetMiniPageFlags(bool enabled, bool everyTime)
{
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (!parts)
        return;
    parts->AddressBook().ShowMiniPage = enabled;
    parts->AddressBook().MiniPageEveryLogin = everyTime;
}

std::optional<AlertUser> AlertsClientAdapter::AlertUserOf(const QString &loginName) const
{
    const TZamtrelUser *u = users(m_client).FindExisting(loginName);
    if (!u)
        return std::nullopt;
    AlertUser a;
    a.LoginName = u->LoginName;
    a.Caption = u->GetCaption();
    a.Watchword = u->Watchword;
    a.LoginState = u->LoginState;
    a.HeadImageFile = u->GetHeadImageFileName();
    a.HeadImageType = u->HeadImageFileType;
    return a;
}

std::vector<FriendMobile> AlertsClientAdapter::FriendMobiles() const
{
    const TZamtrelUserList &list = users(m_client).FriendList;
    std::vector<FriendMobile> out;
    out.reserve(size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        const TZamtrelUser &u = *list.At(i);
        out.push_back({u.LoginName, u.Mobile});
    }
    return out;
}

} // namespace zam::app::alerts
