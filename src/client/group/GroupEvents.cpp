// The incoming events of the group service: one handler per name, in the order of EventNames().

#include "client/group/Group.h"

#include "base/Logging.h"
#include "client/group/GroupText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Ids and flags arrive as texts or numbers depending on the service's mood; both read the same.
QString text(const QJsonValue &v)
{
    // Text is returned unchanged, so an id sent as "42" and one sent as 42 compare equal
    // afterwards.
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers are printed as integers because QString::number(double) keeps six
        // significant digits: 1234567 would turn into "1.23457e+06" and no longer match its id. A
        // fraction such as 1.5 takes the line below and gives "1.5".
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, a missing key, an array or an object reads as an empty text, which is why callers test
    // for isEmpty() instead of checking the JSON type.
    return {};
}

QString text(const QJsonObject &o, const char *key)
{
    return text(o.value(QLatin1String(key)));
}

// Missing values, 0, "", "0" and "false" in any letter case count as false. Any other text is
// true, so "1" and "no" both are.
bool truthy(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    if (v.isString())
        return !v.toString().isEmpty() && v.toString() != QLatin1String("0") &&
               v.toString().compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    return false;
}

// A missing key or a value of another type gives an empty array, so the loops over it simply do
// not run.
QJsonArray array(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toArray();
}

} // namespace

// A name and its handler are tied only by position: index 24 is "file.upload.response" here and
// FileUploadResponse in Handlers(). Insert, move or delete an entry in both lists together.
const QStringList &TGroup::EventNames()
{
    static const QStringList names{
        QStringLiteral("group.subscribe.response"),      QStringLiteral("group.add.response"),
        QStringLiteral("group.remove.response"),         QStringLiteral("group.say.response"),
        QStringLiteral("group.say.broadcast"),           QStringLiteral("group.info.response"),
        QStringLiteral("group.member.add.response"),     QStringLiteral("group.member.remove.response"),
        QStringLiteral("group.add.broadcast"),           QStringLiteral("group.remove.broadcast"),
        QStringLiteral("group.member.add.broadcast"),    QStringLiteral("group.member.remove.broadcast"),
        QStringLiteral("group.member.leave.response"),   QStringLiteral("group.member.leave.broadcast"),
        QStringLiteral("group.manager.add.response"),    QStringLiteral("group.manager.add.broadcast"),
        QStringLiteral("group.manager.remove.response"), QStringLiteral("group.update.response"),
        QStringLiteral("group.update.broadcast"),        QStringLiteral("group.manager.remove.broadcast"),
        QStringLiteral("group.search.response"),         QStringLiteral("group.member.apply.confirm"),
        QStringLiteral("group.member.apply.response"),   QStringLiteral("group.file.broadcast"),
        QStringLiteral("file.upload.response"),          QStringLiteral("group.member.update.response"),
        QStringLiteral("group.member.update.broadcast"),
    };
    return names;
}

const std::vector<TGroup::Handler> &TGroup::Handlers()
{
    static const std::vector<Handler> handlers{
        &TGroup::SubscribeResponse,     &TGroup::AddResponse,
        &TGroup::RemoveResponse,        &TGroup::SayResponse,
        &TGroup::SayBroadcast,          &TGroup::InfoResponse,
        &TGroup::MemberAddResponse,     &TGroup::MemberRemoveResponse,
        &TGroup::AddBroadcast,          &TGroup::RemoveBroadcast,
        &TGroup::MemberAddBroadcast,    &TGroup::MemberRemoveBroadcast,
        &TGroup::MemberLeaveResponse,   &TGroup::MemberLeaveBroadcast,
        &TGroup::ManagerAddResponse,    &TGroup::ManagerAddBroadcast,
        &TGroup::ManagerRemoveResponse, &TGroup::UpdateResponse,
        &TGroup::UpdateBroadcast,       &TGroup::ManagerRemoveBroadcast,
        &TGroup::SearchResponse,        &TGroup::MemberApplyConfirm,
        &TGroup::MemberApplyResponse,   &TGroup::FileBroadcast,
        &TGroup::FileUploadResponse,    &TGroup::MemberUpdateResponse,
        &TGroup::MemberUpdateBroadcast,
    };
    // Compares the lengths only, and only in builds where Q_ASSERT is active; two swapped entries
    // pass unnoticed.
    Q_ASSERT(handlers.size() == size_t(EventNames().size()));
    return handlers;
}

