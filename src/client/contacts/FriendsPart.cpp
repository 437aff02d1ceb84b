/*
 * Turns the user's contact actions into server frames, and the server's answers into records and
 * client events. A request returns once its frame is handed over; the results handled here arrive
 * later, through the handlers the constructor registers. AddFriend and AnswerAddFriendRequest
 * check the login and trim the name, then leave the frame to SendAddFriend and
 * SendAnswerAddFriend, which make no login check themselves. Two members link calls to later
 * frames: m_keyWord decides which search answers are still wanted, and m_friendRequests decides
 * whether a friend request may go out as mutual.
 */
#include "client/contacts/FriendsPart.h"

#include "base/Digests.h"
#include "base/Exception.h"
#include "base/Gbk.h"
#include "base/Logging.h"
#include "client/core/ChatHost.h"
#include "client/core/UserDirectory.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/MessageFrame.h"
#include "client/protocol/PagedList.h"
#include "client/settings/ClientSettings.h"

using namespace zam;

namespace {
// In this order: login name, sex, display name, description, login state.
constexpr int LinesPerSearchRecord = 5;
// In this order: login name, display name, branch, login state, telephone, mobile, leave message.
constexpr int LinesPerSearchUser = 7;
// Ends each remark value on the wire, so an empty remark travels as "NONE" and not as an empty
// line.
const QLatin1String RemarkMarker("NONE");
} // namespace

TZamtrelFriendsPart::TZamtrelFriendsPart(TZamtrelClient &owner, TUserDirectory &users, IZamtrelChatHost &userHost)
    : TZamtrelClientPart(owner)
    , m_users(users)
    , m_userHost(userHost)
{
    // The lambdas capture this, so they must not run once the part is gone. What Register returns
    // is kept in m_frameHandlers, which is declared last in the class and therefore destroyed
    // before the members the handlers use.
    CommandIndex &index = client.Commands();
    m_frameHandlers += index.Register(cmd::SearchResult, [this](const QByteArray &p) { HandleSearchResult(p); });
    m_frameHandlers += index.Register(cmd::SearchUser, [this](const QByteArray &p) { HandleSearchUser(p); });
    m_frameHandlers +=
        index.Register(cmd::AddFriendRequest, [this](const QByteArray &p) { HandleAddFriendRequest(p); });
    m_frameHandlers +=
        index.Register(cmd::AddFriendResponse, [this](const QByteArray &p) { HandleAddFriendResponse(p); });
    m_frameHandlers += index.Register(cmd::ChangeRemark, [this](const QByteArray &p) { HandleRemark(p); });
    m_frameHandlers +=
        index.Register(cmd::ChangePasswordResult, [this](const QByteArray &p) { HandleChangePasswordResult(p); });
}

// Defined here because the header only forward-declares TZamtrelUser, and destroying the
// unique_ptr list needs the complete type.
TZamtrelFriendsPart::~TZamtrelFriendsPart() = default;

QString TZamtrelFriendsPart::BlockedTag()
{
    return QString::fromUtf8("被阻止（您在对方的黑名单中）");
}

void TZamtrelFriendsPart::SearchUsers(uint8_t SearchType, const QString &Keyword, const QString &Area, uint8_t Sex,
                                      uint32_t PageIndex, bool Fuzzy)
{
    client.CheckLogined();
    // The wire order differs from the parameter order: the page and the fuzzy flag come before sex
    // and area.
    send(MessageFrameWriter(cmd::SearchUsers)
             .u8(SearchType)
             .s8(Keyword)
             .u32(PageIndex)
             .u8(Fuzzy ? 1 : 0)
             .u8(Sex)
             .s8(Area)
             .frame());
}

void TZamtrelFriendsPart::SendSearchUser(const QString &Keyword, const QString &ServerID)
{
    send(MessageFrameWriter(cmd::SearchUser).s8(ServerID).s8(Keyword).frame());
    // HandleSearchUser compares the keyword echoed by the server with this one, so a new search
    // makes the answers to earlier, different keywords stale. The hits already found stay until
    // the first part of the new answer arrives.
    m_keyWord = Keyword;
}

