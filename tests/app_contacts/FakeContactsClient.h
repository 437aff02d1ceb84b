/*
 * Answers the contact pages' queries from plain containers that a test fills, and writes the
 * commands it receives into string lists instead of sending them. Users live in a vector in the
 * order added, with a hash from case-folded login to position that must be kept in step with it.
 * Commands don't produce replies: a test sets moreBranches, moreUsers or searchResults itself.
 * SetState and MarkSNSUpdateSeen also call OnUserChanged when it is set.
 */
#pragma once

// A client of users and branches held in memory, for the contact pages' tests and the benchmark.

#include "app/contacts/ContactsClient.h"
#include "base/Exception.h"

#include <QHash>

namespace contactstest {

using namespace zam::app;

struct FakeContactsClient : IContactsClient
{
    QString own = QStringLiteral("me");
    std::vector<ContactUser> users; // list order
    QHash<QString, int> index;      // case-folded login -> users
    std::vector<ContactBranch> branches;
    QStringList blacklist, strangers, recent, requested;
    QStringList notFriends; // users of the list that are not friends

    // The reference lets a test set further fields, but holds only until the next Add or
    // DeleteFriend, which may move the users. Adding a login again, even in other case, keeps both
    // entries in the list while lookups find the newer one.
    ContactUser &Add(const QString &login, const QString &caption, const QString &branch, int state = 0,
                     const QString &watchword = {})
    {
        ContactUser u;
        u.LoginName = login;
        u.DisplayName = u.Caption = caption;
        u.BranchID = branch;
        u.LoginState = state;
        u.Watchword = watchword;
        // The size before push_back is the position the new user is about to take: 0 for the
        // first, 1 for the second.
        index.insert(login.toCaseFolded(), int(users.size()));
        users.push_back(u);
        return users.back();
    }
    // Parents aren't checked, so a test can store loops and branches whose parent doesn't exist.
    void Branch(const QString &id, const QString &parent, const QString &name)
    {
        branches.push_back({id, parent, name, 0, 0});
    }
    // The login must have been added before. The state is stored before OnUserChanged runs, so a
    // handler that calls FindUser sees the new value.
    void SetState(const QString &login, int state)
    {
        users[size_t(index.value(login.toCaseFolded()))].LoginState = state;
        if (OnUserChanged)
            OnUserChanged(login);
    }

    QString OwnLoginName() const override { return own; }
    QString DomainPrefix() const override { return {}; }
    QStringList UserLogins() const override
    {
        QStringList out;
        for (const ContactUser &u : users)
            out << u.LoginName;
        return out;
    }
    // Hands out a copy, so changing it leaves the stored user alone; on a miss `user` stays as the
    // caller passed it.
    bool FindUser(const QString &login, ContactUser &user) const override
    {
        const auto it = index.constFind(login.toCaseFolded());
        if (it == index.constEnd())
            return false;
        user = users[size_t(*it)];
        return true;
    }
    // Every added user counts as a friend, the own login included, unless notFriends names it; an
    // unknown login never does.
    bool IsFriend(const QString &login) const override
    {
        return index.contains(login.toCaseFolded()) && !notFriends.contains(login, Qt::CaseInsensitive);
    }
    bool IsBlacklisted(const QString &login) const override { return blacklist.contains(login, Qt::CaseInsensitive); }
    bool IsStranger(const QString &login) const override { return strangers.contains(login, Qt::CaseInsensitive); }
    std::vector<ContactBranch> OwnBranches() const override { return branches; }
    QStringList RecentContacts() const override { return recent; }
    void RequestUserInformation(const QStringList &names) override { requested << names; }
    QStringList BlacklistLogins() const override { return blacklist; }
    QStringList exRequested;
    void MarkSNSUpdateSeen(const QString &login) override
    {
        users[size_t(index.value(login.toCaseFolded()))].SNSUpdate = false;
        if (OnUserChanged)
            OnUserChanged(login);
    }
    void RequestUserExInformation(const QString &login) override { exRequested << login; }
    QString serverName;
    QString CurrentServerName() const override { return serverName; }

    // Another server's organisation.
    std::vector<ContactBranch> moreBranches;
    QStringList moreUsers, sent;
    std::vector<ContactBranch> MoreBranches() const override { return moreBranches; }
    QStringList MoreUserLogins() const override { return moreUsers; }
    // Recorded as number, server, parent: server "s2" and parent 7 give "209 s2 7".
    void SendGetMoreBranchList(const QString &server, uint32_t parent) override
    {
        sent << QStringLiteral("209 %1 %2").arg(server).arg(parent);
    }
    // The ids come before the server here, the reverse of the branch request above.
    void SendGetMoreUserList(const QString &ids, const QString &server) override
    {
        sent << QStringLiteral("106 %1 %2").arg(ids, server);
    }

    // The requests about one contact, recorded; refuse: the text they raise with (as the client offline would).
    QString refuse;
    // Called first in each command about a contact or team, so a refused one leaves both `sent`
    // and the users unchanged.
    void raiseWhenRefused() const
    {
        if (!refuse.isEmpty())
            throw zam::Exception(refuse);
    }
    // The request is recorded even for an unknown login; only the removal is skipped then.
    // OnUserChanged isn't called.
    void DeleteFriend(const QString &login) override
    {
        raiseWhenRefused();
        sent << QStringLiteral("31 %1").arg(login);
        // As the client: the friend leaves the list at once.
        const auto it = index.constFind(login.toCaseFolded());
        if (it == index.constEnd())
            return;
        // Erasing shifts the later users down by one, so the whole index is rebuilt: with three
        // users, deleting position 1 moves the last from 2 to 1. The position is read from the
        // iterator before clear() invalidates it.
        users.erase(users.begin() + *it);
        index.clear();
        for (size_t i = 0; i < users.size(); ++i)
            index.insert(users[i].LoginName.toCaseFolded(), int(i));
    }
    void ChangeRemark(const QString &login, const QString &remark) override
    {
        raiseWhenRefused();
        sent << QStringLiteral("148 %1 %2").arg(login, remark);
    }
    void AddFriend(const QString &login, const QString &note) override
    {
        raiseWhenRefused();
        sent << QStringLiteral("15 %1 %2").arg(login, note);
    }
    void QuitTeam(const QString &team) override
    {
        raiseWhenRefused();
        sent << QStringLiteral("120 %1").arg(team);
    }
    void DisbandTeam(const QString &team) override
    {
        raiseWhenRefused();
        sent << QStringLiteral("121 %1").arg(team);
    }
    bool maySMSToMany = false;
    bool MaySendSMSToMany() const override { return maySMSToMany; }
    QStringList searchResults;
    // Not subject to `refuse`. The text puts the server before the keyword, so keyword "li" on
    // server "s1" gives "110 s1 li".
    void SendSearchUser(const QString &keyword, const QString &server) override
    {
        sent << QStringLiteral("110 %1 %2").arg(server, keyword);
    }
    QStringList SearchUserLogins() const override { return searchResults; }
};

} // namespace contactstest
