// The rules of the alerts area without windows: the custom-message commands as a table, the system-message queue and
// the notice line driven step by step on an injected clock, the placeholders' safe form, the mini page, the portal
// address, the matching of SMS senders to friends, the placement of alerts and the fitting of an alert's name line.
#include "FakeAlertsServices.h"

#include "app/alerts/AlertPlacement.h"
#include "app/alerts/CustomMessages.h"
#include "app/alerts/NoticeRotation.h"
#include "app/alerts/OnlineOfflineAlertForm.h"
#include "app/alerts/PortalCounters.h"
#include "app/alerts/SmsEvents.h"
#include "app/alerts/SystemMessageQueue.h"
#include "app/alerts/WebPlaceholders.h"

#include "base/Digests.h"
#include "base/TextUtils.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace zam::app::alerts;
using alertstest::FakeAlertsServices;

namespace {

// The custom-message handler over the fake, with a tick count the test moves.
struct CustomFixture
{
    // Declaration order matters: counters holds on to fake, and handler is built from both, so
    // they must be constructed first and destroyed last.
    FakeAlertsServices fake;
    PortalCounters counters{fake, fake};
    uint32_t tick = 5000;
    std::vector<std::shared_ptr<TZamtrelSystemMessage>> delivered;
    int noticeStops = 0;
    // The clock lambda reads tick at the moment of the call, so a test moves time by assigning the
    // field.
    CustomMessageHandler handler{fake, counters, [this] { return tick; },
                                 [this](std::shared_ptr<TZamtrelSystemMessage> m) { delivered.push_back(m); }};
    CustomFixture()
    {
        // Set after construction because it is a public callback of the handler, not a constructor
        // argument.
        handler.StopNoticeTimer = [this] { ++noticeStops; };
    }
};

// One row of the table. Rows that deliver nothing stop after delivers; aggregate initialization
// zeroes or empties the remaining fields, and the loop skips them.
struct CustomCase
{
    const char *name;
    QString content;
    QList<int> countRequests;
    int noticeStops;
    bool delivers;
    // The message built, when one is.
    int messageType;
    int width;
    int height;
    QString title;
    // The expected Content of the built message, as opposed to content, which is the raw command
    // text fed in.
    QString content_;
    QString url;
    int autoClose;
};

// Joins the lines with a newline and adds none at the end, so the number of entries is the number
// of lines the handler sees: {"RJOA", "x"} becomes "RJOA\nx", two lines.
QString lines(std::initializer_list<const char *> l)
{
    QStringList out;
    for (const char *s : l)
        out << QString::fromUtf8(s);
    return out.join(QLatin1Char('\n'));
}

// The title expected where a command brings none of its own or its title line is not reached.
const QString kReminder = QStringLiteral("系统提醒");

} // namespace

