// The chat window offscreen over a fake host: sending by keys and button with the send-key rules, the throttle, the
// length and empty refusals, "/P2PType", faces typed as shortcuts, typing notices, the hint bar and destination
// line, and what a newly opened window shows (recent history, then the queued messages). The window with history,
// a queued message and hostile text is saved to ${build}/artifacts/chatwin/talking-form.png.
#include "TalkingFormFixture.h"
#include "app/chat/MessageBlocks.h"
#include "controls/web/SpareOwnPage.h"

TEST_F(FormFixture, EnterSendsTheTrimmedTextAndCtrlEnterBreaksTheLine)
{
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("李四 - 对话"));
    type(QStringLiteral("  你好"));
    enter(Qt::ControlModifier);
    type(QStringLiteral("第二行  "));
    EXPECT_TRUE(host.sent.isEmpty()) << "Ctrl+Enter only breaks the line";
    enter();
    ASSERT_EQ(host.sent.size(), 1);
    EXPECT_EQ(host.sent[0].to, "lisi");
    EXPECT_EQ(host.sent[0].text, QStringLiteral("你好\n第二行"));
    EXPECT_TRUE(host.sent[0].font.contains(QStringLiteral("宋体")));
    EXPECT_FALSE(host.sent[0].signFor);
    EXPECT_TRUE(form->Input().toPlainText().isEmpty());

    // With Ctrl+Enter as the send key it is the other way round; the sign-for box goes with the message.
    host.options.CtrlEnterSends = true;
    host.now += 1000;
    form->SignFor().setChecked(true);
    type(QStringLiteral("签收"));
    enter();
    EXPECT_EQ(host.sent.size(), 1);
    enter(Qt::ControlModifier);
    ASSERT_EQ(host.sent.size(), 2);
    EXPECT_EQ(host.sent[1].text, QStringLiteral("签收"));
    EXPECT_TRUE(host.sent[1].signFor);
}

TEST_F(FormFixture, RefusedSendsKeepTheBox)
{
    open();
    const struct
    {
        const char *name;
        qint64 after; // ms since the last send
        QString text;
        int sent; // messages sent in all afterwards
        QString informed;
    } cases[] = {
        {"first send", 0, "一", 1, {}},
        {"150 ms later: too fast", 150, "二", 1, {}},
        {"250 ms later", 250, "二", 2, {}},
        {"blanks only", 1000, "   ", 2, HintCaption + ":" + EmptyText},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host.informed.clear();
        host.now += c.after;
        form->Input().setPlainText(c.text);
        form->SendButton().click();
        EXPECT_EQ(host.sent.size(), c.sent);
        EXPECT_EQ(host.informed.value(0), c.informed);
        if (host.sent.size() != c.sent || !c.informed.isEmpty() || c.after == 150)
            EXPECT_FALSE(form->Input().toPlainText().isEmpty()) << "the box keeps what was typed";
        form->Input().clear();
    }
    // The box itself holds no more than its limit, so what goes out stays within the wire's.
    host.now += 1000;
    form->Input().setPlainText(QString(3000, QChar(u'中')));
    form->SendButton().click();
    ASSERT_EQ(host.sent.size(), 3);
    EXPECT_LE(GbkLength(host.sent.last().text), InputMaxLength);
    EXPECT_GT(host.sent.last().text.size(), 1000);

    // The too-fast notice went into the view.
    ASSERT_TRUE(waitReady());
    EXPECT_TRUE(pageText().contains(TooFastText)) << pageText().toStdString();

    // A failing send leaves the text in the box and says why.
    host.now += 1000;
    host.sendError = QStringLiteral("消息未能发送：测试");
    form->Input().setPlainText(QStringLiteral("留着"));
    form->SendButton().click();
    EXPECT_EQ(form->Input().toPlainText(), QStringLiteral("留着"));
    EXPECT_TRUE(zamtest::waitFor([&] { return pageText().contains(QStringLiteral("消息未能发送：测试")); }));
}

