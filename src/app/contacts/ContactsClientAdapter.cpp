#include "app/contacts/ContactsClientAdapter.h"

#include "client/assembly/ProtocolParts.h"
#include "client/contacts/FriendsPart.h"
#include "client/core/UserDirectory.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelLogin.h"
#include "client/core/ZamtrelUser.h"
#include "client/core/SendFileRequestInfo.h"
#include "client/settings/ClientSettings.h"
#include "client/transfer/PtoPFileTransmitter.h"
#include "client/contacts/AddressBookPart.h"
#include "client/core/ChatMessages.h"
#include "client/info/InfoPart.h"
#include "client/core/ZamtrelRegistration.h"
#include "client/messages/ServerRequestsPart.h"
#include "client/org/OrgPart.h"

namespace zam::app {

namespace {

TUserDirectory &users(TZamtrelClient &c)
{
    return c.ChatPart().Core.Users;
}

std::vector<ContactBranch> branchesOf(const TZamtrelBranchList &list)
{
    std::vector<ContactBranch> out;
    out.reserve(size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        const TZamtrelBranchInfo *b = list.At(i);
        out.push_back({b->BranchID, b->ParentID, b->BranchName, b->OnlineCount, b->TotalCount});
    }
    return out;
}

} // namespace

const TZamtrelUser *ContactsClientAdapter::searchUser(const QString &loginName) const
{
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (!parts)
        return nullptr;
    for (const auto &u : parts->Friends().SearchUserList())
        if (u->LoginName.compare(loginName, Qt::CaseInsensitive) == 0)
            return u.get();
    return nullptr;
}

ContactsClientAdapter::ContactsClientAdapter(TZamtrelClient &client)
    : m_client(client)
{
}

ContactsClientAdapter::~ContactsClientAdapter()
{
    if (!m_attached)
        return;
    m_client.OnGettedFriendList = m_prevFriendList;
    m_client.OnDisconnected = m_prevDisconnected;
    m_client.OnUserInformationReady = m_prevInfo;
    m_client.OnHeadImageReady = m_prevHead;
    m_client.OnGettedMoreBranchList = m_prevMoreBranches;
    m_client.OnGettedMoreUserList = m_prevMoreUsers;
    m_client.OnLoginStateChanged = m_prevState;
    m_client.OnSearchUserResult = m_prevSearch;
    m_client.OnRemovedUser = m_prevRemoved;
    m_client.OnUserExInformationReady = m_prevExInfo;
    m_client.OnGettedBlacklists = m_prevBlacklists;
    m_client.OnAddedBlacklists = m_prevAddedBlacklist;
    m_client.OnAddFriendRequest = m_prevFriendRequest;
    m_client.OnAddFriendResponse = m_prevFriendResponse;
    m_client.OnReceivedMessage = m_prevReceived;
    m_client.OnSendedMessage = m_prevSended;
    m_client.OnGettedSendFileRequest = m_prevFileOffer;
    m_client.OnSendedSendFileRequest = m_prevOwnFileOffer;
    m_client.OnReceivedOfflineFile = m_prevOfflineFile;
}

void ContactsClientAdapter::Attach()
{
    if (m_attached)
        return;
    m_attached = true;
    m_prevFriendList = m_client.OnGettedFriendList;
    m_prevDisconnected = m_client.OnDisconnected;
    m_prevInfo = m_client.OnUserInformationReady;
    m_prevHead = m_client.OnHeadImageReady;
    m_prevState = m_client.OnLoginStateChanged;
    m_prevMoreBranches = m_client.OnGettedMoreBranchList;
    m_prevMoreUsers = m_client.OnGettedMoreUserList;
    m_prevSearch = m_client.OnSearchUserResult;
    m_prevRemoved = m_client.OnRemovedUser;
    m_prevExInfo = m_client.OnUserExInformationReady;
    m_prevBlacklists = m_client.OnGettedBlacklists;
    m_prevAddedBlacklist = m_client.OnAddedBlacklists;
    m_prevFriendRequest = m_client.OnAddFriendRequest;
    m_prevFriendResponse = m_client.OnAddFriendResponse;
    m_prevReceived = m_client.OnReceivedMessage;
    m_prevSended = m_client.OnSendedMessage;
    m_prevFileOffer = m_client.OnGettedSendFileRequest;
    m_prevOwnFileOffer = m_client.OnSendedSendFileRequest;
    m_prevOfflineFile = m_client.OnReceivedOfflineFile;
    m_client.OnGettedBlacklists = [this](QObject *sender) {
        if (m_prevBlacklists)
            m_prevBlacklists(sender);
        if (OnBlacklists)
            OnBlacklists();
    };
    m_client.OnAddedBlacklists = [this](QObject *sender, const QString &login) {
        if (m_prevAddedBlacklist)
            m_prevAddedBlacklist(sender, login);
        if (OnAddedBlacklist)
            OnAddedBlacklist(login);
    };
    m_client.OnAddFriendRequest = [this](QObject *sender, const QString &login, const QString &note) {
        if (m_prevFriendRequest)
            m_prevFriendRequest(sender, login, note);
        if (OnAddFriendRequest)
            OnAddFriendRequest(login, note);
    };
    m_client.OnAddFriendResponse = [this](QObject *sender, const QString &login, const QString &note, bool accepted) {
        if (m_prevFriendResponse)
            m_prevFriendResponse(sender, login, note, accepted);
        if (OnAddFriendResponse)
            OnAddFriendResponse(login, note, accepted);
    };
    // The latest contacts follow every message and file either way; the chat side handles them first.
    auto talked = [this](const QString &login) {
        if (OnContactTalked && !login.trimmed().isEmpty())
            OnContactTalked(login.trimmed());
    };
    auto peerOf = [this](const TZamtrelMessage &m) {
        return m.Sender.compare(OwnLoginName(), Qt::CaseInsensitive) == 0 ? m.Receiver : m.Sender;
    };
    m_client.OnReceivedMessage = [this, talked, peerOf](QObject *sender, std::shared_ptr<TZamtrelMessage> m) {
        if (m_prevReceived)
            m_prevReceived(sender, m);
        if (m)
            talked(peerOf(*m));
    };
    m_client.OnSendedMessage = [this, talked, peerOf](QObject *sender, TZamtrelMessage *m) {
        if (m_prevSended)
            m_prevSended(sender, m);
        if (m)
            talked(peerOf(*m));
    };
    m_client.OnGettedSendFileRequest = [this, talked](QObject *sender, std::shared_ptr<TSendFileRequestInfo> offer) {
        if (m_prevFileOffer)
            m_prevFileOffer(sender, offer);
        if (offer)
            talked(offer->LoginName);
    };
    // An own offer; a face picture sent inside a message is no file of its own.
    m_client.OnSendedSendFileRequest = [this, talked](QObject *sender, TFastStreamTransmitter *t) {
        if (m_prevOwnFileOffer)
            m_prevOwnFileOffer(sender, t);
        auto *file = dynamic_cast<TPtoPFileTransmitter *>(t);
        if (file && file->FileKind != 1)
            talked(file->LoginName);
    };
    m_client.OnReceivedOfflineFile = [this, talked](QObject *sender, const QString &from, const QString &file,
                                                    qint64 size, const QDateTime &at) {
        if (m_prevOfflineFile)
            m_prevOfflineFile(sender, from, file, size, at);
        talked(from);
    };
    m_client.OnSearchUserResult = [this](QObject *sender) {
        if (m_prevSearch)
            m_prevSearch(sender);
        if (OnSearchUserResult)
            OnSearchUserResult();
    };
    m_client.OnRemovedUser = [this](QObject *sender, const QString &login) {
        if (m_prevRemoved)
            m_prevRemoved(sender, login);
        if (OnFriendRemoved)
            OnFriendRemoved(login);
    };
    m_client.OnGettedMoreBranchList = [this](QObject *sender) {
        if (m_prevMoreBranches)
            m_prevMoreBranches(sender);
        if (OnMoreBranchList)
            OnMoreBranchList();
    };
    m_client.OnGettedMoreUserList = [this](QObject *sender) {
        if (m_prevMoreUsers)
            m_prevMoreUsers(sender);
        if (OnMoreUserList)
            OnMoreUserList();
    };
    m_client.OnGettedFriendList = [this](QObject *sender) {
        if (m_prevFriendList)
            m_prevFriendList(sender);
        m_headFiles.clear();
        m_listShown = true;
        if (OnUserListReady)
            OnUserListReady();
    };
    // A lost link and a logout both end the login's lists.
    auto ended = [this] {
        if (!m_listShown)
            return;
        m_listShown = false;
        if (OnLoggedOut)
            OnLoggedOut();
    };
    m_client.OnDisconnected = [this, ended](QObject *sender) {
        if (m_prevDisconnected)
            m_prevDisconnected(sender);
        ended();
    };
    m_client.OnLoginStateChanged = [this, ended](QObject *sender) {
        if (m_prevState)
            m_prevState(sender);
        if (!m_client.Logined())
            ended();
    };
    auto changed = [this](TZamtrelUser *user) {
        if (!user)
            return;
        m_headFiles.remove(user->LoginName.toCaseFolded());
        if (OnUserChanged)
            OnUserChanged(user->LoginName);
    };
    m_client.OnUserInformationReady = [this, changed](QObject *sender, TZamtrelUser *user) {
        if (m_prevInfo)
            m_prevInfo(sender, user);
        changed(user);
    };
    m_client.OnHeadImageReady = [this, changed](QObject *sender, TZamtrelUser *user) {
        if (m_prevHead)
            m_prevHead(sender, user);
        changed(user);
    };
    m_client.OnUserExInformationReady = [this, changed](QObject *sender, TZamtrelUser *user) {
        if (m_prevExInfo)
            m_prevExInfo(sender, user);
        changed(user);
    };
}

QString ContactsClientAdapter::OwnLoginName() const
{
    return m_client.OwnLoginName.get().isEmpty() ? m_client.LoginName.get() : m_client.OwnLoginName.get();
}

QString ContactsClientAdapter::DomainPrefix() const
{
    return m_client.LoginPart().DomainPrefix;
}

QStringList ContactsClientAdapter::UserLogins() const
{
    const TZamtrelUserList &list = users(m_client).FriendList;
    QStringList out;
    out.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        out << list.At(i)->LoginName;
    return out;
}

bool ContactsClientAdapter::FindUser(const QString &loginName, ContactUser &out) const
{
    const TZamtrelUser *u = users(m_client).FindExisting(loginName);
    if (!u)
        u = searchUser(loginName);
    if (!u)
        return false;
    out.LoginName = u->LoginName;
    out.DisplayName = u->DisplayName;
    out.Remark = u->Remark;
    out.Caption = u->GetCaption();
    out.Watchword = u->Watchword;
    out.LeaveMessage = u->LeaveMessage;
    out.BranchID = u->BranchID;
    out.Branch = u->Branch;
    out.Company = u->Company;
    out.Duty = u->Duty;
    out.TrueName = u->TrueName;
    out.Tel = u->Tel;
    out.Mobile = u->Mobile;
    out.Email = u->Email;
    out.RemarkTel = u->RemarkTel;
    out.RemarkMobile = u->RemarkMobile;
    out.LoginState = u->LoginState;
    out.Secret = u->Secret;
    out.HasCamera = u->HasCamera;
    out.SNSUpdate = u->SNSUpdateTime > u->SNSSeenTime && !u->SNSUpdateSeen;
    // The file name is worked out once per user: the lookup checks the file on disk.
    const QString key = u->LoginName.toCaseFolded();
    auto it = m_headFiles.constFind(key);
    if (it == m_headFiles.constEnd())
        it = m_headFiles.insert(key, u->HeadImageHashValue.isEmpty() ? QString() : u->GetHeadImageFileName());
    out.HeadImageFile = *it;
    return true;
}

bool ContactsClientAdapter::IsFriend(const QString &loginName) const
{
    return users(m_client).FriendList.Contains(loginName);
}

bool ContactsClientAdapter::IsBlacklisted(const QString &loginName) const
{
    return users(m_client).Blacklist.Contains(loginName);
}

bool ContactsClientAdapter::IsStranger(const QString &loginName) const
{
    return users(m_client).StrangerList.Contains(loginName);
}

std::vector<ContactBranch> ContactsClientAdapter::OwnBranches() const
{
    // The user's own branches; they come on an enterprise-mode server, before the friend list.
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    return parts ? branchesOf(parts->Org().UserBranchList) : std::vector<ContactBranch>{};
}

std::vector<ContactBranch> ContactsClientAdapter::MoreBranches() const
{
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    return parts ? branchesOf(parts->Org().BranchList) : std::vector<ContactBranch>{};
}

QStringList ContactsClientAdapter::MoreUserLogins() const
{
    const TZamtrelUserList &list = users(m_client).BranchUserList;
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list.At(i)->LoginName;
    return out;
}

void ContactsClientAdapter::SendGetMoreBranchList(const QString &server, uint32_t parentBranchId)
{
    if (TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client); parts && m_client.Logined())
        parts->Org().SendGetMoreBranchList(server, parentBranchId);
}

