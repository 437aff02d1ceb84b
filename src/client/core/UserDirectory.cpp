/*
 * Turns friend, blacklist and presence frames into user objects held in six lists, and resolves a
 * login name to one of them. A friend list comes in frames: the first sets the old users aside,
 * each entry is parsed and merged into its old object or added as new, and the last one sets the
 * current user, loads the strangers and fires the events. FindUser ties the lists together: it
 * makes missing users and removes stranger or temporary duplicates. The lists own their users, so
 * a raw pointer lasts only as long as its entry.
 */
#include "client/core/UserDirectory.h"

#include "base/Exception.h"
#include "base/Gbk.h"
#include "base/IniFile.h"
#include "base/Logging.h"
#include "client/core/ChatHost.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/CommandDispatcher.h"
#include "client/protocol/MessageFrame.h"
#include "client/protocol/PagedList.h"
#include "client/settings/ClientFolders.h"
#include "client/settings/UserInfoCache.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QStringList>

using namespace zam;

// A snapshot: a cache file written after construction stays unknown to hasCache until the next
// friend list makes a new one.
struct TUserDirectory::UserFiles
{
    explicit UserFiles(const TUserContext &context)
    {
        const QString folder = context.UserInformationsPath();
        seenTimes.load(folder + QStringLiteral("SNSUpdateTime.ini"));
        const QStringList names = QDir(folder).entryList(QDir::Files);
        cached = QSet<QString>(names.begin(), names.end());
    }
    double seenTime(const QString &loginName) const
    {
        bool ok = false;
        const double v = seenTimes.readString(QStringLiteral("SNSUpdateTime"), loginName).toDouble(&ok);
        // Text that is not a number, an empty one included, counts as 2.0.
        return ok ? v : 2.0;
    }
    bool hasCache(const QString &loginName) const
    {
        return cached.contains(zam::settings::UserInfoCacheFileName(loginName));
    }

    IniFile seenTimes;
    QSet<QString> cached;
};

namespace {
constexpr int LinesPerFriend = 17;
const QString NoneMarker = QStringLiteral("NONE");
} // namespace

TUserDirectory::TUserDirectory(IZamtrelChatHost &host)
    : m_host(host)
{
}

void TUserDirectory::RegisterHandlers(CommandIndex &index)
{
    // The lambdas capture this, so they must not run once the directory is gone; their
    // registrations are held in the member m_frameHandlers.
    m_frameHandlers += index.Register(cmd::FriendList, [this](const QByteArray &p) { HandleFriendList(p); });
    m_frameHandlers +=
        index.Register(cmd::UserStateChanged, [this](const QByteArray &p) { HandleUserStateChanged(p); });
    m_frameHandlers += index.Register(cmd::DeleteFriend, [this](const QByteArray &p) { HandleFriendRemoved(p); });
    m_frameHandlers += index.Register(cmd::Blacklist, [this](const QByteArray &p) { HandleBlacklist(p); });
    m_frameHandlers += index.Register(cmd::AddedBlacklist, [this](const QByteArray &p) { HandleAddedBlacklist(p); });
    m_frameHandlers +=
        index.Register(cmd::RemoveFromBlacklist, [this](const QByteArray &p) { HandleRemovedBlacklist(p); });
}

// Ignores case and cuts once: "BossNONE" gives "Boss", "NONENONE" gives "NONE", and "NONE" alone
// gives an empty text.
QString TUserDirectory::StripRemarkMarker(const QString &value)
{
    // Only the one marker at the end is the sender's; a remark may itself hold the word.
    if (value.endsWith(NoneMarker, Qt::CaseInsensitive))
        return value.left(value.size() - NoneMarker.size());
    return value;
}