// Null stands both for an event without an id and for a group that is not in the list, so callers
// need a single check to ignore either.
TZamtrelTeamNew *TGroup::FindTeam(const QJsonObject &args, const char *key) const
{
    const QString id = text(args, key);
    return id.isEmpty() ? nullptr : m_teamList.Find(id);
}

// Handlers that learn only that something changed come here instead of patching the list; the full
// details are stored by InfoResponse. Events without an id end here quietly.
void TGroup::RequestInfoOf(const QString &groupId)
{
    if (!groupId.isEmpty())
        m_mainForm.RequestWebGroupInfo(groupId);
}

// While LoginName is unset nothing matches. Without that test an event lacking a login would
// compare equal to it and end the group for this user.
bool TGroup::IsOwnLogin(const QString &login) const
{
    return !LoginName.isEmpty() && login.compare(LoginName, Qt::CaseInsensitive) == 0;
}

// Both endings drop the group from the list; how only selects which notice the main window gets.
void TGroup::EndGroup(const QString &groupId, GroupEnd how)
{
    // The main window still finds the group in TeamList while it is told.
    if (how == GroupEnd::Disbanded)
        m_mainForm.WebGroupDisbanded(groupId);
    else
        m_mainForm.WebGroupQuitted(groupId);
    m_teamList.Remove(groupId);
}

// Names are handled in order until the own login turns up. With own login "me" and the names ann,
// me, bob: ann is removed and the item refreshed, then the whole group ends as ownRemoval says and
// bob is never looked at.
void TGroup::RemoveMembers(const QString &groupId, const QJsonArray &logins, GroupEnd ownRemoval)
{
    for (const QJsonValue &v : logins) {
        // The group may be gone after the own name: look it up for every name.
        TZamtrelTeamNew *team = m_teamList.Find(groupId);
        if (!team)
            return;
        const QString login = text(v);
        if (IsOwnLogin(login)) {
            EndGroup(groupId, ownRemoval);
            return;
        }
        team->RemoveMemberByLogin(login);
        m_mainForm.UpdateWebGroupItem(groupId);
    }
}

// Serves the responses as well as the broadcasts for managers, so the same change may be applied
// twice. The list is adjusted at once and the group's details are then asked for again, even when
// "managers" was empty.
void TGroup::ApplyManagers(const QJsonObject &args, bool add)
{
    TZamtrelTeamNew *team = FindTeam(args);
    if (!team)
        return;
    for (const QJsonValue &v : array(args, "managers")) {
        const QString id = text(v);
        if (id.isEmpty())
            continue;
        // Only adding needs the look at the present list: it keeps a manager named by both a
        // response and a broadcast from being entered twice.
        if (!add)
            team->RemoveManager(id);
        else if (!team->ManagerList().contains(id))
            team->AppendManager(id);
    }
    RequestInfoOf(team->ID);
}

// Touches members already known and skips other ids. An entry without "alias" reads as an empty
// text and so clears the alias.
void TGroup::ApplyMemberAliases(const QJsonObject &args)
{
    TZamtrelTeamNew *team = FindTeam(args);
    if (!team)
        return;
    for (const QJsonValue &v : array(args, "users")) {
        const QJsonObject user = v.toObject();
        if (TZamtrelTeamItem *member = team->FindMember(text(user, "id")))
            member->Alias = text(user, "alias");
    }
    m_mainForm.UpdateWebGroupItem(team->ID);
}

// Hash and file name both come from the service, so each must pass its check before the main
// window is asked to fetch anything. The name passed on is the one safePictureName returned, not
// the raw one; the log gets shortened texts.
void TGroup::DownloadPicture(const QString &hash, const QString &file)
{
    const auto name = zam::group::safePictureName(file);
    if (!zam::group::isHexHash(hash) || !name) {
        qCInfo(lcGroup) << "group picture refused: hash" << hash.left(40) << "file" << file.left(80);
        return;
    }
    m_mainForm.DownloadWebGroupFile(hash, *name, 0);
}