void ContactsClientAdapter::SendGetMoreUserList(const QString &branchIds, const QString &server)
{
    if (TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client); parts && m_client.Logined())
        parts->Org().SendGetMoreUserList(branchIds, server);
}

void ContactsClientAdapter::RequestUserInformation(const QStringList &loginNames)
{
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (!parts)
        return;
    if (loginNames.isEmpty() || !m_client.Online())
        return;
    for (const QString &name : loginNames)
        parts->Info().RequestUserInformation(name, true);
    parts->AddressBook().SendUserNameList(loginNames);
}

void ContactsClientAdapter::RequestUserExInformation(const QString &loginName)
{
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (!parts || !m_client.Logined())
        return;
    try {
        parts->Info().RequestUserExInformation(loginName, false);
    } catch (const std::exception &) {
        // Not logged in after all: the card shows what is known.
    }
}

void ContactsClientAdapter::MarkSNSUpdateSeen(const QString &loginName)
{
    TZamtrelUser *u = users(m_client).FindExisting(loginName);
    if (!u)
        return;
    u->MarkSNSUpdateSeen();
    if (OnUserChanged)
        OnUserChanged(u->LoginName);
}

QString ContactsClientAdapter::ServerQualifier() const
{
    const QString id = m_client.LoginPart().ServerID.trimmed();
    return id.isEmpty() ? QString() : m_client.LoginPart().DomainPrefix + QLatin1Char('+') + id;
}