// Refuses the own name and an existing friend by exception, before anything is sent. The friend
// list is not changed here: the new friend is added by HandleAddFriendResponse when the other side
// accepts.
void TZamtrelFriendsPart::AddFriend(const QString &LoginName, const QString &Tag, bool Mutual)
{
    client.CheckLogined();
    const QString name = LoginName.trimmed();
    if (name.compare(client.OwnLogin(), Qt::CaseInsensitive) == 0)
        throw Exception(QString::fromUtf8("不能添加自己"));
    if (m_users.FriendList.Contains(name))
        throw Exception(QString::fromUtf8("%1 已在列表中").arg(name));
    SendAddFriend(name, Tag, Mutual);
}

void TZamtrelFriendsPart::SendAddFriend(const QString &LoginName, const QString &Tag, bool Mutual)
{
    // Mutual only answers a request the user really made.
    const bool mutual = Mutual && m_friendRequests.contains(LoginName, Qt::CaseInsensitive);
    // The flag is 1 only if HandleAddFriendRequest has recorded a request from this name;
    // otherwise a Mutual of true goes out as 0 without an error.
    send(MessageFrameWriter(cmd::AddFriendRequest).s8(LoginName).s8(Tag).u8(mutual ? 1 : 0).frame());
}

void TZamtrelFriendsPart::AnswerAddFriendRequest(const QString &LoginName, const QString &Tag, bool Accepted)
{
    client.CheckLogined();
    SendAnswerAddFriend(LoginName.trimmed(), Tag, Accepted);
}

void TZamtrelFriendsPart::SendAnswerAddFriend(const QString &LoginName, const QString &Tag, bool Accepted)
{
    send(MessageFrameWriter(cmd::AddFriendResponse).s8(LoginName).u8(Accepted ? 1 : 0).s8(Tag).frame());
}

// The frame carries all three remarks at once, so the two that do not change are filled in from
// the user record. The parameter which indexes the array directly and must be 0, 1 or 2. With
// "Bob", "" and "5" stored, setting the telephone to "12" sends "BobNONE", "12NONE" and "5NONE",
// joined by LF. The record itself is left alone; HandleRemark updates it when a remark frame comes
// in. An unknown user sends nothing.
void TZamtrelFriendsPart::sendRemarks(const QString &LoginName, int which, const QString &value)
{
    client.CheckLogined();
    TZamtrelUser *user = m_users.GetUser(LoginName);
    if (!user)
        return;
    QString values[] = {user->Remark, user->RemarkTel, user->RemarkMobile};
    // LF separates the three values, so one inside the new text would shift the values after it.
    values[which] = QString(value).remove(QLatin1Char('\n'));
    QStringList lines;
    for (const QString &v : values)
        lines << v + RemarkMarker;
    send(MessageFrameWriter(cmd::ChangeRemark).s8(user->LoginName).s8(lines.join(QLatin1Char('\n'))).frame());
}

void TZamtrelFriendsPart::ChangeRemark(const QString &LoginName, const QString &Remark)
{
    sendRemarks(LoginName, 0, Remark);
}

void TZamtrelFriendsPart::ChangeRemarkTel(const QString &LoginName, const QString &RemarkTel)
{
    sendRemarks(LoginName, 1, RemarkTel);
}

void TZamtrelFriendsPart::ChangeRemarkMobile(const QString &LoginName, const QString &RemarkMobile)
{
    sendRemarks(LoginName, 2, RemarkMobile);
}

void TZamtrelFriendsPart::ChangePassword(const QString &OldPassword, const QString &NewPassword)
{
    client.CheckLogined();
    // Both passwords are trimmed before hashing, so spaces at either end never count. Any other
    // place that hashes a password for comparison has to trim it the same way.
    send(MessageFrameWriter(cmd::ChangePassword)
             .s8(StringToMD5Hex(OldPassword.trimmed()))
             .s8(StringToMD5Hex(NewPassword.trimmed()))
             .frame());
}

