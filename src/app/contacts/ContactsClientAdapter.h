#pragma once

#include "app/contacts/ContactsClient.h"
#include "client/core/ZamtrelClientEvents.h"

#include <QHash>

#include <functional>

class TZamtrelClient;
class TZamtrelUser;

namespace zam::app {

// IContactsClient over the real protocol client. Attach takes the client's friend-list, user-information and
// disconnection events, keeping and calling whoever held them before; the destructor gives them back.
class ContactsClientAdapter : public IContactsClient
{
public:
    explicit ContactsClientAdapter(TZamtrelClient &client);
    ~ContactsClientAdapter() override;
    void Attach();

    QString OwnLoginName() const override;
    QString DomainPrefix() const override;
    QStringList UserLogins() const override;
    bool FindUser(const QString &loginName, ContactUser &user) const override;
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
    TZamtrelClient &m_client;
    bool m_attached = false;
    TNotifyEvent m_prevFriendList, m_prevDisconnected, m_prevMoreBranches, m_prevMoreUsers, m_prevState, m_prevSearch;
    TZamtrelRemovedUserEvent m_prevRemoved;
    bool m_listShown = false; // the pages show a login's lists
    TZamtrelUserInformationReadyEvent m_prevInfo, m_prevHead, m_prevExInfo;
    TNotifyEvent m_prevBlacklists;
    TZamtrelAddedBlacklistsEvent m_prevAddedBlacklist;
    TZamtrelAddFriendRequestEvent m_prevFriendRequest;
    TZamtrelAddFriendResponseEvent m_prevFriendResponse;
    TZamtrelReceivedMessageEvent m_prevReceived;
    TZamtrelSendedMessageEvent m_prevSended;
    TZamtrelGettedSendFileRequestEvent m_prevFileOffer;
    TZamtrelSendedSendFileRequestEvent m_prevOwnFileOffer;
    TZamtrelReceivedOfflineFileEvent m_prevOfflineFile;
    mutable QHash<QString, QString> m_headFiles; // case-folded login -> head-image file, worked out once
};

} // namespace zam::app
