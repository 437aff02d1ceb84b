/*
 * Checks the list that keeps one window per contact or team, with fake windows in place of real
 * ones. The fixture builds the list from hooks: one creates a FakeWindow, others name the current
 * login, say which logins are known and record queries. Creating, raising, freeing and querying
 * all append to one shared log, so a test compares both what happened and in which order. Tests
 * clear that log after their setup when only the later steps matter.
 */
#include "app/chat/TalkingFormList.h"

#include <gtest/gtest.h>

using namespace zam::app;

namespace {

struct FakeWindow : ITalkingWindow
{
    FakeWindow(const TOpenRequest &r, QString owner, QStringList &log)
        : Request(r)
        , Owner(std::move(owner))
        , Log(log)
    {
    }
    // Logged on destruction, so the order in which the list frees its windows can be read from the
    // log.
    ~FakeWindow() override { Log << "freed " + Request.Id; }
    bool IsTeam() const override { return Request.Team; }
    QString TeamID() const override { return Request.Team ? Request.Id : QString(); }
    QString LoginName() const override { return Request.Team ? QString() : Request.Id; }
    QString OwnerLoginName() const override { return Owner; }
    const void *Client() const override { return Request.Client; }
    QRect Frame() const override { return Geometry; }
    // Moves the frame without resizing it, so a placed window stays 500x400, and keeps both flags
    // for the tests to read.
    void Place(const QPoint &p, bool cascaded, bool activate) override
    {
        Geometry.moveTopLeft(p);
        Cascaded = cascaded;
        Activated = activate;
    }
    void BringToFront() override { Log << "front " + Request.Id; }
    void SetEnabled(bool e) override { Enabled = e; }

    TOpenRequest Request;
    QString Owner;
    QStringList &Log;
    QRect Geometry{100, 100, 500, 400};
    bool Cascaded = false, Activated = false, Enabled = true;
};

struct ListFixture : ::testing::Test
{
    // Only the addresses count: they serve as two distinct client identities, and the values are
    // never read.
    int mainClient = 0, otherClient = 0;
    // Must stay declared before list: members are destroyed in reverse order, and windows freed
    // along with the list still write here.
    QStringList log;
    // Each window copies this login when created, while the list's hook reads it live, so changing
    // it later acts as an account switch.
    QString ownLogin = QStringLiteral("me");
    std::function<void(const TOpenRequest &)> duringCreate;
    TTalkingFormList list{TTalkingFormList::Hooks{
        [this](const TOpenRequest &r) -> std::unique_ptr<ITalkingWindow> {
            // Logged before duringCreate runs, so anything a nested opening logs comes after this
            // entry.
            log << "create " + r.Id;
            if (duringCreate)
                duringCreate(r);
            return std::make_unique<FakeWindow>(r, ownLogin, log);
        },
        &mainClient, [this](const void *) { return ownLogin; },
        [](const QString &login) { return login.compare(QLatin1String("known"), Qt::CaseInsensitive) == 0; },
        [this](const QString &login) { log << "query " + login; }, QSize(1000, 800)}};
};

} // namespace

// The log holds a single "front Known": the second call asks for activation and raises the window
// under its original spelling, the third does not ask and raises nothing.
TEST_F(ListFixture, SameContactTwiceIgnoringCaseGivesTheOpenWindow)
{
    ITalkingWindow *a = list.ShowTalkingForm(QStringLiteral("Known"), true);
    ASSERT_NE(a, nullptr);
    log.clear();
    EXPECT_EQ(list.ShowTalkingForm(QStringLiteral("KNOWN"), true), a);
    EXPECT_EQ(list.ShowTalkingForm(QStringLiteral("known"), false), a);
    EXPECT_EQ(log, (QStringList{"front Known"}));
    EXPECT_EQ(list.FindTalkingForm(QStringLiteral("kNOWN")), a);
    EXPECT_EQ(list.Count(), 1);
    // A team with the login as its id is another window.
    EXPECT_NE(list.ShowTeamTalkingForm(QStringLiteral("Known"), false), a);
}

TEST_F(ListFixture, TeamIdsCompareExactly)
{
    ITalkingWindow *t = list.ShowTeamTalkingForm(QStringLiteral("Team7"), false);
    ITalkingWindow *u = list.ShowTeamTalkingForm(QStringLiteral("team7"), false);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(u, nullptr);
    EXPECT_NE(t, u);
    EXPECT_EQ(list.FindTeamTalkingForm(QStringLiteral("Team7")), t);
    // Contact lookup must not return a team window even when the id matches exactly.
    EXPECT_EQ(list.FindTalkingForm(QStringLiteral("Team7")), nullptr);
    EXPECT_EQ(list.ShowTeamTalkingForm(QStringLiteral("Team7"), false), t);
}

