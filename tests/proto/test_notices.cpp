/*
 * Exercises server notices, advertisement panels, unread counts, face requests and the history
 * backup record against the fake server. Data runs both ways: push makes the fake send a record to
 * alice, whose handlers store it in the fixture, and calls on the notices part leave requests that
 * sent reads back from the fake. Waiting on the stored event or message comes before any check, as
 * frames arrive asynchronously. The face test logs in a second client, because those requests pass
 * from one user to the other.
 */
#include "ProtoFixture.h"

#include "client/messages/NoticesPart.h"
#include "client/protocol/MessageFrame.h"

#include <QLocale>

#include <gtest/gtest.h>

using zamtest::waitFor;

namespace {
// Lower case on purpose: the test sends it in upper case and expects this form back.
const QString Face = "00112233445566778899aabbccddeeff";
}

class NoticesAgainstFake : public ProtoFixture
{
protected:
    void SetUp() override
    {
        ProtoFixture::SetUp();
        addUser("alice");
        addUser("bob");
    }
    void loginAlice()
    {
        login(a, "alice");
        TZamtrelClient &c = *a.client;
        // Keeps the shared pointer, so the message stays valid after the handler returns. It is
        // null until the first one arrives, which is what the test waits on.
        c.OnReceivedSystemMessage = [this](QObject *, std::shared_ptr<TZamtrelSystemMessage> m) { message = m; };
        c.OnReceivedAdversement = [this](QObject *) { events << "Ads"; };
        c.OnGetNotReadMessageCount = [this](QObject *, int n) { events << QStringLiteral("Unread:%1").arg(n); };
        c.OnGetSystemNoticesCount = [this](QObject *, int n, const std::vector<std::shared_ptr<TSystemNotices>> &r) {
            // Records the announced count and the number of entries side by side, so a mismatch
            // between the two would show in the event text, as in "Notices:2:2".
            events << QStringLiteral("Notices:%1:%2").arg(n).arg(r.size());
            notices = r;
        };
        c.OnLoginStateChanged = [this](QObject *) { events << "State"; };
    }
    TZamtrelNoticesPart &part() { return a.parts->Notices(); }
    // Takes its argument by value and adds the command and alice's session, so callers give only
    // the record. Alice must be logged in already, or there is no session to send to.
    void push(QJsonObject c)
    {
        c.insert("cmd", "notices_push");
        c.insert("session", sessionOf("alice"));
        ASSERT_TRUE(command(c).value("ok").toBool());
    }
    QJsonArray sent(int code, int min = 1) { return requests("notices_requests", min, code); }

    QStringList events;
    std::shared_ptr<TZamtrelSystemMessage> message;
    std::vector<std::shared_ptr<TSystemNotices>> notices;
};

TEST_F(NoticesAgainstFake, SystemMessageKeepsEveryField)
{
    loginAlice();
    push({{"code", 145},
          {"id", 70000},
          {"type", 2},
          {"extra_flag", 1},
          {"position", 3},
          {"left", -20},
          {"top", 40},
          {"width", 300},
          {"height", 200},
          {"extra_value", 65535},
          {"auto_close", -1},
          {"max_show", 2},
          {"title", QString::fromUtf8("通知")},
          {"content", "<b>hi</b>"},
          {"url", "http://intranet.example/x"}});
    ASSERT_TRUE(waitFor([&] { return message != nullptr; }));
    EXPECT_EQ(message->MessageID, 70000u);
    EXPECT_EQ(message->MessageType, 2);
    EXPECT_TRUE(message->ExtraFlag);
    EXPECT_EQ(message->PositionType, 3);
    EXPECT_EQ(message->Left, -20);
    EXPECT_EQ(message->Top, 40);
    EXPECT_EQ(message->Width, 300);
    EXPECT_EQ(message->Height, 200);
    EXPECT_EQ(message->ExtraValue, 65535);
    EXPECT_EQ(message->AutoCloseTime, -1);
    EXPECT_EQ(message->MaxShowCount, 2);
    EXPECT_EQ(message->Title, QString::fromUtf8("通知"));
    EXPECT_EQ(message->Content, "<b>hi</b>");
    EXPECT_EQ(message->Url, "http://intranet.example/x");

    part().SendSystemMessageRead(1, 2, 3, QString::fromUtf8("已读"), true);
    const QJsonObject read = sent(168).last().toObject();
    EXPECT_EQ(read.value("text").toString(), QString::fromUtf8("已读"));
    EXPECT_EQ(read.value("a").toInt(), 1);
    EXPECT_EQ(read.value("c").toInt(), 3);
    EXPECT_EQ(read.value("flag").toInt(), 1);
    // The text is counted in GBK, two bytes for each of its two characters, which gives the 4;
    // UTF-8 would need 6. The other 17 bytes do not depend on the text.
    EXPECT_EQ(read.value("size").toInt(), 17 + 4);
}

