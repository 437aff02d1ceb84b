/*
 * Checks how the chat core sends, acknowledges, resends, filters and finally gives up messages,
 * without any network. Outgoing frames are recorded by ChatTestHost and decoded here, while
 * incoming ones are built as payloads and passed to host.feed. The core's events fill the lists
 * received, failed and shown. Time moves only when a test advances the manual clock, and resending
 * happens when a test calls ResendMessagesStep, so ages are exact.
 */
#include "ChatTestHost.h"

#include "base/Gbk.h"
#include "client/core/PtoPBox.h"
#include "client/protocol/CommandCodes.h"

#include <gtest/gtest.h>

using namespace zam;

namespace {

// Writes the receiver before the sender. The code 0 is a placeholder: mid(3) cuts off the three
// header bytes, and feed() builds a new frame with the real code.
QByteArray chatPayload(const QString &to, const QString &from, uint32_t id, double time, const QString &text,
                       uint8_t flag = 0)
{
    MessageFrameWriter w(0);
    w.s8(to).s8(from).u32(id).dateTime(time).s8("font").s16(text).u8(flag);
    return w.frame().mid(3);
}

// The two names are left neutral because the tests pass matching and differing pairs to see which
// ones the core accepts.
QByteArray ackPayload(const QString &first, const QString &second, uint32_t id)
{
    MessageFrameWriter w(0);
    w.s8(first).s8(second).u32(id);
    return w.frame().mid(3);
}

struct ReadChat
{
    QString receiver, sender;
    uint32_t id;
    double time;
    QString font, text;
    uint8_t flag;
};

// The reads must keep the order in which chatPayload writes, since the fields carry no names and a
// swapped read would shift the rest.
ReadChat readChat(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    ReadChat c;
    c.receiver = r.s8();
    c.sender = r.s8();
    c.id = r.u32();
    c.time = r.dateTime();
    c.font = r.s8();
    c.text = r.s16();
    c.flag = r.u8();
    return c;
}

} // namespace

class ChatMessages : public ::testing::Test
{
protected:
    ChatMessages()
    {
        host.events.OnReceivedMessage = [this](QObject *, std::shared_ptr<TZamtrelMessage> m) { received << m; };
        host.events.OnSendMessageFailed = [this](QObject *, std::shared_ptr<TZamtrelMessage> m) { failed << m; };
        // The event hands over a plain pointer, so the text is copied at once instead of keeping
        // the pointer as the other two lists keep their shared ones.
        host.events.OnSendedMessage = [this](QObject *, TZamtrelMessage *m) { shown << m->Text; };
    }
    TZamtrelPtoPBox *boxOf(const QString &name) { return host.core.Users.FindUser(name, false)->GetPtoPBox(); }

    // Declared before the host, so it is destroyed after it: the core is built and torn down on
    // manual time.
    ManualClockScope clock;
    // The host's teardown reports pending messages failed into these lists: they must outlive it.
    QList<std::shared_ptr<TZamtrelMessage>> received, failed;
    QStringList shown;
    ChatTestHost host{QStringLiteral("me")};
};

TEST_F(ChatMessages, SentMessageTravelsOnTheServerLinkUntilAcknowledged)
{
    TZamtrelPtoPBox *box = boxOf("bob");
    box->SendChatMessage(true, "font", QString::fromUtf8("你好"));
    box->SendChatMessage(false, "font", "second");
    // Both are reported as shown although no acknowledgement has come in yet.
    EXPECT_EQ(shown, (QStringList{QString::fromUtf8("你好"), "second"}));
    const QList<QByteArray> sent = host.sent(cmd::ChatMessage);
    ASSERT_EQ(sent.size(), 2);
    const ReadChat a = readChat(sent[0]), b = readChat(sent[1]);
    EXPECT_EQ(a.receiver, "bob");
    EXPECT_EQ(a.sender, "me");
    EXPECT_EQ(a.text, QString::fromUtf8("你好"));
    EXPECT_EQ(a.flag, 1);
    // Made at the same tick, without waiting: still two ids.
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(host.core.Messages.PendingCount(), 2);

    // The rows build on each other. Two messages are pending; a wrong name and an unknown id leave
    // 2, the right one, whose name matches in any case, leaves 1, and its repeat must not remove
    // the second message.
    struct Ack
    {
        const char *name;
        QString first, second;
        uint32_t id;
        int pendingAfter;
    } acks[] = {{"another author in the second name", "me", "mallory", a.id, 2},
                {"an id that is not pending", "me", "me", a.id + 1000, 2},
                {"the right acknowledgement", "me", "ME", a.id, 1},
                {"the same acknowledgement again", "me", "me", a.id, 1}};
    for (const Ack &k : acks) {
        SCOPED_TRACE(k.name);
        host.feed(cmd::MessageAck, ackPayload(k.first, k.second, k.id));
        EXPECT_EQ(host.core.Messages.PendingCount(), k.pendingAfter);
    }
}