TEST_F(FormFixture, ConnectionModeCommandIsShownNotSentInContactWindowsOnly)
{
    open();
    form->Input().setPlainText(QStringLiteral("/p2ptype"));
    form->SendButton().click();
    EXPECT_TRUE(host.sent.isEmpty());
    EXPECT_EQ(form->StateLine().text(), QStringLiteral("连接方式: 服务器中转"));
    EXPECT_TRUE(form->Input().toPlainText().isEmpty());

    host.teams.insert("42", TChatTeamFacts{"42", "研发群", "", "本周五开会", false});
    host.members.insert("42", {"lisi", "me"});
    TTalkingForm team(host, TOpenRequest{true, "42", &host});
    EXPECT_EQ(team.windowTitle(), QStringLiteral("研发群 - 群组对话"));
    EXPECT_FALSE(team.SignFor().isVisible());
    team.Input().setPlainText(QStringLiteral("/P2PType"));
    team.SendButton().click();
    ASSERT_EQ(host.teamSent.size(), 1);
    EXPECT_EQ(host.teamSent[0].to, "42");
    EXPECT_EQ(host.teamSent[0].text, QStringLiteral("/P2PType"));
}

TEST_F(FormFixture, TypedShortcutsBecomeFacesAndFacesTravelAsTags)
{
    open();
    type(QStringLiteral("早/wx"));
    ASSERT_EQ(form->Input().GetFaces().size(), 1u) << "the shortcut became the emoticon";
    EXPECT_EQ(form->Input().GetFaces()[0].FaceIndex, 0);
    form->Input().InsertFace(faceFile(2), 10000);
    enter();
    ASSERT_EQ(host.sent.size(), 1);
    EXPECT_EQ(host.sent[0].text, QStringLiteral("早/wx[IMG:0123456789ABCDEF0123456789ABCDEF]"));

    // A custom face alone is a message of its tag.
    host.now += 1000;
    form->Input().InsertFace(faceFile(2), 10000);
    enter();
    ASSERT_EQ(host.sent.size(), 2);
    EXPECT_EQ(host.sent[1].text, QStringLiteral("[IMG:0123456789ABCDEF0123456789ABCDEF]"));
}

TEST_F(FormFixture, TypingNoticesGoOutAndComeIn)
{
    open();
    type(QStringLiteral("a"));
    type(QStringLiteral("b"));
    EXPECT_EQ(host.typing, QList<bool>{true}) << "one notice per 5 s while typing";
    host.now += 5001;
    type(QStringLiteral("c"));
    EXPECT_EQ(host.typing, (QList<bool>{true, true}));
    enter();
    EXPECT_EQ(host.typing, (QList<bool>{true, true, false})) << "the emptied box says so at once";

    // A hidden own user sends none.
    host.ownUser->State = 5;
    host.now += 10000;
    type(QStringLiteral("d"));
    EXPECT_EQ(host.typing.size(), 3);

    form->ShowInputting(true);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("李四 正在输入"));
    EXPECT_EQ(form->StateLine().text(), QStringLiteral("李四 正在输入消息..."));
    // A message from the contact clears the notice.
    TZamtrelMessage m("lisi", "me", "\"宋体\", 9, [], [clBlack]", "来了", false);
    form->ShowPersonalMessage(m, false);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("李四 - 对话"));
    EXPECT_TRUE(form->StateLine().text().isEmpty());
}

TEST_F(FormFixture, HintBarAndDestinationLineFollowTheStates)
{
    host.users["lisi"].State = 4;
    open();
    EXPECT_FALSE(form->HintBar().isHidden());
    EXPECT_EQ(form->HintLabel().text(), QStringLiteral("对方也许无法回复，因为其状态为“勿扰”,您可以给他发送手机短信"));
    EXPECT_FALSE(form->SmsLink().isHidden());
    // The link opens the contact's SMS window.
    QTest::mouseClick(&form->SmsLink(), Qt::LeftButton);
    EXPECT_EQ(host.smsOpened, QStringList({"lisi"}));
    EXPECT_EQ(form->Destination().text(), QStringLiteral("发送至: 李四（勿扰）"));
    EXPECT_TRUE(form->ClientArea().isEnabled());

    // Logged out: the cannot-send hint and a disabled window.
    host.ownUser.reset();
    form->RefreshLayout();
    EXPECT_EQ(form->HintLabel().text(), QStringLiteral("您不能发送任何消息，因为您当前的状态为“离线”"));
    EXPECT_FALSE(form->ClientArea().isEnabled());

    // Back, contact online with a long signature in a narrow window: cut to fit, the full text as tool tip.
    host.ownUser = TChatUserFacts{"me", "我", 1, {}, {}, false, {}};
    host.users["lisi"].State = 1;
    host.users["lisi"].Signature = QString(60, QChar(u'签'));
    form->resize(560, 585);
    QCoreApplication::processEvents();
    form->RefreshLayout();
    EXPECT_TRUE(form->HintBar().isHidden());
    EXPECT_TRUE(form->ClientArea().isEnabled());
    EXPECT_TRUE(form->Destination().text().endsWith(QStringLiteral("...")));
    EXPECT_TRUE(form->Destination().toolTip().startsWith(QStringLiteral("发送至: 李四（在线） - 签")));
}