TEST_F(NoticesAgainstFake, AdvertisementPanels)
{
    loginAlice();
    push({{"code", 146},
          {"blocks",
           QJsonArray{QJsonObject{{"visible", 1}, {"url", "http://a/[%LoginName%]"}, {"size", 60}},
                      QJsonObject{{"visible", 2}, {"url", "http://b"}, {"size", 80}},
                      QJsonObject{{"visible", 1}, {"url", "http://c"}, {"text", QString::fromUtf8("文字")}}}}});
    ASSERT_TRUE(waitFor([&] { return events.contains("Ads"); }));
    EXPECT_TRUE(part().AdVisible1);
    // The placeholder is stored as received, not replaced by the login name at this stage.
    EXPECT_EQ(part().AdUrl1, "http://a/[%LoginName%]");
    EXPECT_EQ(part().AdSize1, 60);
    // A value of 1 shows a panel and 2 does not. Size and address are still taken for a hidden
    // panel, as the 80 below shows.
    EXPECT_FALSE(part().AdVisible2);
    EXPECT_EQ(part().AdSize2, 80);
    EXPECT_TRUE(part().AdVisible3);
    EXPECT_EQ(part().AdText3, QString::fromUtf8("文字"));
}

TEST_F(NoticesAgainstFake, UnreadCountIsSignExtended)
{
    loginAlice();
    ASSERT_TRUE(command({{"cmd", "notices_config"}, {"unread", -1}}).value("ok").toBool());
    part().SendGetNotReadMessageCount(1);
    ASSERT_TRUE(waitFor([&] { return events.contains("Unread:-1"); }));
    EXPECT_EQ(sent(162).last().toObject().value("kind").toInt(), 1);
}

TEST_F(NoticesAgainstFake, SystemNoticesWithCLocaleNumbersShortTextsAndNone)
{
    loginAlice();
    // The user's locale writes a decimal comma; the wire does not.
    const QLocale before;
    // Has to be in force while the reply is parsed, so it is set before the push and put back
    // after the event. Under this locale "46000.5" would not be read as 46000 and a half.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    push({{"code", 163},
          {"notices", QJsonArray{QJsonObject{{"title", "T1"}, {"content", "C1"}, {"valid_until", "46000.5"}},
                                 QJsonObject{{"title", "T2"}, {"content", "C2"}, {"valid_until", "46001"}}}}});
    ASSERT_TRUE(waitFor([&] { return events.contains("Notices:2:2"); }));
    QLocale::setDefault(before);
    EXPECT_EQ(notices[0]->Title, "T1");
    EXPECT_EQ(notices[1]->Content, "C2");
    // The value counts days, with the time of day as the fraction: .5 is twelve hours.
    EXPECT_EQ(notices[0]->ValidUntil, zam::fromDayCount(46000.5));
    EXPECT_EQ(events.last(), "State");

    events.clear();
    push({{"code", 163}, {"notices", QJsonArray{}}});
    // Waits for the state event because it comes last. Once it is there, the notices event, if
    // any, is in the list too and the whole list can be compared.
    ASSERT_TRUE(waitFor([&] { return events.contains("State"); }));
    EXPECT_EQ(events, (QStringList{"Notices:0:0", "State"}));

    // Fewer lines than the count says: no list, the state event still comes.
    events.clear();
    push({{"code", 163},
          {"count", 2},
          {"notices", QJsonArray{QJsonObject{{"title", "T1"}, {"content", "C1"}, {"valid_until", "46000"}}}}});
    ASSERT_TRUE(waitFor([&] { return events.contains("State"); }));
    EXPECT_EQ(events, QStringList{"State"});
}

