// The contact pages' menus of the list of teams and of the address book, and the view style of all views.
#include "app/contacts/ContactPages.h"

#include "app/contacts/ContactsLogging.h"
#include "app/services/ShellServices.h"
#include "controls/contacts/ContacterListView.h"
#include "controls/contacts/ContacterTreeView.h"

#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace zam::app {

// Builds the menu of the list of teams, adjusts it to the selection, carries out its commands, and
// applies the view options to the registered views. Each menu entry passes a command word to
// teamCommand, which reads the selection anew and then calls a hook, a callback of the owner or
// the client, or shows one of the texts below. PrepareTeamListMenu belongs before the menu is
// shown, because its entries depend on how many teams are selected and who created the first one.
QString NoTeamInformationText()
{
    return QStringLiteral("本程序未提供群组资料窗口，无法查看群组资料。");
}

QString NoTeamHistoryText()
{
    return QStringLiteral("本程序未提供消息管理器，无法查看群组消息记录。");
}

QString NoTeamSMSPermissionText()
{
    return QStringLiteral("您没有群发手机短信的权限！");
}

// The command words given here must match those compared in teamCommand; a word it does not know
// passes through its branches without effect. The menu is a child of the pages and is deleted with
// them.
void ContactPages::buildTeamListMenu()
{
    m_teamMenu = new QMenu(this);
    m_teamMenu->setObjectName(QStringLiteral("ppTeamListView"));
    m_teamActions = BuildTeamListMenu(*m_teamMenu);
    ApplyPopupMenuStyle(*m_teamMenu, 0x00FFFFFF, 0x00C08040);
    const TeamListMenuActions &a = m_teamActions;
    connect(a.sendMessage, &QAction::triggered, this, [this] { teamCommand("send"); });
    connect(a.seeInformation, &QAction::triggered, this, [this] { teamCommand("information"); });
    connect(a.history, &QAction::triggered, this, [this] { teamCommand("history"); });
    connect(a.sms, &QAction::triggered, this, [this] { teamCommand("sms"); });
    connect(a.quit, &QAction::triggered, this, [this] { teamCommand("quit"); });
    connect(a.disband, &QAction::triggered, this, [this] { teamCommand("disband"); });
    connect(a.quitOrDisbandSelected, &QAction::triggered, this, [this] { teamCommand("quitOrDisband"); });
}

// Gives an empty list when no teams view is registered, which the callers treat like an empty
// selection.
QStringList ContactPages::SelectedTeamIds() const
{
    QStringList ids;
    if (const TZamtrelContacterListView *teams = m_lists.Find(ViewKeys::Teams))
        for (int i = 0; i < teams->Items.Count(); ++i)
            if (const TZamtrelContacterListItem *item = teams->Items.Objects(i); item && item->GetSelected())
                ids << item->LoginName;
    return ids;
}

void ContactPages::PrepareTeamListMenu()
{
    m_actions->RequestHideUserCard();
    const QStringList selected = SelectedTeamIds();
    bool creatorIsMe = false;
    // Only the first selected team's creator is asked for, also when several are selected. An
    // unknown creator, or no TeamCreatorOf, counts as somebody else.
    if (!selected.isEmpty() && TeamCreatorOf) {
        const QString creator = TeamCreatorOf(selected.first());
        creatorIsMe = !creator.isEmpty() && creator.compare(m_env.client.OwnLoginName(), Qt::CaseInsensitive) == 0;
    }
    ApplyTeamListMenu(m_teamActions, ComputeTeamListMenu(int(selected.size()), creatorIsMe));
}