// With the prefix "corp", "li" is looked up as "corp+li", while "other+li" stays as it is. The
// online check comes before FindUser, so an offline call makes no temporary user; online, an
// unknown name yields a temporary user instead of null.
TZamtrelUser *TUserDirectory::GetUser(const QString &LoginName)
{
    QString name = LoginName;
    const QString prefix = m_host.DomainPrefix().trimmed();
    if (!prefix.isEmpty() && !name.contains(QLatin1Char('+')))
        name = prefix + QLatin1Char('+') + name;
    if (!m_host.IsOnline())
        return nullptr;
    TZamtrelUser *user = FindUser(name, false);
    // A listed user may still lack a display name; the cache is tried again on each lookup until
    // it supplies one.
    if (user && user->DisplayName.isEmpty())
        user->LoadCachedInformation();
    return user;
}

// The order of the lists decides which object a name means when several hold it. The temporary
// list is searched only when AddAsStranger is false. With it true, a name known only as temporary
// gets a new stranger object, and the temporary one is freed below, so pointers to it end here.
TZamtrelUser *TUserDirectory::FindUser(const QString &LoginName, bool AddAsStranger)
{
    TZamtrelUser *result = nullptr;
    for (TZamtrelUserList *list : {&FriendList, &BranchUserList, &AddrBookUserList, &Blacklist, &StrangerList}) {
        result = list->Find(LoginName);
        if (result)
            break;
    }
    if (!result) {
        if (AddAsStranger) {
            auto user = std::make_unique<TZamtrelUser>(LoginName, &m_host);
            user->LoadCachedInformation();
            result = StrangerList.Add(std::move(user));
            saveStrangers();
        } else {
            result = TempUserList.Find(LoginName);
            if (!result) {
                auto user = std::make_unique<TZamtrelUser>(LoginName, &m_host);
                user->LoadCachedInformation();
                result = TempUserList.Add(std::move(user));
            }
        }
    }
    // A name that reached a real list drops its stranger or temporary copy; the result is never one of those freed.
    // The copy's chat box stays the user's: a conversation begun with a stranger goes on with the friend.
    auto dropCopy = [&](TZamtrelUserList &list) {
        TZamtrelUser *copy = list.Find(LoginName);
        if (!copy || copy == result)
            return false;
        // A box the result already has wins over the copy's.
        if (!result->PtoPBox)
            result->PtoPBox = copy->PtoPBox;
        list.Remove(LoginName);
        return true;
    };
    // Branch and address-book entries do not count: a stranger who is also a branch member stays a
    // stranger, and a name found only in the branch list keeps its temporary copy.
    const bool inFriendOrBlack = FriendList.Contains(LoginName) || Blacklist.Contains(LoginName);
    if (inFriendOrBlack && dropCopy(StrangerList)) {
        saveStrangers();
        fireRemovedUser(LoginName);
    }
    if (inFriendOrBlack || StrangerList.Contains(LoginName))
        dropCopy(TempUserList);
    return result;
}

// Searches in the same order as FindUser, so both give the same object for a listed name, but
// leaves duplicates alone.
TZamtrelUser *TUserDirectory::FindExisting(const QString &LoginName) const
{
    for (const TZamtrelUserList *list :
         {&FriendList, &BranchUserList, &AddrBookUserList, &Blacklist, &StrangerList, &TempUserList}) {
        if (TZamtrelUser *user = list->Find(LoginName))
            return user;
    }
    return nullptr;
}

TZamtrelUser *TUserDirectory::GetMyUser() const
{
    return FriendList.Find(m_host.OwnLoginName());
}

// The own state is not changed here: m_state follows when the own user's state frame arrives. That
// handler copies AutoStateChosen into AutoStateActive, which is why the mark is cleared before
// sending.
void TUserDirectory::ChangeLoginState(uint8_t State, const QString &LeaveMessage)
{
    if (!m_host.IsOnline())
        return;
    AutoStateChosen = false;
    SendChangeLoginState(State, LeaveMessage);
}

void TUserDirectory::SendChangeLoginState(uint8_t State, const QString &LeaveMessage)
{
    MessageFrameWriter w(cmd::ChangeLoginState);
    w.u8(State);
    // HandleUserStateChanged reads the text by this same test, so the frame has no empty
    // placeholder for the other states.
    if (StateCarriesLeaveMessage(State))
        w.s8(LeaveMessage);
    m_host.SendServerFrame(w.frame());
}