QString ContactsClientAdapter::CurrentServerName() const
{
    // The client keeps no list of named servers: the login server, as the user set it up, names the server.
    return m_client.Settings().LoginServerAddress().trimmed();
}

QStringList ContactsClientAdapter::BlacklistLogins() const
{
    const TZamtrelUserList &list = users(m_client).Blacklist;
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list.At(i)->LoginName;
    return out;
}

QStringList ContactsClientAdapter::RecentContacts() const
{
    return RecentContactsProvider ? RecentContactsProvider() : QStringList();
}

void ContactsClientAdapter::DeleteFriend(const QString &loginName)
{
    users(m_client).DeleteFriend(loginName);
    m_headFiles.remove(loginName.trimmed().toCaseFolded());
}

void ContactsClientAdapter::ChangeRemark(const QString &loginName, const QString &remark)
{
    if (TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client))
        parts->Friends().ChangeRemark(loginName, remark);
}

void ContactsClientAdapter::QuitTeam(const QString &teamId)
{
    if (TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client))
        parts->ServerRequests().QuitTeam(teamId);
}

void ContactsClientAdapter::DisbandTeam(const QString &teamId)
{
    if (TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client))
        parts->ServerRequests().DisbandTeam(teamId);
}

bool ContactsClientAdapter::MaySendSMSToMany() const
{
    const TUserPermission &p = m_client.Registration().Permission;
    return p.CanSendMobileSMS && p.CanSendSMS;
}

void ContactsClientAdapter::AddFriend(const QString &loginName, const QString &note)
{
    if (TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client))
        parts->Friends().AddFriend(loginName, note, false);
}

void ContactsClientAdapter::SendSearchUser(const QString &keyword, const QString &server)
{
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (parts && m_client.Logined())
        parts->Friends().SendSearchUser(keyword, server);
}

QStringList ContactsClientAdapter::SearchUserLogins() const
{
    QStringList out;
    if (TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client))
        for (const auto &u : parts->Friends().SearchUserList())
            if (!out.contains(u->LoginName, Qt::CaseInsensitive))
                out << u->LoginName;
    return out;
}

} // namespace zam::app
