// Pure rules of the main window's own state, lock, tray, colour menu, single sign-on and look-ups, as tables.
#include "app/dialogs/people/ShellLookups.h"
#include "app/shell/ChatAdvertisementAssembly.h"
#include "app/shell/ContacterImages.h"
#include "app/shell/EdgeDock.h"
#include "app/shell/LockPanel.h"
#include "app/shell/OwnState.h"
#include "app/shell/OwnStateBar.h"
#include "app/shell/SingleSignOn.h"
#include "app/shell/SkinColour.h"
#include "app/shell/TeamChatAssembly.h"
#include "app/shell/TrayIcon.h"
#include "app/shell/ViewCaptions.h"

#include "app/web/WebServices.h"
#include "client/assembly/ProtocolParts.h"
#include "client/group/GroupText.h"
#include "client/messages/NoticesPart.h"
#include "common/TestUtil.h"
#include "controls/contacts/ContacterTreeView.h"
#include "controls_contacts/FakeContacts.h"
#include "gfx/SkinColor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QAction>
#include <QFileInfo>
#include <QJsonArray>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QWidget>

using namespace zam::app;

// When known is false, actOffline is ticked whatever the number says. States 2 and 3 cover several
// entries, so the leave text picks one: "会议" is actMeeting under 2 but actOtherState under 3. A
// text that matches none, such as "Meeting", and a number without an entry, such as 9, end at
// actOtherState.
TEST(OwnStateRules, CheckedStateAction)
{
    struct Row
    {
        bool known;
        int state;
        const char *leave;
        const char *checked;
    };
    const Row rows[] = {
        {false, 1, "", "actOffline"},       {true, 0, "", "actOtherState"},     {true, 1, "", "actOnline"},
        {true, 2, "离开", "actLeave"},      {true, 2, "就餐", "actRepast"},     {true, 2, "会议", "actMeeting"},
        {true, 2, "出差", "actOtherState"}, {true, 2, "", "actOtherState"},     {true, 3, "忙碌", "actBusy"},
        {true, 3, "电话", "actPhone"},      {true, 3, "会议", "actOtherState"}, {true, 4, "", "actMute"},
        {true, 5, "", "actHidden"},         {true, 9, "", "actOtherState"},     {true, 2, "Meeting", "actOtherState"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(r.state).arg(QString::fromUtf8(r.leave)).toStdString());
        EXPECT_EQ(CheckedStateAction(r.known, r.state, QString::fromUtf8(r.leave)), QLatin1String(r.checked));
    }
    // The state commands send the tags of their captions.
    QStringList seen;
    for (const StateCommand &c : StateCommands())
        seen << QStringLiteral("%1=%2").arg(c.caption).arg(c.state);
    // Three commands share state 2 and two share state 3, so the number alone can't tell which was
    // chosen; the caption has to go with it.
    EXPECT_EQ(seen, QStringList({"在线=1", "离开=2", "就餐=2", "会议=2", "忙碌=3", "电话=3", "勿扰=4", "隐身=5"}));
}

TEST(OwnStateRules, OtherStateTextsAndPictures)
{
    EXPECT_EQ(OtherStateAnswer("   "), std::nullopt) << "only blanks: the state stays";
    EXPECT_EQ(OtherStateAnswer(""), std::nullopt);
    EXPECT_EQ(OtherStateAnswer("  出差 "), QString("出差"));
    EXPECT_EQ(TrayStateIconFile(0), "Images/State/TrayIcon/Offline.ico");
    EXPECT_EQ(TrayStateIconFile(2), "Images/State/TrayIcon/leave.ico");
    EXPECT_EQ(TrayStateIconFile(5), "Images/State/TrayIcon/invisible.ico");
    EXPECT_EQ(TrayStateIconFile(6), "") << "other values keep the icon";
    EXPECT_EQ(BigStateIconFile(2), "Images/State/Big/away.ico");
    // States 2 and 3 show the user's own text, while 4 shows the caption in the third argument and
    // drops the "x".
    EXPECT_EQ(OwnStateText(2, "就餐", "离开"), "就餐");
    EXPECT_EQ(OwnStateText(3, "电话", "忙碌"), "电话");
    EXPECT_EQ(OwnStateText(4, "x", "勿扰"), "勿扰");
    EXPECT_EQ(WatchwordCaption(""), "在此键入您的个性签名");
    EXPECT_EQ(WatchwordCaption("加油"), "加油");
}