// ---- the event table ----------------------------------------------------------------------------------------------

void TGroup::SubscribeResponse(const QJsonObject &args)
{
    // Checked before the list is cleared: an answer without a "groups" array leaves the known
    // groups alone, while an empty array does empty the list.
    const QJsonValue groups = args.value(QLatin1String("groups"));
    if (!groups.isArray())
        return;
    m_teamList.Clear();
    for (const QJsonValue &v : groups.toArray()) {
        const QString id = text(v);
        if (id.isEmpty())
            continue;
        // Only the id is known at this point. The group joins the list before its details are
        // requested, and InfoResponse fills in the rest.
        m_teamList.Add(id);
        if (m_onRequestGroupInfo)
            m_onRequestGroupInfo(id);
    }
}

// A "ret" of 1 or "1" means failure; 0, "0" or no "ret" at all means success, provided an id came
// along. The creation form, if one is open, hears of either outcome.
void TGroup::AddResponse(const QJsonObject &args)
{
    const QString id = text(args, "id");
    // "ret" tells whether the service failed.
    const bool success = !truthy(args.value(QLatin1String("ret"))) && !id.isEmpty();
    if (success) {
        // A failed creation used to leave an empty group behind; only a created one joins the list.
        m_teamList.Add(id);
        RequestInfoOf(id);
    }
    if (m_dialogs) {
        if (ICreateTeamForm *form = m_dialogs->CreateTeamForm())
            form->ShowCreateResult(text(args, "msg"), id, success);
    }
}

// A group that is no longer listed is ignored, so a response and a broadcast about the same
// removal end it once.
void TGroup::RemoveResponse(const QJsonObject &args)
{
    if (TZamtrelTeamNew *team = FindTeam(args))
        EndGroup(team->ID, GroupEnd::Disbanded);
}

void TGroup::SayResponse(const QJsonObject &args)
{
    for (const QJsonValue &v : array(args, "imgs")) {
        const QJsonObject img = v.toObject();
        const QString hash = text(img, "hash");
        // Only "0" leads to an upload. As text() evens out the types, the number 0 matches too,
        // while an entry without "ret" is skipped.
        if (text(img, "ret") != QLatin1String("0"))
            continue;
        const auto pending = m_pendingUploads.find(hash);
        if (pending == m_pendingUploads.end())
            continue;
        // Copied out first because erasing destroys the stored entry. With the entry gone before
        // the upload starts, a hash listed twice in one answer is sent once.
        TTempFileList file = pending->second;
        m_pendingUploads.erase(pending);
        file.MessageID = text(args, "id");
        const QString groupId = text(args, "groupid");
        // The group remembered with the file steps in when the answer names none.
        m_mainForm.UploadWebGroupFile(groupId.isEmpty() ? file.GroupID : groupId, file.FileName, hash, file);
    }
}

void TGroup::SayBroadcast(const QJsonObject &args)
{
    const QString groupId = text(args, "groupid");
    if (groupId.isEmpty())
        return;
    const QJsonValue stampValue = args.value(QLatin1String("timestamp"));
    // The time may come as text or number; a missing or unreadable one becomes 0. A double holds
    // millisecond values that would not fit an int.
    const double ms = stampValue.isString() ? stampValue.toString().toDouble() : stampValue.toDouble();
    const int64_t stamp = zam::group::serverStampSeconds(ms);
    for (const QJsonValue &v : array(args, "imgs")) {
        const QJsonObject img = v.toObject();
        // Here "1" is the value that starts a transfer, whereas SayResponse acts on "0". Pictures
        // are requested before the line itself is shown.
        if (text(img, "ret") == QLatin1String("1"))
            DownloadPicture(text(img, "hash"), text(img, "file"));
    }
    m_mainForm.ShowWebGroupMessage(groupId, stamp, zam::group::serverZoneTime(stamp), text(args, "sender"),
                                   zam::group::restoreText(text(args, "msg")),
                                   zam::group::fontText(array(args, "style")), text(args, "id"));
}

