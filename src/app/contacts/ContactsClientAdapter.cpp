/*
 * Connects the contact pages to the protocol client. Queries read the client's own lists at each
 * call and hand out copies, while requests go to the protocol part that sends them, and many are
 * dropped quietly when the parts are absent or nobody is logged in. Events take the other way:
 * Attach listens on the event bridge, and each handler updates the adapter's small state before it
 * calls the callback a page has set. That state is the cache of head-image file names and the flag
 * that a login's lists are shown.
 */
#include "app/contacts/ContactsClientAdapter.h"

#include "app/services/ClientEvents.h"

#include "client/assembly/ProtocolParts.h"
#include "client/contacts/AddressBookPart.h"
#include "client/contacts/FriendsPart.h"
#include "client/core/ChatMessages.h"
#include "client/core/SendFileRequestInfo.h"
#include "client/core/UserDirectory.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelLogin.h"
#include "client/core/ZamtrelRegistration.h"
#include "client/core/ZamtrelUser.h"
#include "client/info/InfoPart.h"
#include "client/messages/ServerRequestsPart.h"
#include "client/org/OrgPart.h"
#include "client/settings/ClientSettings.h"
#include "client/transfer/PtoPFileTransmitter.h"

namespace zam::app {

namespace {

TUserDirectory &users(TZamtrelClient &c)
{
    return c.ChatPart().Core.Users;
}

// Copies the values out of the client's list, so the result stays usable when the client rebuilds
// that list.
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

// A linear search, ignoring case, through the answers of the user search. The pointer belongs to
// the search list and does not keep the user alive: read from it at once and don't store it.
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

const TZamtrelUser *ContactsClientAdapter::knownUser(const QString &loginName) const
{
    // The directory is asked first, so a user it knows is described by its entry even when a
    // search also returned him. Search answers only fill the gaps, which lets FindUser describe
    // people who are on no list yet.
    const TZamtrelUser *u = users(m_client).FindExisting(loginName);
    return u ? u : searchUser(loginName);
}

ContactsClientAdapter::ContactsClientAdapter(TZamtrelClient &client, TClientEvents &events)
    : m_client(client)
    , m_events(events)
{
}

// The handlers capture this and use m_headFiles and m_listShown. As m_tokens is destroyed before
// them, no event can reach a handler whose members are gone.
ContactsClientAdapter::~ContactsClientAdapter() = default;

void ContactsClientAdapter::Attach()
{
    // A second call would register every handler again, and the pages would then get each event
    // twice.
    if (!m_tokens.empty())
        return;
    // The callback is tested when the event comes, not here, so a page may set or clear it after
    // Attach. Calling an empty std::function would throw, hence the same test in the handlers
    // below.
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnGettedBlacklists, [this](QObject *) {
        if (OnBlacklists)
            OnBlacklists();
    });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnAddedBlacklists, [this](QObject *, const QString &login) {
        if (OnAddedBlacklist)
            OnAddedBlacklist(login);
    });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnAddFriendRequest,
                                [this](QObject *, const QString &login, const QString &note) {
                                    if (OnAddFriendRequest)
                                        OnAddFriendRequest(login, note);
                                });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnAddFriendResponse,
                                [this](QObject *, const QString &login, const QString &note, bool accepted) {
                                    if (OnAddFriendResponse)
                                        OnAddFriendResponse(login, note, accepted);
                                });
    // The latest contacts follow every message and file either way; the chat side handles them first.
    auto talked = [this](const QString &login) {
        // Blank names are dropped and the rest trimmed, so the pages get no empty contact. The
        // handlers below take this lambda by value, since the local one ends with Attach.
        if (OnContactTalked && !login.trimmed().isEmpty())
            OnContactTalked(login.trimmed());
    };
    // Picks the other side of a message. With the own login "ann", a message from "Ann" to "bob"
    // gives "bob", and one from "bob" to "ann" gives "bob" too. The own name is read for each
    // message, so a later login under another name is followed.
    auto peerOf = [this](const TZamtrelMessage &m) {
        return m.Sender.compare(OwnLoginName(), Qt::CaseInsensitive) == 0 ? m.Receiver : m.Sender;
    };
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnReceivedMessage,
                                [talked, peerOf](QObject *, std::shared_ptr<TZamtrelMessage> m) {
                                    if (m)
                                        talked(peerOf(*m));
                                });
    m_tokens +=
        m_events.Listen(&TZamtrelClientEvents::OnSendedMessage, [talked, peerOf](QObject *, TZamtrelMessage *m) {
            if (m)
                talked(peerOf(*m));
        });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnGettedSendFileRequest,
                                [talked](QObject *, std::shared_ptr<TSendFileRequestInfo> offer) {
                                    if (offer)
                                        talked(offer->LoginName);
                                });
    // An own offer; a face picture sent inside a message is no file of its own.
    m_tokens +=
        m_events.Listen(&TZamtrelClientEvents::OnSendedSendFileRequest, [talked](QObject *, TFastStreamTransmitter *t) {
            // The cast gives null for a null pointer and for transmitters of other kinds, and both
            // are passed over.
            auto *file = dynamic_cast<TPtoPFileTransmitter *>(t);
            if (file && file->FileKind != 1)
                talked(file->LoginName);
        });
    m_tokens += m_events.Listen(
        &TZamtrelClientEvents::OnReceivedOfflineFile,
        [talked](QObject *, const QString &from, const QString &, qint64, const QDateTime &) { talked(from); });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnSearchUserResult, [this](QObject *) {
        if (OnSearchUserResult)
            OnSearchUserResult();
    });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnRemovedUser, [this](QObject *, const QString &login) {
        if (OnFriendRemoved)
            OnFriendRemoved(login);
    });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnGettedMoreBranchList, [this](QObject *) {
        if (OnMoreBranchList)
            OnMoreBranchList();
    });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnGettedMoreUserList, [this](QObject *) {
        if (OnMoreUserList)
            OnMoreUserList();
    });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnGettedFriendList, [this](QObject *) {
        // The cache is emptied and the flag set before the pages are told, because they may call
        // FindUser from within the callback and must not get file names of the previous list.
        m_headFiles.clear();
        m_listShown = true;
        if (OnUserListReady)
            OnUserListReady();
    });
    // A lost link and a logout both end the login's lists.
    auto ended = [this] {
        // One lost connection can raise both events below; the flag lets only the first through.
        // It also keeps quiet when the link goes before any friend list has come. It is cleared
        // before the callback, so an event raised from inside that callback does not report the
        // end twice.
        if (!m_listShown)
            return;
        m_listShown = false;
        if (OnLoggedOut)
            OnLoggedOut();
    };
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnDisconnected, [ended](QObject *) { ended(); });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnLoginStateChanged, [this, ended](QObject *) {
        // This event also comes for changes other than a logout, so the client is asked whether
        // the login is really over.
        if (!m_client.Logined())
            ended();
    });
    auto changed = [this](TZamtrelUser *user) {
        if (!user)
            return;
        // The cached file name goes first, so that a page calling FindUser in answer to
        // OnUserChanged gets the name worked out afresh. The key is folded as in FindUser;
        // otherwise the old entry would stay.
        m_headFiles.remove(user->LoginName.toCaseFolded());
        if (OnUserChanged)
            OnUserChanged(user->LoginName);
    };
    // Basic details, head picture and extended details all end in the same notice; the pages read
    // the user again and need not know which of them arrived.
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnUserInformationReady,
                                [changed](QObject *, TZamtrelUser *user) { changed(user); });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnHeadImageReady,
                                [changed](QObject *, TZamtrelUser *user) { changed(user); });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnUserExInformationReady,
                                [changed](QObject *, TZamtrelUser *user) { changed(user); });
}