// DecideUnlock gets the password comparison as a function. A cancelled, empty or blank answer
// keeps the lock without being called wrong; other text is compared as typed, without trimming or
// changing case, so " Pw-Alice" is WrongPassword and not Unlocked.
TEST(LockRules, UnlockComparesExactly)
{
    const auto matches = [](const QString &typed) { return typed == QStringLiteral("Pw-Alice"); };
    struct Row
    {
        std::optional<QString> answer;
        UnlockOutcome outcome;
    };
    const Row rows[] = {
        {std::nullopt, UnlockOutcome::StayLocked},
        {QString(), UnlockOutcome::StayLocked},
        {QString("   "), UnlockOutcome::StayLocked},
        {QString("Pw-Alice"), UnlockOutcome::Unlocked},
        {QString("pw-alice"), UnlockOutcome::WrongPassword},
        {QString("PW-ALICE"), UnlockOutcome::WrongPassword},
        {QString(" Pw-Alice"), UnlockOutcome::WrongPassword},
        {QString("Pw-Alic"), UnlockOutcome::WrongPassword},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.answer.value_or("<cancel>").toStdString());
        EXPECT_EQ(DecideUnlock(r.answer, matches), r.outcome);
    }
    EXPECT_EQ(DecideUnlock(QString("x"), nullptr), UnlockOutcome::WrongPassword) << "no login: nothing matches";
}

// The flags are tested in order: update blocks the click, then unread messages win even when
// offline, and after that the online flag chooses between the state menu and the tray menu.
TEST(TrayRules, SingleClick)
{
    struct Row
    {
        bool update, unread, online;
        TrayClickTarget target;
    };
    const Row rows[] = {
        {true, true, true, TrayClickTarget::Nothing},     {true, false, false, TrayClickTarget::Nothing},
        {false, true, true, TrayClickTarget::UnreadBox},  {false, false, true, TrayClickTarget::StateMenu},
        {false, false, false, TrayClickTarget::TrayMenu}, {false, true, false, TrayClickTarget::UnreadBox},
    };
    for (const Row &r : rows)
        EXPECT_EQ(DecideTrayClick(r.update, r.unread, r.online), r.target) << r.update << r.unread << r.online;
}

TEST(ColourMenuRules, SwatchesAndSkins)
{
    const QList<ColourMenuItem> items = ColourMenuItems(CustomColourStrings(), 0xA6DFAB);
    ASSERT_EQ(items.size(), 13) << "N, O and P are white and give no item";
    EXPECT_EQ(items.first().caption, "颜色0");
    EXPECT_EQ(items.first().colour, 0xEADEBAu);
    EXPECT_EQ(items.last().caption, "颜色12");
    EXPECT_EQ(items.last().colour, 0xAAAAAAu);
    int checked = 0;
    for (const ColourMenuItem &i : items)
        checked += i.checked ? 1 : 0;
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(items.at(6).checked) << "the current colour is ticked";
    // Broken entries give no item either.
    EXPECT_TRUE(ColourMenuItems({"ColorA=ZZZZZZ", "ColorB=FFFFFF", "short"}, 0).isEmpty());

    const QList<SkinMenuItem> skins = SkinMenuItems({"Graphite", "Vista", "vista"}, "Vista");
    ASSERT_EQ(skins.size(), 3);
    EXPECT_FALSE(skins.at(0).checked);
    EXPECT_TRUE(skins.at(1).checked);
    EXPECT_FALSE(skins.at(2).checked) << "skin names compare with letter case";
    EXPECT_TRUE(InstalledSkins().contains("Vista"));
}

