/*
 * Turns the server's branch and member frames into the client's branch lists and user lists, and
 * sends the requests for them. The constructor ties each command code to a handler; a handler
 * reads one page, adds or updates records, and acts on completion when the last page is in. Branch
 * trees live in this object, while users go into the shared TUserDirectory. Completing a branch
 * tree empties the list of branch members, and completing the user's own branches sends the
 * request for the friend list. Entries that cannot be used are skipped where the next one can
 * still be found; otherwise the rest of the page is dropped.
 */
#include "client/org/OrgPart.h"

#include "base/Gbk.h"
#include "base/Logging.h"
#include "client/core/ChatHost.h"
#include "client/core/UserDirectory.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/MessageFrame.h"
#include "client/settings/ClientFolders.h"

#include <QFile>

using namespace zam;

namespace {
constexpr int LinesPerBranch = 5;
constexpr int LinesPerOwnBranch = 3;
constexpr int LinesPerBranchMember = 9;
} // namespace

// Two command codes feed the first tree through the same handler, and MoreBranchList2 fills the
// second. The handlers capture this, so they must not be called after this object is gone; their
// registrations are collected in m_frameHandlers.
TZamtrelOrgPart::TZamtrelOrgPart(TZamtrelClient &owner, TUserDirectory &users, IZamtrelChatHost &userHost)
    : TZamtrelClientPart(owner)
    , m_users(users)
    , m_userHost(userHost)
{
    CommandIndex &index = client.Commands();
    m_frameHandlers += index.Register(cmd::MoreBranchList, [this](const QByteArray &p) { HandleBranchList(p, false); });
    m_frameHandlers +=
        index.Register(cmd::GetMoreBranchList, [this](const QByteArray &p) { HandleBranchList(p, false); });
    m_frameHandlers += index.Register(cmd::MoreBranchList2, [this](const QByteArray &p) { HandleBranchList(p, true); });
    m_frameHandlers += index.Register(cmd::UserBranches, [this](const QByteArray &p) { HandleUserBranches(p); });
    m_frameHandlers += index.Register(cmd::BranchUsers, [this](const QByteArray &p) { HandleFriendMembers(p); });
    m_frameHandlers += index.Register(cmd::GetMoreUserList, [this](const QByteArray &p) { HandleBranchMembers(p); });
    m_frameHandlers += index.Register(cmd::UsersBranch, [this](const QByteArray &p) { HandleUsersBranch(p); });
}

void TZamtrelOrgPart::sendFrame(const QByteArray &frame)
{
    client.SendServerFrame(frame);
}

template <typename Event> void TZamtrelOrgPart::fire(const Event &event)
{
    fireEvent(client.EventSender(), event);
}

// The reply carries the same command code and so lands in HandleBranchList as part of the first
// tree.
void TZamtrelOrgPart::SendGetMoreBranchList(const QString &ServerID, uint32_t ParentBranchID)
{
    sendFrame(MessageFrameWriter(cmd::GetMoreBranchList).s8(ServerID).u32(ParentBranchID).frame());
}

// The branch ids go before the server id here, the reverse of the order in SendGetMoreBranchList.
void TZamtrelOrgPart::SendGetMoreUserList(const QString &BranchIDs, const QString &ServerID)
{
    sendFrame(MessageFrameWriter(cmd::GetMoreUserList).s16(BranchIDs).s8(ServerID).frame());
}

// Starts a chain: once HandleUserBranches has the last page of own branches, it requests the
// friend list.
void TZamtrelOrgPart::SendGetUserBranches()
{
    sendFrame(MessageFrameWriter(cmd::GetUserBranches).frame());
}