void TGroup::InfoResponse(const QJsonObject &args)
{
    // Only the first group is read, matching requests::groupInfo, which asks for one. An empty
    // array yields an empty object, hence an empty id, and the handler stops before touching the
    // list.
    const QJsonObject group = array(args, "groups").at(0).toObject();
    const QString id = text(group, "id");
    if (id.isEmpty())
        return;
    TZamtrelTeamNew *team = m_teamList.Add(id);
    const QJsonObject users = group.value(QLatin1String("users")).toObject();
    team->UsersText = QString::fromUtf8(QJsonDocument(users).toJson(QJsonDocument::Compact));
    team->Intro = zam::group::restoreText(text(group, "intro"));
    team->Notice = zam::group::restoreText(text(group, "notice"));
    team->Name = text(group, "name");
    team->Creator = text(group, "creator");
    team->IsMultiTalk = truthy(group.value(QLatin1String("type")));
    // Keeps the low byte: 257 is stored as 1. A missing value, or one sent as text, gives 0.
    team->Auth = uint8_t(group.value(QLatin1String("auth")).toInt() & 0xFF);
    // The service sends the whole manager list each time; appending it again would repeat every manager.
    team->Managers.clear();
    for (const QJsonValue &v : array(group, "managers")) {
        if (!text(v).isEmpty())
            team->AppendManager(text(v));
    }
    // "users" is an object, not an array; its keys are ignored and each member is taken from the
    // value, where an entry without an id is dropped.
    for (auto it = users.begin(); it != users.end(); ++it) {
        const QJsonObject u = it.value().toObject();
        auto item = std::make_unique<TZamtrelTeamItem>();
        item->ID = text(u, "id");
        if (item->ID.isEmpty())
            continue;
        item->ServerID = text(u, "serverid");
        item->UserID = text(u, "userid");
        item->Alias = text(u, "alias");
        // Read through a double because toInt() falls back to 0 for numbers beyond the int range.
        item->Timestamp = qint64(u.value(QLatin1String("timestamp")).toDouble());
        team->AddMember(std::move(item));
    }
    m_mainForm.UpdateWebGroupItem(id);
}

void TGroup::MemberAddResponse(const QJsonObject &args)
{
    RequestInfoOf(text(args, "id"));
}

// The own login in this response ends the group as disbanded; MemberRemoveBroadcast, otherwise the
// same, reports it as quitted.
void TGroup::MemberRemoveResponse(const QJsonObject &args)
{
    RemoveMembers(text(args, "id"), array(args, "users"), GroupEnd::Disbanded);
}

void TGroup::AddBroadcast(const QJsonObject &args)
{
    // toInt() also gives 0 for a missing or non-numeric type, so those events ask for the details
    // as well; a type of 1 is ignored.
    if (args.value(QLatin1String("type")).toInt() == 0)
        RequestInfoOf(text(args, "id"));
}

void TGroup::RemoveBroadcast(const QJsonObject &args)
{
    RemoveResponse(args);
}

void TGroup::MemberAddBroadcast(const QJsonObject &args)
{
    RequestInfoOf(text(args, "id"));
}

void TGroup::MemberRemoveBroadcast(const QJsonObject &args)
{
    RemoveMembers(text(args, "id"), array(args, "users"), GroupEnd::Quitted);
}

void TGroup::MemberLeaveResponse(const QJsonObject &args)
{
    if (TZamtrelTeamNew *team = FindTeam(args))
        EndGroup(team->ID, GroupEnd::Quitted);
}

// The own login ends the whole group here, while anyone else only leaves the member list.
void TGroup::MemberLeaveBroadcast(const QJsonObject &args)
{
    TZamtrelTeamNew *team = FindTeam(args);
    if (!team)
        return;
    const QString id = team->ID;
    const QString login = text(args, "userid");
    if (IsOwnLogin(login)) {
        EndGroup(id, GroupEnd::Quitted);
        return;
    }
    team->RemoveMemberByLogin(login);
    m_mainForm.UpdateWebGroupItem(id);
}

void TGroup::ManagerAddResponse(const QJsonObject &args)
{
    ApplyManagers(args, true);
}

void TGroup::ManagerAddBroadcast(const QJsonObject &args)
{
    ApplyManagers(args, true);
}

void TGroup::ManagerRemoveResponse(const QJsonObject &args)
{
    ApplyManagers(args, false);
}