// Feeds each command text to a fresh handler and compares the counter requests, the notice-timer
// stops and the message built, if one is.
TEST(CustomMessages, CommandsAsATable)
{
    // Counting lines from zero, RJOA rows hold the content at 2, address at 3, width at 4, height
    // at 5, announcement flag at 6 and title at 7. RDOA rows hold the address at 4, a suffix at 5,
    // the flag that appends it at 6 and the title at 7. In countRequests, 0 asks for the
    // receiver's counter and 1 for announcements. A bad width or height still delivers the message
    // but leaves out the request and whatever follows.
    const CustomCase cases[] = {
        {"counter of the receiver", "ReGetCountByReceiver", {0}, 0, false},
        {"announcements in any case", "rEgEtAnNoUnCeMeNt", {1}, 0, false},
        {"two lines do nothing", lines({"RJOA", "x"}), {}, 0, false},
        {"unknown word does nothing", lines({"HELLO", "a", "b", "c"}), {}, 0, false},
        {"RJOA with three lines",
         lines({"RJOA", "", "<b>会议</b>"}),
         {0},
         0,
         true,
         0,
         258,
         168,
         kReminder,
         "<b>会议</b>",
         "",
         0},
        {"RJOA full, announcement",
         lines({"rjoa", "", "正文", "http://oa/x", "300", "200", "1", "通知"}),
         {1},
         1,
         true,
         0,
         300,
         200,
         "通知",
         "正文",
         "http://oa/x",
         0},
        {"RJOA full, not announcement",
         lines({"RJOA", "", "正文", "http://oa/x", "300", "200", "0"}),
         {0},
         0,
         true,
         0,
         300,
         200,
         kReminder,
         "正文",
         "http://oa/x",
         0},
        {"RJOA width not a number stops the rest",
         lines({"RJOA", "", "正文", "u", "wide", "200", "1", "通知"}),
         {},
         0,
         true,
         0,
         258,
         168,
         kReminder,
         "正文",
         "u",
         0},
        {"RJOA height not a number keeps the width",
         lines({"RJOA", "", "正文", "u", "320", "high", "1", "通知"}),
         {},
         0,
         true,
         0,
         320,
         168,
         kReminder,
         "正文",
         "u",
         0},
        {"RJOA address only with seven lines",
         lines({"RJOA", "", "正文", "http://oa/x", "300", "200"}),
         {0},
         0,
         true,
         0,
         300,
         200,
         kReminder,
         "正文",
         "",
         0},
        {"RDOA with suffix",
         lines({"RDOA", "", "正文", "-", "http://oa/a", "?b=1", "1", "标题"}),
         {},
         0,
         true,
         0,
         258,
         168,
         "标题",
         "正文",
         "http://oa/a?b=1",
         0},
        {"RDOA without suffix",
         lines({"RDOA", "", "正文", "-", "http://oa/a", "?b=1", "0", "标题"}),
         {},
         0,
         true,
         0,
         258,
         168,
         "标题",
         "正文",
         "http://oa/a",
         0},
        {"RDOA needs eight lines", lines({"RDOA", "", "正文", "-", "http://oa/a", "?b=1", "1"}), {}, 0, false},
        {"CONFIRM_NOTIFY is a web page",
         lines({"Confirm_Notify", "", "c", "-", "http://oa/c", "", "0", "确认"}),
         {},
         0,
         true,
         1,
         258,
         168,
         "确认",
         "c",
         "http://oa/c",
         0},
        {"QJVEK with title", lines({"QJVEK", "", "内容", "标题"}), {}, 0, true, 0, 258, 148, "标题", "内容", "", 0},
        {"QJVEK without title", lines({"qjvek", "", "内容"}), {}, 0, true, 0, 258, 148, kReminder, "内容", "", 0},
        {"carriage returns are dropped",
         "QJVEK\r\n\r\n内容\r\n标题\r\n",
         {},
         0,
         true,
         0,
         258,
         148,
         "标题",
         "内容",
         "",
         0},
    };
    for (const CustomCase &c : cases) {
        // A new fixture for each row keeps requests, stops and the last used message id from
        // leaking into the next one.
        CustomFixture f;
        f.handler.ZamtrelClientReceivedCustomMessage(c.content);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.fake.countRequests, c.countRequests);
        EXPECT_EQ(f.noticeStops, c.noticeStops);
        // Must be an ASSERT: the code below takes delivered[0], which does not exist if the
        // handler built nothing.
        ASSERT_EQ(f.delivered.size(), c.delivers ? 1u : 0u);
        if (!c.delivers)
            continue;
        // The checks without a field in the row hold for each message built here: a pop-up at
        // position type 1, with no delay and no daily limit.
        const TZamtrelSystemMessage &m = *f.delivered[0];
        EXPECT_EQ(m.MessageType, c.messageType);
        EXPECT_TRUE(IsPopup(m));
        EXPECT_EQ(m.PositionType, 1);
        EXPECT_EQ(DelaySeconds(m), 0);
        EXPECT_EQ(m.MaxShowCount, 0);
        EXPECT_EQ(m.Width, c.width);
        EXPECT_EQ(m.Height, c.height);
        EXPECT_EQ(m.Title, c.title);
        EXPECT_EQ(m.Content, c.content_);
        EXPECT_EQ(m.Url, c.url);
        EXPECT_EQ(m.AutoCloseTime, c.autoClose);
        // The id is the tick count, still 5000 because the fixture is new and has given out no id
        // before.
        EXPECT_EQ(m.MessageID, 5000u);
    }
}

