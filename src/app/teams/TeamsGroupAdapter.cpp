/*
 * Connects the team windows' interfaces to the group client. Most sends pass straight to the group
 * sender; creating a team instead builds a frame and writes it to the current group connection.
 * That connection and its team list are fetched through a callback at each call and never stored,
 * so a replaced client is picked up at once. Without a callback or a client, lookups return empty
 * results and creation returns false.
 */
#include "app/teams/TeamsGroupAdapter.h"

#include "client/group/Group.h"
#include "client/group/GroupRequests.h"
#include "client/group/GroupSender.h"

#include <QJsonArray>
#include <QJsonObject>

namespace zam::app::teams {

// The sender is held by reference and must outlive this adapter.
TTeamsGroupAdapter::TTeamsGroupAdapter(TWebGroupSender &sender, std::function<TGroup *()> current)
    : m_sender(sender)
    , m_current(std::move(current))
{
}

void TTeamsGroupAdapter::SendWebGroupMemberAdd(const QString &teamId, const QStringList &users)
{
    m_sender.SendWebGroupMemberAdd(teamId, users);
}

void TTeamsGroupAdapter::SendWebGroupInvite(const QString &teamId, const QStringList &users)
{
    m_sender.SendWebGroupInvite(teamId, users);
}

void TTeamsGroupAdapter::SendWebGroupMemberRemove(const QString &teamId, const QStringList &users)
{
    m_sender.SendWebGroupMemberRemove(teamId, users);
}

void TTeamsGroupAdapter::SendWebGroupMemberUpdate(const QString &teamId, const QString &userId, const QString &alias)
{
    m_sender.SendWebGroupMemberUpdate(teamId, userId, alias);
}

void TTeamsGroupAdapter::SendWebGroupLeave(const QString &teamId, const QString &userId)
{
    m_sender.SendWebGroupLeave(teamId, userId);
}

void TTeamsGroupAdapter::SendWebGroupRemove(const QString &teamId)
{
    m_sender.SendWebGroupRemove(teamId);
}

void TTeamsGroupAdapter::SendWebGroupManagerAdd(const QString &teamId, const QString &userId)
{
    m_sender.SendWebGroupManagerAdd(teamId, userId);
}

void TTeamsGroupAdapter::SendWebGroupManagerRemove(const QString &teamId, const QString &userId)
{
    m_sender.SendWebGroupManagerRemove(teamId, userId);
}

// Intro and notice come before the name; all are strings, so swapped arguments would compile and
// save the wrong texts.
void TTeamsGroupAdapter::SendWebGroupUpdate(const QString &teamId, const QString &intro, const QString &notice,
                                            const QString &name, int auth)
{
    m_sender.SendWebGroupUpdate(teamId, intro, notice, name, auth);
}

void TTeamsGroupAdapter::SendWebGroupSearch(const QString &keyword, const QString &name, const QString &groupId,
                                            const QString &creator)
{
    m_sender.SendWebGroupSearch(keyword, name, groupId, creator);
}

bool TTeamsGroupAdapter::SendWebGroupAdd(const QString &name, const QString &creator, const QStringList &users)
{
    // Calling an empty std::function throws, hence the test before the call; the other lookups
    // here do the same.
    TGroup *group = m_current ? m_current() : nullptr;
    // A client that exists but is not open counts as no connection, and the caller learns that
    // nothing was sent.
    if (!group || !group->IsOpen())
        return false;
    group->SendText(CreateTeamFrame(name, creator, users));
    // True means the frame was handed to the connection, not that the service has created the
    // team.
    return true;
}

const TTeamList *TTeamsGroupAdapter::Teams() const
{
    TGroup *group = m_current ? m_current() : nullptr;
    // The address points into the current group client, so it must not be kept beyond that
    // client's life; ask again after a reconnection.
    return group ? &group->GetTeamList() : nullptr;
}

TGroupTeamsClient::TGroupTeamsClient(std::function<TGroup *()> current, std::function<QString()> ownLogin, TUsers users)
    : m_current(std::move(current))
    , m_ownLogin(std::move(ownLogin))
    , m_users(std::move(users))
{
}

QString TGroupTeamsClient::OwnLogin() const
{
    // An empty login stands for "not known", which the manager and creator checks in TeamRules
    // treat as no rights.
    return m_ownLogin ? m_ownLogin() : QString();
}

const TZamtrelTeamNew *TGroupTeamsClient::FindTeam(const QString &teamId) const
{
    TGroup *group = m_current ? m_current() : nullptr;
    // The record belongs to the client's team list; callers only borrow it.
    return group ? group->GetTeamList().Find(teamId) : nullptr;
}

QStringList TGroupTeamsClient::TeamIds() const
{
    QStringList ids;
    // No client and a client without teams both give an empty list.
    if (TGroup *group = m_current ? m_current() : nullptr) {
        for (const auto &t : group->GetTeamList().Items())
            ids << t->ID;
    }
    return ids;
}

std::optional<TeamUser> TGroupTeamsClient::FindUser(const QString &login) const
{
    // Without a lookup function each login counts as unknown.
    return m_users ? m_users(login) : std::nullopt;
}

// Builds the text only and sends nothing, so it can be used without a connection. The creator
// travels in a field of its own, beside the users array, and the list is passed on unfiltered.
QString CreateTeamFrame(const QString &name, const QString &creator, const QStringList &users)
{
    // Through the JSON writer: a team name or login can never change the frame's structure.
    return zam::group::requests::request(QStringLiteral("group.add"),
                                         QJsonObject{{QStringLiteral("name"), name},
                                                     {QStringLiteral("type"), 0},
                                                     {QStringLiteral("creator"), creator},
                                                     {QStringLiteral("users"), QJsonArray::fromStringList(users)}});
}

} // namespace zam::app::teams