// Collects one page of a branch tree and announces the tree when it is complete. Pages add to what
// earlier ones left, so a page with First 0 is what starts a reload. A total of 0 completes at
// once with an empty tree.
void TZamtrelOrgPart::HandleBranchList(const QByteArray &payload, bool secondTree)
{
    const PagedList list = PagedList::Read(payload);
    // A restart of the first tree empties the second as well, so the second tree's pages have to
    // come after it; a restart of the second leaves the first alone.
    if (list.First == 0) {
        if (!secondTree)
            BranchList.Clear();
        BranchList2.Clear();
    }
    TZamtrelBranchList &target = secondTree ? BranchList2 : BranchList;
    LineCursor lines(list.Lines);
    for (int i = 0; i < list.Count; ++i) {
        auto branch = std::make_unique<TZamtrelBranchInfo>();
        QString online, total;
        // Five lines make an entry. When one is absent the text has run out, so the loop stops and
        // keeps the entries already added.
        if (!lines.Next(branch->BranchID) || !lines.Next(branch->ParentID) || !lines.Next(branch->BranchName) ||
            !lines.Next(online) || !lines.Next(total)) {
            qCWarning(lcClient) << "branch list frame ends inside entry" << list.First + i;
            break;
        }
        // All five lines are consumed before these checks, so the cursor already stands at the
        // next entry and skipping this one cannot shift the rest.
        if (branch->BranchID.trimmed().isEmpty() || !ParseDecimal(online, branch->OnlineCount) ||
            !ParseDecimal(total, branch->TotalCount)) {
            // One bad entry must not cost the user the rest of the tree.
            qCWarning(lcClient) << "malformed branch entry" << list.First + i << "skipped";
            continue;
        }
        target.Add(std::move(branch));
    }
    // Complete when the list holds every branch, or when the last page came (a skipped entry never arrives).
    if (target.Count() >= list.Total || list.First + list.Count >= list.Total) {
        // With a total of 250, a page with First 200 and Count 50 gets here even if one entry was
        // skipped and the list holds only 249.
        fire(secondTree ? client.Events().OnGettedMoreBranchList2 : client.Events().OnGettedMoreBranchList);
        // The members of the old tree go; the views fetch them again for the branches they open.
        m_users.BranchUserList.Clear();
    }
}

// Collects the user's own branches and then requests the friend list. The request must go out even
// when entries were skipped or the text was cut short, since the next step depends on it.
void TZamtrelOrgPart::HandleUserBranches(const QByteArray &payload)
{
    const PagedList list = PagedList::Read(payload);
    if (list.First == 0)
        UserBranchList.Clear();
    // Local copies, because a text that ends early overrides both values below.
    int total = list.Total;
    bool lastPage = list.First + list.Count >= list.Total;
    LineCursor lines(list.Lines);
    for (int i = 0; i < list.Count; ++i) {
        auto branch = std::make_unique<TZamtrelBranchInfo>();
        branch->Flag = 1;
        if (!lines.Next(branch->BranchID) || !lines.Next(branch->ParentID) || !lines.Next(branch->BranchName)) {
            // The text ended early: what came is the whole list, and the login goes on with the friend list.
            total = UserBranchList.Count();
            lastPage = true;
            break;
        }
        if (branch->BranchID.trimmed().isEmpty()) {
            qCWarning(lcClient) << "own branch entry without an id skipped";
            continue;
        }
        UserBranchList.Add(std::move(branch));
    }
    // Of three entries on a single page, one without an id leaves a count of 2 against a total of
    // 3; lastPage still lets the request go.
    if (UserBranchList.Count() >= total || lastPage)
        sendFrame(MessageFrameWriter(cmd::GetFriendList).frame());
}

// Reports a user whose picture has a file name but no file on disk. An empty name means there is
// nothing to look for, and without a callback nothing happens.
void TZamtrelOrgPart::checkHeadImage(TZamtrelUser *user)
{
    const QString head = user->GetHeadImageFileName();
    if (!head.isEmpty() && !QFile::exists(head) && OnHeadImageMissing)
        OnHeadImageMissing(user->LoginName);
}