TEST(CustomMessages, MailCounterAndNewMail)
{
    CustomFixture f;
    // Second line "0" sets the unread mail counter to the number on the third line, without a
    // pop-up.
    f.handler.ZamtrelClientReceivedCustomMessage(lines({"EMAIL", "0", "4"}));
    EXPECT_EQ(f.counters.EmailCaption(), "(4)");
    EXPECT_TRUE(f.delivered.empty());

    // Three lines of a new mail count it and stop there.
    f.handler.ZamtrelClientReceivedCustomMessage(lines({"EMAIL", "1", "x"}));
    // The count goes from 4 to 5 even though the text is one line too short for a message to be
    // built.
    EXPECT_EQ(f.counters.EmailCaption(), "(5)");
    EXPECT_TRUE(f.delivered.empty());

    // A web address becomes a link; the sender's words are escaped before they go into the page.
    f.handler.ZamtrelClientReceivedCustomMessage(
        lines({"email", "1", "<img src=x onerror=alert(1)>", "http://mail.example.org/?a=1&b=\"2\""}));
    // Each new mail adds one to the number read back from the caption, so this third command
    // brings 5 to 6.
    EXPECT_EQ(f.counters.EmailCaption(), "(6)");
    ASSERT_EQ(f.delivered.size(), 1u);
    const TZamtrelSystemMessage &link = *f.delivered.back();
    // Both the address inside the href attribute and the sender inside the link text are escaped,
    // so neither can close its surroundings and add markup of its own.
    EXPECT_EQ(link.Content,
              QStringLiteral("您从 <a href=\"http://mail.example.org/?a=1&amp;b=&quot;2&quot;\" "
                             "target=\"_blank\">&lt;img src=x onerror=alert(1)&gt;</a> 处收到一封新邮件!"));
    // The Url field keeps the address as received; the escaping belongs to the page text and would
    // break the address if it were applied here too.
    EXPECT_EQ(link.Url, "http://mail.example.org/?a=1&b=\"2\"");
    EXPECT_EQ(link.AutoCloseTime, 15);
    EXPECT_EQ(link.Height, 148);
    EXPECT_EQ(link.Title, kReminder);

    f.handler.ZamtrelClientReceivedCustomMessage(lines({"EMAIL", "1", "n", "王五 <wang@x>"}));
    ASSERT_EQ(f.delivered.size(), 2u);
    // A fourth line that is not a web address is shown as the sender in place of the third,
    // escaped and without a link.
    EXPECT_EQ(f.delivered.back()->Content, QStringLiteral("您从 王五 &lt;wang@x&gt; 处收到一封新邮件!"));
    EXPECT_TRUE(f.delivered.back()->Url.isEmpty());

    // No number in the caption: nothing further happens.
    f.counters.SetEmailCaption(QStringLiteral("(?)"));
    // The caption doubles as the counter's storage, so text without a number cannot be counted up;
    // the handler then leaves it alone and builds no message.
    f.handler.ZamtrelClientReceivedCustomMessage(lines({"EMAIL", "1", "n", "someone"}));
    EXPECT_EQ(f.counters.EmailCaption(), "(?)");
    EXPECT_EQ(f.delivered.size(), 2u);
}

// Ids normally come from the tick count, but two messages in the same tick would share one, and
// windows and daily counts are looked up by id.
TEST(CustomMessages, BackToBackMessagesGetDifferentIds)
{
    CustomFixture f;
    const QString msg = lines({"RJOA", "", "a"});
    f.handler.ZamtrelClientReceivedCustomMessage(msg);
    f.handler.ZamtrelClientReceivedCustomMessage(msg); // same tick
    // A different command draws on the same id sequence, so it gets 5002 and not 5000 again.
    f.handler.ZamtrelClientReceivedCustomMessage(lines({"QJVEK", "", "b"}));
    // Moves the clock past the last id given out, 5002, so the next id is the plain tick count
    // again: 5000 + 300 = 5300.
    f.tick += 300;
    f.handler.ZamtrelClientReceivedCustomMessage(msg);
    ASSERT_EQ(f.delivered.size(), 4u);
    EXPECT_EQ(f.delivered[0]->MessageID, 5000u);
    EXPECT_EQ(f.delivered[1]->MessageID, 5001u);
    EXPECT_EQ(f.delivered[2]->MessageID, 5002u);
    EXPECT_EQ(f.delivered[3]->MessageID, 5300u);
}

TEST(CustomMessages, MiniPageOncePerDayUnlessEveryTimeAndTheButtonAlways)
{
    CustomFixture f;
    // Both mini-page flags are false in a new fake, so this first call must deliver nothing.
    f.handler.ZamtrelClientGettedMiniPageSets();
    EXPECT_TRUE(f.delivered.empty()) << "disabled by the server";

    f.fake.miniEnabled = true;
    f.handler.ZamtrelClientGettedMiniPageSets();
    ASSERT_EQ(f.delivered.size(), 1u);
    // The reference stays valid while delivered grows: the vector may move its shared pointers,
    // but not the message they own.
    const TZamtrelSystemMessage &m = *f.delivered[0];
    // A fixed id, unlike the tick-based ones, so that the daily show count finds the same page
    // again at each login.
    EXPECT_EQ(m.MessageID, 10000u);
    EXPECT_EQ(m.MessageType, 1);
    EXPECT_EQ(m.PositionType, 0);
    EXPECT_EQ(m.Width, 618);
    EXPECT_EQ(m.Height, 465);
    EXPECT_EQ(m.Title, QStringLiteral("每日新闻"));
    // The login "corp+zhang-san" loses everything up to the plus sign before it goes into the
    // address.
    EXPECT_EQ(m.Url, "http://portal.example.org:8080/Messages/MiniPage.aspx?LoginName=zhang-san");
    // The handler does not count showings itself; it puts a limit of one on the message and leaves
    // the check to the system-message queue.
    EXPECT_EQ(m.MaxShowCount, 1);

    f.fake.miniEveryTime = true;
    f.handler.ZamtrelClientGettedMiniPageSets();
    // Zero means no daily limit, which is how the every-time flag takes effect.
    EXPECT_EQ(f.delivered.back()->MaxShowCount, 0);

    // The button shows it whatever the flags, and puts them back.
    f.fake.miniEnabled = false;
    // With both flags off the server's own trigger would deliver nothing, so the third message can
    // come just from the button.
    f.fake.miniEveryTime = false;
    f.handler.ShowMiniPage();
    ASSERT_EQ(f.delivered.size(), 3u);
    EXPECT_EQ(f.delivered.back()->MaxShowCount, 0);
    // ShowMiniPage may switch the flags on for its own call; the fake stores such writes, so a
    // missing restore would show here.
    EXPECT_FALSE(f.fake.miniEnabled);
    EXPECT_FALSE(f.fake.miniEveryTime);
}

