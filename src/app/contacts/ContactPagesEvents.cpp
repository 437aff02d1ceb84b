// What the client reports to the contact pages: online and offline flashing, friend requests and answers, the
// blacklist, latest contacts, unread senders, the user list and user changes, logging out.
#include "app/contacts/ContactPages.h"

#include "app/contacts/ContactDialogs.h"
#include "app/contacts/GroupManager.h"

#include "app/contacts/ContactsLogging.h"
#include "app/contacts/FirstPaintProbe.h"
#include "app/contacts/OnlineNotices.h"
#include "app/contacts/OrgTree.h"
#include "base/Paths.h"
#include "controls/contacts/ContactArt.h"
#include "controls/language/LanguageIni.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zam::app {

// Carries what the client reports into the trees and lists held by key in m_trees and m_lists; a
// view that is not registered is skipped. UserListReady fills the views after a login, taking the
// groups first, then the organisation, the friends, the latest contacts and the filter index, and
// LoggedOut empties them again. In between, UserChanged refreshes rows and onlineChanged turns a
// state change into at most one sound and one alert. Three members carry state between calls:
// m_building while the lists fill, m_announced for the states already told, and m_unreadFlashing
// for the senders whose rows flash.
bool ContactPages::flashingOption() const
{
    return NoticeOptionsProvider && NoticeOptionsProvider().FlashCaptionOnOnline;
}

void ContactPages::SetOnlineFlashing(bool enabled)
{
    m_lists.ForEach([enabled](const QString &key, TZamtrelContacterListView *v) {
        v->FlashCaptionOnOnline =
            enabled && key != ViewKeys::Strangers && key != ViewKeys::Blacklists && key != ViewKeys::Latests;
    });
    m_trees.ForEach([enabled](const QString &, TZamtrelContacterTreeView *v) {
        v->FlashCaptionOnOnline = enabled;
        v->update();
    });
}

void ContactPages::AddFriendRequest(const QString &login, const QString &note)
{
    if (OnNoticeLine)
        OnNoticeLine(login + QStringLiteral(" 请求加您为好友"));
    m_env.dialogs.ShowAddFriendRequest(login, note);
}

// On acceptance the views are rebuilt before the filter index, and the friends tree is then
// searched for the login merely to log whether the new friend arrived there. The note is used only
// for a refusal.
void ContactPages::AddFriendResponse(const QString &login, const QString &note, bool accepted)
{
    QString text;
    if (accepted) {
        text = QStringLiteral("您已将 ") + login + QStringLiteral(" 添加至好友列表");
        m_env.client.RequestUserInformation({login});
        if (OnNoticeLine)
            OnNoticeLine(text);
        RebuildContacterViews();
        m_index.Rebuild(m_env.client);
        const TZamtrelContacterTreeView *tree = m_trees.Find(ViewKeys::Friends);
        bool shown = false;
        for (int i = 0; tree && i < tree->EmployeeItems.Count(); ++i)
            shown = shown || tree->EmployeeItems.Strings(i).compare(login, Qt::CaseInsensitive) == 0;
        qCInfo(lcContacts) << "new friend" << login
                           << (shown ? "shown in the friends tree" : "missing from the friends tree");
    } else {
        text = login + QStringLiteral(" 拒绝了您添加好友的请求");
        if (OnNoticeLine)
            OnNoticeLine(text);
        // The reason is appended after the notice line went out, so the notice list gets the
        // single-line text and the alert gets both lines. An empty note is shown as 无.
        text += QStringLiteral("\r\n理由：") + (note.isEmpty() ? QStringLiteral("无") : note);
    }
    if (OnAlert)
        OnAlert(text);
}

void ContactPages::BlacklistsArrived()
{
    const QStringList blacklist = m_env.client.BlacklistLogins();
    QStringList unnamed;
    ContactUser user;
    // A login the client does not know, or knows with a blank caption, has no name to show yet, so
    // its details are requested in one call for all of them.
    for (const QString &login : blacklist)
        if (!m_env.client.FindUser(login, user) || user.Caption.trimmed().isEmpty())
            unnamed << login;
    if (!unnamed.isEmpty())
        m_env.client.RequestUserInformation(unnamed);
    // An empty list on a tree without a blacklist group changes nothing: the tree and its selection stay.
    TZamtrelContacterTreeView *friends = m_trees.Find(ViewKeys::Friends);
    if (blacklist.isEmpty() && (!friends || !friends->FindBranch(m_captions.Caption(ViewKeys::Blacklists))))
        return;
    RebuildContacterViews();
}