void TUserDirectory::DeleteFriend(const QString &LoginName)
{
    if (!m_host.IsOnline())
        throw Exception(QStringLiteral("必须先登录"));
    SendDeleteFriend(LoginName.trimmed());
}

// Does not wait for the server: the friend is gone locally at once, and if the server sends the
// command back, HandleFriendRemoved finds nothing and fires no event. LoginName must not refer to
// the removed user's own field, since Remove frees that user before the name is written;
// DeleteFriend passes a trimmed copy.
void TUserDirectory::SendDeleteFriend(const QString &LoginName)
{
    FriendList.Remove(LoginName);
    m_host.SendServerFrame(MessageFrameWriter(cmd::DeleteFriend).s8(LoginName).frame());
}

// As with SendDeleteFriend, the name must outlive the user that Remove frees.
void TUserDirectory::SendRemoveFromBlacklist(const QString &LoginName)
{
    Blacklist.Remove(LoginName);
    m_host.SendServerFrame(MessageFrameWriter(cmd::RemoveFromBlacklist).s8(LoginName).frame());
}

void TUserDirectory::SendGetBlacklists()
{
    m_host.SendServerFrame(MessageFrameWriter(cmd::GetBlacklists).frame());
}

// Silent while there is no current user, that is, until the friend list is complete, and for a
// null user.
void TUserDirectory::fireUserInformationReady(TZamtrelUser *user)
{
    if (m_currentUser && user)
        fireEvent(m_host.EventSender(), m_host.Events().OnUserInformationReady, user);
}

void TUserDirectory::fireRemovedUser(const QString &loginName)
{
    m_host.RemovedUser(loginName);
}

void TUserDirectory::requestBasicInformation(const QString &loginName)
{
    // Asked by the client itself (flag 0); the name runs to the end of the payload.
    m_host.SendServerFrame(MessageFrameWriter(cmd::GetUserInformation).u8(0).bytes(gbkEncode(loginName)).frame());
}

std::unique_ptr<TZamtrelUser> TUserDirectory::readFriend(const std::vector<QStringView> &lines, size_t first,
                                                         const UserFiles &files)
{
    // Counts from 1, so line(17) is lines[first + 16]; the caller has checked that all 17 lines
    // exist.
    auto line = [&](size_t n) { return lines[first + n - 1]; };
    const QString name = line(1).trimmed().toString();
    bool ok = false;
    const int state = line(2).trimmed().toInt(&ok);
    // Only a missing name or a state outside 0 to 5 rejects the entry; the later numbers fall back
    // to a default instead.
    if (name.isEmpty() || !ok || state < 0 || state > 5)
        return nullptr;
    auto user = std::make_unique<TZamtrelUser>(name, &m_host, false);
    user->SNSSeenTime = files.seenTime(name);
    user->LoginState = uint8_t(state);
    // QSet::insert returns the equal element already present, and copying a QString shares its
    // buffer, so a repeated text costs no second allocation in the user.
    user->LeaveMessage = *m_repeatedTexts.insert(line(3).toString());
    user->DisplayName = line(4).toString();
    user->Mobile = line(5).toString();
    user->Tel = line(6).toString();
    user->Email = line(7).toString();
    const double sns = line(8).trimmed().toDouble(&ok);
    if (ok)
        user->SNSUpdateTime = sns;
    // The fields assigned after this call keep the frame's values whatever the cache holds;
    // loading at the end could put older values over them.
    if (files.hasCache(name))
        user->LoadCachedInformation();
    user->Watchword = line(9).toString();
    const int type = line(10).trimmed().toInt(&ok);
    // 255 marks an unusable type: "2" gives 2, while "300", "-1" and an empty line give 255.
    user->HeadImageFileType = (ok && type >= 0 && type <= 255) ? uint8_t(type) : 255;
    user->HeadImageHashValue = TZamtrelClientFolders::SafeHashName(line(11).trimmed().toString());
    user->Remark = StripRemarkMarker(line(12).toString());
    user->RemarkTel = StripRemarkMarker(line(13).toString());
    user->RemarkMobile = StripRemarkMarker(line(14).toString());
    // Compared untrimmed: only the exact text "1" means yes.
    user->HasCamera = line(15) == QLatin1String("1");
    user->HasMicrophone = line(16) == QLatin1String("1");
    user->BranchID = *m_repeatedTexts.insert(line(17).toString());
    return user;
}

