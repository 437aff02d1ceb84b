/*
 * Connects the SMS windows to the running client in both directions. Attach forwards client events
 * to the windows, while sends, quota requests and directory searches go out through the client's
 * protocol parts, which are looked up on each call and may be absent. Users and teams are handed
 * over as copied SmsContact and SmsTeam values, so callers hold snapshots rather than live
 * records. A directory search answers later through an event and stays active until EndSearch. The
 * history adapter at the end writes messages to the store if one is open.
 */
#include "app/dialogs/sms/SmsClientAdapter.h"

#include "app/dialogs/sms/SmsLogging.h"
#include "app/dialogs/sms/SmsRules.h"
#include "app/dialogs/sms/SmsWindows.h"
#include "app/services/ClientEvents.h"
#include "base/Digests.h"
#include "client/assembly/ProtocolParts.h"
#include "client/contacts/FriendsPart.h"
#include "client/core/UserDirectory.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelLogin.h"
#include "client/core/ZamtrelRegistration.h"
#include "client/core/ZamtrelUser.h"
#include "client/group/GroupTypes.h"
#include "client/history/ZamtrelDBHistory.h"
#include "client/messages/ServerRequestsPart.h"
#include "client/org/OrgPart.h"

namespace zam::app::sms {

namespace {

TUserDirectory &users(TZamtrelClient &c)
{
    return c.ChatPart().Core.Users;
}

QList<SmsContact> contactsOf(const TZamtrelUserList &list)
{
    QList<SmsContact> out;
    for (int i = 0; i < list.Count(); ++i)
        out << SmsClientAdapter::ContactOf(*list.At(i));
    return out;
}

} // namespace

SmsClientAdapter::SmsClientAdapter(TZamtrelClient &client, TClientEvents &events, std::function<QList<SmsTeam>()> teams)
    : m_client(client)
    , m_events(events)
    , m_teams(std::move(teams))
{
}

// The listeners capture the windows by reference, so the windows must outlive the tokens kept in
// m_tokens. Tokens are added, not replaced: a second call would deliver each event twice.
void SmsClientAdapter::Attach(SmsWindows &windows)
{
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnSMSResult,
                                [&windows](QObject *, uint32_t id, int result) { windows.SMSResult(id, result); });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnGetCanSendSMSCount,
                                [&windows](QObject *) { windows.UpdateSMSQuotaTexts(); });
    m_tokens += m_events.Listen(
        &TZamtrelClientEvents::OnReceivedSMS,
        [this, &windows](QObject *, const QString &from, const QString &content, const QDateTime &time) {
            // Read for each message, so the switch also works after Attach. When it is off, the
            // message is not passed to the windows here.
            if (ReceivedToWindows)
                windows.ReceivedSMS(from, content, time);
        });
}

SmsContact SmsClientAdapter::ContactOf(const TZamtrelUser &u)
{
    SmsContact c;
    c.LoginName = u.LoginName;
    c.Caption = u.GetCaption();
    // The user's own number wins; the remark number fills in when the own one is blank. With
    // Mobile " " and RemarkMobile " 555 " the result is "555", and with both blank it is empty.
    c.Mobile = u.Mobile.trimmed().isEmpty() ? u.RemarkMobile.trimmed() : u.Mobile.trimmed();
    c.State = u.LoginState;
    c.LeaveMessage = u.LeaveMessage;
    c.Watchword = u.Watchword;
    c.BranchId = u.BranchID;
    return c;
}

// Returns an empty string while not logged in, so callers have to check before opening the
// address.
QString SmsClientAdapter::SmsManageUrl() const
{
    if (!m_client.Logined())
        return {};
    const TZamtrelLogin &login = m_client.LoginPart();
    // A remembered password is kept as its digest already.
    const QString digest = login.PasswordIsDigest ? login.Password : StringToMD5Hex(login.Password);
    return SmsManageAddress(login.WebServerUrl, m_client.OwnLoginName, digest);
}

// True means only that the request went out; the hits come later through onResult. False means no
// protocol parts, no login or a failed send.
bool SmsClientAdapter::SearchDirectory(const QString &keyword, std::function<void(const QList<SmsContact> &)> onResult)
{
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (!parts || !m_client.Logined())
        return false;
    // One listener is registered at the first search and reused by the later ones. It calls
    // whatever m_searchAnswer holds at that moment, so a new search replaces the earlier callback.
    if (!m_searchToken) {
        // The contact search still hears every answer: the picker listens beside it.
        m_searchToken = m_events.Listen(&TZamtrelClientEvents::OnSearchUserResult, [this, parts](QObject *) {
            QList<SmsContact> found;
            for (const auto &u : parts->Friends().SearchUserList())
                found << ContactOf(*u);
            if (m_searchAnswer)
                m_searchAnswer(found);
        });
    }
    // Stored before the request is sent, so an answer finds its callback however soon it arrives.
    // It is not cleared after an answer and keeps hearing results until EndSearch.
    m_searchAnswer = std::move(onResult);
    try {
        parts->Friends().SendSearchUser(keyword, QString());
    } catch (const std::exception &e) {
        qCWarning(lcSms) << "user search not sent:" << e.what();
        return false;
    }
    return true;
}

