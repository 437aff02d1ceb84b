#include "app/dialogs/people/PeopleClientAdapter.h"

#include "base/Exception.h"
#include "client/assembly/ProtocolParts.h"
#include "client/contacts/FriendsPart.h"
#include "client/core/UserDirectory.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"

namespace zam::app {

namespace {

TZamtrelFriendsPart &friends(TZamtrelClient &c)
{
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(c);
    if (!parts)
        throw Exception(QStringLiteral("必须先登录"));
    return parts->Friends();
}

[[noreturn]] void noGroupService()
{
    throw Exception(QStringLiteral("群组服务尚未连接，请稍后再试。"));
}

} // namespace

PeopleClientAdapter::PeopleClientAdapter(TZamtrelClient &client)
    : m_client(client)
{
}

void PeopleClientAdapter::AddFriend(const QString &loginName, const QString &note, bool mutual)
{
    friends(m_client).AddFriend(loginName, note, mutual);
}

void PeopleClientAdapter::AnswerAddFriendRequest(const QString &loginName, const QString &reason, bool accepted)
{
    friends(m_client).AnswerAddFriendRequest(loginName, reason, accepted);
}

bool PeopleClientAdapter::IsFriend(const QString &loginName) const
{
    return m_client.ChatPart().Core.Users.FriendList.Contains(loginName);
}

void PeopleClientAdapter::SendWebGroupApply(const QString &teamId, const QString &note)
{
    if (!sendWebGroupApply)
        noGroupService();
    sendWebGroupApply(teamId, note);
}

void PeopleClientAdapter::SendWebGroupApplyReply(const QString &teamId, const QString &loginName, int result,
                                                 const QString &reason)
{
    if (!sendWebGroupApplyReply)
        noGroupService();
    sendWebGroupApplyReply(teamId, loginName, result, reason);
}

} // namespace zam::app