// The ticket is wrapped twice: base64 outside and URL escapes inside. Each row is therefore fed to
// URLDecode as it stands and to DecodeSingleSignOnTicket in base64. Decoding runs once over the
// text, so "50%25" gives "50%" and the new percent sign is not read as the start of another
// escape.
TEST(SingleSignOnRules, TicketDecoding)
{
    struct Row
    {
        const char *text;
        const char *decoded; // nullptr: "Invalid hex digit in URL"
    };
    const Row rows[] = {
        {"abc", "abc"},   {"a+b", "a b"},         {"%41%42", "AB"},  {"%e4%b8%ad", "中"},
        {"50%25", "50%"}, {"%zz", nullptr},       {"ab%4", nullptr}, {"ab%", nullptr},
        {"%4g", nullptr}, {"x%2Fy%26z", "x/y&z"}, {"", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        if (r.decoded) {
            EXPECT_EQ(URLDecode(r.text), QByteArray(r.decoded));
            EXPECT_EQ(DecodeSingleSignOnTicket(QString::fromLatin1(QByteArray(r.text).toBase64())),
                      QByteArray(r.decoded));
        } else {
            // URLDecode throws on a cut or wrong escape, and DecodeSingleSignOnTicket turns the
            // same failure into nullopt, so its caller has one kind of failure to handle, bad
            // base64 included.
            EXPECT_THROW(URLDecode(r.text), std::runtime_error);
            EXPECT_EQ(DecodeSingleSignOnTicket(QString::fromLatin1(QByteArray(r.text).toBase64())), std::nullopt);
        }
    }
    EXPECT_EQ(DecodeSingleSignOnTicket("!!!not base64"), std::nullopt);

    // The ticket is returned still encoded. A missing switch gives nullopt and a switch without a
    // ticket gives an empty text, so a caller can tell an ordinary start from an incomplete
    // sign-on.
    EXPECT_EQ(SingleSignOnTicket({"Zamtrel", "vomk://sso", "dGlj"}), QString("dGlj"));
    EXPECT_EQ(SingleSignOnTicket({"Zamtrel", "VOMK://SSO", "dGlj"}), std::nullopt) << "the switch is exact text";
    EXPECT_EQ(SingleSignOnTicket({"Zamtrel", "-OSBOOT"}), std::nullopt);
    EXPECT_EQ(SingleSignOnTicket({"Zamtrel", "vomk://sso"}), QString()) << "no ticket: an empty one";
}

// The ticket is taken from the process's own argument area and its bytes cleared there, the other arguments kept.
TEST(SingleSignOnRules, TheTicketIsTakenOffTheCommandLine)
{
    // A writable array laid out like a process's arguments, since the function overwrites it in
    // place. The offsets follow from the lengths with their terminators: 8 for the switch, 8 + 11
    // = 19 for the ticket, and 19 + 21 = 40 for the last argument.
    char area[] = "Zamtrel\0vomk://sso\0dGlja2V0LXNlY3JldA==\0-OSBOOT";
    char *argv[] = {area, area + 8, area + 19, area + 40, nullptr};
    ASSERT_STREQ(argv[2], "dGlja2V0LXNlY3JldA==");
    ASSERT_STREQ(argv[3], "-OSBOOT");
    EXPECT_EQ(TakeSingleSignOnTicket(4, argv), QString("dGlja2V0LXNlY3JldA=="));
    // Comparing as std::string with a length sees past the zero bytes. The 21 zeros are the 20
    // characters of the ticket and its terminator, and the bytes on both sides must be unchanged.
    EXPECT_EQ(std::string(area, sizeof area),
              std::string("Zamtrel\0vomk://sso\0", 19) + std::string(21, '\0') + std::string("-OSBOOT\0", 8))
        << "nothing of the ticket is left in the area the kernel shows";
    EXPECT_STREQ(argv[1], "vomk://sso");
    EXPECT_STREQ(argv[3], "-OSBOOT");

    char other[] = "Zamtrel\0-OSBOOT\0dGlj";
    char *argv2[] = {other, other + 8, other + 16, nullptr};
    EXPECT_EQ(TakeSingleSignOnTicket(3, argv2), std::nullopt);
    EXPECT_STREQ(argv2[2], "dGlj") << "another start keeps its arguments";
    char bare[] = "Zamtrel\0vomk://sso";
    char *argv3[] = {bare, bare + 8, nullptr};
    EXPECT_EQ(TakeSingleSignOnTicket(2, argv3), QString()) << "no ticket: an empty one";
}

// The ticket holds characters that have a meaning in a URL. Unescaped, & would begin a second
// parameter and # would cut off the rest as a fragment, so the query must have one item that
// decodes to the whole ticket.
TEST(SingleSignOnRules, TheTicketStaysOneQueryValue)
{
    const QByteArray ticket = "a&ca=evil#frag b/中";
    const QUrl url = SingleSignOnUrl("127.0.0.1", 8090, ticket);
    EXPECT_EQ(url.path(), "/api/Structure/LoginByCA");
    EXPECT_EQ(url.port(), 8090);
    EXPECT_TRUE(url.fragment().isEmpty());
    const QUrlQuery query(url);
    EXPECT_EQ(query.allQueryItemValues("ca", QUrl::FullyDecoded), QStringList{QString::fromUtf8(ticket)});
    EXPECT_EQ(query.queryItems().size(), 1);

    EXPECT_EQ(ParseSingleSignOnReply(R"({"data":{"loginName":"张三","password":"p w"}})").loginName, "张三");
    EXPECT_EQ(ParseSingleSignOnReply(R"({"data":{"loginName":"a","password":"p w"}})").password, "p w");
    // A reply that is not JSON, or has data or loginName of another type, gives an empty name
    // rather than an error.
    EXPECT_TRUE(ParseSingleSignOnReply("<html>").loginName.isEmpty());
    EXPECT_TRUE(ParseSingleSignOnReply(R"({"data":[1,2]})").loginName.isEmpty());
    EXPECT_TRUE(ParseSingleSignOnReply(R"({"data":{"loginName":5}})").loginName.isEmpty());
}

TEST(ShellLookups, CurrentServerNameAndNotices)
{
    const QList<TServerInfo> servers = {{"10.0.0.1", "总部"}, {"10.0.0.2", "分公司"}};
    EXPECT_EQ(GetCurrentServerName(servers, "10.0.0.2", "10.0.0.1", false), "总部");
    EXPECT_EQ(GetCurrentServerName(servers, "10.0.0.2", "10.0.0.1", true), "分公司");
    EXPECT_EQ(GetCurrentServerName(servers, "10.0.0.9", "10.0.0.1", false), "") << "the chosen one must be listed";
    EXPECT_EQ(GetCurrentServerName(servers, "10.0.0.1", "10.0.0.9", true), "");
    EXPECT_EQ(GetCurrentServerName({}, "", "", false), "");

    NoticeItems notices;
    const QString first = notices.AddNoticeItem(1, "登录至服务器").id;
    const QString second = notices.AddNoticeItem(1, "登录至服务器").id;
    EXPECT_NE(first, second) << "two lines in one millisecond get two ids";
    const NoticeItem &sys = notices.AddNoticeItem(2, "通知", 42);
    EXPECT_EQ(sys.id, "42");
    EXPECT_EQ(sys.picture, "Images/SysMsg/SystemMessage.bmp");
    EXPECT_EQ(notices.Items().first().picture, "Images/SysMsg/SimpleMessage.bmp");
    EXPECT_FALSE(notices.Items().first().time.isEmpty());
}

TEST(EdgeDockRules, DockingWhileMovingAndSliding)
{
    // The frame is 3 wide and 4 high on a 1000 x 700 screen. A docked window lies with its frame
    // outside the screen, hence -3 at the left, -4 at the top and 1000 - 250 + 3 = 753 at the
    // right.
    const DockFrame f{3, 4, QSize(1000, 700)};
    struct Row
    {
        QRect proposed;
        int side;
        bool changed;
        QRect result;
    };
    const Row rows[] = {
        // Across the top-left corner: top is tested first.
        {QRect(-20, -20, 250, 500), 2, true, QRect(-20, -4, 250, 500)},
        {QRect(-20, 10, 250, 500), 1, true, QRect(-3, -4, 250, 712)},
        {QRect(800, 10, 250, 500), 3, true, QRect(753, -4, 250, 712)},
        {QRect(100, 10, 250, 500), 0, true, QRect(100, 10, 250, 500)},
        // Exactly on a limit: nothing changes.
        {QRect(100, -4, 250, 500), 2, false, QRect(100, -4, 250, 500)},
        {QRect(-3, 10, 250, 500), 2, false, QRect(-3, 10, 250, 500)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.side);
        // The last argument is the side the window was docked to before the move. The changed flag
        // covers the side as well as the rectangle: the first row stays at side 2 but is pushed
        // from -20 to -4, and the fourth keeps its rectangle but is undocked.
        const DockMove m = DockWhileMoving(r.proposed, f, 2);
        EXPECT_EQ(m.dockSide, r.side);
        EXPECT_EQ(m.changed, r.changed);
        EXPECT_EQ(m.rect, r.result);
    }
    const QRect w(100, -4, 250, 500);
    // For a height of 500 the top goes to -490, which leaves 10 pixels on the screen for the
    // pointer to find; the left side leaves 2 * 3 + 2 = 8 and the right side 3 + 4 = 7.
    EXPECT_EQ(SlideOutPosition(2, w, f), QPoint(100, -(500 - 8 - 2))) << "a strip of 2*ncH+2 stays";
    EXPECT_EQ(SlideOutPosition(1, QRect(-3, -4, 250, 708), f), QPoint(-(250 - 6 - 2), -4));
    EXPECT_EQ(SlideOutPosition(3, QRect(753, -4, 250, 708), f), QPoint(1000 - 3 - 4, -4));
    EXPECT_EQ(SlideInPosition(2, QRect(100, -490, 250, 500), f), QPoint(100, -4));
    EXPECT_EQ(SlideInPosition(1, QRect(-242, -4, 250, 708), f), QPoint(-3, -4));
    EXPECT_EQ(SlideInPosition(3, QRect(993, -4, 250, 708), f), QPoint(1000 - 250 + 3, -4));
    // QRect::contains would refuse this point, because its right edge is 10 + 100 - 1 = 109; here
    // 110 and 60 still count.
    EXPECT_TRUE(PointerOver(QRect(10, 10, 100, 50), QPoint(110, 60))) << "right and bottom edges count as inside";
    EXPECT_TRUE(PointerOver(QRect(10, 10, 100, 50), QPoint(10, 10)));
    EXPECT_FALSE(PointerOver(QRect(10, 10, 100, 50), QPoint(111, 60)));
    EXPECT_FALSE(PointerOver(QRect(10, 10, 100, 50), QPoint(50, 9)));
}

TEST(ViewCaptionRules, ReadAndRekey)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("English.ini");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The C++ literal writes one backslash, so the file holds Black\slist. Just three of the ten
    // keys are written, and the other places show what a missing key gives.
    f.write("[TMainForm]\nLVMyContacters=My contacts\nLVBlacklists=Black\\slist\nLVAddrbook=Address book\n");
    f.close();
    const QStringList captions = ReadViewCaptions(file);
    ASSERT_EQ(captions.size(), 10);
    EXPECT_EQ(captions.at(1), "My contacts");
    EXPECT_EQ(captions.at(5), "Black list") << "\\s is a blank";
    EXPECT_EQ(captions.at(0), "") << "a missing key gives an empty caption";
    EXPECT_EQ(ReadViewCaptions(dir.filePath("missing.ini")), QStringList(10, QString()));

    const QStringList oldCaptions = {"系统消息", "我的联系人", "更多用户", "好友", "陌生人",
                                     "黑名单",   "最近联系人", "群组",     "搜索", "通讯录"};
    struct Row
    {
        const char *key;
        const char *rekeyed;
    };
    const Row rows[] = {{"我的联系人", "My contacts"},
                        {"黑名单", "Black list"},
                        {"通讯录", "Address book"},
                        {"系统消息", ""},
                        {"某个服务器", "某个服务器"}};
    // RekeyView finds the key in the old captions and returns the new caption at the same index:
    // "黑名单" is at 5, so it becomes "Black list". "系统消息" is at 0, where the new caption is empty,
    // and the empty text is returned all the same. A key that is not a caption stays as it is.
    for (const Row &r : rows)
        EXPECT_EQ(RekeyView(QString::fromUtf8(r.key), oldCaptions, captions), QString::fromUtf8(r.rekeyed)) << r.key;
    EXPECT_EQ(RekeyView("my CONTACTS", captions, oldCaptions), "我的联系人") << "keys compare ignoring case";
}