namespace {

// The queue with the fake as both its host and its unread queue; messages that reach a window are
// noted in shown by id.
struct QueueFixture
{
    FakeAlertsServices fake;
    QStringList shown;
    SystemMessageQueue queue{fake, fake,
                             [this](const TZamtrelSystemMessage &m) { shown << QString::number(m.MessageID); }};

    // The defaults describe a pop-up without delay or daily limit; a test names just what differs.
    std::shared_ptr<TZamtrelSystemMessage> message(uint32_t id, int delay = 0, bool popup = true, int maxShow = 0)
    {
        auto m = MakePopupMessage(id, 1, 258, 168, "t", "c");
        // The casts match narrower fields, so a delay must stay within 0 to 65535 and, below, a
        // limit within 0 to 255.
        m->ExtraValue = uint16_t(delay);
        // Cleared, this sends the message to the unread queue when it is due, instead of to a
        // window.
        m->ExtraFlag = popup;
        m->MaxShowCount = uint8_t(maxShow);
        return m;
    }
};

} // namespace

// Delays are given in seconds but counted in ticks, five to the second, and even a message without
// delay needs one tick.
TEST(SystemMessageQueue, DueByTicksAsATable)
{
    // Each message: id, delay (s), popup; then after which tick it is handled.
    struct Case
    {
        uint32_t id;
        int delay;
        bool popup;
        // Five times the delay but at least 1: a delay of 0 is due at tick 1, 1 at tick 5 and 2 at
        // tick 10.
        int dueTick;
    };
    const Case cases[] = {{1, 0, true, 1}, {2, 1, true, 5}, {3, 2, false, 10}, {4, 0, false, 1}, {5, 1, true, 5}};
    QueueFixture f;
    // The messages go in before the first tick, so their delays count from the same moment.
    for (const Case &c : cases)
        f.queue.ZamtrelClientReceivedSystemMessage(f.message(c.id, c.delay, c.popup));
    EXPECT_TRUE(f.queue.TimerRunning());
    EXPECT_TRUE(f.shown.isEmpty()) << "a message with no delay waits for the next tick";
    // Runs one tick past the last due time, 10, so the empty queue is ticked once as well.
    for (int tick = 1; tick <= 11; ++tick) {
        // Calling Tick directly makes the due times exact and independent of real time.
        f.queue.Tick();
        SCOPED_TRACE(tick);
        for (const Case &c : cases) {
            // Looks in both destinations, so the timing check is the same for pop-ups and for
            // unread messages.
            const bool done = f.shown.contains(QString::number(c.id)) || f.fake.unreadSystem.contains(c.id);
            // Comparing the two booleans catches a message handled too early as well as one that
            // comes late or not at all.
            EXPECT_EQ(done, tick >= c.dueTick) << "message " << c.id;
        }
    }
    // Pop-ups go to windows and count as shown today; the others wait in the unread queue with the tray and sound.
    EXPECT_EQ(f.shown, QStringList({"1", "2", "5"})) << "oldest first within one tick";
    // Message 4 has no delay and arrives at tick 1, message 3 at tick 10, so the order is by due
    // time and not by id.
    EXPECT_EQ(f.fake.unreadSystem, QList<uint32_t>({4, 3}));
    EXPECT_EQ(f.fake.shownToday.value(2), 1);
    // A message that goes to the unread queue is not counted as shown.
    EXPECT_EQ(f.fake.shownToday.value(3), 0);
    // One flash, one sound and one rebuild for each of the two messages that went to the unread
    // queue.
    EXPECT_EQ(f.fake.trayFlashes, 2);
    EXPECT_EQ(f.fake.sounds, QStringList({"system", "system"}));
    EXPECT_EQ(f.fake.unreadBoxRebuilds, 2);
    EXPECT_EQ(f.queue.Count(), 0);
    EXPECT_FALSE(f.queue.TimerRunning()) << "an empty list stops the timer";
}