TEST_F(NoticesAgainstFake, FaceRequestsBetweenTwoClientsAcceptOnlyDigests)
{
    loginAlice();
    login(b, "bob");
    QStringList asked;
    b.client->OnPleaseSendFaceToMe = [&](QObject *, const QString &n, const QString &f) { asked << n + ":" + f; };
    part().PleaseSendFace("bob", Face.toUpper());
    ASSERT_TRUE(waitFor([&] { return !asked.isEmpty(); }));
    EXPECT_EQ(asked, QStringList{"alice:" + Face});
    const QJsonObject req = sent(69).last().toObject();
    // "bob" takes 3 bytes; the remaining 36 include the 32 digits of the face code.
    EXPECT_EQ(req.value("size").toInt(), 36 + 3);
    EXPECT_EQ(req.value("face").toString(), Face);

    // A face code that is no digest is neither sent nor accepted.
    part().PleaseSendFace("bob", "../../../../etc/passwd_________x");
    ASSERT_TRUE(
        fake.send(sessionOf("bob"), 69,
                  zam::MessageFrameWriter(0).s8("alice").bytes("../../../../etc/passwd_________x").frame().mid(3)));
    // A valid request serves as a marker. When it reaches bob as his second entry, the bad ones
    // sent before it have been passed over; likewise the fake has seen two requests, not three.
    part().PleaseSendFace("bob", Face);
    ASSERT_TRUE(waitFor([&] { return asked.size() == 2; }));
    EXPECT_EQ(asked.last(), "alice:" + Face);
    EXPECT_EQ(sent(69, 2).size(), 2);

    // Unlike PleaseSendFace, this call accepts the digest with a file ending and passes it on
    // unchanged.
    part().RequestFaceDownload("bob", Face + ".gif");
    const QJsonObject face = sent(134).last().toObject();
    EXPECT_EQ(face.value("login").toString(), "bob");
    EXPECT_EQ(face.value("face").toString(), Face + ".gif");
    a.client->Logout();
    EXPECT_THROW(part().PleaseSendFace("bob", Face), std::exception);
    EXPECT_THROW(part().RequestFaceDownload("bob", Face), std::exception);
}

TEST_F(NoticesAgainstFake, NoticeTextAndHistoryBackupRecord)
{
    loginAlice();
    part().SendNoticeMessage("bob", QString::fromUtf8("已读回执"));
    const QJsonObject notice = sent(92).last().toObject();
    EXPECT_EQ(notice.value("receiver").toString(), "bob");
    EXPECT_EQ(notice.value("zero").toInt(), 0);
    EXPECT_EQ(notice.value("text").toString(), QString::fromUtf8("已读回执"));

    push({{"code", 93}, {"name", "backup-1"}, {"days", 46000.25}});
    // An ignored record in between does no harm.
    push({{"code", 94}, {"raw", "0161016201630100000000000000000000"}});
    ASSERT_TRUE(waitFor([&] { return part().ServerHistoryBackup == "backup-1"; }));
    // The quarter is six hours into day 46000.
    EXPECT_EQ(part().ServerHistoryBackupTime, zam::fromDayCount(46000.25));
}
