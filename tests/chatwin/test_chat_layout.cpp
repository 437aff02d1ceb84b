// The destination line and hint bar of the chat window: every case of the rules as a table, and the cutting of the
// destination line to the label. The close questions and the remembered frame kept on the screen, as tables.
#include "app/chat/ChatCloseRules.h"
#include "app/chat/ChatLayoutRules.h"

#include <gtest/gtest.h>

using namespace zam::app;

namespace {

// The braces fill the facts by position, and leave and signature are neighbouring strings, so
// swapping them still compiles. As the table below uses them, state 1 is online, 2 away, 3 busy, 4
// do not disturb and 5 hidden.
TChatUserFacts user(int state, const QString &leave = {}, const QString &signature = {}, bool trip = false,
                    const QString &tripText = {})
{
    return {QStringLiteral("lisi"), QStringLiteral("李四"), state, leave, signature, trip, tripText};
}

TChatUserFacts own(int state, const QString &leave = {})
{
    return {QStringLiteral("me"), QStringLiteral("我"), state, leave, {}, false, {}};
}

// The two flags at the end of a row are easy to mix up: the first is compared with SmsLink, the
// second with ClientEnabled.
struct LayoutCase
{
    const char *name;
    TChatLayoutInput in;
    QString destination;
    bool hintVisible;
    QString hint;
    bool sms;
    bool enabled;
};

// An empty contact means that nothing is known about it, and an empty own user means not logged
// in. The previous destination is set for every case, so a rule that forgets to write a new one
// shows the old text and fails.
TChatLayoutInput contact(std::optional<TChatUserFacts> c, std::optional<TChatUserFacts> me, bool black = false)
{
    TChatLayoutInput in;
    in.Contact = std::move(c);
    in.Own = std::move(me);
    in.ContactBlacklisted = black;
    in.PreviousDestination = QStringLiteral("发送至: 旧的文字");
    return in;
}

// Empty team facts stand for a team one no longer belongs to. The hint then names the window
// caption, the only name left, and the previous destination stays.
TChatLayoutInput team(std::optional<TChatTeamFacts> t, std::optional<TChatUserFacts> me)
{
    TChatLayoutInput in;
    in.Team = true;
    in.TeamInfo = std::move(t);
    in.Own = std::move(me);
    in.WindowCaption = QStringLiteral("研发群 - 群组对话");
    in.PreviousDestination = QStringLiteral("发送至: 旧的群");
    return in;
}

// Ends with the opening quote, so rows append the state and the closing quote. The row for a trip
// is spelled out because its text goes on with a full-width comma where the others have an ASCII
// one.
const QString kMayNotReply = QStringLiteral("对方也许无法回复，因为其状态为“");

} // namespace