void TZamtrelFriendsPart::ChangeWatchword(const QString &DisplayName, const QString &Watchword)
{
    client.CheckLogined();
    // An inner LF is dropped, not replaced by a space: "a\nb" is sent as "ab".
    auto clean = [](const QString &v) { return QString(v).remove(QLatin1Char('\n')).trimmed(); };
    send(MessageFrameWriter(cmd::ChangeWatchword).s8(clean(DisplayName)).s8(clean(Watchword)).frame());
}

void TZamtrelFriendsPart::RequestStrangerInfo(const QString &LoginName)
{
    client.CheckLogined();
    send(MessageFrameWriter(cmd::GetStrangerInfo).s8(LoginName).frame());
}

void TZamtrelFriendsPart::SendQueryUser(const QString &LoginName)
{
    send(MessageFrameWriter(cmd::QueryUser).s8(LoginName).frame());
}

void TZamtrelFriendsPart::HandleSearchResult(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const int records = int(r.u32());
    const int pages = int(r.u32());
    const int page = int(r.u32());
    QStringList lines = SplitLines(r.restBytes());
    if (!lines.isEmpty())
        lines.removeLast(); // the text ends with LF
    std::vector<std::shared_ptr<TSearchResultRecord>> found;
    // Only complete groups are read: with 12 lines, records start at 0 and 5, and the last two
    // lines are ignored.
    for (int at = 0; at + LinesPerSearchRecord <= lines.size(); at += LinesPerSearchRecord) {
        auto record = std::make_shared<TSearchResultRecord>();
        record->LoginName = lines[at];
        int sex = 2;
        // An unreadable or out-of-range sex becomes 2 and the row is kept, while a bad login state
        // below drops the whole row. A dropped row still advances by five lines, so the next one
        // stays aligned.
        record->Sex = (ParseDecimal(lines[at + 1], sex) && sex >= 0 && sex <= 255) ? uint8_t(sex) : 2;
        record->DisplayName = lines[at + 2];
        record->Description = lines[at + 3];
        int state = 0;
        if (!ParseDecimal(lines[at + 4], state) || state < 0 || state > 255) {
            qCWarning(lcClient) << "malformed search result skipped";
            continue;
        }
        record->LoginState = uint8_t(state);
        found.push_back(std::move(record));
    }
    // The totals are passed on as the server sent them, so found can hold fewer rows than they
    // suggest.
    fireEvent(client.EventSender(), client.Events().OnSearchResult, records, pages, page, found);
}

// Collects one answer that may be spread over several frames. Each frame gives the total, the
// index of its first hit and its own hit count; the hits pile up in m_searchUsers, and the event
// fires when the last part is in. With a total of 120, the frame with first 100 and count 20
// completes the list.
void TZamtrelFriendsPart::HandleSearchUser(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString echo = r.s8();
    const int total = r.u16();
    const int first = r.u16();
    const int count = r.u16();
    // An answer to an older keystroke.
    if (echo.trimmed() != m_keyWord.trimmed())
        return;
    // Frees the users of the previous search, so pointers taken from SearchUserList end here.
    if (first == 0)
        m_searchUsers.clear();
    const QStringList lines = SplitLines(r.restBytes());
    for (int i = 0; i < count; ++i) {
        const int at = i * LinesPerSearchUser;
        // The text may hold fewer lines than count promises; the hits that are complete are kept.
        if (at + LinesPerSearchUser > lines.size())
            break;
        int state = 0;
        const QString name = lines[at].trimmed();
        if (name.isEmpty() || !ParseDecimal(lines[at + 3], state) || state < 0 || state > 255) {
            qCWarning(lcClient) << "malformed search hit skipped";
            continue;
        }
        auto user = std::make_unique<TZamtrelUser>(name, &m_userHost, false);
        user->DisplayName = lines[at + 1];
        user->BranchID = lines[at + 2];
        user->LoginState = uint8_t(state);
        user->Tel = lines[at + 4];
        user->Mobile = lines[at + 5];
        user->LeaveMessage = lines[at + 6];
        m_searchUsers.push_back(std::move(user));
    }
    // Uses the announced count, not the number of hits stored, so a skipped hit cannot hold back
    // the event. The event carries no list: receivers read SearchUserList.
    if (first + count >= total)
        fireEvent(client.EventSender(), client.Events().OnSearchUserResult);
}