void ContactPages::teamCommand(const char *what)
{
    const QString command = QLatin1String(what);
    const QStringList selected = SelectedTeamIds();
    // The single-team commands need exactly one selected row; without it they do nothing and say nothing.
    if (command != QLatin1String("quitOrDisband") && selected.size() != 1)
        return;
    if (command == QLatin1String("quitOrDisband") && selected.isEmpty())
        return;
    // The selection has at least one row here. The id is a copy, so it stays the same team even if
    // the selection changes while a question is open.
    const QString team = selected.value(0);
    // Raised texts reach the user; false stops a run over several teams.
    const auto attempt = [this](const std::function<void()> &request) {
        // Requests report failure by throwing; the message is read as UTF-8. Exceptions not
        // derived from std::exception pass on to the caller.
        try {
            request();
        } catch (const std::exception &e) {
            m_env.notices.Information(QStringLiteral("提示"), QString::fromUtf8(e.what()));
            return false;
        }
        return true;
    };
    // The messaging server ends a team on 120 and takes the own user out on 121, whatever the client's names for
    // the two commands say: the own teams go out as 120, the others as 121.
    const auto send = [this, &attempt](const QString &id, bool mine) {
        const bool ok = attempt([&] {
            if (mine)
                m_env.client.QuitTeam(id);
            else
                m_env.client.DisbandTeam(id);
        });
        if (ok)
            qCInfo(lcContacts) << (mine ? "end team" : "leave team") << id;
        return ok;
    };
    if (command == QLatin1String("send")) {
        if (m_env.hooks.showTeamChat)
            m_env.hooks.showTeamChat(team);
    } else if (command == QLatin1String("information")) {
        m_env.notices.Information(QStringLiteral("提示"), NoTeamInformationText());
    } else if (command == QLatin1String("history")) {
        if (m_env.hooks.showTeamHistory)
            m_env.hooks.showTeamHistory(team);
        else
            m_env.notices.Information(QStringLiteral("提示"), NoTeamHistoryText());
    } else if (command == QLatin1String("sms")) {
        // Two different causes end in a text: without the right the permission text is shown even
        // if an SMS window exists, and with the right but no window the missing window is named.
        if (m_env.client.MaySendSMSToMany() && m_env.hooks.showTeamSMS)
            m_env.hooks.showTeamSMS(team);
        else
            m_env.notices.Information(QStringLiteral("提示"), m_env.client.MaySendSMSToMany() ? NoSMSWindowText()
                                                                                              : NoTeamSMSPermissionText());
    } else if (command == QLatin1String("quit")) {
        // The box runs a nested loop: the pages may go meanwhile.
        QPointer<ContactPages> self(this);
        // The order of the conditions matters: self is tested before SendWebGroupLeave, which is a
        // member and must not be read once the pages are gone.
        if (m_env.notices.Confirm(QStringLiteral("提示"), QStringLiteral("真的要退出该群组吗?")) && self &&
            SendWebGroupLeave)
            attempt([&] { SendWebGroupLeave(team, m_env.client.OwnLoginName()); });
    } else if (command == QLatin1String("disband")) {
        QPointer<ContactPages> self(this);
        if (m_env.notices.Confirm(QStringLiteral("提示"), QStringLiteral("真的要解散该群组吗?")) && self &&
            SendWebGroupRemove)
            attempt([&] { SendWebGroupRemove(team); });
    } else if (command == QLatin1String("quitOrDisband")) {
        QPointer<ContactPages> self(this);
        // One question covers the whole selection. Unlike the single quit and disband commands,
        // the requests then go to the client and not through the SendWebGroup callbacks.
        if (!m_env.notices.Confirm(QStringLiteral("提示"), QStringLiteral("真的要退出 / 解散选中的群组吗?")) || !self)
            return;
        const QString own = m_env.client.OwnLoginName();
        for (const QString &id : selected) {
            // Ownership is decided for each team, so one run can mix both requests. A team whose
            // creator is unknown is treated as another user's.
            const QString creator = TeamCreatorOf ? TeamCreatorOf(id) : QString();
            const bool mine = !creator.isEmpty() && creator.compare(own, Qt::CaseInsensitive) == 0;
            // The first failure ends the run without undoing anything: with three teams selected
            // and the second one failing, the first has been sent, the second has raised its text
            // and the third is not tried.
            if (!send(id, mine))
                return;
        }
    }
}

// Numbers out of range are brought to the nearest valid style before the cast, so a picture style
// of 7 becomes 3 and -1 becomes 0. The views registered at the time of the call are changed; one
// created later needs another call.
void ContactPages::ApplyViewStyle(int lvStyle, int captionStyle)
{
    const auto style = TZamtrelContacterListItemStyle(std::clamp(lvStyle, 0, 3));
    const auto caption = TZamtrelContacterListItemCaptionStyle(std::clamp(captionStyle, 0, 2));
    m_lists.ForEach([&](const QString &, TZamtrelContacterListView *v) {
        v->SetStyle(style);
        v->SetCaptionStyle(caption);
    });
    m_trees.ForEach([&](const QString &, TZamtrelContacterTreeView *v) {
        v->Style = style;
        v->SetCaptionStyle(caption);
        v->viewport()->update();
    });
}

} // namespace zam::app