TEST_F(ChatMessages, ResendRelayAndFailureByAge)
{
    TZamtrelPtoPBox *box = boxOf("bob");
    box->SetLinkMode(lmConnected); // pretend a direct link: the 30 s band must undo it
    box->SendChatMessage(false, "f", "hello");
    // One message is followed through its life: untouched at 5 s, resent at 15 s and 25 s, moved
    // to the relay by 35 s, still resent at 59999 ms, and failed instead of resent at 60000 ms. At
    // 70 s the count stays 1, so the failure is reported once.
    struct Step
    {
        uint32_t advance; // to this age
        int resent;
        uint8_t modeAfter;
        int failed;
    } steps[] = {{5000, 0, lmConnected, 0},    {15000, 1, lmConnected, 0},   {25000, 1, lmConnected, 0},
                 {35000, 1, lmServerRelay, 0}, {59999, 1, lmServerRelay, 0}, {60000, 0, lmServerRelay, 1},
                 {70000, 0, lmServerRelay, 1}};
    uint32_t age = 0;
    // Has to be read before the loop, whose clearSent() discards the first copy.
    const uint32_t id = readChat(host.sent(cmd::ChatMessage).first()).id;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.advance);
        // The table holds ages, not steps, so only the difference is added: from 5000 to 15000 the
        // clock moves 10000 ms.
        clock.clock->advance(s.advance - age);
        age = s.advance;
        host.clearSent();
        host.core.Messages.ResendMessagesStep();
        const QList<QByteArray> resent = host.sent(cmd::ChatMessage);
        ASSERT_EQ(resent.size(), s.resent);
        if (s.resent) {
            EXPECT_EQ(readChat(resent[0]).id, id); // same id and time: the receiver sees a duplicate
        }
        EXPECT_EQ(box->LinkMode(), s.modeAfter);
        EXPECT_EQ(failed.size(), s.failed);
    }
    EXPECT_EQ(failed.first()->Text, "hello");
    EXPECT_EQ(host.core.Messages.PendingCount(), 0);
}

TEST_F(ChatMessages, AgeSurvivesTheWrapOfTheTickCounter)
{
    // The message is stamped 4096 ms before the counter wraps. Adding 0x2000 brings the clock to
    // 0x1000, and the difference modulo 2^32 is 8192 ms, too young for a resend. A plain
    // comparison of the two ticks would see time running backwards.
    clock.clock->set(0xFFFFF000u);
    boxOf("bob")->SendChatMessage(false, "f", "x");
    clock.clock->advance(0x2000); // wrapped past zero; 8 s passed
    host.clearSent();
    host.core.Messages.ResendMessagesStep();
    EXPECT_EQ(host.sent(cmd::ChatMessage).size(), 0);
    EXPECT_TRUE(failed.isEmpty());
}

TEST_F(ChatMessages, DuplicatesShownOnceButAlwaysAcknowledged)
{
    // Times count in days, so the 1.0 / 86400 added in the table is one second.
    const double t = 46000.25;
    // Order matters, as a row is judged against those before it. Sender, id and time together
    // identify a message, with the sender's case ignored: BOB with id 12 repeats bob's, while
    // carol may reuse id 11 at the same time.
    struct Arrival
    {
        const char *name;
        QString from;
        uint32_t id;
        double time;
        bool shown;
    } arrivals[] = {{"first arrival", "bob", 11, t, true},
                    {"a resend of it", "bob", 11, t, false},
                    {"the same id a second later", "bob", 11, t + 1.0 / 86400, true},
                    {"another message in the same second", "bob", 12, t, true},
                    {"the sender in another case", "BOB", 12, t, false},
                    {"another sender, same id and time", "carol", 11, t, true}};
    for (const Arrival &a : arrivals) {
        SCOPED_TRACE(a.name);
        const int before = received.size();
        host.clearSent();
        host.feed(cmd::ChatMessage, chatPayload("me", a.from, a.id, a.time, "text"));
        EXPECT_EQ(received.size() - before, a.shown ? 1 : 0);
        const QList<QByteArray> acks = host.sent(cmd::MessageAck);
        // A repeat needs its acknowledgement too, because it means the sender may have missed the
        // first and would go on resending.
        ASSERT_EQ(acks.size(), 1);
        MessageFrameReader r(acks[0]);
        // Both names are the message's sender, spelled as it arrived, which is the form the
        // sending side accepts for its own messages.
        EXPECT_EQ(r.s8(), a.from);
        EXPECT_EQ(r.s8(), a.from);
        EXPECT_EQ(r.u32(), a.id);
    }
    // The receiver's id is its own tick, not the sender's.
    EXPECT_EQ(received.first()->MessageID, GetTickCount());
    EXPECT_DOUBLE_EQ(received.first()->SendDateTime, t);
}