QString ContactsClientAdapter::OwnLoginName() const
{
    // Until the client has an own login name, the name used for logging in stands in for it.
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
    // On an unknown user the method returns before the first assignment, so out keeps what the
    // caller had in it.
    const TZamtrelUser *u = knownUser(loginName);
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
    // News counts as unseen only while it is newer than the last look and not marked seen. With an
    // update at 10 and a look at 8 it shows; with a look at 10, or once marked, it doesn't.
    out.SNSUpdate = u->SNSUpdateTime > u->SNSSeenTime && !u->SNSUpdateSeen;
    // The file name is worked out once per user: the lookup checks the file on disk. Users without a picture of
    // their own (most of a large organisation) need no lookup and take no room.
    if (u->HeadImageHashValue.isEmpty()) {
        // Cleared because the caller may pass in a ContactUser that still holds another user's
        // file.
        out.HeadImageFile.clear();
        return true;
    }
    // An entry lives until a change notice for the user, his deletion or the next friend list. An
    // empty name is kept as well, so the lookup isn't repeated for it.
    const QString key = u->LoginName.toCaseFolded();
    auto it = m_headFiles.constFind(key);
    if (it == m_headFiles.constEnd())
        it = m_headFiles.insert(key, u->GetHeadImageFileName());
    out.HeadImageFile = *it;
    return true;
}