void TZamtrelFriendsPart::HandleAddFriendRequest(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString name = r.s8();
    const QString tag = r.s8();
    // A blacklisted requester is refused at once; the user sees no event and the name is not
    // recorded, so it cannot make a later request mutual.
    if (m_users.Blacklist.Contains(name)) {
        SendAnswerAddFriend(name, BlockedTag(), false);
        return;
    }
    // A name is recorded once whatever its letter case, but the event below fires for every
    // request.
    if (!m_friendRequests.contains(name, Qt::CaseInsensitive))
        m_friendRequests << name;
    fireEvent(client.EventSender(), client.Events().OnAddFriendRequest, name, tag);
}

// On acceptance the friend is created and listed before the other lists are tidied. The event
// fires last and in every case, also for a refusal or for a name that already is a friend, so its
// handlers find the lists up to date.
void TZamtrelFriendsPart::HandleAddFriendResponse(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString name = r.s8().trimmed();
    const bool accepted = r.u8() == 1;
    const QString tag = r.s8();
    if (accepted && !name.isEmpty() && !m_users.FriendList.Contains(name)) {
        auto user = std::make_unique<TZamtrelUser>(name, &m_userHost);
        user->LoginState = stOffline;
        // The list takes ownership and user is empty from here on, so the steps below work with
        // the name.
        m_users.FriendList.Add(std::move(user));
        if (m_users.Blacklist.Contains(name)) {
            m_users.SendRemoveFromBlacklist(name);
            m_userHost.RemovedUser(name);
        }
        // Drops the stranger (announced as removed) and temporary copies; a chat box begun with them stays.
        m_users.FindUser(name, false);
        // The new record holds just the name and the offline state, so the rest is requested from
        // the server. The name goes as GBK bytes here, unlike the s8 fields of the other frames.
        send(MessageFrameWriter(cmd::GetUserInformation).u8(1).bytes(gbkEncode(name)).frame());
    }
    fireEvent(client.EventSender(), client.Events().OnAddFriendResponse, name, tag, accepted);
}

void TZamtrelFriendsPart::HandleRemark(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString name = r.s8();
    const QStringList lines = r.s8().split(QLatin1Char('\n'));
    TZamtrelUser *user = m_users.FindUser(name, false);
    if (!user)
        return;
    TCardText *fields[] = {&user->Remark, &user->RemarkTel, &user->RemarkMobile};
    // The order matches sendRemarks. If fewer than three lines arrive, the remaining fields keep
    // their values.
    for (int i = 0; i < 3 && i < lines.size(); ++i)
        *fields[i] = TUserDirectory::StripRemarkMarker(lines[i]);
    if (m_users.GetCurrentUser())
        fireEvent(client.EventSender(), client.Events().OnUserInformationReady, user);
    // A failed save is only logged; the new remarks stay in memory.
    if (!user->SaveCachedInformation())
        qCWarning(lcClient) << "remarks of" << name << "not cached";
}

void TZamtrelFriendsPart::HandleChangePasswordResult(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const bool changed = r.u8() == 1;
    QString password;
    // The password text is read only after a success; a refusal passes an empty one to the event.
    // An exception from the settings is caught because the server has already changed the password
    // and the event must still report it.
    if (changed) {
        password = r.s8();
        // The saved password is the old one: it must not log in again by itself.
        try {
            client.Settings().ClearSavedPassword();
        } catch (const std::exception &e) {
            qCWarning(lcClient) << "client configuration not written after the password change:" << e.what();
        }
    }
    qCInfo(lcClient) << "password change" << (changed ? "accepted" : "refused");
    fireEvent(client.EventSender(), client.Events().OnChangePasswordResult, changed, password);
}
