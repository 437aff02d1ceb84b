/*
 * Stands in for the address book's client and prompts, so that code can be tested without a server
 * or a dialog. A test first fills the public fields with lists, limits and scripted answers. The
 * code under test then calls the interfaces, and the test reads what was recorded: sent, commands
 * and asked grow in call order, while groupPaths keeps just the latest list.
 */
#pragma once

// The one test stand-in for each of the address book's services: a client that records the commands it is asked
// to send and hands out the lists a test gives it, and prompts that answer as the test scripted.

#include "app/addressbook/AddressBookServices.h"

#include <QStringList>

#include <deque>

namespace zam::test {

struct FakeAddressBookClient : app::IAddressBookClient
{
    bool Online() const override { return true; }
    QString OwnLogin() const override { return QStringLiteral("demo"); }
    int ContactLimit() const override { return limit; }
    void SendGetAddrBookGroups() override { sent << QStringLiteral("groups"); }
    void SendGetAddrBookUsers(const QString &ids) override { sent << QStringLiteral("users:") + ids; }
    void SendManageAddrBook(int op, int target, const QString &text) override
    {
        // The text is appended after both arg calls, so a "%1" inside it is not taken for a
        // placeholder.
        sent << QStringLiteral("manage:%1:%2:").arg(op).arg(target) + text;
        // The last field is the number on the text's first line; a first line that is no number
        // gives 0.
        commands.push_back({op, target, text, text.section(QLatin1Char('\n'), 0, 0).toUInt()});
    }
    std::vector<app::AbGroup> Groups() const override { return groups; }
    std::vector<app::AbContact> Contacts() const override { return contacts; }
    uint32_t Ticks() const override { return ticks; }

    int limit = 100;
    // Stands still until the test changes it.
    uint32_t ticks = 1000;
    std::vector<app::AbGroup> groups;
    std::vector<app::AbContact> contacts;
    QStringList sent;
    std::vector<app::AbCommand> commands;
};

struct FakeAddressBookPrompts : app::IAddressBookPrompts
{
    bool InputBox(const QString &caption, const QString &, QString &value, int) override
    {
        asked << caption;
        // An empty queue plays a cancelled box and leaves value untouched. Each answer serves one
        // call, so a test queues one for each box it expects to be confirmed.
        if (inputs.empty())
            return false;
        value = inputs.front();
        inputs.pop_front();
        return true;
    }
    QString AddGroupDialog(const QString &caption, const QString &defaultPath, const QStringList &paths) override
    {
        asked << caption + QLatin1Char(':') + defaultPath;
        groupPaths = paths;
        return groupAnswer;
    }
    bool ContactDialog(const QString &caption, app::AbContact &c, QString &path, const QStringList &paths,
                       bool groupFixed) override
    {
        asked << caption + (groupFixed ? QStringLiteral(":fixed") : QString());
        groupPaths = paths;
        if (!contactAnswer)
            return false;
        // The scripted contact replaces the other fields, but the key stays the caller's, so an
        // edit still points at the same contact.
        const QString key = c.Key;
        c = *contactAnswer;
        c.Key = key;
        path = contactPath.isEmpty() ? paths.value(0) : contactPath;
        return true;
    }
    QString SaveFileName(const QString &title, const QString &defaultName, const QString &) override
    {
        asked << title + QLatin1Char(':') + defaultName;
        return saveAs;
    }

    std::deque<QString> inputs;
    QString groupAnswer, saveAs, contactPath;
    std::optional<app::AbContact> contactAnswer;
    QStringList asked, groupPaths;
};

// A small book: the top group 1 with "客户" (2, holding "重点" 3) and "朋友" (4).
inline std::vector<app::AbGroup> SampleGroups()
{
    // Each row starts with the group's key and its parent's: "3" lies in "2", which lies in "1";
    // parent "0" is not in the list.
    return {{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("我的通讯录"), 0, false},
            {QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("客户"), 2, false},
            {QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("重点"), 1, false},
            {QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("朋友"), 0, false}};
}

inline app::AbContact SampleContact(const QString &key, const QString &name, const QString &group)
{
    app::AbContact c;
    c.Key = key;
    c.Name = name;
    c.Mobile = QStringLiteral("139") + key;
    c.Tel = QStringLiteral("010-") + key;
    c.Email = key + QStringLiteral("@example.org");
    c.GroupId = group;
    return c;
}

} // namespace zam::test