void ContactPages::AddedToBlacklist(const QString &login)
{
    // Finding the view lists the user there.
    if (TZamtrelContacterListView *view = FindContacterListViewForUser(login, false))
        view->ContactChanged(login);
    RebuildContacterViews();
}

// Friendship is tested first, and a friend's view stays a mere candidate because a custom group
// may take its place; blacklisted users and strangers return at once and skip the groups. For
// example, a friend who is a member of group "Work" gets the view "Work" while ShowGroup is on,
// and the friends view while it is off. With groupsOnly there is no candidate, so a user outside
// the groups gives null.
TZamtrelContacterListView *ContactPages::FindContacterListViewForUser(const QString &login, bool groupsOnly)
{
    TZamtrelContacterListView *candidate = nullptr;
    // Looking a view up has a side effect: a missing login is added to it. A null view passes
    // through unchanged.
    auto listed = [&](TZamtrelContacterListView *view) {
        if (view && !view->FindItem(login))
            view->Items.Add(login);
        return view;
    };
    if (!groupsOnly) {
        if (m_env.client.IsFriend(login))
            candidate = m_lists.Find(ViewKeys::Friends);
        else if (m_env.client.IsBlacklisted(login))
            return listed(m_lists.Find(ViewKeys::Blacklists));
        else if (m_env.client.IsStranger(login))
            return listed(m_lists.Find(ViewKeys::Strangers));
    }
    if (m_groups.ShowGroup) {
        for (const FriendGroup &g : m_groups.GroupOrder)
            if (g.Members.contains(login, Qt::CaseInsensitive))
                return listed(m_lists.Find(g.Name));
    }
    return listed(candidate);
}

// The own login and users the client cannot find are left out of the latest contacts. A contact
// already listed keeps its single row, which moves to the top.
void ContactPages::ContactTalked(const QString &login)
{
    TZamtrelContacterListView *latest = m_lists.Find(ViewKeys::Latests);
    ContactUser user;
    if (!latest || login.compare(m_env.client.OwnLoginName(), Qt::CaseInsensitive) == 0 ||
        !m_env.client.FindUser(login, user))
        return;
    if (!latest->FindItem(login))
        latest->Items.Add(login);
    if (TZamtrelContacterListItem *item = latest->FindItem(login)) {
        item->MoveToTop();
        latest->ContactChanged(login);
    }
}

// One sender can have rows in several views, and each row found is flashed. The friends tree is
// tried only when the organisation tree has no such employee. The login is remembered only if a
// row really started, since StopUnreadFlashesBut works from that list.
void ContactPages::FlashUnreadSender(const QString &login)
{
    bool started = false;
    auto flashRow = [&](FlashingRow *row) {
        if (!row)
            return false;
        row->StartFlashImage(false);
        started = true;
        return true;
    };
    if (TZamtrelContacterListView *more = m_lists.Find(ViewKeys::MoreUser))
        flashRow(more->FindItem(login));
    if (TZamtrelContacterTreeView *org = m_trees.Find(ViewKeys::MyContacters); org && org->FindEmployee(login))
        flashRow(org->FindEmployee(login));
    else if (TZamtrelContacterTreeView *friends = m_trees.Find(ViewKeys::Friends))
        flashRow(friends->FindEmployee(login));
    if (TZamtrelContacterListView *view = FindContacterListViewForUser(login, false))
        flashRow(view->FindItem(login));
    if (started && !m_unreadFlashing.contains(login, Qt::CaseInsensitive))
        m_unreadFlashing << login;
}

void ContactPages::StopUnreadFlashesBut(const QStringList &unreadKeys)
{
    // Runs from the end because entries are removed on the way. With a, b, c flashing and only b
    // still unread, c goes first, b is kept, then a goes, and no index is skipped. The login is
    // copied, as it is still needed after its entry is gone.
    for (qsizetype i = m_unreadFlashing.size() - 1; i >= 0; --i) {
        const QString login = m_unreadFlashing[i];
        if (unreadKeys.contains(login, Qt::CaseInsensitive))
            continue;
        m_unreadFlashing.removeAt(i);
        m_trees.ForEach([&](const QString &, TZamtrelContacterTreeView *v) {
            if (TZamtrelEmployee *e = v->FindEmployee(login))
                e->StopFlashImage();
        });
        m_lists.ForEach([&](const QString &, TZamtrelContacterListView *v) {
            if (TZamtrelContacterListItem *item = v->FindItem(login))
                item->StopFlashImage();
        });
    }
}