// The header gives the total, the index of the first entry, the count and a last flag. With a
// total of 250 in frames of 100, first 0 starts the list, first 100 continues it, and 200 + 50
// reaches the total and completes it.
void TUserDirectory::HandleFriendList(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const int total = r.u16();
    const int first = r.u16();
    const int count = r.u16();
    const int last = r.u8();
    QElapsedTimer busy;
    busy.start();
    if (first == 0) {
        qCDebug(lcClient) << "friend list: first frame of" << total;
        m_listFrames = 0;
        m_listBusyNs = 0;
        // A new list: the users of the last one are kept aside and updated in place when they come again, so what
        // points at them stays valid; those not in the new list go when it is complete.
        m_previousFriends.Clear();
        m_repeatedTexts.clear();
        // Each Take removes the entry at index 0, so the loop ends when the list is empty. The
        // name is copied first because its user moves away.
        while (FriendList.Count() > 0) {
            const QString name = FriendList.At(0)->LoginName;
            m_previousFriends.Add(FriendList.Take(name));
        }
        // Holds back the user information events until the new list is complete.
        m_currentUser = nullptr;
        m_listFiles.reset();
    }
    // Views of the lines: most of the 17 lines of a friend are parsed or copied once, not kept as strings.
    const QByteArray gbk = r.restBytes();
    // The views in m_frameLines point into m_frameText, so the text must stay unchanged until the
    // loop below is done.
    gbkDecodeInto(m_frameText, gbk.constData(), gbk.size());
    SplitLineViews(m_frameText, m_frameLines);
    if (m_frameLines.empty())
        m_frameLines.emplace_back(); // an empty text is one empty line
    const std::vector<QStringView> &lines = m_frameLines;
    // A later frame also gets here without the files when ClearConnection or Clear dropped them in
    // between.
    if (!m_listFiles)
        m_listFiles = std::make_shared<const UserFiles>(*m_host.UserContext());
    // This second reference keeps the files alive through the loop even if something called from
    // it resets m_listFiles.
    const std::shared_ptr<const UserFiles> keep = m_listFiles;
    const UserFiles &files = *keep;
    for (int i = 0; i < count; ++i) {
        const size_t at = size_t(i) * LinesPerFriend;
        if (at + LinesPerFriend > lines.size()) {
            qCWarning(lcClient) << "friend list frame ends inside entry" << first + i;
            break;
        }
        std::unique_ptr<TZamtrelUser> user = readFriend(lines, at, files);
        if (!user) {
            // One bad entry must not cost the user the rest of the list.
            qCWarning(lcClient) << "malformed friend list entry" << first + i << "skipped";
            continue;
        }
        const QString name = user->LoginName;
        // A name that differs from the own one only in case is the own user; the list's spelling
        // is taken over.
        if (name.compare(m_host.OwnLoginName(), Qt::CaseInsensitive) == 0) {
            m_host.SetOwnLoginName(name);
            TZamtrelClientFolders::SetCurrentLoginName(name);
        }
        // The old object takes the new values and goes into the list; the parsed one is freed by
        // the move.
        if (std::unique_ptr<TZamtrelUser> known = m_previousFriends.Take(name)) {
            known->UpdateFrom(*user);
            user = std::move(known);
        }
        TZamtrelUser *added = FriendList.Add(std::move(user));
        // Called for its side effect: the name is a friend now, so its stranger or temporary copy
        // is dropped.
        FindUser(name, false);
        const QString head = added->GetHeadImageFileName();
        if (!head.isEmpty() && !QFile::exists(head))
            qCDebug(lcClient) << "head image of" << name << "not cached";
    }
    ++m_listFrames;
    m_listBusyNs += busy.nsecsElapsed();
    // Judged by the header and not by FriendList.Count(), so skipped entries cannot keep the list
    // from completing.
    if (first + count >= total || last == 1) {
        qCDebug(lcClient) << "friend list complete:" << FriendList.Count() << "users in" << m_listFrames << "frames,"
                          << m_listBusyNs / 1000000 << "ms read";
        friendListComplete();
    }
}