TEST(SystemMessageQueue, DailyLimitIsCheckedBeforeStoring)
{
    QueueFixture f;
    f.fake.autoSave = true;
    // Puts the message at its limit of one before it arrives.
    f.fake.shownToday[10000] = 1;
    f.queue.ZamtrelClientReceivedSystemMessage(f.message(10000, 0, true, 1));
    EXPECT_EQ(f.queue.Count(), 0);
    // Auto-save is on, so an empty store proves that the refusal comes before saving and not just
    // before showing.
    EXPECT_TRUE(f.fake.stored.isEmpty());

    // Not yet at the limit: stored, queued, shown, counted.
    f.queue.ZamtrelClientReceivedSystemMessage(f.message(77, 0, true, 2));
    // Changed after the message was queued: one showing out of two allowed still leaves room, so
    // the tick shows it and raises the count to 2.
    f.fake.shownToday[77] = 1;
    f.queue.Tick();
    EXPECT_EQ(f.shown, QStringList({"77"}));
    EXPECT_EQ(f.fake.stored, QList<uint32_t>({77}));
    EXPECT_EQ(f.fake.shownToday.value(77), 2);
    // Now the count of 2 equals the limit of 2, and the message is refused on arrival.
    f.queue.ZamtrelClientReceivedSystemMessage(f.message(77, 0, true, 2));
    EXPECT_EQ(f.queue.Count(), 0) << "shown twice today";

    // A failing history store does not keep a message from showing.
    f.fake.storeFails = true;
    // The limit of 0 in this message means it is never held back by a show count; saving it throws
    // inside the fake, and the queue has to carry on.
    f.queue.ZamtrelClientReceivedSystemMessage(f.message(78));
    f.queue.Tick();
    EXPECT_EQ(f.shown, QStringList({"77", "78"}));
}

namespace {

// The rotation with two separate clocks: now decides whether a notice is still valid, while ticks
// measures the time since the list arrived. Moving one leaves the other where it was.
struct NoticeFixture
{
    FakeAlertsServices fake;
    QDateTime now = QDateTime(QDate(2026, 12, 1), QTime(9, 0));
    uint32_t ticks = 1000;
    // Both lambdas read the fields at call time, so a test sets the time by assigning to them.
    NoticeRotation rotation{fake, [this] { return now; }, [this] { return ticks; }};

    // Builds a notice that differs from the others just in its title and its end.
    static std::shared_ptr<TSystemNotices> notice(const QString &title, const QDateTime &until)
    {
        auto n = std::make_shared<TSystemNotices>();
        n->Title = title;
        n->ValidUntil = until;
        return n;
    }
};

} // namespace

TEST(NoticeRotation, CyclesWrapsAndDropsEndedNotices)
{
    NoticeFixture f;
    const QDateTime later = f.now.addDays(1);
    f.rotation.ZamtrelClientGetSystemNoticesCount(
        3, {f.notice("甲", later), f.notice("乙", f.now.addSecs(60)), f.notice("丙", later)});
    EXPECT_TRUE(f.rotation.BarVisible());
    EXPECT_TRUE(f.rotation.TimerRunning());
    // The title shows the position, counted from one, and the length of the list.
    EXPECT_EQ(f.rotation.TitleText(), QStringLiteral("系统公告(1/3)"));
    EXPECT_EQ(f.rotation.NoticeText(), QStringLiteral("甲"));
    // The hint adds the end of validity, here exactly one day after the fixture's 9:00 start.
    EXPECT_EQ(f.rotation.NoticeHint(), QStringLiteral("甲(有效期：2026-12-02 09:00:00)"));

    // Browsing as a table: action, then the line shown.
    struct Step
    {
        const char *action;
        int minutes; // the clock moves first
        QString title;
        QString text;
    };
    // The steps build on each other. From 1 of 3, going back wraps to 3 and going forward wraps to
    // 1. Two minutes later the second notice, valid for 60 seconds, has ended and is dropped, so
    // the third moves up to 2 of 2. The timer then wraps to 1 of 2.
    const Step steps[] = {
        {"prev", 0, "系统公告(3/3)", "丙"}, // wraps to the last
        {"next", 0, "系统公告(1/3)", "甲"}, // wraps to the first
        {"next", 2, "系统公告(2/2)", "丙"}, // 乙 has ended by now: dropped while browsing
        {"tick", 0, "系统公告(1/2)", "甲"}, // the timer shows the next one
    };
    for (const Step &s : steps) {
        // The time moves before the action, so the action itself must notice what has ended.
        f.now = f.now.addSecs(s.minutes * 60);
        const QString a = QLatin1String(s.action);
        if (a == "prev")
            f.rotation.Previous();
        else if (a == "next")
            f.rotation.Next();
        else
            f.rotation.TimerTick();
        SCOPED_TRACE(s.action);
        EXPECT_EQ(f.rotation.TitleText(), s.title);
        EXPECT_EQ(f.rotation.NoticeText(), s.text);
    }

    // The close button hides the line; the cycle goes on behind it.
    f.rotation.CloseBar();
    EXPECT_FALSE(f.rotation.BarVisible());
    // The hidden line still advances from the first of the two remaining notices to the other.
    f.rotation.TimerTick();
    EXPECT_TRUE(f.rotation.TimerRunning());
    EXPECT_EQ(f.rotation.NoticeText(), QStringLiteral("丙"));
    EXPECT_TRUE(f.fake.countRequests.isEmpty());

    // Thirty minutes after the list the timer stops and the server is asked again.
    f.ticks += NoticeRotation::RefreshMs + 1;
    // ticks has stood still since the list came, so the added RefreshMs + 1 is the whole age of
    // the list, just over the limit.
    f.rotation.TimerTick();
    EXPECT_FALSE(f.rotation.TimerRunning());
    // Kind 1 asks for the announcements, and it is sent once.
    EXPECT_EQ(f.fake.countRequests, QList<int>({1}));

    // The answer shows the line again.
    f.rotation.ZamtrelClientGetSystemNoticesCount(1, {f.notice("丁", later)});
    // CloseBar hides the line until a new list comes, not for the whole session.
    EXPECT_TRUE(f.rotation.BarVisible());
    EXPECT_EQ(f.rotation.TitleText(), QStringLiteral("系统公告(1/1)"));

    // When the last notice ends, the line hides and the timer stops.
    f.now = later.addSecs(1);
    // One second past the end of the only notice, browsing finds nothing left to show.
    f.rotation.Next();
    EXPECT_FALSE(f.rotation.BarVisible());
    EXPECT_FALSE(f.rotation.TimerRunning());
    EXPECT_EQ(f.rotation.Count(), 0);
}