// The SMS link appears only with hints about the contact's state, not with the blacklist hint,
// which replaces the state hint. Input is disabled without a login and in a team one has left. A
// hidden contact reads as offline, but one's own hidden state is named as such. A line break in a
// team's intro becomes one blank, and a team without a name is shown by its number.
TEST(ChatLayout, DestinationAndHintFollowTheRules)
{
    // The old hint has to survive together with the old destination, so its text and visibility
    // are both set beforehand.
    TChatLayoutInput unknownKeeps = contact(std::nullopt, own(1));
    unknownKeeps.PreviousHintVisible = true;
    unknownKeeps.PreviousHint = QStringLiteral("旧提示");
    const LayoutCase cases[] = {
        {"online contact, online self", contact(user(1), own(1)), "发送至: 李四（在线）", false, "", false, true},
        {"signature follows the state", contact(user(1, {}, "加油"), own(1)), "发送至: 李四（在线） - 加油", false, "",
         false, true},
        {"do not disturb", contact(user(4), own(1)), "发送至: 李四（勿扰）", true,
         kMayNotReply + "勿扰”,您可以给他发送手机短信", true, true},
        {"hidden reads offline", contact(user(5), own(1)), "发送至: 李四（离线）", true,
         kMayNotReply + "离线”,您可以给他发送手机短信", true, true},
        {"hidden on a trip", contact(user(5, {}, {}, true, "三天后回"), own(1)), "发送至: 李四（出差）", true,
         "对方也许无法回复，因为其状态为“出差”，您可以给他发送手机短信 - 三天后回", true, true},
        {"away shows its own text", contact(user(2, "吃饭"), own(1)), "发送至: 李四（吃饭）", true,
         kMayNotReply + "吃饭”,您可以给他发送手机短信", true, true},
        {"busy shows its own text", contact(user(3, "开会"), own(1)), "发送至: 李四（开会）", true,
         kMayNotReply + "开会”,您可以给他发送手机短信", true, true},
        {"blacklisted whatever its state", contact(user(4), own(1), true), "发送至: 李四（勿扰）", true,
         "对方将无法收到您的任何消息，因为其在您的黑名单列表中", false, true},
        // Without a link the last state seen is not shown as if it were known.
        {"not logged in", contact(user(1), std::nullopt), "发送至: 李四", true,
         "您不能发送任何消息，因为您当前的状态为“离线”", false, false},
        {"not logged in, contact with a signature", contact(user(3, "开会", "加油"), std::nullopt), "发送至: 李四",
         true, "您不能发送任何消息，因为您当前的状态为“离线”", false, false},
        {"own busy with an online contact", contact(user(1), own(3, "忙着呢")), "发送至: 李四（在线）", true,
         "您当前的状态为“忙着呢”", false, true},
        {"own hidden", contact(user(1), own(5)), "发送至: 李四（在线）", true, "您当前的状态为“隐身”", false, true},
        {"unknown contact keeps the last texts", unknownKeeps, "发送至: 旧的文字", true, "旧提示", false, true},
        {"team with a two-line intro", team(TChatTeamFacts{"42", "研发群", "第一行\r\n第二行", {}, false}, own(1)),
         "发送至: 研发群（群组对话） - 第一行 第二行", false, "", false, true},
        {"team without a name", team(TChatTeamFacts{"42", "", "", {}, false}, own(1)), "发送至: 42（群组对话）", false,
         "", false, true},
        {"temporary talk", team(TChatTeamFacts{"43", "x", "", {}, true}, own(1)), "发送至: 多人对话", false, "", false,
         true},
        {"team left or dissolved", team(std::nullopt, own(1)), "发送至: 旧的群", true,
         "您不能发送和接收任何消息，因为您已不再是 研发群 - 群组对话 的成员", false, false},
        {"team, own away", team(TChatTeamFacts{"42", "研发群", "", {}, false}, own(2, "离开一下")),
         "发送至: 研发群（群组对话）", true, "您当前的状态为“离开一下”", false, true},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TChatLayout out = ComputeChatLayout(c.in);
        EXPECT_EQ(out.Destination, c.destination);
        EXPECT_EQ(out.HintVisible, c.hintVisible);
        EXPECT_EQ(out.Hint, c.hint);
        EXPECT_EQ(out.SmsLink, c.sms);
        EXPECT_EQ(out.ClientEnabled, c.enabled);
    }
}

