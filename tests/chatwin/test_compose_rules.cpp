/*
 * Checks the rules for composing a chat message with direct calls, needing no window or server.
 * Length, Enter key, command and caption checks depend on their arguments alone. The send throttle
 * and typing notifier remember earlier calls, so the order of calls in their tests matters; ticks
 * are passed in, so nothing waits.
 */
#include "app/chat/ComposeRules.h"

#include <gtest/gtest.h>

using namespace zam::app;

TEST(ComposeRules, LimitsCountGbkBytes)
{
    struct Case
    {
        QString text;
        TSendCheck check;
    } cases[] = {
        {"", TSendCheck::Empty},
        {"  \r\n ", TSendCheck::Empty},
        {QString(4096, QChar(u'a')), TSendCheck::Ok},
        {QString(4097, QChar(u'a')), TSendCheck::TooLong},
        {QString(2048, QChar(u'中')), TSendCheck::Ok}, // two bytes each
        {QString(2049, QChar(u'中')), TSendCheck::TooLong},
        {"  " + QString(4096, QChar(u'a')) + "  ", TSendCheck::Ok}, // trimmed first
        {"[IMG:0123456789abcdef0123456789abcdef]", TSendCheck::Ok},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CheckOutgoingText(c.text), c.check) << c.text.size();
    // The picture tag counts as plain text: 5 for "[IMG:", 32 digits and 1 for the bracket.
    EXPECT_EQ(GbkLength(QStringLiteral("[IMG:0123456789abcdef0123456789abcdef]")), 38);
    EXPECT_EQ(GbkLength(QStringLiteral("你好a")), 5);
    // A length counted beforehand has a lower limit than the 4096 bytes of typed text.
    EXPECT_EQ(CheckCountedLength(3564), TSendCheck::Ok);
    EXPECT_EQ(CheckCountedLength(3565), TSendCheck::TooLong);
}

TEST(ComposeRules, SendKey)
{
    struct Case
    {
        // Enter sends exactly when the two flags are equal.
        bool ctrl, ctrlEnterSends, sends;
    } cases[] = {{false, false, true}, {true, false, false}, {true, true, true}, {false, true, false}};
    for (const auto &c : cases)
        EXPECT_EQ(EnterSends(c.ctrl, c.ctrlEnterSends), c.sends) << c.ctrl << c.ctrlEnterSends;
}

TEST(ComposeRules, ThrottleHoldsBackASecondSendWithin200ms)
{
    TSendThrottle t;
    EXPECT_FALSE(t.TooFast(0)); // the first send is never held back, even at tick 0
    t.Sent(0);
    EXPECT_TRUE(t.TooFast(150));
    EXPECT_TRUE(t.TooFast(199));
    // Asking at 150 and 199 did not restart the wait, which runs from Sent.
    EXPECT_FALSE(t.TooFast(200));
}

TEST(ComposeRules, TypingNoticeEveryFiveSecondsAndAtOnceWhenEmptied)
{
    TTypingNotifier n;
    EXPECT_EQ(n.Changed(1, 1000, false), std::optional<bool>(true));
    EXPECT_EQ(n.Changed(2, 3000, false), std::nullopt);
    // 6000 - 1000 is exactly 5000, still too soon; the unannounced change at 3000 did not move the
    // start.
    EXPECT_EQ(n.Changed(3, 6000, false), std::nullopt);
    EXPECT_EQ(n.Changed(4, 6001, false), std::optional<bool>(true));
    // Emptying ignores the interval: only 99 ticks have passed.
    EXPECT_EQ(n.Changed(0, 6100, false), std::optional<bool>(false));
    // A hidden user sends nothing.
    TTypingNotifier hidden;
    EXPECT_EQ(hidden.Changed(1, 1000, true), std::nullopt);
    EXPECT_EQ(hidden.Changed(0, 1000, true), std::nullopt);
}

TEST(ComposeRules, ConnectionModeCommandAndCaptions)
{
    EXPECT_TRUE(IsConnectionModeCommand(QStringLiteral("/p2ptype")));
    EXPECT_TRUE(IsConnectionModeCommand(QStringLiteral(" /P2PTYPE ")));
    // Case and outer blanks are ignored, but extra words make it ordinary text.
    EXPECT_FALSE(IsConnectionModeCommand(QStringLiteral("/P2PType now")));
    EXPECT_EQ(TypingLine(QStringLiteral("张三")), QStringLiteral("张三 正在输入消息..."));
    EXPECT_EQ(ChatCaption(QStringLiteral("张三")), QStringLiteral("张三 - 对话"));
}
