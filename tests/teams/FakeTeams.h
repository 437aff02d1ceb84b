/*
 * Lets the team windows run in memory, with the test standing on both sides of them. A test first
 * fills the client's teams and users and sets the answers the shell will give, then builds a
 * window on the env in TeamsFakes. The window reads from the client and calls the sender and the
 * shell, whose lines collect in call order in sent and calls for the test to compare. Nothing
 * flows back: a recorded request leaves the client's teams as they were, so a test that needs the
 * result must change them itself.
 */
#pragma once

// The one fake of the team windows' services: a client holding its own teams and users, a sender and a shell that
// record each call as one line, and a picker that is a plain widget whose selection the test sets.

#include "app/teams/TeamsServices.h"
#include "common/FakeUserNotices.h"

#include <QMap>
#include <QWidget>

namespace zam::test {

using namespace zam::app::teams;

struct FakeTeamsClient : ITeamsClient
{
    QString own = QStringLiteral("alice");
    TTeamList teams;
    // Both addUser and FindUser lower the key, so "Bob" and "BOB" reach the same entry, while the
    // login inside it keeps the spelling it was added with.
    QMap<QString, TeamUser> users; // lower-case login

    QString OwnLogin() const override { return own; }
    const TZamtrelTeamNew *FindTeam(const QString &id) const override { return teams.Find(id); }
    QStringList TeamIds() const override
    {
        QStringList ids;
        for (const auto &t : teams.Items())
            ids << t->ID;
        return ids;
    }
    std::optional<TeamUser> FindUser(const QString &login) const override
    {
        const auto it = users.find(login.toLower());
        if (it == users.end())
            return std::nullopt;
        return *it;
    }

    void addUser(const QString &login, const QString &caption, int state = 1, bool sms = false)
    {
        // Adding a login again, in whatever case, replaces the earlier entry. The signature is
        // derived from the caption, so a test can tell the two fields apart.
        users.insert(login.toLower(), TeamUser{login, caption, caption + QStringLiteral("的签名"), state, sms});
    }
    // A team with members given as "login" or "login=alias".
    TZamtrelTeamNew &addTeam(const QString &id, const QString &name, const QString &creator,
                             const QStringList &managers, const QStringList &members)
    {
        // The team belongs to the list. Creator and managers are not made members by this, so a
        // caller who wants them among the members names them there as well.
        TZamtrelTeamNew *t = teams.Add(id);
        t->Name = name;
        t->Creator = creator;
        for (const QString &m : managers)
            t->AppendManager(m);
        int n = 0;
        for (const QString &m : members) {
            auto item = std::make_unique<TZamtrelTeamItem>();
            // Item ids count from 1 within the team: the second member of "1000" gets "1000-2".
            item->ID = id + QStringLiteral("-") + QString::number(++n);
            item->UserID = m.section(QLatin1Char('='), 0, 0);
            // Takes everything after the first equals sign: "bob=Bobby" gives the alias "Bobby",
            // and a plain "bob" gives an empty one.
            item->Alias = m.section(QLatin1Char('='), 1);
            t->AddMember(std::move(item));
        }
        return *t;
    }
};

struct FakeTeamsSender : ITeamsSender
{
    QStringList sent;
    // Affects just the result of SendWebGroupAdd, the one request here that reports back. The
    // others are recorded whatever its value.
    bool connected = true;
    void SendWebGroupMemberAdd(const QString &id, const QStringList &users) override
    {
        sent << QStringLiteral("member.add %1 [%2]").arg(id, users.join(','));
    }
    void SendWebGroupInvite(const QString &id, const QStringList &users) override
    {
        sent << QStringLiteral("invite %1 [%2]").arg(id, users.join(','));
    }
    void SendWebGroupMemberRemove(const QString &id, const QStringList &users) override
    {
        sent << QStringLiteral("member.remove %1 [%2]").arg(id, users.join(','));
    }
    void SendWebGroupMemberUpdate(const QString &id, const QString &user, const QString &alias) override
    {
        sent << QStringLiteral("member.update %1 %2 %3").arg(id, user, alias);
    }
    void SendWebGroupLeave(const QString &id, const QString &user) override
    {
        sent << QStringLiteral("leave %1 %2").arg(id, user);
    }
    void SendWebGroupRemove(const QString &id) override { sent << QStringLiteral("remove %1").arg(id); }
    void SendWebGroupManagerAdd(const QString &id, const QString &user) override
    {
        sent << QStringLiteral("manager.add %1 %2").arg(id, user);
    }
    void SendWebGroupManagerRemove(const QString &id, const QString &user) override
    {
        sent << QStringLiteral("manager.remove %1 %2").arg(id, user);
    }
    void SendWebGroupUpdate(const QString &id, const QString &intro, const QString &notice, const QString &name,
                            int auth) override
    {
        // The four texts are filled in by one call and the number by a second, giving for example
        // "update 1000 intro=a notice=b name=c auth=1".
        sent << QStringLiteral("update %1 intro=%2 notice=%3 name=%4 auth=%5").arg(id, intro, notice, name).arg(auth);
    }
    void SendWebGroupSearch(const QString &keyword, const QString &name, const QString &groupId,
                            const QString &creator) override
    {
        // The bars keep empty fields visible: a search by keyword x alone is recorded as "search
        // x|||".
        sent << QStringLiteral("search %1|%2|%3|%4").arg(keyword, name, groupId, creator);
    }
    bool SendWebGroupAdd(const QString &name, const QString &creator, const QStringList &users) override
    {
        // Recorded before the result is given, so an attempt made while not connected still shows
        // up in sent.
        sent << QStringLiteral("add %1 %2 [%3]").arg(name, creator, users.join(','));
        return connected;
    }
};

struct FakeTeamsShell : ITeamsShell
{
    QStringList calls;
    // Unset means the box gave no answer, which differs from an answer that is an empty string.
    // The test sets it before the window asks, because InputBox returns at once.
    std::optional<QString> inputAnswer;
    // The same rule as for inputAnswer: unset is no choice made, and an empty list is a choice of
    // nobody.
    std::optional<QStringList> chosen;
    bool groupSms = false;
    QString shareServer = QStringLiteral("share.local:8080");
    QString ownCaption = QStringLiteral("Alice 王");

