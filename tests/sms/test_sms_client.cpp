/*
 * Runs the real SMS windows and their client adapter against the fake server, with message boxes
 * recorded instead of shown. The fixture logs alice in and connects client, events, adapter and
 * windows; each test then acts on a window, the adapter or the server. Replies arrive in the
 * background, so tests wait for a visible effect before they check details. Covered are sending
 * with a quota, an SMS from an unknown number, storing in the history and the directory search.
 */
#include "login/LoginFixture.h"

#include "app/dialogs/sms/SmsClientAdapter.h"
#include "app/dialogs/sms/SmsWindows.h"
#include "app/services/ClientEvents.h"
#include "client/assembly/ProtocolParts.h"
#include "client/history/ZamtrelDBHistory.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/MessageFrame.h"
#include "common/FakeUserNotices.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

using namespace zam;
using namespace zam::app::sms;
using zam::app::TClientEvents;
using zamtest::waitFor;

namespace {

// Each object is built on the one before it: the adapter uses client and events, the windows use
// the adapter and the recorded boxes.
class SmsAgainstTheFake : public LoginFixture
{
protected:
    void SetUp() override
    {
        LoginFixture::SetUp();
        fake.command({{"cmd", "add_user"}, {"login", "bob"}, {"password", "pw-bob"}, {"mobile", "13800000002"}});
        fake.command({{"cmd", "login_config"}, {"permissions", QJsonArray{1, 1, 10, 1}}});
        // Two messages remain, and the sending test counts on it: of its three good numbers the
        // last one must be refused.
        fake.command({{"cmd", "sms_config"}, {"remain", 2}, {"mode", 0}, {"per_day", 1}});
        makeClient();
        TZamtrelProtocolParts::Attach(*client);
        loginAlice();
        events = std::make_unique<TClientEvents>(*client);
        adapter = std::make_unique<SmsClientAdapter>(*client, *events);
        windows = std::make_unique<SmsWindows>(*adapter, boxes);
        // The windows need the adapter to be built, and the adapter needs the windows to pass
        // events on, so the second link is made afterwards.
        adapter->Attach(*windows);
        // Tests must not start before both the permission and the caption have arrived: sending to
        // several numbers needs the first, and the signature " -- Alice" is made from the second.
        // A failed assertion here keeps the test body from running.
        ASSERT_TRUE(waitFor([&] { return adapter->Allowance().CanSendGroupSMS; }));
        // The own caption comes with the friend list.
        ASSERT_TRUE(waitFor([&] { return adapter->OwnCaption() == "Alice"; }));
    }

    void TearDown() override
    {
        // Reverse order of SetUp, so that nothing outlives what it refers to; the base fixture,
        // which holds the client, comes last.
        windows.reset();
        adapter.reset();
        events.reset();
        LoginFixture::TearDown();
    }

    zam::test::FakeUserNotices boxes;
    std::unique_ptr<TClientEvents> events;
    std::unique_ptr<SmsClientAdapter> adapter;
    std::unique_ptr<SmsWindows> windows;
};

} // namespace

TEST_F(SmsAgainstTheFake, SendsCheckedNumbersAndShowsResultsAndQuota)
{
    // The empty name stands for the window that takes typed numbers instead of belonging to one
    // colleague.
    SMSForm *form = windows->ShowSMSForm("");
    // The window asks for the quota when it opens.
    ASSERT_TRUE(waitFor([&] { return !form->QuotaLabel()->text().isEmpty(); }));
    EXPECT_EQ(form->QuotaLabel()->text(),
              QStringLiteral("您处于部门模式下,本日贵部门尚可发送2条短信,您个人已发送0条短信"));

    // "123" is the bad one among the four. It costs one message box, and the other three are still
    // sent.
    form->Mobiles()->setText("13800000002,123,13800000003,13800000004");
    form->Input()->setPlainText(QStringLiteral("你好 bob"));
    form->Send();
    EXPECT_EQ(boxes.shown, QStringList({QStringLiteral("提示: 手机号码不正确！")}));
    // Three good numbers, a quota of two: the third is refused by the server on its own row.
    auto rowState = [&](int row) {
        // topLevelItem gives null for a row that is not there yet, which reads as empty text and
        // keeps the wait going.
        QTreeWidgetItem *item = form->View()->topLevelItem(row);
        return item ? item->text(3) : QString();
    };
    // Row 3 holds the last number sent, so its result is waited for first and the rows above are
    // then checked without waiting.
    ASSERT_TRUE(waitFor([&] { return rowState(3).startsWith(QStringLiteral("失败")); })) << fake.log().toStdString();
    EXPECT_EQ(rowState(0), QStringLiteral("成功"));
    EXPECT_EQ(rowState(1), QStringLiteral("手机号码不正确"));
    EXPECT_EQ(rowState(2), QStringLiteral("成功"));
    EXPECT_EQ(rowState(3), QStringLiteral("失败(1)"));

    const auto frames = framesOf(fake, cmd::SMS);
    // Three frames for four numbers: "123" got its row but never went to the server.
    ASSERT_EQ(frames.size(), 3);
    QStringList numbers;
    for (const auto &f : frames) {
        MessageFrameReader r(f.payload);
        // The reader moves through the payload, so the number has to be read before the text.
        numbers << r.s8();
        EXPECT_EQ(r.s16(), QStringLiteral("你好 bob -- Alice"));
    }
    EXPECT_EQ(numbers, QStringList({"13800000002", "13800000003", "13800000004"}));
    // Each success asks for the quota again.
    ASSERT_TRUE(waitFor([&] { return form->QuotaLabel()->text().contains(QStringLiteral("尚可发送0条")); }));
}