bool ContactsClientAdapter::FindUserState(const QString &loginName, int &state) const
{
    // Reads one field in place of the base class's full FindUser, which would copy every string
    // and might look for the picture file. Both use knownUser, so they find the same users.
    const TZamtrelUser *u = knownUser(loginName);
    if (!u)
        return false;
    state = u->LoginState;
    return true;
}

bool ContactsClientAdapter::FindUserBranch(const QString &loginName, QString &branchId) const
{
    // As with the state, this avoids a full copy for each user placed in the organisation tree.
    const TZamtrelUser *u = knownUser(loginName);
    if (!u)
        return false;
    branchId = u->BranchID;
    return true;
}

bool ContactsClientAdapter::IsFriend(const QString &loginName) const
{
    // Asks the friend list alone: a user known only from a search is found by FindUser and is
    // still no friend.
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
    // An empty result can mean that the parts are absent as well as that no branches came.
    return parts ? branchesOf(parts->Org().UserBranchList) : std::vector<ContactBranch>{};
}

std::vector<ContactBranch> ContactsClientAdapter::MoreBranches() const
{
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    // BranchList is kept apart from the UserBranchList of OwnBranches, so browsing another server
    // leaves the own tree's branches alone.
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
    // Without a login the request is dropped, not queued, and the caller gets no sign of it; ask
    // again after the login.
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
    // Dropped for an empty list and while offline, before any of the single requests goes out.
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
    // The request can throw even after the check above. The caller can do without the answer, so
    // the exception ends here; in AddFriend and ChangeRemark it goes on to the caller, who has a
    // text to show.
    try {
        parts->Info().RequestUserExInformation(loginName, false);
    } catch (const std::exception &) {
        // Not logged in after all: the card shows what is known.
    }
}

void ContactsClientAdapter::MarkSNSUpdateSeen(const QString &loginName)
{
    // Only the directory is asked, so for a user known just from a search nothing is marked and no
    // event is raised.
    TZamtrelUser *u = users(m_client).FindExisting(loginName);
    if (!u)
        return;
    // Marked before the event, so that a page reading the user again already finds SNSUpdate
    // false.
    u->MarkSNSUpdateSeen();
    if (OnUserChanged)
        OnUserChanged(u->LoginName);
}

QString ContactsClientAdapter::ServerQualifier() const
{
    const QString id = m_client.LoginPart().ServerID.trimmed();
    // With prefix "p" and id " 7 " the result is "p+7". Without an id it is empty rather than a
    // bare "p+", so callers can test for it.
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
    // The provider is asked at each call and nothing is kept; until one is set, the list is empty.
    return RecentContactsProvider ? RecentContactsProvider() : QStringList();
}

void ContactsClientAdapter::DeleteFriend(const QString &loginName)
{
    users(m_client).DeleteFriend(loginName);
    // Cache keys are folded login names without outer blanks, so " Bob " must become "bob" to hit
    // the entry. If the deletion throws, this line isn't reached and the entry stays.
    m_headFiles.remove(loginName.trimmed().toCaseFolded());
}

void ContactsClientAdapter::ChangeRemark(const QString &loginName, const QString &remark)
{
    // No login check here: what the friends part throws reaches the caller. Without the parts the
    // call does nothing.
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
    // Either permission alone is not enough; both flags come from the client's registration at
    // each call, so a changed permission takes effect at once.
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
    // Checked here so that a search without a login is dropped quietly.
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