// The order matters: m_currentUser is set before loadStrangers, whose events would be held back
// without it, and the friends are all present by then, so a saved stranger who has become a friend
// is passed over.
void TUserDirectory::friendListComplete()
{
    m_previousFriends.Clear();
    m_listFiles.reset();
    TZamtrelUser *me = GetMyUser();
    if (!me) {
        // A list without the own entry: the own user is made from what the login knows, so nothing downstream
        // works without one.
        qCWarning(lcClient) << "friend list without the own user";
        me = FriendList.Add(std::make_unique<TZamtrelUser>(m_host.OwnLoginName(), &m_host));
    }
    m_currentUser = me;
    // The state chosen at login replaces the one the list gave for the own entry.
    m_state = m_host.ChosenLoginState();
    m_leaveMessage = m_host.ChosenLeaveMessage();
    me->LoginState = m_state;
    me->LeaveMessage = m_leaveMessage;
    m_host.SetOwnLoginName(me->LoginName);
    m_host.LoadUserSettings();
    if (!m_host.EnterpriseMode())
        loadStrangers();
    // An exception from the handler ends here, so OnFriendListComplete still runs.
    try {
        fireEvent(m_host.EventSender(), m_host.Events().OnGettedFriendList);
    } catch (const std::exception &e) {
        qCWarning(lcClient) << "friend list handler failed:" << e.what();
    }
    if (OnFriendListComplete)
        OnFriendListComplete();
}

// Hands over the complete list of names each time, so it has to be called after the list has
// changed.
void TUserDirectory::saveStrangers()
{
    QStringList names;
    for (int i = 0; i < StrangerList.Count(); ++i)
        names << StrangerList.At(i)->LoginName;
    m_host.SaveStrangerNames(names);
}

// Skips blank and repeated names and those that are friends or blacklisted by now. A blacklist
// that arrives later removes its names from the strangers itself.
void TUserDirectory::loadStrangers()
{
    for (const QString &n : m_host.LoadStrangerNames()) {
        const QString name = n.trimmed();
        if (name.isEmpty() || StrangerList.Contains(name) || FriendList.Contains(name) || Blacklist.Contains(name))
            continue;
        auto user = std::make_unique<TZamtrelUser>(name, &m_host);
        user->LoadCachedInformation();
        fireUserInformationReady(StrangerList.Add(std::move(user)));
    }
}

void TUserDirectory::HandleUserStateChanged(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString name = r.s8().trimmed();
    const uint8_t state = r.u8();
    const QString leave = StateCarriesLeaveMessage(state) ? r.s8() : QString();
    if (name.isEmpty() || state > stHidden)
        return;
    // An unknown name gets a temporary user here, so its state is kept as well.
    TZamtrelUser *user = FindUser(name, false);
    if (!user)
        return;
    // Tested before LoginState is overwritten below: only a change from offline to another state
    // asks the server for fresh information.
    if (user->LoginState == stOffline && state != stOffline)
        requestBasicInformation(user->LoginName);
    user->LoginState = state;
    user->LeaveMessage = leave;
    user->Flag1 = false;
    user->Flag2 = false;
    // The stored automatic response is forgotten once the user shows up in a visible state;
    // offline and hidden leave it as it is.
    if (state != stOffline && state != stHidden) {
        user->OfflineAutoResponseKnown = false;
        user->OfflineAutoResponseEnabled = false;
        user->OfflineAutoResponse.clear();
    }
    if (user->DisplayName.isEmpty())
        user->LoadCachedInformation();
    if (user == GetMyUser()) {
        AutoStateActive = AutoStateChosen;
        m_state = state;
        m_leaveMessage = leave;
    }
    fireUserInformationReady(user);
    // Comes after the information event has been fired, and a failure is logged without leaving
    // the frame handler.
    if (state == stOffline && OnUserOffline) {
        try {
            OnUserOffline(user);
        } catch (const std::exception &e) {
            qCWarning(lcClient) << "freeing the boxes of" << name << "failed:" << e.what();
        }
    }
}