TEST_F(SmsAgainstTheFake, AnSMSFromAStrangerOpensTheNumberWindow)
{
    const QList<int> sessions = fake.waitSessions(1);
    ASSERT_FALSE(sessions.isEmpty());
    MessageFrameWriter p(cmd::ReceivedSMS);
    p.s8("13900000000").s8(QStringLiteral("外面来的短信")).dateTime(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    // The command is passed on its own, so the first three bytes of the finished frame are cut off
    // and only what follows is handed over.
    ASSERT_TRUE(fake.send(sessions.first(), cmd::ReceivedSMS, p.frame().mid(3)));
    // Nobody opened this window: the received SMS has to create it.
    ASSERT_TRUE(waitFor([&] { return windows->FindSMSForm("") != nullptr; }));
    SMSForm *form = windows->FindSMSForm("");
    ASSERT_EQ(form->View()->topLevelItemCount(), 1);
    EXPECT_EQ(form->View()->topLevelItem(0)->text(1), QStringLiteral("13900000000 -> Alice"));
    EXPECT_EQ(form->View()->topLevelItem(0)->text(2), QStringLiteral("外面来的短信"));
}

TEST_F(SmsAgainstTheFake, AnAcceptedSMSIsStoredInTheHistory)
{
    zam::TZamtrelDBHistory store;
    store.SetUserID("alice");
    store.Open(data + "/history.dat");
    SmsHistoryAdapter history([&store] { return &store; });
    // The fixture's windows were built without a history, so a second set that has one is attached
    // before anything is sent.
    SmsWindows stored(*adapter, boxes, &history);
    adapter->Attach(stored);
    SMSForm *form = stored.ShowSMSForm("");
    form->SetMobiles("13800000002");
    form->Input()->setPlainText(QStringLiteral("存档"));
    form->Send();
    // The store is new, so the first id above 0 belongs to this message. The row is written only
    // some time after Send(), hence the wait.
    ASSERT_TRUE(waitFor([&] { return store.GetMaxMessageID() > 0; })) << fake.log().toStdString();
    const TMessageSearchResult row = store.GetMessage(QString::number(store.GetMaxMessageID()));
    EXPECT_EQ(row.Sender, "alice");
    EXPECT_EQ(row.Receiver, "13800000002");
    // Stored as an SMS with a bare number.
    const QList<TMessageSearchResult> bare = store.SearchMessages("-3", "alice", "13800000002", false, {});
    ASSERT_EQ(bare.size(), 1);
    EXPECT_EQ(bare.first().TeamID, "-3");
    // The text is stored as it was sent, signature included.
    EXPECT_EQ(row.Message, QStringLiteral("存档 -- Alice"));
    // No store open: nothing is written, nothing fails.
    SmsHistoryAdapter none([] { return nullptr; });
    none.AddSMSMessage("a", "b", -2, "x", QDateTime::currentDateTime());
}

// The picker's directory search over the real client: the answer reaches the picker and the previous holder of the
// search answer (the contact search) alike; ending the search gives the event back.
TEST_F(SmsAgainstTheFake, DirectorySearchBorrowsTheAnswerAndGivesItBack)
{
    int previousHeard = 0;
    // Listens before the search begins and so plays the earlier holder of the event.
    auto previous = events->Listen(&TZamtrelClientEvents::OnSearchUserResult, [&](QObject *) { ++previousHeard; });
    QList<SmsContact> found;
    ASSERT_TRUE(adapter->SearchDirectory("bo", [&](const QList<SmsContact> &users) { found = users; }));
    ASSERT_TRUE(waitFor([&] { return !found.isEmpty(); })) << fake.log().toStdString();
    EXPECT_EQ(found.first().LoginName, "bob");
    EXPECT_EQ(found.first().Mobile, "13800000002");
    EXPECT_GT(previousHeard, 0);

    adapter->EndSearch();
    const int heard = previousHeard;
    // Emptied so that a call to the picker's callback after the search has ended would show.
    found.clear();
    // Raised by hand, without the server: the earlier listener must hear it exactly once more and
    // the picker's callback not at all.
    client->OnSearchUserResult(nullptr);
    EXPECT_EQ(previousHeard, heard + 1);
    EXPECT_TRUE(found.isEmpty());
}
