/*
 * Runs requests of two logged-in clients, a and b, against a fake server and checks them from both
 * ends. A test makes one side send, waits until the answer or the delivery shows up as a line of
 * text in seenA or seenB, then reads the frame the fake recorded to compare its fields and size.
 * The logs fill only after loginBoth, which sets the callbacks, so it comes before the first
 * request. Each test that calls Logout does so near its end, to show that the same requests then
 * throw.
 */
#include "ProtoFixture.h"

#include "client/core/ZamtrelRegistration.h"
#include "client/messages/ServerRequestsPart.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/MessageFrame.h"

#include <gtest/gtest.h>

using zamtest::waitFor;

class RequestsAgainstFake : public ProtoFixture
{
protected:
    void SetUp() override
    {
        ProtoFixture::SetUp();
        // The numbers tie the accounts to SMS: a message to 13900000002 arrives at bob, who sees
        // 13900000001 as its sender and not "alice".
        addUser("alice", {{"mobile", "13900000001"}});
        addUser("bob", {{"mobile", "13900000002"}});
    }
    // Logs both sides in first and sets the callbacks afterwards, so whatever these events deliver
    // during the login itself is not in the logs.
    void loginBoth()
    {
        login(a, "alice");
        login(b, "bob");
        for (Side *s : {&a, &b}) {
            // A reference to the member list, so the lambdas that capture it write to seenA or
            // seenB and stay valid after this pass of the loop.
            QStringList &log = s == &a ? seenA : seenB;
            TZamtrelClient &c = *s->client;
            c.OnSMSResult = [&log](QObject *, uint32_t id, int result) {
                log << QStringLiteral("SMSResult:%1:%2").arg(id).arg(result);
            };
            c.OnReceivedSMS = [&log](QObject *, const QString &from, const QString &text, const QDateTime &) {
                log << "SMS:" + from + ":" + text;
            };
            // Only marks that the answer came; the numbers are read from the client's Permission
            // afterwards.
            c.OnGetCanSendSMSCount = [&log](QObject *) { log << "Quota"; };
            c.OnReceivedCustomMessage = [&log](QObject *, const QString &content) { log << "Custom:" + content; };
            c.OnGetDBProcedureResult = [&log](QObject *, const QString &n, const QString &in, const QString &out) {
                log << "Proc:" + n + ":" + in + ":" + out;
            };
            c.OnReceivedOfflineAutoResponseSet = [&log](QObject *, bool on, const QString &text) {
                log << QStringLiteral("Auto:%1:%2").arg(on).arg(text);
            };
            c.OnReceivedOfflineFile = [&log](QObject *, const QString &from, const QString &file, qint64 size,
                                             const QDateTime &) {
                log << QStringLiteral("File:%1:%2:%3").arg(from, file).arg(size);
            };
        }
    }
    TZamtrelServerRequestsPart &part(Side &s) { return s.parts->ServerRequests(); }
    // A test that sends the same code twice passes min = 2, as for the timed SMS, because last()
    // is meant to be the second frame.
    QJsonArray sent(int code, int min = 1) { return requests("sms_requests", min, code); }
    // Looks for the exact entry anywhere in the log. An equal entry from an earlier step would
    // satisfy it at once, so repeated requests need distinct texts, such as the ids 77 and 78.
    bool seen(QStringList &log, const QString &e)
    {
        return waitFor([&] { return log.contains(e); }, 10000);
    }

    QStringList seenA, seenB;
};