TEST_F(FormFixture, ANewWindowShowsRecentHistoryThenItsQueuedMessages)
{
    const QDateTime t0 = QDateTime::currentDateTime().addSecs(-600);
    // Newest first, as the store gives them; the newest is the queued message itself (stored when it came).
    host.history = {
        {3, "-1", "lisi", "me", t0.addSecs(30), "\"宋体\", 9, [], [clBlack]", "排队的消息", false, false},
        {2, "-1", "me", "lisi", t0.addSecs(20), "\"宋体\", 9, [], [clBlack]", "历史二 <b>不是粗体</b>", false, false},
        {1, "-1", "lisi", "me", t0.addSecs(10), "\"宋体\", 9, [], [clRed]", "历史一 http://example.com/", false, false},
    };
    host.options.AllowUrl = true;
    auto queued = std::make_shared<TZamtrelMessage>("lisi", "me", "\"黑体\", 12, [Bold], [clBlue]",
                                                    "排队的消息<img src=x onerror=alert(1)>", false);
    queued->SendDateTime = zam::toDayCount(t0.addSecs(30));
    host.queued["lisi"].push_back(TQueuedChat{queued, nullptr, false});

    open();
    form->ShowPendingMessages();
    EXPECT_TRUE(host.queued.isEmpty()) << "the queue was taken";
    ASSERT_TRUE(waitReady());
    ASSERT_TRUE(zamtest::waitFor([&] { return pageText().contains(QStringLiteral("排队的消息")); }, 30000));
    const QString text = pageText();
    const auto at = [&](const QString &s) { return text.indexOf(s); };
    EXPECT_GE(at(QStringLiteral("历史一")), 0);
    EXPECT_LT(at(QStringLiteral("历史一")), at(QStringLiteral("历史二")));
    EXPECT_LT(at(QStringLiteral("历史二")), at(QStringLiteral("排队的消息")));
    EXPECT_EQ(text.count(QStringLiteral("排队的消息")), 1) << "the stored queued message is not shown twice";
    EXPECT_TRUE(text.contains(QStringLiteral("<b>不是粗体</b>"))) << "history text stays text";
    EXPECT_EQ(count("return document.querySelectorAll('hr').length;"), 2);
    EXPECT_EQ(count("return document.querySelectorAll('a[href^=\"http\"]').length;"), 0)
        << "no clickable addresses in history";
    EXPECT_EQ(count("return document.querySelectorAll('img[onerror]').length;"), 0);
    EXPECT_EQ(host.historyAsked, 1);

    QTest::qWait(500);
    EXPECT_TRUE(form->grab().save(artifactDir() + "/talking-form.png"));
}

// A window that opens on the spare chat page (written aside while the program is idle) shows what one opening on a
// page of its own shows: the body's look given before the page was ready, then the history and the queue in order.
// The next window finds another spare.
TEST_F(FormFixture, AWindowOpeningOnTheSpareChatPageShowsItsHistoryAndQueue)
{
    struct StopKeeping
    {
        ~StopKeeping() { TSpareOwnPage::Keep({}, 0); }
    } stop;
    TSpareOwnPage::Keep(ChatPageHtml(), 0);
    ASSERT_TRUE(zamtest::waitFor([] { return TSpareOwnPage::IsReady(); }, 60000));
    const QDateTime t0 = QDateTime::currentDateTime().addSecs(-600);
    host.history = {
        {2, "-1", "lisi", "me", t0.addSecs(20), "\"宋体\", 9, [], [clBlack]", "备用页排队", false, false},
        {1, "-1", "me", "lisi", t0.addSecs(10), "\"宋体\", 9, [], [clBlack]", "备用页历史", false, false},
    };
    auto queued = std::make_shared<TZamtrelMessage>("lisi", "me", "\"宋体\", 9, [], [clBlack]", "备用页排队", false);
    queued->SendDateTime = zam::toDayCount(t0.addSecs(20));
    host.queued["lisi"].push_back(TQueuedChat{queued, nullptr, false});

    open();
    EXPECT_FALSE(TSpareOwnPage::IsReady()) << "the window wrote a page of its own";
    form->ShowPendingMessages();
    ASSERT_TRUE(waitReady());
    ASSERT_TRUE(zamtest::waitFor([&] { return pageText().contains(QStringLiteral("备用页排队")); }, 30000));
    const QString text = pageText();
    EXPECT_LT(text.indexOf(QStringLiteral("备用页历史")), text.indexOf(QStringLiteral("备用页排队")));
    EXPECT_EQ(text.count(QStringLiteral("备用页排队")), 1);
    EXPECT_EQ(eval("return document.body.style.fontSize;"), "9pt");
    EXPECT_EQ(count("return document.querySelectorAll('hr').length;"), 2);
    ASSERT_TRUE(zamtest::waitFor([] { return TSpareOwnPage::IsReady(); }, 60000)) << "no spare for the next window";

    QTest::qWait(500); // the first frame reaches the widget after the page changed
    EXPECT_TRUE(form->grab().save(artifactDir() + "/talking-form-spare.png"));
}

