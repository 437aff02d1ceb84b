#pragma once

#include "app/contacts/ContactsClient.h"
#include "base/Registration.h"

#include <QHash>

#include <functional>

class TZamtrelClient;
class TZamtrelUser;

namespace zam::app {

class TClientEvents;

// IContactsClient over the real protocol client. Attach listens on the event bridge to the client's friend-list,
// user-information, message and disconnection events; the adapter's going ends the listening.
class ContactsClientAdapter : public IContactsClient
{
public:
    ContactsClientAdapter(TZamtrelClient &client, TClientEvents &events);
    ~ContactsClientAdapter() override;
    void Attach();

    QString OwnLoginName() const override;
    QString DomainPrefix() const override;
    QStringList UserLogins() const override;
    bool FindUser(const QString &loginName, ContactUser &user) const override;
    bool FindUserState(const QString &loginName, int &state) const override;
    bool FindUserBranch(const QString &loginName, QString &branchId) const override;
    bool IsFriend(const QString &loginName) const override;
    bool IsBlacklisted(const QString &loginName) const override;
    bool IsStranger(const QString &loginName) const override;
    std::vector<ContactBranch> OwnBranches() const override;
    void RequestUserInformation(const QStringList &loginNames) override;
    void RequestUserExInformation(const QString &loginName) override;
    QStringList BlacklistLogins() const override;
    QString ServerQualifier() const override;
    QString CurrentServerName() const override;
    void MarkSNSUpdateSeen(const QString &loginName) override;
    std::vector<ContactBranch> MoreBranches() const override;
    QStringList MoreUserLogins() const override;
    void SendGetMoreBranchList(const QString &server, uint32_t parentBranchId) override;
    void SendGetMoreUserList(const QString &branchIds, const QString &server) override;
    QStringList RecentContacts() const override;
    void DeleteFriend(const QString &loginName) override;
    void ChangeRemark(const QString &loginName, const QString &remark) override;
    void AddFriend(const QString &loginName, const QString &note) override;
    void QuitTeam(const QString &teamId) override;
    void DisbandTeam(const QString &teamId) override;
    bool MaySendSMSToMany() const override;
    void SendSearchUser(const QString &keyword, const QString &server) override;
    QStringList SearchUserLogins() const override;

    // The recent chat partners of the own login from the local history (the chat side keeps the history).
    std::function<QStringList()> RecentContactsProvider;

private:
    const TZamtrelUser *searchUser(const QString &loginName) const;
    // A user of the lists, or else of the last search's answer.
    const TZamtrelUser *knownUser(const QString &loginName) const;
    TZamtrelClient &m_client;
    TClientEvents &m_events;
    bool m_listShown = false; // the pages show a login's lists
    mutable QHash<QString, QString> m_headFiles; // case-folded login -> head-image file, worked out once
    zam::Registrations m_tokens; // last: they go first
};

} // namespace zam::app