void TGroup::UpdateResponse(const QJsonObject &args)
{
    // The id is looked up inside the nested "group" object, not beside it as in the other handlers
    // that change a group.
    const QJsonObject group = args.value(QLatin1String("group")).toObject();
    TZamtrelTeamNew *team = FindTeam(group);
    if (!team)
        return;
    // Only what the answer carries changes; a missing member keeps the value we have.
    if (group.contains(QLatin1String("name")))
        team->Name = text(group, "name");
    if (group.contains(QLatin1String("notice")))
        team->Notice = zam::group::restoreText(text(group, "notice"));
    if (group.contains(QLatin1String("intro")))
        team->Intro = zam::group::restoreText(text(group, "intro"));
    if (group.contains(QLatin1String("auth")))
        team->Auth = uint8_t(group.value(QLatin1String("auth")).toInt() & 0xFF);
    // The fields set above show the change in the list at once; the details requested here then
    // replace them.
    RequestInfoOf(team->ID);
}

void TGroup::UpdateBroadcast(const QJsonObject &args)
{
    RequestInfoOf(text(args, "id"));
}

void TGroup::ManagerRemoveBroadcast(const QJsonObject &args)
{
    ApplyManagers(args, false);
}

// Without an open search form the answer is dropped. An empty result is still handed over, so the
// form can tell that nothing was found.
void TGroup::SearchResponse(const QJsonObject &args)
{
    ISearchTeamForm *form = m_dialogs ? m_dialogs->SearchTeamForm() : nullptr;
    if (!form)
        return;
    std::vector<TSearchTeamRecord> records;
    for (const QJsonValue &v : array(args, "groups")) {
        const QJsonObject g = v.toObject();
        TSearchTeamRecord r;
        r.ID = text(g, "id");
        if (r.ID.isEmpty())
            continue;
        r.Name = text(g, "name");
        r.Creator = text(g, "creator");
        records.push_back(std::move(r));
    }
    form->ShowSearchResult(records);
}

void TGroup::MemberApplyConfirm(const QJsonObject &args)
{
    const QString groupId = text(args, "groupid");
    if (!groupId.isEmpty())
        m_mainForm.WebGroupApplyReceived(groupId, text(args, "userid"), text(args, "msg"));
}

void TGroup::MemberApplyResponse(const QJsonObject &args)
{
    const QString groupId = text(args, "groupid");
    const QString ret = text(args, "ret");
    // Three answers are handled: "5" only shows a notice that the group lets nobody join, "1"
    // reports a refusal, and "0" asks for the group's details and reports success. Any other
    // value, or none, does nothing.
    if (ret == QLatin1String("5")) {
        m_mainForm.ShowInformation(QStringLiteral("申请加入的群组不允许任何人加入！！！"), QStringLiteral("提示"));
    } else if (ret == QLatin1String("1")) {
        m_mainForm.ZamtrelClientJoinTeamResponse(this, groupId, QStringLiteral("管理员"), text(args, "msg"), false);
    } else if (ret == QLatin1String("0")) {
        RequestInfoOf(groupId);
        m_mainForm.ZamtrelClientJoinTeamResponse(this, groupId, QStringLiteral("管理员"), text(args, "msg"), true);
    }
}

void TGroup::FileBroadcast(const QJsonObject &args)
{
    // No "ret" is looked at here, unlike in SayBroadcast; every entry goes to DownloadPicture,
    // which does the checking.
    for (const QJsonValue &v : array(args, "files")) {
        const QJsonObject f = v.toObject();
        DownloadPicture(text(f, "hash"), text(f, "file"));
    }
}

void TGroup::FileUploadResponse(const QJsonObject &args)
{
    for (const QJsonValue &v : array(args, "files")) {
        const QJsonObject f = v.toObject();
        // Any result but "0" leaves the entry pending. Erasing a hash that is not listed does
        // nothing.
        if (text(f, "ret") == QLatin1String("0"))
            m_pendingUploads.erase(text(f, "hash"));
    }
}

void TGroup::MemberUpdateResponse(const QJsonObject &args)
{
    ApplyMemberAliases(args);
}

void TGroup::MemberUpdateBroadcast(const QJsonObject &args)
{
    ApplyMemberAliases(args);
}