// Call this before anything the callback captured goes away. The empty token also makes the next
// SearchDirectory register its listener again.
void SmsClientAdapter::EndSearch()
{
    m_searchAnswer = nullptr;
    m_searchToken.reset();
}

bool SmsClientAdapter::Logined() const
{
    return m_client.Logined();
}

QString SmsClientAdapter::OwnLoginName() const
{
    return m_client.OwnLoginName;
}

// Empty while the directory has no record of the own user.
QString SmsClientAdapter::OwnCaption() const
{
    const TZamtrelUser *me = users(m_client).GetMyUser();
    return me ? me->GetCaption() : QString();
}

std::optional<SmsContact> SmsClientAdapter::User(const QString &loginName) const
{
    const TZamtrelUser *u = users(m_client).FindExisting(loginName);
    if (!u)
        return std::nullopt;
    return ContactOf(*u);
}

SmsAllowance SmsClientAdapter::Allowance() const
{
    const TUserPermission &p = m_client.Registration().Permission;
    SmsAllowance a;
    a.CanSendSMS = p.CanSendSMS;
    // Group sending needs both permissions: CanSendMobileSMS alone, without CanSendSMS, still
    // gives false.
    a.CanSendGroupSMS = p.CanSendSMS && p.CanSendMobileSMS;
    a.PerDay = p.SMSQuotaPerDay != 0;
    a.QuotaMode = p.SMSQuotaMode;
    a.SentCount = p.SMSSentCount;
    a.RemainingCount = p.SMSRemainCount;
    return a;
}

// Unlike the quota request below, this reports trouble by throwing, so the caller must be ready to
// catch. The message id is passed on unchanged.
void SmsClientAdapter::SendSMS(const QString &number, const QString &text, uint32_t messageId, bool timed,
                               const QDateTime &sendTime)
{
    m_client.CheckLogined();
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (!parts)
        throw std::runtime_error("no protocol parts");
    parts->ServerRequests().SendSMS(number, text, messageId, timed, sendTime);
}

// Skipped quietly without protocol parts or a login. The windows refresh their quota texts on
// OnGetCanSendSMSCount, not on the return of this call.
void SmsClientAdapter::SendGetCanSendSMSCount()
{
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (!parts || !m_client.Logined())
        return;
    try {
        parts->ServerRequests().SendGetCanSendSMSCount();
    } catch (const std::exception &) {
        // The link went down between the check and the send; the next poll asks again.
    }
}

QList<SmsContact> SmsClientAdapter::Organisation() const
{
    // The own organisation is the user list's people in the organisation's branches, as its tree shows them; the
    // branch user list holds the city-wide directory's downloads, not the colleagues.
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (!parts)
        return {};
    const TZamtrelBranchList &branches = parts->Org().UserBranchList;
    const TZamtrelUserList &list = users(m_client).FriendList;
    QList<SmsContact> out;
    for (int i = 0; i < list.Count(); ++i) {
        const TZamtrelUser &u = *list.At(i);
        // Leaves out the own account whatever the case of its letters, so "ANN" is skipped for own
        // login "ann". People whose branch is not in the organisation's list are left out as well.
        if (u.LoginName.compare(m_client.OwnLoginName, Qt::CaseInsensitive) != 0 && branches.Find(u.BranchID))
            out << ContactOf(u);
    }
    return out;
}

// The whole user list without the branch and own-account filter that Organisation applies to the
// same list.
QList<SmsContact> SmsClientAdapter::Friends() const
{
    return contactsOf(users(m_client).FriendList);
}

// The source is a function asked on each call, so the result follows the current teams; without
// one the list is empty.
QList<SmsTeam> SmsClientAdapter::Teams() const
{
    return m_teams ? m_teams() : QList<SmsTeam>{};
}

} // namespace zam::app::sms

namespace zam::app::sms {

// Members are carried as user ids only; whoever needs a caption or number has to look the user up.
QList<SmsTeam> SmsClientAdapter::TeamsOf(const TTeamList &list)
{
    QList<SmsTeam> out;
    for (const auto &t : list.Items()) {
        SmsTeam team{t->ID, t->Name, {}};
        for (const auto &m : t->Members())
            team.Members << m->UserID;
        out << team;
    }
    return out;
}

// Matches the id exactly, including case, and returns a copy of the first hit. All teams are
// converted before the search starts.
std::optional<SmsTeam> SmsClientAdapter::TeamOf(const TTeamList &list, const QString &teamId)
{
    for (const SmsTeam &t : TeamsOf(list))
        if (t.Id == teamId)
            return t;
    return std::nullopt;
}

} // namespace zam::app::sms

namespace zam::app::sms {

void SmsHistoryAdapter::AddSMSMessage(const QString &sender, const QString &receiver, int kind, const QString &text,
                                      const QDateTime &time)
{
    // The store is fetched for each message, so it may be opened, closed or exchanged between
    // calls. With none open the message is dropped without a log entry.
    TZamtrelDBHistory *store = m_store ? m_store() : nullptr;
    if (!store || !store->IsOpen())
        return;
    try {
        // The store takes time and text before the kind, unlike this method's own order. An
        // exception is only logged, so a history failure does not reach the caller.
        store->AddSMSMessage(sender, receiver, time, text, kind);
    } catch (const std::exception &e) {
        qCWarning(lcSms) << "sms not stored in the history:" << e.what();
    }
}

} // namespace zam::app::sms