TEST(ChatLayout, DestinationIsCutToTheLabelWithAnEllipsis)
{
    // One unit of width per character.
    const auto fitsIn = [](int room) { return [room](const QString &s) { return s.size() <= room; }; };
    // The measuring is passed in as a function, so the rule can be tested without fonts. This text
    // has 11 characters and fits into 20.
    const TElidedText fits = ElideDestination(QStringLiteral("发送至: 李四（在线）"), fitsIn(20));
    EXPECT_EQ(fits.Text, QStringLiteral("发送至: 李四（在线）"));
    EXPECT_FALSE(fits.Cut);

    // The three dots count towards the width: 7 characters of text and 3 dots fill the room of 10
    // exactly.
    const TElidedText cut = ElideDestination(QStringLiteral("发送至: 李四（在线） - 很长的签名"), fitsIn(10));
    EXPECT_EQ(cut.Text, QStringLiteral("发送至: 李四..."));
    EXPECT_TRUE(cut.Cut);
    EXPECT_LE(cut.Text.size(), 10);

    // Three characters or fewer are never cut, even when they do not fit.
    const TElidedText tiny = ElideDestination(QStringLiteral("发送至"), fitsIn(1));
    EXPECT_EQ(tiny.Text, QStringLiteral("发送至"));
    EXPECT_FALSE(tiny.Cut);
}

// A temporary team leads to a question and a request: Disband when its creator is the own login,
// compared without case, and Quit otherwise. A lasting team, or one the client does not hold,
// leads to neither. Unfinished transfers add a question with their number but change no request.
TEST(ChatCloseRules, QuestionsAndTeamRequestByWindowKind)
{
    using Req = TClosePlan::TeamRequest;
    const QString disband = QStringLiteral("您是这个临时群组的创建人，关闭对话窗口将会解散此群组，确定要这样做吗？");
    const QString quit = QStringLiteral("这是一个临时群组，关闭对话窗口您将会退出此群组，确定要这样做吗？");
    const struct
    {
        const char *name;
        bool team;
        int missions;
        std::optional<TClosingTeam> clientTeam;
        // Empty when the client does not hold the team. The flag inside tells a temporary team
        // from a lasting one, and the string is the creator's login.
        QStringList questions;
        Req request;
    } cases[] = {
        {"idle contact window", false, 0, std::nullopt, {}, Req::None},
        {"contact window with transfers",
         false,
         2,
         std::nullopt,
         {QStringLiteral("当前窗口还有 2 个任务未结束，确定要关闭窗口吗")},
         Req::None},
        {"team the client does not hold", true, 0, std::nullopt, {}, Req::None},
        {"lasting team", true, 0, TClosingTeam{false, "ME"}, {}, Req::None},
        {"temporary team made by me, any case", true, 0, TClosingTeam{true, "Me"}, {disband}, Req::Disband},
        {"temporary team made by another", true, 0, TClosingTeam{true, "lisi"}, {quit}, Req::Quit},
        {"temporary team with a transfer",
         true,
         1,
         TClosingTeam{true, "lisi"},
         {quit, QStringLiteral("当前窗口还有 1 个任务未结束，确定要关闭窗口吗")},
         Req::Quit},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TClosePlan plan = PlanClose(c.team, c.missions, c.clientTeam, QStringLiteral("me"));
        // The lists are compared in order: the question about the team comes before the one about
        // transfers.
        EXPECT_EQ(plan.Questions, c.questions);
        EXPECT_EQ(plan.Request, c.request);
    }
}

TEST(ChatCloseRules, RememberedFrameStaysOnTheWorkArea)
{
    // For a frame of 804 by 585 the largest position is 1280 - 804 = 476 across and 1024 - 585 =
    // 439 down, so 900, 700 moves to 476, 439. With a width of 1600 that limit would be -320, so
    // the lower bound of 0 has to win. The size is left as it was.
    const QSize area(1280, 1024);
    const struct
    {
        QRect saved, placed;
    } cases[] = {
        {{100, 80, 804, 585}, {100, 80, 804, 585}},
        {{-30, -5, 804, 585}, {0, 0, 804, 585}},
        {{900, 700, 804, 585}, {476, 439, 804, 585}},
        {{-10, 600, 804, 585}, {0, 439, 804, 585}},
        // Larger than the screen: its top left corner stays on it.
        {{50, 50, 1600, 1200}, {0, 0, 1600, 1200}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeepOnWorkArea(c.saved, area), c.placed) << c.saved.x() << "," << c.saved.y();
}
