// The bridge that holds the protocol client's events for the program: several listeners of one event, tokens and
// context objects that end a listener, a borrow that takes an event for a while, a listener that throws, and the
// client left without a handler when the bridge goes.
#include "app/services/ClientEvents.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zam::app;

namespace {

// The client's table of events with a way to fire them, as the client does.
class EventTable : public QObject, public TZamtrelClientEvents
{
public:
    // QObject is the first base, so it is already constructed when its address goes to the table.
    // That address is what listeners get as the sender, which the first test checks with
    // senderSeen.
    EventTable()
        : TZamtrelClientEvents(this)
    {
    }
    using TZamtrelClientEvents::fire;
};

} // namespace

// Listeners of one event run in the order they registered, and a firing does not reach listeners
// of another event.
TEST(ClientEventBridge, EveryListenerHearsEachFiringInTheOrderTheyCame)
{
    EventTable client;
    TClientEvents bridge(client);
    QStringList heard;
    QObject *senderSeen = nullptr;
    // The returned token keeps the listener registered. Dropping the result would end the listener
    // at once, so the tokens are held in locals even where nothing uses them again.
    auto first = bridge.Listen(&TZamtrelClientEvents::OnRemovedUser, [&](QObject *s, const QString &login) {
        senderSeen = s;
        heard << "first:" + login;
    });
    auto second = bridge.Listen(&TZamtrelClientEvents::OnRemovedUser,
                                [&](QObject *, const QString &login) { heard << "second:" + login; });
    auto other = bridge.Listen(&TZamtrelClientEvents::OnLoginStateChanged, [&](QObject *) { heard << "state"; });

    client.fire(client.OnRemovedUser, QStringLiteral("bob"));
    client.fire(client.OnLoginStateChanged);
    EXPECT_EQ(heard, (QStringList{"first:bob", "second:bob", "state"}));
    EXPECT_EQ(senderSeen, &client);
}

// A listener lives as long as both its token and its context object, if it was given one.
// Whichever goes first ends it.
TEST(ClientEventBridge, DroppedTokenOrDeadContextEndsTheListener)
{
    EventTable client;
    TClientEvents bridge(client);
    QStringList heard;
    auto token = bridge.Listen(&TZamtrelClientEvents::OnRemovedUser,
                               [&](QObject *, const QString &l) { heard << "token:" + l; });
    auto window = std::make_unique<QObject>();
    auto tied = bridge.Listen(&TZamtrelClientEvents::OnRemovedUser, window.get(),
                              [&](QObject *, const QString &l) { heard << "window:" + l; });
    // "a" reaches both listeners, "b" only the one tied to the window because the token is gone by
    // then, and "c" neither.
    client.fire(client.OnRemovedUser, QStringLiteral("a"));
    token.reset();
    client.fire(client.OnRemovedUser, QStringLiteral("b"));
    window.reset(); // the token still lives; the window it was tied to does not
    client.fire(client.OnRemovedUser, QStringLiteral("c"));
    EXPECT_EQ(heard, (QStringList{"token:a", "window:a", "window:b"}));
    tied.reset(); // after its context went: nothing left to drop, nothing breaks
}

