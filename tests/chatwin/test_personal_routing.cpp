#include "app/chat/PersonalRouting.h"

#include <gtest/gtest.h>

using namespace zam::app;

namespace {

struct FakeWindow : IRoutedChatWindow
{
    bool IsForeground() const override { return Foreground; }
    void ShowPersonalMessage(const TZamtrelMessage &m, bool failed) override { Shown << m.Text + (failed ? "!" : ""); }
    void ShowInputting(bool on) override { Typing = on; }
    bool Foreground = false;
    bool Typing = false;
    QStringList Shown;
};

struct RoutingFixture : ::testing::Test
{
    int client = 0;
    NotReadList queue;
    FakeWindow window;
    bool windowOpen = false;
    QStringList log;
    TPersonalRouter router{queue, TPersonalRouteHooks{
                                      [this](const QString &peer, const void *c) -> IRoutedChatWindow * {
                                          log << "find " + peer;
                                          return windowOpen && c == &client && peer == "peer" ? &window : nullptr;
                                      },
                                      [this](const TZamtrelMessage &m) { log << "store " + m.Text; },
                                      [this](IRoutedChatWindow &) { log << "notify"; },
                                      [this](const QString &peer) { log << "flash " + peer; },
                                      [this] { log << "queued"; },
                                  }};
    static TZamtrelMessage Msg(const QString &from, const QString &to, const QString &text)
    {
        return TZamtrelMessage(from, to, QStringLiteral("\"宋体\", 9, [], [clBlack]"), text, false);
    }
};

} // namespace

TEST_F(RoutingFixture, WithoutAWindowMessagesWaitInTheUnreadQueue)
{
    EXPECT_FALSE(router.Route(Msg("peer", "me", "one"), false, &client, "me"));
    EXPECT_FALSE(router.Route(Msg("peer", "me", "two"), true, &client, "me"));
    EXPECT_FALSE(router.Route(Msg("Me", "other", "three"), false, &client, "me")); // own echo: the receiver's key
    // The failed send was stored when it went out: it is not stored a second time.
    EXPECT_EQ(log, (QStringList{"store one", "find peer", "flash peer", "queued", "find peer", "queued", "store three",
                                "find other", "flash other", "queued"}));
    EXPECT_EQ(queue.Keys(), (QStringList{"peer", "other"}));
    auto entries = queue.Take("peer");
    ASSERT_EQ(entries.size(), 2u);
    auto second = std::static_pointer_cast<TNotReadMessage>(entries[1]);
    EXPECT_EQ(second->Message.Text, "two");
    EXPECT_TRUE(second->Failed);
    EXPECT_EQ(second->Client, &client);
}

TEST_F(RoutingFixture, AnOpenWindowShowsItAndIsNotifiedWhenNotInFront)
{
    windowOpen = true;
    EXPECT_TRUE(router.Route(Msg("peer", "me", "hi"), false, &client, "me"));
    window.Foreground = true;
    EXPECT_TRUE(router.Route(Msg("me", "peer", "mine"), true, &client, "me"));
    EXPECT_EQ(window.Shown, (QStringList{"hi", "mine!"}));
    EXPECT_EQ(log.count("notify"), 1);
    EXPECT_TRUE(queue.IsEmpty());
    // Another client's message for the same peer does not go to this window.
    int otherClient = 0;
    EXPECT_FALSE(router.Route(Msg("peer", "me", "x"), false, &otherClient, "me"));
}

TEST_F(RoutingFixture, TypingNoticesOnlyReachAnOpenWindow)
{
    router.Inputting("peer", true, &client);
    EXPECT_FALSE(window.Typing);
    windowOpen = true;
    router.Inputting("peer", true, &client);
    EXPECT_TRUE(window.Typing);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(ShakeThrottle, OneShakeEvery150Seconds)
{
    TShakeThrottle t;
    EXPECT_TRUE(t.Accept(0));
    EXPECT_FALSE(t.Accept(149999));
    EXPECT_TRUE(t.Accept(150000));
    EXPECT_FALSE(t.Accept(150001));
}