// Closing a temporary team's window asks first: Cancel keeps the window and sends nothing, OK disbands the team the
// own user made (or leaves another's) and the window goes.
TEST_F(FormFixture, ClosingATemporaryTeamAsksThenDisbandsOrLeaves)
{
    const struct
    {
        const char *creator;
        const char *request;
        const char *question;
    } cases[] = {
        {"ME", "disband:t1", "您是这个临时群组的创建人，关闭对话窗口将会解散此群组，确定要这样做吗？"},
        {"lisi", "quit:t1", "这是一个临时群组，关闭对话窗口您将会退出此群组，确定要这样做吗？"},
    };
    host.teams.insert("t1", TChatTeamFacts{"t1", "", "", "", true});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.creator);
        host.closingTeams["t1"] = TClosingTeam{true, c.creator};
        host.asked.clear();
        host.left.clear();
        host.closing = 0;
        open("t1", true);
        host.confirmAnswer = false;
        EXPECT_FALSE(form->close());
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(host.asked, QStringList{QStringLiteral("提示:") + QString::fromUtf8(c.question)});
        EXPECT_TRUE(host.left.isEmpty());
        EXPECT_EQ(host.closing, 0);

        host.confirmAnswer = true;
        EXPECT_TRUE(form->close());
        EXPECT_EQ(host.left, QStringList{c.request});
        EXPECT_EQ(host.closing, 1);
        form.reset();
    }
}

// A window that goes remembers its frame; the next one opens there, kept on the screen.
TEST_F(FormFixture, TheNextWindowOpensWhereTheLastOneWas)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame(screen.left() + 40, screen.top() + 30, 700, 500);
    form = std::make_unique<TTalkingForm>(host, TOpenRequest{false, "lisi", &host});
    form->show();
    form->setGeometry(frame);
    ASSERT_TRUE(zamtest::waitFor([&] { return form->geometry() == frame; }, 10000));
    form.reset();
    ASSERT_TRUE(host.savedRect.has_value());
    EXPECT_EQ(*host.savedRect, frame);

    form = std::make_unique<TTalkingForm>(host, TOpenRequest{false, "wangwu", &host});
    EXPECT_EQ(form->geometry(), frame);

    // Saved past the right edge: the window comes back onto the screen.
    form.reset();
    host.savedRect = frame.translated(screen.width(), 0);
    form = std::make_unique<TTalkingForm>(host, TOpenRequest{false, "wangwu", &host});
    EXPECT_EQ(form->geometry().right(), screen.right());
    EXPECT_EQ(form->geometry().size(), frame.size());
}