// The set of listeners changes while the bridge is walking it: a dropped listener must be skipped
// in the same firing, and an added one must wait for the next.
TEST(ClientEventBridge, ListenerMayDropItselfAndOthersWhileItRuns)
{
    EventTable client;
    TClientEvents bridge(client);
    QStringList heard;
    // Declared ahead of the lambdas, which capture them by reference and reset or fill them while
    // a firing runs.
    zam::Registration first, second, third, late;
    first = bridge.Listen(&TZamtrelClientEvents::OnRemovedUser, [&](QObject *, const QString &) {
        heard << "first";
        // The lambda drops its own registration and then still reads its capture of second, so the
        // bridge must keep the callable alive until the call returns.
        first.reset();
        second.reset();
    });
    second =
        bridge.Listen(&TZamtrelClientEvents::OnRemovedUser, [&](QObject *, const QString &) { heard << "second"; });
    third = bridge.Listen(&TZamtrelClientEvents::OnRemovedUser, [&](QObject *, const QString &) {
        heard << "third";
        // Added while a firing runs: heard from the next firing on.
        if (!late)
            late = bridge.Listen(&TZamtrelClientEvents::OnRemovedUser,
                                 [&](QObject *, const QString &) { heard << "late"; });
    });
    // On "x" first runs and removes itself and second, so second stays silent although it was
    // registered when the firing began; third runs and adds late. On "y" third runs, then late.
    client.fire(client.OnRemovedUser, QStringLiteral("x"));
    client.fire(client.OnRemovedUser, QStringLiteral("y"));
    EXPECT_EQ(heard, (QStringList{"first", "third", "third", "late"}));
}

TEST(ClientEventBridge, ThrowingListenerIsLoggedAndTheNextOneStillRuns)
{
    EventTable client;
    TClientEvents bridge(client);
    int after = 0;
    // Registered before the counting listener, so the exception comes up while there is still a
    // listener to call.
    auto bad = bridge.Listen(&TZamtrelClientEvents::OnLoginStateChanged,
                             [](QObject *) { throw std::runtime_error("listener failed"); });
    auto good = bridge.Listen(&TZamtrelClientEvents::OnLoginStateChanged, [&](QObject *) { ++after; });
    // The exception must stop inside the bridge: it may neither reach the code that fires the
    // event nor cut the round short, hence after is 1.
    EXPECT_NO_THROW(client.fire(client.OnLoginStateChanged));
    EXPECT_EQ(after, 1);
}

// While a borrow lives, its callback gets the event in place of the listeners. Borrows nest: the
// newest one is called, and when its token goes the event falls back to the one before it, and at
// last to the listeners.
TEST(ClientEventBridge, BorrowTakesTheEventUntilItsTokenGoes)
{
    EventTable client;
    TClientEvents bridge(client);
    QStringList heard;
    // Registered before the borrows and never dropped, it is silent during the first three firings
    // and heard again in the fourth without registering anew.
    auto listener = bridge.Listen(&TZamtrelClientEvents::OnSearchUserResult, [&](QObject *) { heard << "pages"; });
    {
        auto dialog = bridge.Borrow(&TZamtrelClientEvents::OnSearchUserResult, [&](QObject *) { heard << "dialog"; });
        client.fire(client.OnSearchUserResult);
        {
            // Taken while dialog still holds the event. The token goes at the end of this block,
            // so the next firing reaches dialog again.
            auto inner = bridge.Borrow(&TZamtrelClientEvents::OnSearchUserResult, [&](QObject *) { heard << "inner"; });
            client.fire(client.OnSearchUserResult);
        }
        client.fire(client.OnSearchUserResult);
    }
    client.fire(client.OnSearchUserResult);
    EXPECT_EQ(heard, (QStringList{"dialog", "inner", "dialog", "pages"}));

    // A borrow tied to a window ends with the window.
    auto window = std::make_unique<QObject>();
    // Borrow takes the context object after the callback, whereas Listen takes it before.
    auto borrowed = bridge.Borrow(
        &TZamtrelClientEvents::OnSearchUserResult, [&](QObject *) { heard << "window"; }, window.get());
    client.fire(client.OnSearchUserResult);
    // The token in borrowed is still alive here; the end of the window alone hands the event back
    // to the listener.
    window.reset();
    client.fire(client.OnSearchUserResult);
    // Skips the four entries already checked above.
    EXPECT_EQ(heard.mid(4), (QStringList{"window", "pages"}));
}

