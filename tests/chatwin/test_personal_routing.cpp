/*
 * Checks where a personal message goes: TPersonalRouter asks its hooks for a window, then either
 * shows the message there or leaves it in the unread queue. The hooks write into one shared log,
 * so a single list comparison covers which steps ran and in what order. The remaining tests call
 * small rules directly with fixed inputs: the shake interval, whether an offer's window takes the
 * focus, and the folder name read from an offer's list.
 */
#include "app/chat/ChatWindows.h"
#include "app/chat/PersonalRouting.h"
#include "client/transfer/FolderList.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace zam::app;

namespace {

// Records what the router shows. A failed message gets "!" appended, so comparing Shown checks
// text, order and the failed flag together.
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
    // Only the address matters: it is the opaque client pointer that the find hook compares.
    int client = 0;
    NotReadList queue;
    FakeWindow window;
    bool windowOpen = false;
    QStringList log;
    // Declared after the queue because members are constructed in declaration order and the router
    // is given the queue.
    TPersonalRouter router{queue, TPersonalRouteHooks{
                                      [this](const QString &peer, const void *c) -> IRoutedChatWindow * {
                                          log << "find " + peer;
                                          // The window is found only if it is open and both client
                                          // and peer match; the lookup is logged even when it
                                          // yields null.
                                          return windowOpen && c == &client && peer == "peer" ? &window : nullptr;
                                      },
                                      [this](const TZamtrelMessage &m) {
                                          log << "store " + m.Text;
                                          // The log's length after the append serves as the
                                          // history row id: "store one" is the first entry, so
                                          // that message gets row 1.
                                          return qint64(log.size());
                                      },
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
    // The second message for "peer" is queued without another flash.
    EXPECT_FALSE(router.Route(Msg("peer", "me", "two"), true, &client, "me"));
    // "Me" against the own name "me" shows that the echo is recognised regardless of case, so the
    // message is queued under "other".
    EXPECT_FALSE(router.Route(Msg("Me", "other", "three"), false, &client, "me")); // own echo: the receiver's key
    // The failed send was stored when it went out: it is not stored a second time.
    EXPECT_EQ(log, (QStringList{"store one", "find peer", "flash peer", "queued", "find peer", "queued", "store three",
                                "find other", "flash other", "queued"}));
    EXPECT_EQ(queue.Keys(), (QStringList{"peer", "other"}));
    auto entries = queue.Take("peer");
    ASSERT_EQ(entries.size(), 2u);
    // The queue hands out base pointers. The cast is unchecked and relies on Route having put a
    // TNotReadMessage there.
    auto second = std::static_pointer_cast<TNotReadMessage>(entries[1]);
    EXPECT_EQ(second->Message.Text, "two");
    EXPECT_TRUE(second->Failed);
    // The stored message carries its history row (a sign-for block names it); the failed one was not stored here.
    EXPECT_EQ(std::static_pointer_cast<TNotReadMessage>(entries[0])->Message.HistoryID, 1);
    EXPECT_EQ(second->Message.HistoryID, 0);
    EXPECT_EQ(second->Client, &client);
}

TEST_F(RoutingFixture, AnOpenWindowShowsItAndIsNotifiedWhenNotInFront)
{
    windowOpen = true;
    EXPECT_TRUE(router.Route(Msg("peer", "me", "hi"), false, &client, "me"));
    window.Foreground = true;
    // The own message finds the window through its receiver, "peer". Foreground was set just
    // before, so the single "notify" in the log belongs to "hi".
    EXPECT_TRUE(router.Route(Msg("me", "peer", "mine"), true, &client, "me"));
    EXPECT_EQ(window.Shown, (QStringList{"hi", "mine!"}));
    EXPECT_EQ(log.count("notify"), 1);
    EXPECT_TRUE(queue.IsEmpty());
    // Another client's message for the same peer does not go to this window.
    int otherClient = 0;
    // The peer is the same but the client address differs, so the find hook returns null and Route
    // reports false.
    EXPECT_FALSE(router.Route(Msg("peer", "me", "x"), false, &otherClient, "me"));
}

TEST_F(RoutingFixture, TypingNoticesOnlyReachAnOpenWindow)
{
    // With no window the notice is dropped: nothing is queued, and opening the window later does
    // not replay it.
    router.Inputting("peer", true, &client);
    EXPECT_FALSE(window.Typing);
    windowOpen = true;
    router.Inputting("peer", true, &client);
    EXPECT_TRUE(window.Typing);
    EXPECT_TRUE(queue.IsEmpty());
}

// The first shake passes without a wait. The limit is inclusive: 149999 ms is refused, 150000
// accepted. That acceptance also shows that a refused shake does not restart the interval, while
// 150001 is refused because an accepted one does.
TEST(ShakeThrottle, OneShakeEvery150Seconds)
{
    TShakeThrottle t;
    EXPECT_TRUE(t.Accept(0));
    EXPECT_FALSE(t.Accept(149999));
    EXPECT_TRUE(t.Accept(150000));
    EXPECT_FALSE(t.Accept(150001));
}

// A window opened for an offer takes the focus unless the client itself switched the own state to busy.
TEST(OfferWindows, OnlyAnAutomaticBusyOpensWithoutTheFocus)
{
    // Only the first row meets all three conditions: automatic, state 3 and the text "忙碌". The
    // second and fourth rows each change just one of them, which is enough to bring the focus
    // back.
    const struct
    {
        const char *name;
        bool automatic;
        int state;
        const char *leave;
        bool activates;
    } cases[] = {
        {"automatic busy", true, 3, "忙碌", false},
        {"busy chosen by the user", false, 3, "忙碌", true},
        {"automatic away", true, 2, "离开", true},
        {"automatic state, busy with another text", true, 3, "开会", true},
        {"online", false, 1, "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ActivatesForOffer(c.automatic, c.state, QString::fromUtf8(c.leave)), c.activates);
    }
}

// The receiver of a folder offer sees the folder's name, taken from the offer's list, never a path.
TEST(OfferWindows, TheOfferedFolderIsNamedFromItsList)
{
    // A folder entry carries its name in angle brackets. A path there comes out as its last part,
    // "etc", while "..", an empty list or a lone file gives an empty name.
    const struct
    {
        const char *name;
        QByteArray list;
        QString folder;
    } cases[] = {
        {"folder with items",
         zam::transfer::FolderListText({{true, "<相册>", "相册", "", 0}, {false, "a.bin", "相册\\a.bin", "", 3}}),
         QStringLiteral("相册")},
        {"empty list", QByteArray(), QString()},
        {"a single file", zam::transfer::FolderListText({{false, "a.bin", "a.bin", "", 3}}), QString()},
        {"a path", zam::transfer::FolderListText({{true, "<..\\..\\etc>", "etc", "", 0}}), QStringLiteral("etc")},
        {"dots only", zam::transfer::FolderListText({{true, "<..>", "..", "", 0}}), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // QBuffer needs a modifiable array and the row is const, hence the copy. It is declared
        // before the buffer so that it outlives it.
        QByteArray bytes = c.list;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(OfferedFolderName(&buffer), c.folder);
    }
    // A null device is accepted and gives an empty name.
    EXPECT_EQ(OfferedFolderName(nullptr), QString());
}