// A sign-for message shows only a link naming its history row; the text comes after the password, and its sender
// hears once that it was read.
TEST_F(FormFixture, ASignForMessageOpensWithThePasswordAndTellsItsSenderOnce)
{
    const QDateTime sent = QDateTime::currentDateTime().addSecs(-60);
    host.stored.insert("7", {7, "-1", "lisi", "me", sent, "\"宋体\", 9, [], [clBlack]", "机密内容", true, false});
    auto message = std::make_shared<TZamtrelMessage>("lisi", "me", "\"宋体\", 9, [], [clBlack]", "机密内容", true);
    message->MessageID = 123456;
    message->HistoryID = 7;
    message->SendDateTime = zam::toDayCount(sent);
    host.queued["lisi"].push_back(TQueuedChat{message, nullptr, false});
    open();
    form->ShowPendingMessages();
    ASSERT_TRUE(waitReady());
    ASSERT_TRUE(zamtest::waitFor([&] { return count("return document.querySelectorAll('a').length;") > 0; }));
    EXPECT_EQ(count("return document.querySelectorAll('[id=\"SeePrivateMessage7\"]').length;"), 1);
    EXPECT_FALSE(eval("return document.body.innerHTML;").contains(QStringLiteral("机密内容")));
    EXPECT_FALSE(eval("return document.body.innerHTML;").contains(QStringLiteral("123456")))
        << "the block names the stored row, not the wire id";

    const struct
    {
        const char *name;
        std::optional<QString> answer;
        QStringList informed;
        int notices;
        bool shown;
    } cases[] = {
        {"cancelled", std::nullopt, {}, 0, false},
        {"empty", QString(), {}, 0, false},
        {"wrong", QStringLiteral("nope"), {HintCaption + ":密码错误"}, 0, false},
        {"right", QStringLiteral("pw"), {}, 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host.informed.clear();
        host.passwordAnswer = c.answer;
        ASSERT_TRUE(clickLink("SeePrivateMessage"));
        EXPECT_EQ(host.informed, c.informed);
        EXPECT_EQ(host.notices.size(), c.notices);
        if (c.shown)
            EXPECT_TRUE(zamtest::waitFor([&] { return pageText().contains(QStringLiteral("机密内容")); }));
        else
            EXPECT_FALSE(pageText().contains(QStringLiteral("机密内容")));
    }
    // Read before: shown again without a second notice.
    form->SeePrivateMessage("7");
    ASSERT_EQ(host.notices.size(), 1);
    EXPECT_TRUE(host.notices[0].startsWith(QStringLiteral("lisi:QJC01\r\nQJVEK\r\n0\r\n您于［")));
    EXPECT_TRUE(host.notices[0].endsWith(QStringLiteral("］发送给我的签收消息对方已经阅读！")))
        << host.notices[0].toStdString();

    // A stored sign-for row in the recent history names its row too, never its text.
    host.history = {{9, "-1", "lisi", "me", sent, "\"宋体\", 9, [], [clBlack]", "旧的机密", true, true}};
    form->ShowRecentHistory();
    ASSERT_TRUE(zamtest::waitFor(
        [&] { return count("return document.querySelectorAll('[id=\"SeePrivateMessage9\"]').length;") == 1; }));
    EXPECT_FALSE(eval("return document.body.innerHTML;").contains(QStringLiteral("旧的机密")));
}

// Pictures that are not here get a placeholder each and are asked of the sender once; when one arrives every
// placeholder for it shows the file. History rows ask for nothing.
TEST_F(FormFixture, MissingPicturesAreAskedForOnceAndReplacedWhenTheyArrive)
{
    const QString md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString tag = QStringLiteral("[IMG:") + md5 + QStringLiteral("]");
    open();
    ASSERT_TRUE(waitReady());
    TZamtrelMessage message("lisi", "me", "\"宋体\", 9, [], [clBlack]", QStringLiteral("看") + tag + tag, false);
    form->ShowPersonalMessage(message, false);
    form->ShowPersonalMessage(message, false);
    EXPECT_EQ(host.faceRequests, QStringList{"lisi:" + md5}) << "asked once while placeholders wait";
    EXPECT_EQ(host.procedures, (QStringList{"Inc_Log_RecvImageTimes:2", "Inc_Log_RecvImageTimes:2"}));
    EXPECT_EQ(host.waiting.Count(), 4);
    ASSERT_TRUE(zamtest::waitFor(
        [&] { return count("return document.querySelectorAll('img[src*=\"progress\"]').length;") == 4; }));

    const QString file = QDir(artifactDir()).filePath(md5.toUpper() + QStringLiteral(".png"));
    ASSERT_TRUE(QFile::copy(faceFile(2), file) || QFileInfo::exists(file));
    EXPECT_EQ(host.waiting.Replace(file), 4);
    EXPECT_TRUE(zamtest::waitFor([&] {
        return count(QStringLiteral("return Array.from(document.querySelectorAll('img')).filter("
                                    "function(i){return i.getAttribute('src').indexOf('%1') >= 0;}).length;")
                         .arg(md5.toUpper())) == 4;
    }));

    host.faceRequests.clear();
    host.procedures.clear();
    host.history = {{4, "-1", "lisi", "me", QDateTime::currentDateTime(), "\"宋体\", 9, [], [clBlack]",
                     QStringLiteral("[IMG:ffffffffffffffffffffffffffffffff]"), false, true}};
    form->ShowRecentHistory();
    EXPECT_TRUE(host.faceRequests.isEmpty());
    EXPECT_TRUE(host.procedures.isEmpty());

    // A window that goes takes its placeholders with it.
    form->ShowPersonalMessage(message, false);
    EXPECT_GT(host.waiting.Count(), 0);
    form.reset();
    EXPECT_EQ(host.waiting.Count(), 0);
}

// The memo link of a received message puts its text into the user's memo on the server.
TEST_F(FormFixture, TheMemoLinkSendsTheMessageTextToTheServerMemo)
{
    open();
    ASSERT_TRUE(waitReady());
    form->ShowPersonalMessage(TZamtrelMessage("lisi", "me", "\"宋体\", 9, [], [clBlack]", "周五交报告", false), false);
    ASSERT_TRUE(zamtest::waitFor([&] { return pageText().contains(QStringLiteral("周五交报告")); }));
    ASSERT_TRUE(clickLink("AddToWebRemark"));
    EXPECT_EQ(host.procedures, QStringList{QStringLiteral("RB_AddTempRemark:周五交报告")});

    // Offline the server refuses, and the user is told.
    host.ownUser.reset();
    ASSERT_TRUE(clickLink("AddToWebRemark"));
    EXPECT_EQ(host.informed, QStringList{HintCaption + QStringLiteral(":必须先登录")});
}

// The input box writes in the user's chat font and colour, and the window stays on top when asked.
TEST_F(FormFixture, TheInputUsesTheUsersFontAndTheWindowItsOnTopChoice)
{
    const struct
    {
        const char *name;
        QString font;
        bool onTop;
        QString family;
        int size;
        QString sentColour;
    } cases[] = {
        {"program default", {}, false, QStringLiteral("宋体"), 10, "[clBlack]"},
        {"user's font", QStringLiteral("\"黑体\", 14, [Bold], [clRed]"), true, QStringLiteral("黑体"), 14, "[clRed]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host.options.InputFont = c.font;
        host.options.AlwaysOnTop = c.onTop;
        host.sent.clear();
        host.now += 1000;
        open();
        EXPECT_EQ(form->Input().font().family(), c.family);
        EXPECT_EQ(form->Input().font().pointSize(), c.size);
        EXPECT_EQ(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.onTop);
        form->Input().setPlainText(QStringLiteral("字体"));
        form->SendButton().click();
        ASSERT_EQ(host.sent.size(), 1);
        EXPECT_TRUE(host.sent[0].font.startsWith("\"" + c.family + "\", " + QString::number(c.size)))
            << host.sent[0].font.toStdString();
        EXPECT_TRUE(host.sent[0].font.endsWith(c.sentColour)) << host.sent[0].font.toStdString();
        form.reset();
    }
}

// Text cut at the box's limit is never cut silently.
TEST_F(FormFixture, TheUserIsToldWhenThePasteOrTypingHitsTheLimit)
{
    open();
    const struct
    {
        const char *name;
        QString text;
        bool told;
    } cases[] = {
        {"short text", QStringLiteral("短"), false},
        {"3000 Chinese characters", QString(3000, QChar(u'中')), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host.informed.clear();
        form->Input().clear();
        form->Input().textCursor().insertText(c.text);
        QCoreApplication::processEvents();
        EXPECT_EQ(host.informed, c.told ? QStringList{HintCaption + ":" + TooLongText} : QStringList());
        EXPECT_LE(form->Input().TextLength(), InputMaxLength);
    }
}

// Disabling the windows (the main window logs in again) ends their online file transfers; a shake of the contact
// shows at most once every 150 s.
TEST_F(FormFixture, DisablingEndsTheFileMissionsAndShakesAreThrottled)
{
    open();
    // An offer to the window in front plays nothing; to a window behind another, the message sound.
    ASSERT_TRUE(form->IsForeground());
    form->FileMissions().Offered(std::make_shared<TSendFileRequestInfo>("lisi", 0, 4, 10, "a.txt", "key4", QString()));
    EXPECT_EQ(host.sounds, 0);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_FALSE(form->IsForeground());
    auto offer = std::make_shared<TSendFileRequestInfo>("lisi", 0, 5, 1024, "报告.doc", "key", QString());
    form->FileMissions().Offered(offer);
    EXPECT_EQ(host.sounds, 1);
    EXPECT_EQ(form->FileMissions().OpenCount(), 2);
    form->SetEnabled(false);
    EXPECT_EQ(form->FileMissions().OpenCount(), 0);
    form->RefreshLayout();
    EXPECT_FALSE(form->ClientArea().isEnabled()) << "the layout does not enable what the main window disabled";
    form->SetEnabled(true);
    EXPECT_TRUE(form->ClientArea().isEnabled());

    EXPECT_TRUE(form->ReceivedShake(1000));
    EXPECT_FALSE(form->ReceivedShake(1000 + 149999));
    EXPECT_TRUE(form->ReceivedShake(1000 + 150000));
}

// While the link is down the hint that says so is drawn as plainly as ever.
TEST_F(FormFixture, TheOfflineHintStaysLegibleInTheDisabledWindow)
{
    host.ownUser.reset();
    open();
    EXPECT_FALSE(form->ClientArea().isEnabled());
    EXPECT_FALSE(form->HintBar().isHidden());
    const QPalette p = form->HintLabel().palette();
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::WindowText), p.color(QPalette::Active, QPalette::WindowText));
    EXPECT_FALSE(form->Destination().text().contains(QStringLiteral("在线")));
}

// Files and folders dropped on the chat view are offered to the contact; anything else is ignored.
TEST_F(FormFixture, FilesDroppedOnTheViewReachTheWindow)
{
    open();
    QStringList dropped;
    form->Browser().OnDropFiles = [&](QObject *, const QStringList &paths) { dropped << paths; };
    const QString file = QDir(artifactDir()).filePath("dropped.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file), QUrl("http://example.com/")});
    QWidget *target =
        form->Browser().View()->focusProxy() ? form->Browser().View()->focusProxy() : form->Browser().View();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_EQ(dropped, QStringList{file});
}

// The contact's head picture: a GIF moves only when the user chose moving pictures in chat windows.
TEST_F(FormFixture, AnAnimatedHeadPictureMovesOnlyWhenTheUserWantsIt)
{
    host.headImages.insert("lisi", faceFile(1));
    for (const bool moving : {false, true}) {
        SCOPED_TRACE(moving ? "moving" : "still");
        host.options.ShowGIF = moving;
        open();
        ASSERT_NE(form->HeadImage().movie(), nullptr);
        EXPECT_EQ(form->HeadImage().movie()->state() == QMovie::Running, moving);
        EXPECT_FALSE(form->HeadImage().movie()->currentPixmap().isNull());
        form.reset();
    }
}

namespace {

// The faces the program gives the chat windows, as the window calls them.
struct RecordingFaceTools : zam::app::ITalkingFormFaces
{
    void ShowPicker(TTalkingForm &, const QPoint &pos) override
    {
        calls << "picker";
        pickerAt = pos;
    }
    bool InsertPicture(TTalkingForm &, const QString &file) override
    {
        calls << "picture " + file;
        return true;
    }
    bool Paste(TTalkingForm &) override
    {
        calls << "paste";
        return takesPaste;
    }
    void Capture(TTalkingForm &) override { calls << "capture"; }
    QStringList calls;
    QPoint pickerAt;
    bool takesPaste = true;
};

} // namespace

TEST_F(FormFixture, FaceButtonsAndCtrlVGoToTheProgramsFaces)
{
    open();
    EXPECT_EQ(form->findChild<QToolButton *>("spbFace"), nullptr) << "no faces given: no face buttons";

    RecordingFaceTools tools;
    host.faceTools = &tools;
    open();
    auto *face = form->findChild<QToolButton *>("spbFace");
    ASSERT_NE(face, nullptr);
    face->click();
    ASSERT_EQ(tools.calls, QStringList{"picker"});
    EXPECT_EQ(tools.pickerAt, face->mapToGlobal(QPoint(0, face->height()))) << "the picker opens under its button";
    form->ChoosePictureToInsert = [] { return QStringLiteral("/tmp/a.png"); };
    form->findChild<QToolButton *>("spbPicture")->click();
    form->ChoosePictureToInsert = [] { return QString(); };
    form->findChild<QToolButton *>("spbPicture")->click();
    form->findChild<QToolButton *>("spbCopyScreen")->click();
    EXPECT_EQ(tools.calls, QStringList({"picker", "picture /tmp/a.png", "capture"}))
        << "a cancelled choice inserts nothing";

    // Ctrl+V goes to the faces first; what they leave the input box pastes itself.
    QApplication::clipboard()->setText(QStringLiteral("粘贴的文字"));
    tools.calls.clear();
    const auto paste = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::sendEvent(&form->Input(), &press);
    };
    paste();
    EXPECT_EQ(tools.calls, QStringList{"paste"});
    EXPECT_TRUE(form->Input().toPlainText().isEmpty()) << "taken by the faces";
    tools.takesPaste = false;
    paste();
    EXPECT_EQ(form->Input().toPlainText(), QStringLiteral("粘贴的文字"));

    // A picture file dropped on the input box comes in as a picture; a drop of other files stays the box's own.
    QTemporaryDir dir;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir.filePath("p.png")));
    ASSERT_TRUE(zamtest::writeFile(dir.filePath("notes.txt"), "text"));
    const auto drop = [&](const QString &file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        QWidget *viewport = form->Input().viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    };
    tools.calls.clear();
    drop(dir.filePath("p.png"));
    drop(dir.filePath("notes.txt"));
    EXPECT_EQ(tools.calls, QStringList{"picture " + dir.filePath("p.png")});
    host.faceTools = nullptr;
}