TEST(EdgeDocker, SlidesOutWhenThePointerLeavesAndBackWhenItReturns)
{
    QWidget window;
    window.setGeometry(100, 0, 250, 500);
    window.show();
    QTimer hide, show;
    hide.setInterval(100);
    // Far longer than the steps that follow, so the deferral does not end until the test cuts the
    // interval to 0.
    show.setInterval(5000);
    TEdgeDocker docker(window, &hide, &show);
    docker.Enabled = true; // the geometry rules run on any platform here
    bool autoHide = true;
    bool loggingIn = false;
    // Outside the window, which reaches x 350 and y 500; the docker asks this variable's function
    // instead of the real cursor.
    QPoint pointer(600, 600);
    docker.AutoHide = [&] { return autoHide; };
    docker.LoggingIn = [&] { return loggingIn; };
    docker.Pointer = [&] { return pointer; };
    docker.SetDockSide(2);
    EXPECT_TRUE(hide.isActive());

    // While a login runs the window stays; the deferral ends with the show timer.
    loggingIn = true;
    docker.HideTick();
    EXPECT_FALSE(docker.HiddenAtEdge());
    EXPECT_TRUE(docker.HideDeferred());
    EXPECT_TRUE(show.isActive());
    loggingIn = false;
    docker.HideTick();
    EXPECT_FALSE(docker.HiddenAtEdge()) << "still deferred";
    // A running QTimer restarts with its new interval, and its timeout needs the event loop, which
    // has to run while waitFor waits.
    show.setInterval(0);
    ASSERT_TRUE(zamtest::waitFor([&] { return !docker.HideDeferred(); }));
    EXPECT_FALSE(docker.HideDeferred());
    docker.HideTick();
    EXPECT_TRUE(docker.HiddenAtEdge());
    EXPECT_LT(window.geometry().top(), -400) << "slid up, a strip left";
    EXPECT_TRUE(hide.isActive()) << "the timer keeps polling while docked";

    // The strip left on the screen is the window's lowest part, so its bottom edge is where a
    // pointer can reach it.
    pointer = QPoint(window.geometry().left() + 10, window.geometry().bottom());
    docker.HideTick();
    EXPECT_FALSE(docker.HiddenAtEdge());
    EXPECT_EQ(window.geometry().top(), 0);

    // Switching the option off brings the window back and undocks it.
    pointer = QPoint(600, 600);
    docker.HideTick();
    EXPECT_TRUE(docker.HiddenAtEdge());
    autoHide = false;
    // The option is read at the next tick, not when it changes: that tick slides the window in,
    // clears the side and stops the timer.
    docker.HideTick();
    EXPECT_FALSE(docker.HiddenAtEdge());
    EXPECT_EQ(docker.DockSide(), 0);
    EXPECT_FALSE(hide.isActive());
}