void ContactPages::UserListReady()
{
    // Override cursors form a stack in Qt, so this call is paired with restoreOverrideCursor
    // below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (GroupsProvider)
        m_groups = GroupsProvider();
    // Nobody is announced while the lists fill.
    m_building = true;
    // No online alerts or flashing while the lists are built.
    SetOnlineFlashing(false);
    QElapsedTimer clock;
    clock.start();
    TZamtrelContacterTreeView *org = m_trees.Find(ViewKeys::MyContacters);
    OrgBuildResult built;
    if (org) {
        built = BuildOrganisationTree(*org, *m_orgSource, m_env.client, true);
        // Users the tree build reports as pending are requested from the client in a single call.
        if (!built.pending.isEmpty())
            m_env.client.RequestUserInformation(built.pending);
    }
    const qint64 orgMs = clock.elapsed();
    RebuildContacterViews();
    const qint64 friendsMs = clock.elapsed();
    if (TZamtrelContacterListView *latest = m_lists.Find(ViewKeys::Latests))
        LoadLatestContacts(*latest, m_env.client);
    m_index.Rebuild(m_env.client);
    m_building = false;
    SetOnlineFlashing(flashingOption());
    // The clock readings are cumulative, so the stages are differences: readings of 120, 200 and
    // 230 ms are logged as 120 for the organisation, 80 for the friends and 30 for the latest
    // contacts with the index.
    qCDebug(lcContacts) << "built in" << orgMs << friendsMs - orgMs << clock.elapsed() - friendsMs << "ms";
    QApplication::restoreOverrideCursor();
    qCInfo(lcContacts) << "organisation shown:" << built.placed << "users," << (org ? org->BranchItems.Count() : 0)
                       << "branches";
    if (org)
        LogNextPaint(*org, "organisation painted");
    if (OnOrganisationShown)
        OnOrganisationShown(built.placed);
}

// The state is recorded even while the lists are being built, so a contact first reported online
// during the build is not announced when the same state is reported again later. The first report
// of a login counts as a change, whether online or offline.
void ContactPages::onlineChanged(const QString &login, bool online, bool fromTree, const QString &viewKey)
{
    if (!NoticeOptionsProvider || login == DownloadingPlaceholderName())
        return;
    // A user shown in several views changes once: one sound, one alert.
    const QString key = login.toCaseFolded();
    const auto seen = m_announced.constFind(key);
    // Evaluated before the insert below, which overwrites the stored state and may invalidate the
    // iterator.
    const bool told = seen != m_announced.constEnd() && *seen == online;
    m_announced.insert(key, online);
    if (told)
        return;
    OnlineNoticeInput in;
    in.online = online;
    in.building = m_building;
    const QString own = m_env.client.OwnLoginName();
    ContactUser me;
    // When the own user is not found, me keeps its default values and haveOwnUser tells the
    // decision so.
    in.haveOwnUser = m_env.client.FindUser(own, me);
    in.ownState = me.LoginState;
    in.ownLeaveMessage = me.LeaveMessage;
    // Repeated reports were dropped above, so fromTree and viewKey describe the view that reported
    // the change first.
    in.fromTree = fromTree;
    in.isOwnUser = login.compare(own, Qt::CaseInsensitive) == 0;
    in.inLatestView = viewKey == ViewKeys::Latests;
    in.isFriend = m_env.client.IsFriend(login);
    const OnlineNotice n = DecideOnlineNotice(NoticeOptionsProvider(), in);
    if (n.playSound && PlaySound)
        PlaySound(n.soundFile);
    if (n.showAlert && OnOnlineAlert)
        OnOnlineAlert(login, online);
}

void ContactPages::UserChanged(const QString &login)
{
    m_trees.ForEach([&](const QString &, TZamtrelContacterTreeView *v) { v->ContactChanged(login); });
    m_lists.ForEach([&](const QString &, TZamtrelContacterListView *v) { v->ContactChanged(login); });
    ContactUser user;
    // An empty index is not updated: it is filled as a whole by Rebuild, and a late change after
    // logging out adds nothing to it.
    if (m_env.client.FindUser(login, user) && m_index.Count() > 0)
        m_index.Update(user);
    m_actions->UserChanged(login);
}

void ContactPages::LoggedOut()
{
    CancelFilter();
    m_trees.ForEach([](const QString &, TZamtrelContacterTreeView *v) { v->Clear(); });
    m_lists.ForEach([](const QString &, TZamtrelContacterListView *v) { v->Items.Clear(); });
    m_index.Clear();
    // Forgetting the told states lets the next login start afresh, with each contact's first
    // report counting as a change again.
    m_announced.clear();
    m_moreUser->Reset();
    m_moreUserSearch->Reset();
    m_moreUserHint->setText(QStringLiteral("没有其他服务器的组织结构。"));
    m_moreUserHint->show();
    m_actions->RequestHideUserCard();
}

} // namespace zam::app
