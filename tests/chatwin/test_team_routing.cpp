// Team messages: to the open team window, or queued under the team's key with one notice for the first message only;
// team-share notices are shown but never stored.
#include "app/chat/TeamRouting.h"
#include "app/services/MainRecords.h"

#include <gtest/gtest.h>

using namespace zam::app;

namespace {

struct Window : ITeamRoutedWindow
{
    bool foreground = false;
    QStringList shown;
    bool IsForeground() const override { return foreground; }
    void ShowTeamMessage(const TZamtrelTeamMessage &m, bool failed) override
    {
        shown << m.Text + (failed ? QStringLiteral(" (failed)") : QString());
    }
};

struct Fixture
{
    NotReadList queue;
    Window window;
    bool windowOpen = false;
    QStringList stored, firstQueued;
    int queued = 0, notified = 0;
    TTeamRouter router{queue, TTeamRouteHooks{
                                  [this](const QString &id) -> ITeamRoutedWindow * {
                                      return windowOpen && id == QLatin1String("42") ? &window : nullptr;
                                  },
                                  [this](const TZamtrelTeamMessage &m) { stored << m.Text; },
                                  [this](ITeamRoutedWindow &) { ++notified; },
                                  [this](const QString &id) { firstQueued << id; },
                                  [this] { ++queued; },
                              }};
};

TZamtrelTeamMessage msg(const QString &team, const QString &text)
{
    return TZamtrelTeamMessage(team, QStringLiteral("lisi"), QStringLiteral("\"宋体\", 9, [], [clBlack]"), text, false);
}

} // namespace

TEST(TeamRouting, ThreeQueuedMessagesGiveOneEntryAndOneNotice)
{
    Fixture f;
    for (const char *text : {"一", "二", "三"})
        EXPECT_FALSE(f.router.Route(msg("42", QString::fromUtf8(text)), false));
    EXPECT_EQ(f.queue.Keys(), QStringList{TeamMessageKeyPrefix() + "42"});
    EXPECT_EQ(f.queue.EntryCount(TeamNotReadKey("42")), 3);
    EXPECT_EQ(f.firstQueued, QStringList{"42"});
    EXPECT_EQ(f.queued, 3);
    EXPECT_EQ(f.stored, (QStringList{"一", "二", "三"}));
    EXPECT_EQ(ClassifyNotReadKey(TeamNotReadKey("42")), NotReadKeyKind::Team);
}

TEST(TeamRouting, AnOpenWindowShowsItAndIsNotifiedOnlyWhenNotInFront)
{
    Fixture f;
    f.windowOpen = true;
    EXPECT_TRUE(f.router.Route(msg("42", "后台"), true));
    f.window.foreground = true;
    EXPECT_TRUE(f.router.Route(msg("42", "前台"), false));
    EXPECT_EQ(f.window.shown, (QStringList{"后台 (failed)", "前台"}));
    // The failed line was stored when it went out.
    EXPECT_EQ(f.stored, QStringList{"前台"});
    EXPECT_EQ(f.notified, 1);
    EXPECT_TRUE(f.queue.IsEmpty());
    // Another team has no window: it is queued.
    EXPECT_FALSE(f.router.Route(msg("43", "别的群"), false));
    EXPECT_EQ(f.queue.EntryCount(TeamNotReadKey("43")), 1);
}

TEST(TeamRouting, TeamShareNoticesAreShownButNeverStored)
{
    Fixture f;
    f.windowOpen = true;
    f.router.Route(msg("42", "<TeamShare>报告.doc</TeamShare>"), false);
    f.router.Route(msg("42", "<TeamShare>只有开头"), false);
    EXPECT_EQ(f.window.shown.size(), 2);
    EXPECT_EQ(f.stored, QStringList{"<TeamShare>只有开头"});
}
