/*
 * Stands between the people windows and the chat client: requests go down to the client and its
 * protocol parts, while events and user records come back as plain values. Attach starts the
 * listening that feeds OnUserChanged and stores the latest server list, which KnownServers and the
 * serverName lookup read; ListenSearch handles search results separately. Where the protocol parts
 * are needed but absent, most calls throw an exception whose text can be shown to the user. Team
 * requests leave through two replaceable functions and throw while these are unset.
 */
#include "app/dialogs/people/PeopleClientAdapter.h"

#include "app/dialogs/people/ShellLookups.h"
#include "app/services/ClientEvents.h"

#include "base/Exception.h"
#include "client/assembly/ProtocolParts.h"
#include "client/contacts/FriendsPart.h"
#include "client/contacts/SearchResultRecord.h"
#include "client/core/UserDirectory.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelLogin.h"
#include "client/core/ZamtrelUser.h"
#include "client/info/ExInformation.h"
#include "client/info/InfoPart.h"

namespace zam::app {

namespace {

// Turns absent protocol parts into an exception, so the callers below can use the reference
// without a check.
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

PeopleClientAdapter::PeopleClientAdapter(TZamtrelClient &client, TClientEvents &events)
    : m_client(client)
    , m_events(events)
{
}

// The handlers of Attach capture this, so they have to be gone before the members are.
PeopleClientAdapter::~PeopleClientAdapter()
{
    ListenSearch({}, {});
    Detach();
}

void PeopleClientAdapter::SearchUsers(int type, const QString &keyword, const QString &area, int sex, int page,
                                      bool fuzzy)
{
    // A page below 1 is raised to 1 before the cast; -1 would otherwise become 4294967295.
    friends(m_client).SearchUsers(uint8_t(type), keyword, area, uint8_t(sex), uint32_t(std::max(page, 1)), fuzzy);
}

void PeopleClientAdapter::RequestServerList()
{
    m_client.RequestServerList();
}

QString PeopleClientAdapter::OwnServerID() const
{
    return m_client.LoginPart().ServerID.trimmed();
}

QString PeopleClientAdapter::OwnLogin() const
{
    return m_client.OwnLogin();
}

// Each call replaces the listeners of the previous one, and two empty functions just end the
// listening. The old handles are released first, so the old and new listeners are not registered
// together.
void PeopleClientAdapter::ListenSearch(std::function<void(int, int, int, const QList<SearchRow> &)> result,
                                       std::function<void(const QString &)> serverList)
{
    m_searchBorrow.reset();
    m_searchServerList.reset();
    if (!result && !serverList)
        return;
    // Taken even when only serverList was given, hence the test of result inside the handler.
    m_searchBorrow = m_events.Borrow(
        &TZamtrelClientEvents::OnSearchResult, [result](QObject *, int records, int pages, int page,
                                                        const std::vector<std::shared_ptr<TSearchResultRecord>> &list) {
            // The rows are copies, so the receiver keeps no client records. Null entries are
            // skipped, and records is passed on as reported, so it need not equal the number of
            // rows.
            QList<SearchRow> rows;
            for (const auto &r : list)
                if (r)
                    rows.append({r->LoginName, r->DisplayName, r->Description, r->LoginState, r->Sex});
            if (result)
                result(records, pages, page, rows);
        });
    if (serverList)
        m_searchServerList = m_events.Listen(&TZamtrelClientEvents::OnReceivedServerList,
                                             [serverList](QObject *, const QString &text) { serverList(text); });
}

void PeopleClientAdapter::Attach()
{
    // A second call changes nothing; registering again would report each event twice.
    if (!m_attached.empty())
        return;
    // One handler serves three events and passes on just the login, so the receiver fetches the
    // current data through FindUser. OnUserChanged is looked up when the event arrives and may
    // therefore be set after Attach.
    const auto changed = [this](QObject *, TZamtrelUser *user) {
        if (user && OnUserChanged)
            OnUserChanged(user->LoginName);
    };
    m_attached += m_events.Listen(&TZamtrelClientEvents::OnUserInformationReady, changed);
    m_attached += m_events.Listen(&TZamtrelClientEvents::OnUserExInformationReady, changed);
    m_attached += m_events.Listen(&TZamtrelClientEvents::OnHeadImageReady, changed);
    // The last server list names the servers in the information window.
    m_attached += m_events.Listen(&TZamtrelClientEvents::OnReceivedServerList, [this](QObject *, const QString &text) {
        m_serverList = text;
        // Leaves "\n" as the only line end, which is what KnownServers splits on.
        m_serverList.remove(QLatin1Char('\r'));
    });
}

// The stored server list survives, so KnownServers goes on answering from the last one received.
void PeopleClientAdapter::Detach()
{
    ListenSearch({}, {});
    m_attached.clear();
}

// Installs lookups that ask the views at each call, so a tree or a choice that changes later is
// picked up. serverName captures this and must not be called after the adapter is gone. Missing
// view functions are tolerated: no tree gives an empty path, and no moreUsersShown counts as
// false.
void PeopleClientAdapter::ConnectShellLookups(ShellViews views)
{
    branchPath = [tree = views.tree](const QString &login) {
        const TZamtrelContacterTreeView *t = tree ? tree() : nullptr;
        return t ? GetUserBranchPath(*t, login) : QString();
    };
    serverName = [this, views] {
        QList<TServerInfo> servers;
        for (const auto &[id, name] : KnownServers())
            servers.append({id, name});
        const QString own = OwnServerID();
        // Until another server is chosen, the page of more users shows the own one.
        const QString chosen = views.chosenServer ? views.chosenServer() : QString();
        return GetCurrentServerName(servers, chosen.isEmpty() ? own : chosen, own,
                                    views.moreUsersShown && views.moreUsersShown());
    };
}

// The text alternates a line with the id and a line with the name; blank lines before an id are
// skipped. "1\nHead\n\n2\nBranch\n" gives (1, Head) and (2, Branch). A blank line in the name's
// place is taken as an empty name.
QList<std::pair<QString, QString>> PeopleClientAdapter::KnownServers() const
{
    QList<std::pair<QString, QString>> out;
    const QStringList lines = m_serverList.split(QLatin1Char('\n'));
    // Requires a line after the id, so an id at the very end without a name is dropped and at(i +
    // 1) stays in range.
    for (int i = 0; i + 1 < lines.size();) {
        const QString id = lines.at(i).trimmed();
        if (id.isEmpty()) {
            ++i;
            continue;
        }
        out.append({id, lines.at(i + 1).trimmed()});
        i += 2;
    }
    return out;
}

// The order of the tests decides for a user in several lists: own first, then friend, then
// blacklist. A login found nowhere counts as a stranger.
UserRelation PeopleClientAdapter::Relation(const QString &loginName) const
{
    const TUserDirectory &users = m_client.ChatPart().Core.Users;
    // The own user is never a stranger to himself, whichever list the server put him in (or none).
    if (const TZamtrelUser *me = users.GetMyUser(); me && me->LoginName.compare(loginName, Qt::CaseInsensitive) == 0)
        return UserRelation::Own;
    if (users.FriendList.Contains(loginName))
        return UserRelation::Friend;
    if (users.Blacklist.Contains(loginName))
        return UserRelation::Blacklisted;
    return UserRelation::Stranger;
}

// Searches friends, blacklist and strangers in that order and takes the own record only if none of
// them has the login. On false, out is left untouched.
bool PeopleClientAdapter::FindUser(const QString &loginName, UserInformation &out) const
{
    const TUserDirectory &users = m_client.ChatPart().Core.Users;
    const TZamtrelUser *u = users.FriendList.Find(loginName);
    if (!u)
        u = users.Blacklist.Find(loginName);
    if (!u)
        u = users.StrangerList.Find(loginName);
    if (const TZamtrelUser *me = users.GetMyUser();
        !u && me && me->LoginName.compare(loginName, Qt::CaseInsensitive) == 0)
        u = me;
    if (!u)
        return false;
    // Copied field by field, so later changes of the record do not reach out; call again after
    // OnUserChanged.
    out.LoginName = u->LoginName;
    out.Caption = u->GetCaption();
    out.Signature = u->Watchword;
    out.Remark = u->Remark;
    out.RemarkTel = u->RemarkTel;
    out.RemarkMobile = u->RemarkMobile;
    out.Sex = u->Sex;
    out.LoginState = u->LoginState;
    out.Company = u->Company;
    out.Branch = u->Branch;
    out.Duty = u->Duty;
    out.Tel = u->Tel;
    out.Mobile = u->Mobile;
    out.ShortMobile = u->ShortMobile;
    out.Email = u->Email;
    out.OfficeID = u->OfficeID;
    out.Address = u->Address;
    out.HeadImageFile = u->GetHeadImageFileName();
    return true;
}

// Does nothing when not logged in, whereas RequestUserExInformation throws when the protocol parts
// are absent.
void PeopleClientAdapter::RequestUserInformation(const QString &loginName)
{
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (parts && m_client.Logined())
        parts->Info().RequestUserInformation(loginName, true);
}

void PeopleClientAdapter::RequestUserExInformation(const QString &loginName)
{
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (!parts)
        throw Exception(QStringLiteral("必须先登录"));
    parts->Info().RequestUserExInformation(loginName, false);
}

// Splits the edit over two services: name and signature go through the friends part, the remaining
// fields through the info part. An exception from the second leaves a name change that has already
// been sent.
void PeopleClientAdapter::SaveOwnInformation(const UserInformation &edited)
{
    m_client.CheckLogined();
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    TZamtrelUser *me = m_client.ChatPart().Core.Users.GetMyUser();
    if (!parts || !me)
        throw Exception(QStringLiteral("必须先登录"));
    // Name and signature share one request, so a change in either sends both.
    const QString name = edited.Caption.trimmed(), signature = edited.Signature.trimmed();
    if (name.compare(me->GetCaption(), Qt::CaseInsensitive) != 0 ||
        signature.compare(me->Watchword, Qt::CaseInsensitive) != 0)
        parts->Friends().ChangeWatchword(name, signature);
    // The fields the window does not show travel unchanged; the part sends nothing when nothing differs.
    TZamtrelUserExInformation ex = TZamtrelUserExInformation::Of(*me);
    // Starting from the own record and overwriting just the edited fields keeps the others from
    // being blanked.
    ex.Branch = edited.Branch.trimmed();
    ex.Duty = edited.Duty.trimmed();
    ex.OfficeID = edited.OfficeID.trimmed();
    ex.Tel = edited.Tel.trimmed();
    ex.ShortMobile = edited.ShortMobile.trimmed();
    ex.Mobile = edited.Mobile.trimmed();
    ex.Email = edited.Email.trimmed();
    ex.Address = edited.Address.trimmed();
    // A value outside 0 to 2 keeps the recorded one; -1 would turn into 255 in the cast.
    if (edited.Sex >= 0 && edited.Sex <= 2)
        ex.Sex = uint8_t(edited.Sex);
    parts->Info().ModifyUserExInformation(ex);
    // The server tells everybody else; the own record takes what was sent, so the program shows it from now on.
    TZamtrelUserExInformation::ApplyText(ex.ToText(), *me);
}

void PeopleClientAdapter::UploadHeadImage(const QString &jpegFile)
{
    m_client.CheckLogined();
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (!parts)
        throw Exception(QStringLiteral("必须先登录"));
    parts->Info().UploadHeadImage(jpegFile);
}

// This and the two setters after it hand the text on as given, without trimming it or comparing it
// with the present remark.
void PeopleClientAdapter::ChangeRemark(const QString &loginName, const QString &text)
{
    friends(m_client).ChangeRemark(loginName, text);
}

void PeopleClientAdapter::ChangeRemarkTel(const QString &loginName, const QString &text)
{
    friends(m_client).ChangeRemarkTel(loginName, text);
}

void PeopleClientAdapter::ChangeRemarkMobile(const QString &loginName, const QString &text)
{
    friends(m_client).ChangeRemarkMobile(loginName, text);
}

// The note is not shortened here; the window that sends it applies the limit.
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

// Throwing instead of returning silently lets the window report the failure and keep the typed
// note.
void PeopleClientAdapter::SendWebGroupApply(const QString &teamId, const QString &note)
{
    if (!sendWebGroupApply)
        noGroupService();
    sendWebGroupApply(teamId, note);
}

// The request window passes 0 for accepted and 1 for refused; the number goes on unchanged.
void PeopleClientAdapter::SendWebGroupApplyReply(const QString &teamId, const QString &loginName, int result,
                                                 const QString &reason)
{
    if (!sendWebGroupApplyReply)
        noGroupService();
    sendWebGroupApplyReply(teamId, loginName, result, reason);
}

} // namespace zam::app