// Listeners share the caller's own variable for a reference argument, so each one sees what the
// listener before it wrote.
TEST(ClientEventBridge, OutParametersReachEveryListener)
{
    EventTable client;
    TClientEvents bridge(client);
    auto first = bridge.Listen(&TZamtrelClientEvents::OnPleaseUploadTeamFace,
                               [](QObject *, const QString &md5, QString &file) { file = md5 + ".gif"; });
    auto second = bridge.Listen(&TZamtrelClientEvents::OnPleaseUploadTeamFace,
                                [](QObject *, const QString &, QString &file) { file = "faces/" + file; });
    QString file;
    // The first listener sets "abc.gif" and the second puts "faces/" in front. In the reverse
    // order the first would overwrite the prefix and leave "abc.gif".
    client.fire(client.OnPleaseUploadTeamFace, QStringLiteral("abc"), file);
    EXPECT_EQ(file, "faces/abc.gif");
}

TEST(ClientEventBridge, ClientHasNoHandlerLeftOnceTheBridgeIsGone)
{
    EventTable client;
    int heard = 0;
    // Declared outside the block so that it is still holding a registration after the bridge is
    // destroyed.
    zam::Registration outliving;
    {
        TClientEvents bridge(client);
        outliving = bridge.Listen(&TZamtrelClientEvents::OnLoginStateChanged, [&](QObject *) { ++heard; });
        auto borrowed = bridge.Borrow(&TZamtrelClientEvents::OnRemovedUser, [&](QObject *, const QString &) {});
        // The bridge puts its handler on a client event when a listener or a borrow asks for that
        // event, so unused events stay empty.
        EXPECT_TRUE(bool(client.OnLoginStateChanged));
        EXPECT_TRUE(bool(client.OnRemovedUser));
        EXPECT_FALSE(bool(client.OnReceivedMessage)); // nobody listens: not taken
    }
    EXPECT_FALSE(bool(client.OnLoginStateChanged));
    EXPECT_FALSE(bool(client.OnRemovedUser));
    // Firing an event without a handler does nothing; a handler left behind here would call into a
    // destroyed bridge.
    client.fire(client.OnLoginStateChanged);
    EXPECT_EQ(heard, 0);
    outliving.reset(); // a token that outlives the bridge unregisters from nothing
}

// The bridge holds a client event just as long as somebody listens to it, whether the last
// listener goes by its token, by its context or from inside its own call.
TEST(ClientEventBridge, EventIsGivenBackWhenItsLastListenerGoes)
{
    EventTable client;
    TClientEvents bridge(client);
    int heard = 0;
    auto window = std::make_unique<QObject>();
    auto first = bridge.Listen(&TZamtrelClientEvents::OnLoginStateChanged, [&](QObject *) { ++heard; });
    auto second = bridge.Listen(&TZamtrelClientEvents::OnLoginStateChanged, window.get(), [&](QObject *) { ++heard; });
    // The second listener still needs the event, so the handler must stay.
    first.reset();
    EXPECT_TRUE(bool(client.OnLoginStateChanged));
    // The token in second still exists, but with its context gone its listener no longer counts
    // and the event is given back.
    window.reset();
    EXPECT_FALSE(bool(client.OnLoginStateChanged));
    // Taken again by the next listener.
    auto again = bridge.Listen(&TZamtrelClientEvents::OnLoginStateChanged, [&](QObject *) { heard += 10; });
    // The new listener adds 10 and the ended ones would add 1 each, so exactly 10 shows that it
    // ran once and they did not.
    client.fire(client.OnLoginStateChanged);
    EXPECT_EQ(heard, 10);
    // The last listener dropping itself while it runs.
    zam::Registration self;
    // The reset empties the client's handler while that very handler is being run, so the bridge
    // must not depend on it after the callback returns.
    self = bridge.Listen(&TZamtrelClientEvents::OnRemovedUser, [&](QObject *, const QString &) { self.reset(); });
    client.fire(client.OnRemovedUser, QStringLiteral("x"));
    EXPECT_FALSE(bool(client.OnRemovedUser));
}