// Reads one entry of varying length: seven lines, eight more unless the state is stOffline, then
// the branch id, so 8 or 16 lines in all. On failure ok is false and the cursor may stand inside
// an entry, so the caller must not read on from there.
std::unique_ptr<TZamtrelUser> TZamtrelOrgPart::readFriendMember(LineCursor &lines, bool &ok)
{
    ok = false;
    QString name, state, leave, display, mobile, tel, email;
    if (!lines.Next(name) || !lines.Next(state) || !lines.Next(leave) || !lines.Next(display) || !lines.Next(mobile) ||
        !lines.Next(tel) || !lines.Next(email))
        return nullptr;
    int stateValue = 0;
    // Without the state the number of lines that follow is unknown: the rest of the frame cannot be read.
    if (!ParseDecimal(state, stateValue) || stateValue < 0 || stateValue > 255)
        return nullptr;
    auto user = std::make_unique<TZamtrelUser>(name.trimmed(), &m_userHost);
    user->LoginState = uint8_t(stateValue);
    user->LeaveMessage = leave;
    user->DisplayName = display;
    user->Mobile = mobile;
    user->Tel = tel;
    user->Email = email;
    // Runs before the block for users who are not offline, so there the frame's values are written
    // last.
    user->LoadCachedInformation();
    if (stateValue != stOffline) {
        QString watchword, type, hash, remark, remarkTel, remarkMobile, camera, microphone;
        if (!lines.Next(watchword) || !lines.Next(type) || !lines.Next(hash) || !lines.Next(remark) ||
            !lines.Next(remarkTel) || !lines.Next(remarkMobile) || !lines.Next(camera) || !lines.Next(microphone))
            return nullptr;
        user->Watchword = watchword;
        // A bad type does not cost the entry, as no line count depends on it: "300", "-1" and
        // "abc" all give 255.
        int typeValue = 255;
        user->HeadImageFileType =
            (ParseDecimal(type, typeValue) && typeValue >= 0 && typeValue <= 255) ? uint8_t(typeValue) : 255;
        // Only a digest names a file of the user's folder.
        user->HeadImageHashValue = TZamtrelClientFolders::SafeHashName(hash.trimmed());
        user->Remark = TUserDirectory::StripRemarkMarker(remark);
        user->RemarkTel = TUserDirectory::StripRemarkMarker(remarkTel);
        user->RemarkMobile = TUserDirectory::StripRemarkMarker(remarkMobile);
        // The comparison is exact and the line is not trimmed, so anything other than a plain "1"
        // means no device.
        user->HasCamera = camera == QLatin1String("1");
        user->HasMicrophone = microphone == QLatin1String("1");
    }
    if (!lines.Next(user->BranchID))
        return nullptr;
    ok = true;
    return user;
}

// Merges one page of members into the friend list. The event follows the last page even if reading
// that page stopped early, so listeners may see fewer users than the total.
void TZamtrelOrgPart::HandleFriendMembers(const QByteArray &payload)
{
    const PagedList list = PagedList::Read(payload);
    LineCursor lines(list.Lines);
    for (int i = 0; i < list.Count; ++i) {
        bool ok = false;
        std::unique_ptr<TZamtrelUser> user = readFriendMember(lines, ok);
        if (!ok) {
            qCWarning(lcClient) << "branch member list unreadable from entry" << list.First + i;
            break;
        }
        // A copy, because the user object may be moved into the friend list before the name is
        // last used.
        const QString name = user->LoginName;
        // Skipping is possible here, unlike after a failed read: the entry was read to its end and
        // the cursor is at the next one.
        if (name.isEmpty()) {
            qCWarning(lcClient) << "branch member without a name skipped";
            continue;
        }
        // Compared without case, so the host is given the server's spelling of the user's own
        // login.
        if (name.compare(client.OwnLogin(), Qt::CaseInsensitive) == 0)
            m_userHost.SetOwnLoginName(name);
        // The user already listed is updated in place, so what holds it (a view, a chat box) stays valid.
        TZamtrelUser *member = m_users.FriendList.Find(name);
        if (member)
            member->UpdateFrom(*user);
        else
            member = m_users.FriendList.Add(std::move(user));
        m_users.FindUser(name, false);
        checkHeadImage(member);
    }
    if (list.First + list.Count >= list.Total)
        fire(client.Events().OnGettedBranchUser);
}

// Builds a user from nine lines starting at index at; the caller must have checked that all nine
// exist. The strings are copies, so the user does not depend on the frame's text. Null rejects
// this entry alone, since the next one starts at a fixed distance.
std::unique_ptr<TZamtrelUser> TZamtrelOrgPart::readBranchMember(const std::vector<QStringView> &lines, size_t at)
{
    // Only the fields kept become strings; the state and the time are read from the frame's text.
    auto line = [&](size_t n) { return lines[at + n - 1]; };
    const QStringView name = line(1).trimmed();
    int state = 0;
    if (name.isEmpty() || !ParseDecimal(line(4), state) || state < 0 || state > 255)
        return nullptr;
    // A member list may carry tens of thousands of users: nothing is read from disk for them here.
    auto user = std::make_unique<TZamtrelUser>(name.toString(), &m_userHost, false);
    user->DisplayName = line(2).toString();
    user->BranchID = line(3).toString();
    user->LoginState = uint8_t(state);
    user->Tel = line(5).toString();
    user->Mobile = line(6).toString();
    user->Email = line(7).toString();
    // The result is not checked: an unreadable time does not reject the member.
    ParseDouble(line(8), user->SNSUpdateTime);
    user->LeaveMessage = line(9).toString();
    return user;
}