TEST(ShellLookups, UserBranchPathInTheOrganisationTree)
{
    FakeContacts data;
    zam::TZamtrelContacterTreeView tree;
    tree.SetSource(&data);
    // The second text is the parent, so F lies in E and E in D. The records use small letters and
    // the ids capitals, and the path is still found.
    data.branches["d"] = {QString::fromUtf8("总部"), ""};
    data.branches["e"] = {QString::fromUtf8("研发中心"), "D"};
    data.branches["f"] = {QString::fromUtf8("测试组"), "E"};
    for (const char *id : {"D", "E", "F"})
        tree.AddBranch(id);
    data.add("zs", "张三");
    data.add("ls", "李四");
    tree.AddEmployee("zs", "F");
    tree.AddEmployee("ls", "D");
    EXPECT_EQ(GetUserBranchPath(tree, "zs"), "研发中心/测试组") << "the top-level department is left out";
    EXPECT_EQ(GetUserBranchPath(tree, "ls"), "总部") << "directly under the top level: that department";
    EXPECT_EQ(GetUserBranchPath(tree, "nobody"), "");
}

// Style picks the head size and caption the kind of name, one action each, and remark adds its
// own. An index outside the known ones ticks nothing, so 7 and -1 without the remark give an empty
// list.
TEST(OwnStateRules, CheckedViewActions)
{
    struct Row
    {
        int style, caption;
        bool remark;
        QStringList checked;
    };
    const Row rows[] = {
        {0, 0, false, {"actShowBigHeadImage", "actShowDisplayName"}},
        {1, 1, true, {"actShowMiddleHeadImage", "actShowLoginName", "actShowRemark"}},
        {2, 2, false, {"actShowSmallHeadImage", "actShowAllName"}},
        {3, 0, true, {"actShowNormalHeadImage", "actShowDisplayName", "actShowRemark"}},
        {7, -1, false, {}},
    };
    for (const Row &r : rows)
        EXPECT_EQ(CheckedViewActions(r.style, r.caption, r.remark), r.checked) << r.style << r.caption << r.remark;
}