TEST_F(RequestsAgainstFake, SmsReachesTheOtherUserAndCountsAgainstTheQuota)
{
    // One message is left for the day's quota: the first SMS uses it up, so the second must be
    // answered with another result.
    ASSERT_TRUE(command({{"cmd", "sms_config"}, {"remain", 1}}).value("ok").toBool());
    loginBoth();
    part(a).SendSMS("13900000002", QString::fromUtf8("下午开会"), 77, false, {});
    ASSERT_TRUE(seen(seenB, QString::fromUtf8("SMS:13900000001:下午开会")));
    ASSERT_TRUE(seen(seenA, "SMSResult:77:0"));
    // The size expected below is 30: 11 fixed bytes, 11 for the digits of the receiver, and 4
    // Chinese characters at 2 bytes each.
    const QJsonObject plain = sent(253).last().toObject();
    EXPECT_EQ(plain.value("receivers").toString(), "13900000002");
    EXPECT_EQ(plain.value("timed").toInt(), 0);
    // Without a send time the frame has no time field.
    EXPECT_EQ(plain.value("size").toInt(), 11 + 11 + int(QString::fromUtf8("下午开会").size() * 2));

    part(a).SendGetCanSendSMSCount();
    ASSERT_TRUE(seen(seenA, "Quota"));
    // Read after the "Quota" entry, since the client has to have stored the answer by the time it
    // calls back. One message sent out of one leaves 1 sent and 0 remaining.
    const TUserPermission &quota = a.client->Registration().Permission;
    EXPECT_EQ(quota.SMSSentCount, 1u);
    EXPECT_EQ(quota.SMSRemainCount, 0u);
    EXPECT_EQ(quota.SMSQuotaPerDay, 1);
    EXPECT_EQ(quota.SMSQuotaMode, 1);

    // Timed, and over the quota: the result code passes through unchanged.
    const QDateTime at(QDate(2027, 1, 2), QTime(9, 30));
    part(a).SendSMS("bob", "later", 78, true, at);
    ASSERT_TRUE(seen(seenA, "SMSResult:78:1"));
    // The frame is there although the remaining count is 0: the client does not hold the message
    // back, the server's answer decides.
    const QJsonObject timed = sent(253, 2).last().toObject();
    EXPECT_EQ(timed.value("timed").toInt(), 1);
    EXPECT_DOUBLE_EQ(timed.value("time").toDouble(), zam::toDayCount(at));
    // 27 bytes: the same 11 fixed ones, 3 for "bob", 5 for "later" and 8 for the time, which the
    // plain frame lacks.
    EXPECT_EQ(timed.value("size").toInt(), 11 + 3 + 5 + 8);
}

TEST_F(RequestsAgainstFake, CustomMessageBetweenTwoClients)
{
    loginBoth();
    part(a).SendCustomMessage("bob", "alice", QString::fromUtf8("{\"kind\":\"会议\"}"));
    ASSERT_TRUE(seen(seenB, QString::fromUtf8("Custom:{\"kind\":\"会议\"}")));
    const QJsonObject req = sent(248).last().toObject();
    EXPECT_EQ(req.value("receiver").toString(), "bob");
    EXPECT_EQ(req.value("sender").toString(), "alice");
    // Checked without waiting; bob's copy has already arrived by now, and the sender is expected
    // to get none.
    EXPECT_TRUE(seenA.filter("Custom:").isEmpty());
}