TEST_F(ListFixture, OpeningIgnoresTheClientFindingDoesNot)
{
    ITalkingWindow *w = list.ShowTalkingForm(QStringLiteral("known"), false, &otherClient);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Client(), &otherClient);
    EXPECT_EQ(list.ShowTalkingForm(QStringLiteral("known"), false), w);
    EXPECT_EQ(list.FindTalkingForm(QStringLiteral("known")), nullptr);
    EXPECT_EQ(list.FindTalkingForm(QStringLiteral("known"), &otherClient), w);
    // No client named: the main one.
    EXPECT_EQ(list.ShowTalkingForm(QStringLiteral("b"), false)->Client(), &mainClient);
}

TEST_F(ListFixture, OneOpeningAtATimeButTheQueryStillGoesOut)
{
    // A non-null start value, never dereferenced: finding nullptr afterwards proves that the
    // nested call ran and was refused.
    ITalkingWindow *nested = reinterpret_cast<ITalkingWindow *>(1);
    duringCreate = [&](const TOpenRequest &) { nested = list.ShowTalkingForm(QStringLiteral("stranger"), true); };
    ASSERT_NE(list.ShowTalkingForm(QStringLiteral("known"), true), nullptr);
    EXPECT_EQ(nested, nullptr);
    EXPECT_EQ(log, (QStringList{"create known", "query stranger"}));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_FALSE(list.IsOpening());
}

TEST_F(ListFixture, CascadingAndTheScreenEdge)
{
    auto *first = static_cast<FakeWindow *>(list.ShowTalkingForm(QStringLiteral("a"), true));
    EXPECT_FALSE(first->Cascaded);
    EXPECT_EQ(first->Frame().topLeft(), QPoint(100, 100));
    auto *second = static_cast<FakeWindow *>(list.ShowTalkingForm(QStringLiteral("b"), false));
    EXPECT_TRUE(second->Cascaded);
    EXPECT_FALSE(second->Activated);
    EXPECT_EQ(second->Frame().topLeft(), QPoint(120, 120));

    // Each step adds 20 to both coordinates. Here 480 + 20 + 500 = 1000 just fits the width; from
    // 481 the right edge would be 1001, and from 381 the bottom would be 381 + 20 + 400 = 801, so
    // both go back to the origin.
    EXPECT_EQ(CascadePosition(QRect(480, 100, 500, 400), QSize(500, 400), QSize(1000, 800)), QPoint(500, 120));
    EXPECT_EQ(CascadePosition(QRect(481, 100, 500, 400), QSize(500, 400), QSize(1000, 800)), QPoint(0, 0));
    EXPECT_EQ(CascadePosition(QRect(0, 381, 500, 400), QSize(500, 400), QSize(1000, 800)), QPoint(0, 0));
}

TEST_F(ListFixture, WindowsOfAnotherAccountGoAtTheFirstFanOut)
{
    list.ShowTalkingForm(QStringLiteral("a"), false);
    list.ShowTeamTalkingForm(QStringLiteral("t"), false);
    ownLogin = QStringLiteral("ME"); // same account, other case
    list.SetEnabled(false);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(static_cast<FakeWindow *>(list.At(0))->Enabled);

    list.ShowTalkingForm(QStringLiteral("b"), false); // opened under "ME"
    ownLogin = QStringLiteral("someone");
    log.clear();
    list.SetEnabled(true);
    EXPECT_EQ(list.Count(), 0);
    // Newest first, the reverse of the order CloseAll uses.
    EXPECT_EQ(log, (QStringList{"freed b", "freed t", "freed a"}));
}

TEST_F(ListFixture, CloseAllFreesOldestFirst)
{
    list.ShowTalkingForm(QStringLiteral("a"), false);
    list.ShowTalkingForm(QStringLiteral("b"), false);
    log.clear();
    list.CloseAll();
    EXPECT_EQ(log, (QStringList{"freed a", "freed b"}));
    // An empty login opens no window and yields nullptr.
    EXPECT_EQ(list.ShowTalkingForm(QString(), true), nullptr);
}