namespace {

// The files behind each index of the list; index 2 is the head with Leave.bmp over it.
const char *const kListFiles[] = {
    "Images/Small/DefaultHeadImage_16.bmp",
    "Images/Small/DefaultHeadImage_16.bmp",
    "Images/Small/Leave.bmp",
    "Images/OpenFolder.ico",
    "Images/CloseFolder.ico",
    "Images/Small/Team.bmp",
    "Images/SysMsg/SystemMessage.bmp",
    "Images/Search.bmp",
    "Images/Small/SMS.bmp",
};

// Loaded pictures can differ in pixel format, and QImage compares unequal when the formats differ,
// so both sides are converted first.
bool samePixels(const QImage &a, const QImage &b)
{
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(ContacterImages, ShippedPicturesInTheirOrder)
{
    QList<QImage> list;
    LoadContacterImageList(list, zamtest::sourceDir() + "/assets");
    ASSERT_EQ(list.size(), 9);
    for (int i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(list[i].size(), QSize(16, 16));
        // These two are made from the head picture, so they are not plain copies of the file in
        // the list and are checked separately below.
        if (i != ciHeadOffline && i != ciHeadLeave) {
            EXPECT_TRUE(samePixels(list[i], QImage(zamtest::sourceDir() + "/assets/" + kListFiles[i])));
        }
    }

    // Index 0 is index 1 through the greying, and really grey.
    QImage grey = list[ciHead];
    zam::GrayscaleBitmap(grey);
    EXPECT_TRUE(samePixels(list[ciHeadOffline], grey));
    // Without this check a greying that does nothing, or a head that is grey already, would pass
    // the line above.
    EXPECT_FALSE(samePixels(list[ciHeadOffline], list[ciHead]));

    // Index 2: the badge's pixels in the lower left 8 x 8, the head everywhere else.
    const QImage badge =
        QImage(zamtest::sourceDir() + "/assets/Images/Small/Leave.bmp").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(badge.size(), QSize(8, 8));
    int differing = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Rows 8 to 15 of the picture take rows 0 to 7 of the badge, which is why the badge
            // must be 8 x 8 before its pixels are read.
            const bool inBadge = x < 8 && y >= 8;
            const QRgb want = inBadge ? badge.pixel(x, y - 8) : list[ciHead].pixel(x, y);
            EXPECT_EQ(list[ciHeadLeave].pixel(x, y), want) << x << "," << y;
            differing += list[ciHeadLeave].pixel(x, y) != list[ciHead].pixel(x, y);
        }
    // A badge that looked like the head would satisfy the comparison above; more than 8 of the 64
    // covered pixels have to change.
    EXPECT_GT(differing, 8);

    // The strip, eight times larger, for people to look at.
    const QByteArray build = qgetenv("ZAM_BUILD_DIR");
    const QString dir = (build.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(build)) + "/artifacts/shell";
    QDir().mkpath(dir);
    QImage strip(9 * 18, 18, QImage::Format_ARGB32);
    strip.fill(Qt::lightGray);
    {
        // The painter needs its own block: it must be finished before the strip is scaled and
        // saved.
        QPainter p(&strip);
        for (int i = 0; i < list.size(); ++i)
            p.drawImage(i * 18 + 1, 1, list[i]);
    }
    EXPECT_TRUE(strip.scaled(strip.size() * 8).save(dir + "/contacter_images.png"));
}

TEST(ContacterImages, MissingFilesLeaveEmptyPicturesInPlace)
{
    const QString assets = zamtest::sourceDir() + "/assets/";
    struct Row
    {
        const char *missing;
        QList<int> empty;
        bool leaveIsPlainHead;
    };
    // The head is the source of indices 0 and 2 as well, so its loss empties three places. Without
    // the badge, index 2 falls back to the plain head and nothing is empty.
    const Row rows[] = {
        {"Images/Small/DefaultHeadImage_16.bmp", {0, 1, 2}, false},
        {"Images/Small/Leave.bmp", {}, true},
        {"Images/OpenFolder.ico", {3}, false},
        {"Images/SysMsg/SystemMessage.bmp", {6}, false},
        {"Images/Small/SMS.bmp", {8}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.missing);
        QTemporaryDir dir;
        for (const char *f : kListFiles) {
            // The head's file is listed twice, and QFile::copy fails when the target exists, so
            // the second copy is skipped.
            if (QString(f) == row.missing || QFile::exists(dir.filePath(f)))
                continue;
            QDir().mkpath(QFileInfo(dir.filePath(f)).path());
            ASSERT_TRUE(QFile::copy(assets + f, dir.filePath(f)));
        }
        // Opening for writing makes an empty file, so the .ico row tests a picture that can't be
        // read instead of one that is absent.
        if (QString(row.missing).endsWith(".ico")) // a broken file counts as missing
            QFile(dir.filePath(row.missing)).open(QIODevice::WriteOnly);
        QList<QImage> list;
        LoadContacterImageList(list, dir.path());
        ASSERT_EQ(list.size(), 9);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(list[i].isNull(), row.empty.contains(i)) << i;
        if (row.leaveIsPlainHead) {
            EXPECT_TRUE(samePixels(list[ciHeadLeave], list[ciHead]));
        }
        // The last picture proves that nothing moves up to fill a gap, which would break access by
        // fixed index.
        if (!row.empty.contains(ciSMS)) {
            EXPECT_TRUE(samePixels(list[ciSMS], QImage(assets + "Images/Small/SMS.bmp")));
        }
    }
}

TEST(StateMenu, OffersTheStatesTheBusinessTripAndThePersonalSettings)
{
    TStateMenu menu;
    QStringList shown;
    for (QAction *a : menu.actions())
        if (a->isVisible())
            shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(shown, QStringList({"在线", "离开", "忙碌", "勿扰", "隐身", "其它...", "-", "出差(&L)...", "-",
                                  "个人设置(&P)..."}));
    QStringList called;
    menu.OnBusinessTrip = [&] { called << "trip"; };
    menu.OnPersonalSettings = [&] { called << "personal"; };
    // The actions are reached by their names, and triggering one runs the callback set above;
    // actOfflieAutoResponse is the name of the business trip entry.
    menu.Action("actOfflieAutoResponse")->trigger();
    menu.Action("actPersonalSet")->trigger();
    EXPECT_EQ(called, QStringList({"trip", "personal"}));
    // A state set elsewhere (meal) still gets its hidden entry's mark.
    menu.UpdateChecks(true, 2, "就餐");
    EXPECT_TRUE(menu.Action("actRepast")->isChecked());
}

// A team line's "style" travels as four texts (font name, size, colour, styles); the members read them back into the
// chat window's font text, which must come out as it went in.
TEST(TeamLineStyle, TheFourTextsGoInTheServicesOrderAndReadBackToTheSameFont)
{
    struct Case
    {
        QString font;
        QStringList style;
    } cases[] = {
        {"\"宋体\", 9, [], [clBlack]", {"宋体", "9", "clBlack", ""}},
        {"\"微软雅黑\", 12, [Bold|Italic], [clRed]", {"微软雅黑", "12", "clRed", "Bold|Italic"}},
        {"\"Tahoma\", 10, [Underline], [$00804020]", {"Tahoma", "10", "$00804020", "Underline"}},
    };
    for (const Case &c : cases) {
        // In the font text the styles stand before the colour, in the list they come last, and an
        // empty style list becomes an empty text, not a missing item. The second check turns the
        // list back into font text, so a slip in the order shows up as a different font.
        const QStringList style = TeamChatAssembly::LineStyle(c.font);
        EXPECT_EQ(style, c.style) << c.font.toStdString();
        EXPECT_EQ(zam::group::fontText(QJsonArray::fromStringList(style)), c.font) << c.font.toStdString();
    }
    // No font text: the program's default font, black.
    EXPECT_EQ(TeamChatAssembly::LineStyle(QString()), QStringList({"宋体", "9", "clBlack", ""}));
}

namespace {

// It records the addresses instead of opening them. The blank in the login name makes the escaping
// in the expected address visible.
struct AdWebServices : zam::app::web::NullWebServices
{
    QString LoginName() const override { return "zhang san"; }
    QString BranchID() const override { return "7"; }
    bool OpenInDesktopBrowser(const QUrl &url) override
    {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

} // namespace

// The chat windows' strip is the server's second advertisement: shown only when it is on, has a width and names a
// web page, its placeholders filled; any other address is refused.
TEST(ChatAdvertisementAssembly, TheSecondAdvertisementIsTheChatWindowsStripWhenItIsAWebPage)
{
    TZamtrelClient client;
    TZamtrelProtocolParts &parts = TZamtrelProtocolParts::Attach(client);
    AdWebServices web;
    zam::app::ChatAdvertisementAssembly ads(parts, web, [] { return QColor(0x11, 0x22, 0x33); });
    struct Case
    {
        bool visible;
        const char *url;
        int size;
        const char *expected; // empty: no strip
    };
    // Both placeholders are filled and the blanks around an address are dropped. The rows without
    // a strip fail on one condition at a time: switched off, width 0, no address, or a scheme
    // other than http and https.
    const Case cases[] = {
        {true, "http://ads.example/chat?u=[%LoginName%]&b=[%branchid%]", 111,
         "http://ads.example/chat?u=zhang%20san&b=7"},
        {true, " https://ads.example/c ", 90, "https://ads.example/c"},
        {false, "http://ads.example/chat", 111, ""},
        {true, "http://ads.example/chat", 0, ""},
        {true, "", 111, ""},
        {true, "file:///etc/passwd", 111, ""},
        {true, "javascript:alert(1)", 111, ""},
    };
    for (const Case &c : cases) {
        // One notices part serves all rows, so each row sets the three fields again and nothing is
        // left from the row before.
        TZamtrelNoticesPart &n = parts.Notices();
        n.AdVisible2 = c.visible;
        n.AdUrl2 = QString::fromUtf8(c.url);
        n.AdSize2 = uint16_t(c.size);
        const auto ad = ads.Advertisement(&client);
        if (!*c.expected) {
            EXPECT_FALSE(ad) << c.url;
            continue;
        }
        ASSERT_TRUE(ad) << c.url;
        // FullyEncoded keeps %20 as it is; the default form of toString would show a blank.
        EXPECT_EQ(ad->Address.toString(QUrl::FullyEncoded), QString::fromUtf8(c.expected));
        EXPECT_EQ(ad->Width, c.size);
        EXPECT_EQ(ad->BackColor, QColor(0x11, 0x22, 0x33));
    }
    // The first advertisement is the main window's: it does not make a chat strip.
    parts.Notices().AdVisible1 = true;
    parts.Notices().AdUrl1 = "http://ads.example/main";
    parts.Notices().AdSize1 = 20;
    // The second advertisement is switched off, so a strip here could come only from the first.
    parts.Notices().AdVisible2 = false;
    EXPECT_FALSE(ads.Advertisement(&client));
    ads.OpenInDesktopBrowser(QUrl("http://ads.example/target"));
    EXPECT_EQ(web.opened, QList<QUrl>{QUrl("http://ads.example/target")});
}