// Adds one page of organisation members. The list is not cleared at First 0, because members from
// several requests gather in it until a completed branch tree empties it. The room reserved
// therefore counts those already held: 200 held and 500 announced reserve 700.
void TZamtrelOrgPart::HandleBranchMembers(const QByteArray &payload)
{
    m_memberPage.Reread(payload);
    const PagedListText &list = m_memberPage;
    // The first frame tells how many follow: room for all of them at once.
    if (list.First == 0)
        m_users.BranchUserList.Reserve(m_users.BranchUserList.Count() + list.Total);
    for (int i = 0; i < list.Count; ++i) {
        const size_t at = size_t(i) * LinesPerBranchMember;
        // With 20 lines and a Count of 3, entries 0 and 1 are taken; entry 2 would need 27 lines,
        // so the loop ends.
        if (at + LinesPerBranchMember > list.Lines.size()) {
            qCWarning(lcClient) << "member list frame ends inside entry" << list.First + i;
            break;
        }
        std::unique_ptr<TZamtrelUser> fresh = readBranchMember(list.Lines, at);
        if (!fresh) {
            qCWarning(lcClient) << "malformed member entry" << list.First + i << "skipped";
            continue;
        }
        // When added is false, the copying below relies on fresh still owning the entry just read.
        const auto [member, added] = m_users.BranchUserList.AddIfAbsent(fresh);
        if (!added) {
            // Views hold the member: it stays the same object, its personal-space time stays.
            member->DisplayName = fresh->DisplayName;
            member->BranchID = fresh->BranchID;
            member->LoginState = fresh->LoginState;
            member->Tel = fresh->Tel;
            member->Mobile = fresh->Mobile;
            member->Email = fresh->Email;
            member->LeaveMessage = fresh->LeaveMessage;
        }
    }
    if (list.First + list.Count >= list.Total)
        fire(client.Events().OnGettedMoreUserList);
}

// Reads two blocks: pairs of user name and branch id, then triples of branch id, parent id and
// name. A blank name or id ends its block, and lines that do not fill a last group are ignored, so
// five lines give two pairs.
void TZamtrelOrgPart::HandleUsersBranch(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QStringList pairs = SplitLines(r.s16Bytes());
    const QStringList triples = SplitLines(r.s16Bytes());
    for (int at = 0; at + 1 < pairs.size(); at += 2) {
        const QString name = pairs[at].trimmed();
        if (name.isEmpty())
            break;
        const QString branchId = pairs[at + 1];
        TZamtrelUser *user = m_users.GetUser(name);
        if (!user)
            user = m_users.FriendList.Add(std::make_unique<TZamtrelUser>(name, &m_userHost));
        // Set on the object that was found, so one moved out of another list below carries its new
        // branch along.
        user->BranchID = branchId;
        // True also for a user created just above, who is already in the friend list.
        if (m_users.FriendList.Contains(user->LoginName))
            continue;
        // Each user object has one owning list: a temporary or stranger copy moves into the friend list; a member
        // of the organisation or address book stays where it is and the friend list gets its own copy.
        const QString key = user->LoginName;
        std::unique_ptr<TZamtrelUser> moved = m_users.TempUserList.Take(key);
        if (!moved)
            moved = m_users.StrangerList.Take(key);
        if (!moved) {
            moved = std::make_unique<TZamtrelUser>(key, &m_userHost, false);
            moved->UpdateFrom(*user);
            // The original stays in its own list, so the copy must not share its PtoPBox pointer.
            moved->PtoPBox = nullptr;
        }
        m_users.FriendList.Add(std::move(moved));
    }
    for (int at = 0; at + 2 < triples.size(); at += 3) {
        if (triples[at].trimmed().isEmpty())
            break;
        // A branch already listed is left untouched, so an own branch keeps its Flag of 1 and no
        // id is added twice.
        if (UserBranchList.Contains(triples[at]))
            continue;
        auto branch = std::make_unique<TZamtrelBranchInfo>();
        branch->BranchID = triples[at];
        branch->ParentID = triples[at + 1];
        branch->BranchName = triples[at + 2];
        branch->Flag = 0; // only the own branches of frame 113 carry 1
        UserBranchList.Add(std::move(branch));
    }
    fire(client.Events().OnUsersBranchReady);
}
