/*
 * Lets tests run the SMS windows and the recipient picker without a server or a database. One
 * class plays the client, the message boxes and the history together, the other the picker's
 * address book and city directory. Tests fill public fields that the getters hand out, and
 * afterwards read the lists and counters in which the requests were noted. No answer comes by
 * itself: the test changes the held data or calls the stored callback to play the reply.
 */
#pragma once

#include "app/dialogs/sms/SmsServices.h"
#include "common/FakeUserNotices.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <functional>
#include <stdexcept>

// The SMS windows' client, with every request written down; its message boxes are recorded in `shown`.
class FakeSmsClient : public zam::app::sms::ISmsClient,
                      public zam::test::FakeUserNotices,
                      public zam::app::sms::ISmsHistory
{
public:
    // One accepted SendSMS call. The scheduled time is not kept, only whether the message was
    // timed.
    struct Sent
    {
        QString number, text;
        uint32_t id;
        bool timed;
    };

    // Only what Logined() reports. It does not stop SendSMS; failSends does that.
    bool logined = true;
    QString own = "alice", ownCaption = "Alice";
    // Keyed by login name, so Organisation() and Friends() list people in login order, and adding
    // a login again replaces the earlier entry.
    QMap<QString, zam::app::sms::SmsContact> users;
    // Stays as the test set it: neither sending nor asking for the quota changes it.
    zam::app::sms::SmsAllowance allowance{true, true, true, 1, 3, 97};
    QList<Sent> sent;
    int quotaRequests = 0;
    QStringList history;
    QList<zam::app::sms::SmsTeam> teams;
    bool failSends = false;

    // The login decides where the contact turns up: one starting with "org" is listed by
    // Organisation(), any other by Friends().
    void addUser(const QString &login, const QString &caption, const QString &mobile, int state = 1)
    {
        zam::app::sms::SmsContact c;
        c.LoginName = login;
        c.Caption = caption;
        c.Mobile = mobile;
        c.State = state;
        users[login] = c;
    }

    bool Logined() const override { return logined; }
    QString OwnLoginName() const override { return own; }
    QString OwnCaption() const override { return ownCaption; }
    std::optional<zam::app::sms::SmsContact> User(const QString &login) const override
    {
        // QMap::value gives a default contact for an unknown login, so the check is needed to tell
        // "unknown" from a contact with empty fields.
        if (!users.contains(login))
            return std::nullopt;
        return users.value(login);
    }
    zam::app::sms::SmsAllowance Allowance() const override { return allowance; }
    void SendSMS(const QString &number, const QString &text, uint32_t id, bool timed, const QDateTime &) override
    {
        // Throws before anything is noted, so `sent` holds only the messages that were accepted.
        if (failSends)
            throw std::runtime_error("必须先登录");
        sent << Sent{number, text, id, timed};
    }
    void SendGetCanSendSMSCount() override { ++quotaRequests; }
    QList<zam::app::sms::SmsContact> Organisation() const override
    {
        QList<zam::app::sms::SmsContact> out;
        // The prefix is compared with its letter case: "org1" belongs here, "Org1" is a friend.
        for (const auto &u : users)
            if (u.LoginName.startsWith("org"))
                out << u;
        return out;
    }
    QList<zam::app::sms::SmsContact> Friends() const override
    {
        QList<zam::app::sms::SmsContact> out;
        for (const auto &u : users)
            if (!u.LoginName.startsWith("org"))
                out << u;
        return out;
    }
    QList<zam::app::sms::SmsTeam> Teams() const override { return teams; }
    QString SmsManageUrl() const override { return manageUrl; }
    QString manageUrl;
    bool SearchDirectory(const QString &keyword,
                         std::function<void(const QList<zam::app::sms::SmsContact> &)> onResult) override
    {
        searches << keyword;
        // Kept, not called: the test plays the directory's answer by calling searchAnswer with a
        // list. A second search replaces the first callback.
        searchAnswer = std::move(onResult);
        return true;
    }
    // Leaves searchAnswer empty, so a test can see that the search was given up; calling it after
    // that would throw std::bad_function_call.
    void EndSearch() override { searchAnswer = nullptr; }
    QStringList searches;
    std::function<void(const QList<zam::app::sms::SmsContact> &)> searchAnswer;

    void AddSMSMessage(const QString &sender, const QString &receiver, int kind, const QString &text,
                       const QDateTime &) override
    {
        // For example, alice to 138 with kind -2 and text "hi" gives "alice>138:-2:hi". The text
        // is filled in last, so that a percent sign in it is not taken for a placeholder.
        history << QStringLiteral("%1>%2:%3:%4").arg(sender, receiver).arg(kind).arg(text);
    }
};

// The picker's address book and city-wide directory: what is held, and every request written down; the test answers
// by changing what is held and calling the callback the picker set.
class FakeSmsPickerSources : public zam::app::sms::ISmsPickerSources
{
public:
    QList<zam::app::sms::SmsBranch> bookGroups, cityBranches;
    QList<zam::app::sms::SmsContact> bookContacts, cityUsers;
    QStringList loadedGroups; // held without a request
    QStringList bookRequests, cityRequests;
    int bookGroupRequests = 0, cityBranchRequests = 0;
    // The result of both contact requests. They are noted even when it is false.
    bool online = true;

    QList<zam::app::sms::SmsBranch> BookGroups() const override { return bookGroups; }
    QList<zam::app::sms::SmsContact> BookContacts() const override { return bookContacts; }
    // Looks only at loadedGroups, so a test that adds to bookContacts must also add the group's id
    // there for it to count as loaded.
    bool BookGroupLoaded(const QString &id) const override { return loadedGroups.contains(id); }
    void RequestBookGroups() override { ++bookGroupRequests; }
    bool RequestBookContacts(const QString &ids) override
    {
        // The ids are noted as the one string that was passed, so a request for several groups is
        // a single entry.
        bookRequests << ids;
        return online;
    }
    QList<zam::app::sms::SmsBranch> CityBranches() const override { return cityBranches; }
    QList<zam::app::sms::SmsContact> CityUsers() const override { return cityUsers; }
    void RequestCityBranches() override { ++cityBranchRequests; }
    bool RequestCityUsers(const QString &ids) override
    {
        cityRequests << ids;
        return online;
    }

    static zam::app::sms::SmsContact person(const QString &login, const QString &name, const QString &mobile,
                                            const QString &branch)
    {
        // State keeps the default of SmsContact here, whereas addUser sets it to 1 unless told
        // otherwise.
        zam::app::sms::SmsContact c;
        c.LoginName = login;
        c.Caption = name;
        c.Mobile = mobile;
        c.BranchId = branch;
        return c;
    }
};