// A team window carries the program's team bar in its side panel, in place of the plain member lines, and the bar's
// commands as tool-bar buttons that follow the commands' visibility; reloading the team keeps one bar and one set of
// buttons. When the own user has quit, the window closes without the temporary team's question.
TEST(TalkingFormTeamBar, TheBarTakesThePlaceOfTheMemberLinesAndTheEndedWindowClosesWithoutAQuestion)
{
    ASSERT_TRUE(kEngineReady);
    struct Tools : ITalkingFormTeams
    {
        int built = 0;
        QAction *disband = nullptr;
        std::optional<QString> SendTeamLine(const QString &, const QString &, const QString &,
                                            const QStringList &) override
        {
            return std::nullopt;
        }
        void ShowTeamBar(TTalkingForm &form) override
        {
            if (form.TeamBar()) {
                form.PlaceTeamBar(form.TeamBar(), {});
                return;
            }
            ++built;
            auto *bar = new QWidget;
            auto *invite = new QAction(QStringLiteral("邀请"), bar);
            invite->setObjectName(QStringLiteral("actAddUser"));
            disband = new QAction(QStringLiteral("解散群"), bar);
            disband->setObjectName(QStringLiteral("actDisbandTeam"));
            disband->setVisible(false);
            form.PlaceTeamBar(bar, {invite, disband});
        }
    } tools;
    struct Host : FakeChatHost
    {
        ITalkingFormTeams *tools = nullptr;
        ITalkingFormTeams *TeamTools() override { return tools; }
    } host;
    host.tools = &tools;
    host.teams.insert("t1", TChatTeamFacts{"t1", "周会", "", "", true});
    host.members["t1"] = QStringList{"me", "lisi"};
    // A member's close of a temporary team asks first.
    host.closingTeams["t1"] = TClosingTeam{true, "lisi"};
    auto form = std::make_unique<TTalkingForm>(host, TOpenRequest{true, "t1", &host});
    form->show();
    QCoreApplication::processEvents();

    ASSERT_NE(form->TeamBar(), nullptr);
    EXPECT_EQ(form->TeamBar()->parentWidget()->objectName(), "pnlUserInformation");
    EXPECT_TRUE(form->TeamBar()->isVisible());
    auto *invite = form->findChild<QToolButton *>("spbAddUser");
    auto *disband = form->findChild<QToolButton *>("spbDisbandTeam");
    ASSERT_TRUE(invite && disband);
    EXPECT_TRUE(invite->isVisible());
    EXPECT_FALSE(disband->isVisible()) << "a command the bar hides has no button";
    tools.disband->setVisible(true);
    EXPECT_TRUE(disband->isVisible());

    form->SetTeam("t1");
    EXPECT_EQ(tools.built, 1);
    EXPECT_EQ(form->findChildren<QToolButton *>("spbAddUser").size(), 1);
    for (const QLabel *label : form->findChildren<QLabel *>())
        if (label->text().startsWith(QStringLiteral("参与者(")))
            EXPECT_FALSE(label->isVisible()) << "the plain member count stays behind the bar";

    form->EndTeam();
    EXPECT_TRUE(host.asked.isEmpty());
    EXPECT_TRUE(host.left.isEmpty()) << "the request went already; closing sends nothing more";
    EXPECT_EQ(host.closing, 1);
}
