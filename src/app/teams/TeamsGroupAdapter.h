#pragma once

// The team windows' group side over the landed group client: the sends go through TWebGroupSender, the creation and
// the team records through the current TGroup (asked for at every call: it is made anew at each reconnection).

#include "app/teams/TeamsServices.h"

#include <functional>

class TGroup;
class TWebGroupSender;

namespace zam::app::teams {

class TTeamsGroupAdapter : public ITeamsSender
{
public:
    TTeamsGroupAdapter(TWebGroupSender &sender, std::function<TGroup *()> current);

    void SendWebGroupMemberAdd(const QString &teamId, const QStringList &users) override;
    void SendWebGroupInvite(const QString &teamId, const QStringList &users) override;
    void SendWebGroupMemberRemove(const QString &teamId, const QStringList &users) override;
    void SendWebGroupMemberUpdate(const QString &teamId, const QString &userId, const QString &alias) override;
    void SendWebGroupLeave(const QString &teamId, const QString &userId) override;
    void SendWebGroupRemove(const QString &teamId) override;
    void SendWebGroupManagerAdd(const QString &teamId, const QString &userId) override;
    void SendWebGroupManagerRemove(const QString &teamId, const QString &userId) override;
    void SendWebGroupUpdate(const QString &teamId, const QString &intro, const QString &notice, const QString &name,
                            int auth) override;
    void SendWebGroupSearch(const QString &keyword, const QString &name, const QString &groupId,
                            const QString &creator) override;
    bool SendWebGroupAdd(const QString &name, const QString &creator, const QStringList &users) override;

    // The team records of the current group client (nullptr while there is none).
    const TTeamList *Teams() const;

private:
    TWebGroupSender &m_sender;
    std::function<TGroup *()> m_current;
};

// The login's teams as the current group client holds them; users come from the messaging client through users.
class TGroupTeamsClient : public ITeamsClient
{
public:
    using TUsers = std::function<std::optional<TeamUser>(const QString &login)>;
    TGroupTeamsClient(std::function<TGroup *()> current, std::function<QString()> ownLogin, TUsers users);

    QString OwnLogin() const override;
    const TZamtrelTeamNew *FindTeam(const QString &teamId) const override;
    QStringList TeamIds() const override;
    std::optional<TeamUser> FindUser(const QString &login) const override;

private:
    std::function<TGroup *()> m_current;
    std::function<QString()> m_ownLogin;
    TUsers m_users;
};

// The frame of "group.add": {"name":"group.add","args":{"name","type":0,"creator","users"}} behind "5:::".
QString CreateTeamFrame(const QString &name, const QString &creator, const QStringList &users);

} // namespace zam::app::teams