void TUserDirectory::HandleFriendRemoved(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString name = r.s8().trimmed();
    if (FriendList.Remove(name))
        fireRemovedUser(name);
}

// The first frame empties the list and each one adds to it. With a total of 30 in frames of 20 and
// 10, the event waits for the second frame; a total of 0 fires it at once.
void TUserDirectory::HandleBlacklist(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const int total = r.u16();
    const int first = r.u16();
    r.u16(); // the count; the list is complete by its total
    if (first == 0)
        Blacklist.Clear();
    const QStringList lines = gbkDecode(r.restBytes()).split(QLatin1Char('\n'));
    for (const QString &l : lines) {
        const QString name = l.trimmed();
        if (name.isEmpty())
            continue;
        Blacklist.Add(std::make_unique<TZamtrelUser>(name, &m_host));
        if (StrangerList.Remove(name))
            fireRemovedUser(name);
    }
    if (Blacklist.Count() >= total) {
        // Left until the list is complete, so every blacklisted user has had its cache read before
        // the event is fired.
        for (int i = 0; i < Blacklist.Count(); ++i)
            Blacklist.At(i)->LoadCachedInformation();
        fireEvent(m_host.EventSender(), m_host.Events().OnGettedBlacklists);
    }
}

void TUserDirectory::HandleAddedBlacklist(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString name = r.s8().trimmed();
    // A repeated notice ends here, so the deletion and the events do not go out twice.
    if (name.isEmpty() || Blacklist.Contains(name))
        return;
    TZamtrelUser *user = Blacklist.Add(std::make_unique<TZamtrelUser>(name, &m_host));
    user->LoadCachedInformation();
    // Blacklisting a friend also ends the friendship on the server; the frame goes out only if the
    // name was in the friend list. The blacklist entry already exists, so a lookup made during the
    // removed event finds it.
    if (FriendList.Remove(name)) {
        m_host.SendServerFrame(MessageFrameWriter(cmd::DeleteFriend).s8(name).frame());
        fireRemovedUser(name);
    }
    if (StrangerList.Remove(name))
        fireRemovedUser(name);
    fireEvent(m_host.EventSender(), m_host.Events().OnAddedBlacklists, name);
    fireUserInformationReady(user);
}

// The removed event fires even when the name is not listed, since SendRemoveFromBlacklist has
// usually taken it out already. GetUser then finds the user in another list or makes a temporary
// one; its null while offline is ignored by fireUserInformationReady.
void TUserDirectory::HandleRemovedBlacklist(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString name = r.s8().trimmed();
    Blacklist.Remove(name);
    fireRemovedUser(name);
    fireUserInformationReady(GetUser(name));
}

void TUserDirectory::ClearConnection()
{
    // Points into FriendList, so it is reset before that list frees its users.
    m_currentUser = nullptr;
    // The boxes of the connection are gone: no kept user may still point at one.
    for (TZamtrelUserList *kept : {&BranchUserList, &AddrBookUserList}) {
        for (int i = 0; i < kept->Count(); ++i)
            kept->At(i)->PtoPBox = nullptr;
    }
    m_previousFriends.Clear();
    m_listFiles.reset();
    FriendList.Clear();
    Blacklist.Clear();
    StrangerList.Clear();
    TempUserList.Clear();
}

// Frees the branch and address-book users too, so no box pointers need resetting as in
// ClearConnection.
void TUserDirectory::Clear()
{
    m_currentUser = nullptr;
    m_previousFriends.Clear();
    m_listFiles.reset();
    FriendList.Clear();
    BranchUserList.Clear();
    AddrBookUserList.Clear();
    Blacklist.Clear();
    StrangerList.Clear();
    TempUserList.Clear();
}