TEST_F(RequestsAgainstFake, ProceduresOfflineAnswerTeamsAndOfflineFiles)
{
    ASSERT_TRUE(
        command({{"cmd", "sms_config"}, {"procedures", QJsonObject{{"GetDuty", QString::fromUtf8("值班:张三")}}}})
            .value("ok")
            .toBool());
    loginBoth();
    part(a).ExecuteDBProcedure("GetDuty", "2027-01-02");
    // The entry is name, argument and result joined by colons; the last colon belongs to the
    // result itself.
    ASSERT_TRUE(seen(seenA, QString::fromUtf8("Proc:GetDuty:2027-01-02:值班:张三")));
    EXPECT_EQ(sent(255).last().toObject().value("arg").toString(), "2027-01-02");

    part(a).SetOfflineAutoResponse(true, QString::fromUtf8("出差中"));
    ASSERT_TRUE(seen(seenA, QString::fromUtf8("Auto:1:出差中")));
    EXPECT_EQ(part(a).OfflineAutoResponseText, QString::fromUtf8("出差中"));
    // Disabled: a 4-byte frame, and the echo empties the text.
    part(a).SetOfflineAutoResponse(false, "ignored");
    // The entry ends after the colon because the echoed text is empty: "ignored" was dropped when
    // the answer was switched off.
    ASSERT_TRUE(seen(seenA, "Auto:0:"));
    EXPECT_EQ(sent(151, 2).last().toObject().value("size").toInt(), 4);
    EXPECT_FALSE(part(a).OfflineAutoResponseEnabled);
    EXPECT_EQ(part(a).OfflineAutoResponseText, "");

    // A try block instead of EXPECT_THROW, because the message has to be compared and must name
    // the team.
    try {
        part(a).SendTeamMessage(false, "T9", "font", "hi");
        ADD_FAILURE() << "no membership error";
    } catch (const std::exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8("您已不是群组 T9 的成员"));
    }
    part(a).QuitTeam("T1");
    part(a).DisbandTeam("T2");
    EXPECT_EQ(sent(120).last().toObject().value("team").toString(), "T1");
    EXPECT_EQ(sent(121).last().toObject().value("team").toString(), "T2");

    // A file name from the server is reduced to its last part.
    ASSERT_TRUE(command({{"cmd", "sms_push"},
                         {"session", sessionOf("alice")},
                         {"name", "..\\..\\boot.ini"},
                         {"sender", "bob"},
                         {"size", 5000000000.0},
                         {"days", 46000}})
                    .value("ok")
                    .toBool());
    // "..\..\boot.ini" arrives as "boot.ini", so the server cannot choose a folder. The size is
    // above 4294967295 and would be cut if it passed through 32 bits anywhere.
    ASSERT_TRUE(seen(seenA, "File:bob:boot.ini:5000000000"));
    // The file node's download address goes on whole, for the offline mission to check and fetch.
    const QString address = "http://127.0.0.1:8080/file/0A1B?报告 1.doc";
    ASSERT_TRUE(command({{"cmd", "sms_push"},
                         {"session", sessionOf("alice")},
                         {"name", address},
                         {"sender", "bob"},
                         {"size", 12},
                         {"days", 46000}})
                    .value("ok")
                    .toBool());
    ASSERT_TRUE(seen(seenA, "File:bob:" + address + ":12"));

    // From here on the requests must fail in the caller with an exception instead of being dropped
    // silently.
    a.client->Logout();
    EXPECT_THROW(part(a).SendSMS("1", "x", 1, false, {}), std::exception);
    EXPECT_THROW(part(a).SendCustomMessage("bob", "alice", "x"), std::exception);
    EXPECT_THROW(part(a).ExecuteDBProcedure("p", "x"), std::exception);
    EXPECT_THROW(part(a).QuitTeam("T1"), std::exception);
}

TEST_F(RequestsAgainstFake, AddingTeamUsersNeedsALoginAndCarriesTheOwnName)
{
    loginBoth();
    // Asks the fake anew on every call, so waitFor can poll it until the frame has come in.
    const auto teamRequests = [&] {
        QList<zamtest::FakeServer::Frame> out;
        for (const auto &f : fake.received(0, sessionOf("alice"), 0))
            if (f.code == zam::cmd::AddTeamUsers)
                out << f;
        return out;
    };
    a.client->AddTeamUsers(QString::fromUtf8("多人对话"), {}, {}, {"bob"}, true, 0);
    ASSERT_TRUE(waitFor([&] { return !teamRequests().isEmpty(); }));
    // The reader moves forward with each s8(), so the reads follow the order of the frame: the
    // given name first, then "alice", which the call did not pass and the client added itself.
    zam::MessageFrameReader r(teamRequests().first().payload);
    EXPECT_EQ(r.s8(), QString::fromUtf8("多人对话"));
    EXPECT_EQ(r.s8(), "alice");

    a.client->Logout();
    try {
        a.client->AddTeamUsers(QString::fromUtf8("多人对话"), {}, {}, {"bob"}, true, 0);
        ADD_FAILURE() << "a team request without login";
    } catch (const std::exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("必须先登录"));
    }
}