TEST(NoticeRotation, AnEmptyListHidesTheLine)
{
    NoticeFixture f;
    // An empty list must not start the timer, as there is nothing to cycle through.
    f.rotation.ZamtrelClientGetSystemNoticesCount(0, {});
    EXPECT_FALSE(f.rotation.BarVisible());
    EXPECT_FALSE(f.rotation.TimerRunning());
}

// A password, plain or as a digest, is filled in just for http or https addresses on the web
// server's host; elsewhere its placeholder turns into nothing, while the login name and branch are
// filled in anywhere.
TEST(WebPlaceholders, PasswordGoesOnlyToTheWebServerHost)
{
    PlaceholderValues v;
    v.LoginName = QStringLiteral("zhang-san");
    v.Password = QStringLiteral("p&ss#1");
    v.BranchID = QStringLiteral("7");
    // The capital letter and the port are there on purpose: the comparison takes the host alone
    // and ignores case, so an https address without a port still matches.
    v.WebServerAddress = QStringLiteral("http://Portal.example.org:8080");
    const QString md5Pass = zam::StringToMD5Hex(v.Password);
    const QString md5Login = zam::StringToMD5Hex(v.LoginName);
    struct Case
    {
        const char *name;
        QString address;
        QString expected;
    };
    // The plain password is percent-encoded, "p&ss#1" becoming "p%26ss%231", so that it stays one
    // query value. Placeholder names match in any case. In the user info row the real host is what
    // follows the @ sign, and in the placeholder-as-host row there is no host to match until the
    // text is replaced.
    const Case cases[] = {
        {"own host, any case, other port",
         "https://portal.EXAMPLE.org/a?u=[%loginname%]&p=[%Password%]&m=[%MD5_PASSWORD%]",
         "https://portal.EXAMPLE.org/a?u=zhang-san&p=p%26ss%231&m=" + md5Pass},
        {"other host gets no password", "http://evil.example.net/a?u=[%LoginName%]&p=[%Password%]&m=[%MD5_Password%]",
         "http://evil.example.net/a?u=zhang-san&p=&m="},
        {"look-alike host", "http://portal.example.org.evil.net/?p=[%Password%]",
         "http://portal.example.org.evil.net/?p="},
        {"user info trick", "http://portal.example.org@evil.net/?p=[%Password%]",
         "http://portal.example.org@evil.net/?p="},
        {"placeholder as the host", "http://[%Password%]/x", "http:///x"},
        {"not a web address", "ftp://portal.example.org/[%Password%]", "ftp://portal.example.org/"},
        {"login digest and branch anywhere", "http://other/[%MD5_LoginName%]/[%BranchID%]",
         "http://other/" + md5Login + "/7"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReplaceWebPlaceholders(c.address, v), c.expected) << c.name;
    // A remembered login knows only the digest: the plain placeholder stays empty, the digest one is filled.
    PlaceholderValues remembered = v;
    // With the plain password gone, the digest must come from PasswordMD5; in the rows above that
    // field was empty and the digest was made from the password.
    remembered.Password.clear();
    remembered.PasswordMD5 = md5Pass;
    EXPECT_EQ(ReplaceWebPlaceholders("http://portal.example.org/?p=[%Password%]&m=[%MD5_Password%]", remembered),
              "http://portal.example.org/?p=&m=" + md5Pass);
    // A relative page handed to the portal's own login address is the web server's.
    EXPECT_EQ(ReplaceWebPlaceholders("Inbox.aspx?p=[%Password%]", v, true), "Inbox.aspx?p=p%26ss%231");
    // Without the third argument a relative address has no host to compare, so the password is
    // left out.
    EXPECT_EQ(ReplaceWebPlaceholders("Inbox.aspx?p=[%Password%]", v), "Inbox.aspx?p=");
}

// Checks the unread caption and the address that opens the inbox through the portal's login page.
TEST(PortalCounters, CaptionAndInbox)
{
    FakeAlertsServices fake;
    PortalCounters counters(fake, fake);
    counters.ZamtrelClientGetNotReadMessageCount(12);
    EXPECT_EQ(counters.NotReadCaption(), "(12)");
    counters.OpenInbox();
    ASSERT_EQ(fake.opened.size(), 1);
    // Parsed back into its parts, so the test does not depend on the order of the query items.
    const QUrl url(fake.opened[0]);
    EXPECT_EQ(url.host(), "portal.example.org");
    EXPECT_EQ(url.path(), "/Login.aspx");
    const QUrlQuery q(url);
    // The whole login is encoded, with the part before the plus sign that the mini page's address
    // leaves out.
    EXPECT_EQ(q.queryItemValue("LoginName"), zam::Base64EncodeStr(fake.login));
    // The Base64 text wraps the hexadecimal digest, not the plain password.
    EXPECT_EQ(q.queryItemValue("Password"), zam::Base64EncodeStr(zam::StringToMD5Hex(fake.password)));
    EXPECT_EQ(q.queryItemValue("URL"),
              zam::Base64EncodeStr("/Messages/Default.aspx?url=AnnouncementManage.aspx?url=InBox.aspx"));

    // Without a web server nothing is opened.
    fake.webServer.clear();
    // The size stays at the 1 left by the first call.
    counters.OpenInbox();
    EXPECT_EQ(fake.opened.size(), 1);
}

// A friend matches when the sender's number ends with the friend's mobile, which lets country
// codes and gateway prefixes in front pass.
TEST(SmsEvents, SendersMatchFriendsByMobile)
{
    const std::vector<FriendMobile> friends = {
        {"short", "1380013"},       // too short: never matched
        {"first", " 13800138000 "}, // trimmed
        {"second", "13800138000"},  // same number: the first in the list wins
        {"other", "13911112222"},   {"tenchars", "1391111222"},
    };
    struct Case
    {
        QString sender;
        QString owner;
    };
    // "106057813911112222" ends in the 11 digits of "other". The 7-digit and 10-digit senders
    // equal a friend's number exactly and still find nobody, as such short numbers are too
    // ambiguous to match by their ending. No match is the empty owner.
    const Case cases[] = {
        {"13800138000", "first"}, {"+8613800138000", "first"}, {"106057813911112222", "other"},
        {"1380013", ""},          {"1391111222", ""},          {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchSmsSender(friends, c.sender), c.owner) << c.sender.toStdString();
}

// Follows one SmsEvents through the states an owner's window can be in; the lists in the fake keep
// growing from stage to stage.
TEST(SmsEvents, ReceivedSmsIsQueuedThenTakenByAnOpenWindow)
{
    FakeAlertsServices fake;
    fake.friends = {{"li", "13800138000"}, {"wang", "13911112222"}};
    // The same fake fills all four roles, so an SMS queued through one interface is what the
    // window takes out through another.
    SmsEvents sms(fake, fake, fake, fake);
    const QDateTime t(QDate(2026, 12, 1), QTime(10, 0));

    // No window: queued, tray, one sound, unread box.
    sms.ZamtrelClientReceivedSMS("+8613800138000", "你好", t);
    EXPECT_EQ(fake.unreadSms.value("li"), QStringList({"+8613800138000:你好"}));
    EXPECT_EQ(fake.sounds, QStringList({"message"}));
    EXPECT_EQ(fake.unreadBoxRebuilds, 1);
    // At least one flash is needed; the exact number is left open.
    EXPECT_GE(fake.trayFlashes, 1);

    // An unknown sender shares the entry of unmatched numbers.
    sms.ZamtrelClientReceivedSMS("10086", "余额", t);
    sms.ZamtrelClientReceivedSMS("10010", "话费", t);
    // Both numbers belong to no friend, so they gather under the empty owner in order of arrival.
    EXPECT_EQ(fake.unreadSms.value(""), QStringList({"10086:余额", "10010:话费"}));

    // A window in the background: queued first, then flashed and taken out.
    fake.smsWindows["wang"] = 1;
    sms.ZamtrelClientReceivedSMS("13911112222", "晚上好", t);
    // The fake removes the entry when the window takes it, so this list is the proof that the SMS
    // went through the window and was not simply lost.
    EXPECT_EQ(fake.takenSms, QStringList({"wang"}));
    EXPECT_EQ(fake.flashed, QStringList({"wang"}));
    EXPECT_FALSE(fake.unreadSms.contains("wang"));

    // A window whose page is not there yet leaves the SMS queued.
    fake.smsWindows["li"] = 0;
    sms.ZamtrelClientReceivedSMS("13800138000", "在吗", t);
    // The first SMS of this test is still there, so the new one makes two.
    EXPECT_EQ(fake.unreadSms.value("li").size(), 2);
    EXPECT_EQ(fake.takenSms, QStringList({"wang"}));

    // Results and quota go to the SMS windows.
    sms.ZamtrelClientSMSResult(42, 0);
    sms.ZamtrelClientGettedCanSendSMSCount();
    // The fake writes id and result as "id=result".
    EXPECT_EQ(fake.smsResults, QStringList({"42=0"}));
    EXPECT_EQ(fake.quotaUpdates, 1);
}

// Alerts stack upwards from the bottom right corner, one pitch apart, and begin again at the
// bottom when the rows are used up.
TEST(AlertPlacement, PlacesAsATable)
{
    // The pitch is the alert's height plus a gap of 3: 86 + 3 = 89.
    const QSize alert(193, 86); // pitch 89
    struct Case
    {
        const char *name;
        QRect area;
        int openCount;
        int rows;
        QPoint start;
    };
    // Rows are the pitches that fit, less one: 740 / 89 gives 8, so 7 rows, and 170 / 89 gives 1,
    // so 0. The row is the open count wrapped by that number, so the eighth alert is back at row
    // 1, at 740 - 89 = 651. With 0 rows there is nothing to wrap by and row 1 is used. The start
    // is one pixel beyond the area's right side, 0 + 1024 + 1 = 1025.
    const Case cases[] = {
        {"first at the bottom", {0, 0, 1024, 740}, 1, 7, {1025, 740 - 89}},
        {"second one pitch higher", {0, 0, 1024, 740}, 2, 7, {1025, 740 - 178}},
        {"third", {0, 0, 1024, 740}, 3, 7, {1025, 740 - 267}},
        {"after the last row from the bottom again", {0, 0, 1024, 740}, 8, 7, {1025, 740 - 89}},
        {"ninth takes the second row", {0, 0, 1024, 740}, 9, 7, {1025, 740 - 178}},
        {"too low for two pitches: first row", {0, 0, 800, 170}, 3, 0, {801, 170 - 89}},
        {"task bar at the top and left", {60, 30, 964, 738}, 1, 7, {60 + 964 + 1, 30 + 738 - 89}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AlertRows(c.area.height(), alert.height()), c.rows);
        // The count includes the alert being placed, so the first one passes 1.
        EXPECT_EQ(AlertStartPosition(c.openCount, alert, c.area), c.start);
    }
    // At rest the alert's right side touches that of the area: 60 + 964 - 193 = 831. Gone, its
    // left is at 1024, just outside.
    EXPECT_EQ(AlertRestLeft(alert, {60, 30, 964, 738}), 60 + 964 - 193);
    EXPECT_EQ(AlertGoneLeft({60, 30, 964, 738}), 60 + 964);
}

// The name is cut before the caption, the watchword is fitted on its own, and each cut is reported
// by a flag.
TEST(OnlineOfflineAlert, NameLineFitsItsWidth)
{
    // One unit per character keeps the table readable: the name line may be 20 - 12 = 8 wide.
    const auto width = [](const QString &s) { return int(s.size()); };
    struct Case
    {
        const char *name;
        QString login, caption, watchword;
        QString nameText;
        bool nameShort;
        QString word;
        bool wordShort;
    };
    // For the 8 units of the name line, ten letters become 5 plus three dots. With a caption,
    // "abc" and two parentheses take 5 and leave 3, just the dots. The watchword has the full 20,
    // so 24 digits become 17 plus three dots.
    const Case cases[] = {
        {"no dash, no caption", "li", "", "hi", "li", false, "hi", false},
        {"after the first dash", "corp-li-si", "", "", "li-si", false, "", false},
        {"caption in parentheses", "li", "李四", "", "li（李四）", false, "", false},
        {"long name shortened first", "abcdefghij", "", "", "abcde...", true, "", false},
        {"then the caption", "abc", "一二三四五六七", "", "abc（...）", true, "", false},
        {"watchword cut", "li", "", "123456789012345678901234", "li", false, "12345678901234567...", true},
        {"short watchword never cut", "li", "", "一二三", "li", false, "一二三", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same measuring function and width serve both lines; the name line's smaller limit
        // comes from the 12 that the function takes off itself.
        const FittedUserLines l = FitUserLines(c.login, c.caption, c.watchword, width, 20, width, 20);
        EXPECT_EQ(l.NameText, c.nameText);
        // The flag tells a text that was cut from one that merely ends in dots.
        EXPECT_EQ(l.NameShortened, c.nameShort);
        EXPECT_EQ(l.Watchword, c.word);
        EXPECT_EQ(l.WatchwordShortened, c.wordShort);
    }
}