    void ShowUserInformation(const QString &login) override { calls << QStringLiteral("info ") + login; }
    void ShowAddFriend(QWidget *, const QString &login, const QString &display) override
    {
        calls << QStringLiteral("addfriend %1 %2").arg(login, display);
    }
    void ShowJoinTeam(QWidget *, const QString &id, const QString &name) override
    {
        calls << QStringLiteral("join %1 %2").arg(id, name);
    }
    void ShowTalkingForm(const QString &login) override { calls << QStringLiteral("chat ") + login; }
    void ShowTeamTalkingForm(const QString &id) override { calls << QStringLiteral("teamchat ") + id; }
    void ShowSMSForm(const QString &login) override { calls << QStringLiteral("sms ") + login; }
    void ShowTeamSMSForm(const QString &id) override { calls << QStringLiteral("teamsms ") + id; }
    bool CanSendGroupSMS() const override { return groupSms; }
    std::optional<QStringList> ChooseUsers(QWidget *) override
    {
        calls << QStringLiteral("choose");
        return chosen;
    }
    void ShowTeamHistory(const QString &id) override { calls << QStringLiteral("history ") + id; }
    std::optional<QString> InputBox(QWidget *, const QString &caption, const QString &prompt, const QString &,
                                    int maxLength) override
    {
        // The fourth argument is left out of the line, so a test cannot check it through calls.
        calls << QStringLiteral("input %1 %2 %3").arg(caption, prompt).arg(maxLength);
        return inputAnswer;
    }
    void CloseAllAlertForms() override { calls << QStringLiteral("closealerts"); }
    QString TeamShareServer() const override { return shareServer; }
    QString OwnCaption() const override { return ownCaption; }
};

struct FakePicker : ITeamUserPicker
{
    explicit FakePicker(QWidget *owner)
        : widget(new QWidget(owner, Qt::Tool))
    {
        widget->resize(200, 300);
    }
    // The widget is a plain pointer and also a child of the owner, so the picker must be destroyed
    // before the owner deletes its children. A window that holds the picker as a member meets
    // this, since members go before the QWidget base.
    ~FakePicker() override { delete widget; }
    QWidget *Widget() override { return widget; }
    // Hands out the list itself, so a window can change the selection directly. Doing so does not
    // run the callback.
    QStringList &SelectedUsers() override { return selected; }
    void SetOnSelectionChange(std::function<void()> changed) override { onChange = std::move(changed); }
    // The user ticks these.
    void pick(const QStringList &users)
    {
        // The selection is replaced, not extended, and is in place before the callback runs, so
        // the callback reads the new one.
        selected = users;
        if (onChange)
            onChange();
    }
    QWidget *widget;
    QStringList selected;
    std::function<void()> onChange;
};

struct FakePickers : ITeamUserPickers
{
    // Not owned: the window that asked for the picker owns it. It is null until the first request,
    // and may be used only while that window keeps its picker.
    FakePicker *last = nullptr;
    int made = 0;
    std::unique_ptr<ITeamUserPicker> CreatePicker(QWidget *owner) override
    {
        auto p = std::make_unique<FakePicker>(owner);
        last = p.get();
        ++made;
        return p;
    }
};

// All of them, and the environment the windows take.
struct TeamsFakes
{
    FakeTeamsClient client;
    FakeTeamsSender sender;
    FakeTeamsShell shell;
    FakeUserNotices notices;
    FakePickers pickers;
    // Refers to the fakes above, so it is declared after them, and changes a test makes to them
    // later are seen by windows already open.
    TeamsEnv env{client, sender, shell, notices, pickers};
};

} // namespace zam::test