TEST_F(ChatMessages, BlacklistedPeer)
{
    MessageFrameWriter w(0);
    w.u16(1).u16(0).u16(1).bytes("eve");
    host.feed(cmd::Blacklist, w.frame().mid(3));
    // Stops the test if the list was not taken in, since the checks below would then say nothing
    // about blacklisting.
    ASSERT_TRUE(host.core.Users.Blacklist.Contains("eve"));
    int notices = 0;
    host.events.OnInputting = [&](QObject *, const QString &, bool) { ++notices; };
    host.events.OnShakeWindow = [&](QObject *, const QString &) { ++notices; };

    host.feed(cmd::ChatMessage, chatPayload("me", "eve", 5, 1.0, "spam"));
    host.feed(cmd::Inputting, MessageFrameWriter(0).s8("me").s8("eve").u8(1).frame().mid(3));
    host.feed(cmd::ShakeWindow, MessageFrameWriter(0).s8("me").s8("eve").frame().mid(3));
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(notices, 0);
    // The one acknowledgement belongs to the chat message; the two notices get none.
    EXPECT_EQ(host.sent(cmd::MessageAck).size(), 1); // still acknowledged

    host.clearSent();
    // Sending to a blacklisted user stops before both the frame and the shown event.
    host.core.Users.FindUser("eve", false)->GetPtoPBox()->SendChatMessage(false, "f", "to eve");
    EXPECT_TRUE(host.sent(cmd::ChatMessage).isEmpty());
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(ChatMessages, NoticesTravelOnTheBoxAndArriveAsEvents)
{
    QStringList seen;
    host.events.OnInputting = [&](QObject *, const QString &n, bool on) { seen << n + (on ? "+" : "-"); };
    host.events.OnShakeWindow = [&](QObject *, const QString &n) { seen << n + "!"; };
    TZamtrelPtoPBox *box = boxOf("bob");
    box->SendInputting(true);
    box->SendShakeWindow();
    ASSERT_EQ(host.sent(cmd::Inputting).size(), 1);
    MessageFrameReader r(host.sent(cmd::Inputting)[0]);
    EXPECT_EQ(r.s8(), "bob");
    EXPECT_EQ(r.s8(), "me");
    EXPECT_EQ(r.u8(), 1);
    EXPECT_EQ(host.sent(cmd::ShakeWindow).size(), 1);

    host.feed(cmd::Inputting, MessageFrameWriter(0).s8("me").s8("bob").u8(1).frame().mid(3));
    host.feed(cmd::Inputting, MessageFrameWriter(0).s8("me").s8("bob").u8(0).frame().mid(3));
    host.feed(cmd::ShakeWindow, MessageFrameWriter(0).s8("me").s8("bob").frame().mid(3));
    EXPECT_EQ(seen, (QStringList{"bob+", "bob-", "bob!"}));
}

TEST_F(ChatMessages, LostConnectionReportsPendingMessagesFailed)
{
    boxOf("bob")->SendChatMessage(false, "f", "one");
    boxOf("carol")->SendChatMessage(false, "f", "two");
    // Accepted once before the loss, so that the same frame fed again later would count as a
    // duplicate if its key were still remembered.
    host.feed(cmd::ChatMessage, chatPayload("me", "bob", 1, 2.0, "in"));
    host.core.ConnectionLost();
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed[0]->Text, "one"); // oldest first
    EXPECT_EQ(failed[1]->Text, "two");
    // The boxes are gone as well, so a pointer taken from boxOf() earlier must not be used after
    // ConnectionLost().
    EXPECT_EQ(host.core.Boxes.Count(), 0);
    // Received keys went with the connection: the same message is new on the next one.
    host.feed(cmd::ChatMessage, chatPayload("me", "bob", 1, 2.0, "in"));
    // One arrival before the loss and one after it; with the old key kept, the size would still be
    // 1.
    EXPECT_EQ(received.size(), 2);
}
