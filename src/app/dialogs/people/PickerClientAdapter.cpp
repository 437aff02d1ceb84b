/*
 * Serves a user picker from lists the client already holds and turns its wishes for more into
 * server requests. Lists are converted to picker rows on each call, so the picker gets copies and
 * not the client's own objects. A request only sends; its answer comes later as a client event,
 * whose listener reads the refreshed client list and hands it to the picker. Each listener is
 * registered by the first request that needs it and kept for the following ones. The owning class
 * at the end ties one window to one adapter.
 */
#include "app/dialogs/people/PickerClientAdapter.h"

#include "app/dialogs/people/PeopleLogging.h"
#include "app/services/ClientEvents.h"
#include "base/Exception.h"
#include "client/assembly/ProtocolParts.h"
#include "client/contacts/FriendsPart.h"
#include "client/core/UserDirectory.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelUser.h"
#include "client/org/OrgPart.h"
#include "controls/contacts/ContacterTreeView.h"

namespace zam::app {

namespace {

PickerUser pickerUser(const TZamtrelUser &u)
{
    // Filled by position: the order here has to match the fields of PickerUser.
    return {u.LoginName, u.BranchID, u.GetCaption(), u.Mobile, u.Email, int(u.LoginState)};
}

QList<PickerBranch> branchesOf(const TZamtrelBranchList &list)
{
    QList<PickerBranch> out;
    out.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        const TZamtrelBranchInfo *b = list.At(i);
        // Also filled by position, in the field order of PickerBranch.
        out.append({b->BranchID, b->BranchName, b->ParentID, b->OnlineCount, b->TotalCount});
    }
    return out;
}

} // namespace

PickerClientAdapter::PickerClientAdapter(TZamtrelClient &client, TClientEvents &events,
                                         std::function<QList<PickerTeam>()> teams, std::function<QString()> server)
    : m_client(client)
    , m_events(events)
    , m_teams(std::move(teams))
    , m_server(std::move(server))
{
}

// Both callbacks capture this, so they are unregistered before any member goes.
PickerClientAdapter::~PickerClientAdapter()
{
    m_directory.reset();
    m_search.reset();
}

QString PickerClientAdapter::server() const
{
    return m_server ? m_server() : QString();
}

QString PickerClientAdapter::OwnLogin() const
{
    return m_client.OwnLogin();
}

QList<PickerBranch> PickerClientAdapter::OrgBranches() const
{
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    // Without protocol parts there is no organisation to read, and the picker gets an empty list.
    return parts ? branchesOf(parts->Org().UserBranchList) : QList<PickerBranch>{};
}

QList<PickerUser> PickerClientAdapter::OrgUsers() const
{
    // The colleagues are the user list's people in the organisation's branches.
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (!parts)
        return {};
    const TZamtrelBranchList &branches = parts->Org().UserBranchList;
    const TZamtrelUserList &list = m_client.ChatPart().Core.Users.FriendList;
    QList<PickerUser> out;
    out.reserve(list.Count());
    // A user whose BranchID is not among the own branches is left out, as is an empty list entry.
    for (int i = 0; i < list.Count(); ++i)
        if (const TZamtrelUser *u = list.At(i); u && branches.Contains(u->BranchID))
            out.append(pickerUser(*u));
    return out;
}

QList<PickerBranch> PickerClientAdapter::MoreBranches() const
{
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    return parts ? branchesOf(parts->Org().BranchList) : QList<PickerBranch>{};
}

QList<PickerUser> PickerClientAdapter::MoreUsers() const
{
    // Unlike OrgUsers, this takes the whole list without comparing branches.
    const TZamtrelUserList &list = m_client.ChatPart().Core.Users.BranchUserList;
    QList<PickerUser> out;
    out.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        if (const TZamtrelUser *u = list.At(i))
            out.append(pickerUser(*u));
    return out;
}

std::optional<PickerUser> PickerClientAdapter::User(const QString &login) const
{
    // Looks up a user the client already knows; an unknown login gives nullopt and no request is
    // sent.
    const TZamtrelUser *u = m_client.ChatPart().Core.Users.FindExisting(login);
    if (!u)
        return std::nullopt;
    return pickerUser(*u);
}

void PickerClientAdapter::listenDirectory()
{
    // One registration serves branch and user requests alike; a further request keeps the one
    // already there.
    if (m_directory)
        return;
    // Heard beside the main window's directory page, which asks the same server for the same lists.
    m_directory = m_events.Listen(&TZamtrelClientEvents::OnGettedMoreUserList, [this](QObject *) {
        // m_picker is a QPointer: it is null before SetPicker and again once the window is
        // deleted, and the answer is then dropped.
        if (m_picker)
            m_picker->CityUsersArrived(MoreUsers(), MoreBranches());
    });
}

void PickerClientAdapter::SendSearchUser(const QString &text)
{
    m_client.CheckLogined();
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (!parts)
        throw Exception(QStringLiteral("必须先登录"));
    // Registered before the request goes out, so its answer finds a listener.
    if (!m_search)
        m_search = m_events.Listen(&TZamtrelClientEvents::OnSearchUserResult, [this, parts](QObject *) {
            QList<PickerUser> found;
            // Empty entries of the result list are skipped; a search without hits still reaches
            // the picker, as an empty list.
            for (const auto &u : parts->Friends().SearchUserList())
                if (u)
                    found.append(pickerUser(*u));
            if (m_picker)
                m_picker->SearchUserResult(found);
        });
    // The server is asked for at each call, so a search follows the server chosen at that moment.
    parts->Friends().SendSearchUser(text, server());
}

void PickerClientAdapter::RequestMoreBranches(const QString &branchId)
{
    m_client.CheckLogined();
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (!parts)
        throw Exception(QStringLiteral("必须先登录"));
    listenDirectory();
    // toUInt gives 0 for text that is not a number, so an empty branchId is sent as branch 0.
    parts->Org().SendGetMoreBranchList(server(), branchId.toUInt());
}

void PickerClientAdapter::RequestMoreUsers(const QString &branchIds)
{
    m_client.CheckLogined();
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (!parts)
        throw Exception(QStringLiteral("必须先登录"));
    listenDirectory();
    parts->Org().SendGetMoreUserList(branchIds, server());
}

OwnedUserPicker::OwnedUserPicker(TZamtrelClient &client, TClientEvents &events,
                                 std::function<QList<PickerTeam>()> teams, std::function<QString()> server,
                                 QWidget *owner)
    : m_adapter(std::make_unique<PickerClientAdapter>(client, events, std::move(teams), std::move(server)))
{
    // The window takes the adapter by reference, so the adapter is made first; only then can the
    // window be named as receiver of the answers.
    m_window = new TSelUserForm(*m_adapter, owner);
    m_adapter->SetPicker(m_window);
    qCInfo(lcPeoplePicker).noquote() << "user picker beside" << (owner ? owner->objectName() : QStringLiteral("none"))
                                     << "lists" << m_window->UnitTree->EmployeeItems.Count() << "users in"
                                     << m_window->UnitTree->BranchItems.Count() << "branches";
}

// If the window was already deleted elsewhere, the QPointer is null and the delete does nothing.
// The adapter is a member and goes after this body, hence after the window.
OwnedUserPicker::~OwnedUserPicker()
{
    // The window reads the adapter while it goes.
    delete m_window.data();
}

} // namespace zam::app
