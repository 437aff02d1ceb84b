// Two real Zamtrel programs, each on a private X server and session bus of its own, logged in to the messaging fake
// as 张三 and 李四. 张三 finds 李四 with the contact filter (Ctrl+F and the login typed) and double-clicks the result
// row, which opens the chat; he types Chinese text and the smile shortcut with real key events and presses Enter. 李四
// has no chat open: the message is queued, the tray flashes and the unread box comes up listing it; "查看全部" opens
// the window, which shows it. 李四 replies by keys and 张三's window shows the reply. Screens go to
// ${build}/artifacts/chatwin/e2e-*.png.
#include "ChatE2e.h"

TEST(ChatWindowEndToEnd, ChineseTextWithAFaceGoesFromOneProgramToTheOtherAndBack)
{
    zamtest::FakeServer fake;
    ASSERT_TRUE(fake.isRunning());
    fake.command({{"cmd", "add_user"}, {"login", "zhangsan"}, {"password", "pw-zhang"}, {"display_name", "张三"}});
    fake.command({{"cmd", "add_user"}, {"login", "lisi"}, {"password", "pw-li"}, {"display_name", "李四"}});

    Program a("a", fake.port(), "zhangsan", "pw-zhang");
    Program b("b", fake.port(), "lisi", "pw-li");
    if (a.x.display.isEmpty() || b.x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(a.dpy && b.dpy);
    ASSERT_TRUE(a.waitLog("work area shown for \"zhangsan\"", 60000)) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("work area shown for \"lisi\"", 60000)) << b.log.toStdString();

    // 张三 looks 李四 up with the contact filter. The filter runs as the text changes, so when 李四 was not known yet
    // the login is typed afresh (Ctrl+F selects the box's text, which the first letter replaces).
    const Window mainA = a.waitWindow("Ostravo");
    ASSERT_NE(mainA, 0u) << a.log.toStdString();
    const QByteArray found = "filter \"lisi\" found 1";
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            a.focus(mainA);
            a.key(XK_f, true);
            a.type(QStringLiteral("lisi"));
            return a.waitLog(found, 5000);
        },
        60000))
        << a.log.toStdString();
    // Where the row lies: the program's log names the screen place of the first result once the panel is laid out.
    const QRegularExpression placeOfRow(QStringLiteral("first filter result \"lisi\" at (\\d+),(\\d+) (\\d+)x(\\d+)"));
    QRect row;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            a.logged("");
            const QString after = QString::fromUtf8(a.log.mid(a.log.lastIndexOf(found)));
            const QRegularExpressionMatch m = placeOfRow.match(after);
            if (m.hasMatch())
                row = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
            return m.hasMatch();
        },
        15000))
        << a.log.toStdString();
    a.shot("e2e-a-filter.png");
    EXPECT_FALSE(a.logged("chat window open for")) << "no chat before the double click";
    // The caption part of the row: the head picture is at its left, the icon buttons at its right.
    a.doubleClick(QPoint(row.left() + row.width() / 4, row.center().y()));
    ASSERT_TRUE(a.waitLog("chat window open for \"lisi\"", 60000)) << a.log.toStdString();
    const Window chatA = a.waitWindow("李四 - 对话");
    if (!chatA)
        a.shot("e2e-a-no-window.png");
    ASSERT_NE(chatA, 0u) << (a.log + a.process.readAll()).toStdString();
    QTest::qWait(1500); // the page loads
    a.focus(chatA);
    a.type(QStringLiteral("你好，李四！"));
    a.type(QStringLiteral("/wx"));
    a.type(QStringLiteral("明天见"));
    EXPECT_TRUE(a.waitShows(chatA, [](const QImage &shown) { return facePixels(shown) >= 30; }))
        << "the typed shortcut became the face";
    a.shot("e2e-a-typed.png");
    a.key(XK_Return);
    ASSERT_TRUE(a.waitLog("message block from \"zhangsan\"")) << "the own message echoed into the window\n"
                                                              << a.log.toStdString();

    // 李四: nothing open, so it waits in the unread queue; the tray flashes and the unread box lists it.
    ASSERT_TRUE(b.waitLog("unread queued; tray flashing")) << b.log.toStdString();
    const Window box = b.waitWindow("未读消息");
    ASSERT_NE(box, 0u) << b.log.toStdString();
    b.shot("e2e-b-unread-box.png");
    EXPECT_FALSE(b.logged("message block from")) << "no window opened by itself";

    // The entry's button, the first row under the box's caption.
    const QRect r = b.frame(box);
    b.click(r.left() + 45, r.top() + 48);
    const Window chatB = b.waitWindow("张三 - 对话");
    if (!chatB)
        b.shot("e2e-b-no-window.png");
    ASSERT_NE(chatB, 0u) << (b.log + b.process.readAll()).toStdString();
    ASSERT_TRUE(b.waitLog("message block from \"zhangsan\"")) << b.log.toStdString();
    EXPECT_TRUE(b.waitShows(chatB, [](const QImage &shown) { return facePixels(shown) >= 30; }))
        << "the opened window shows the message with its face";
    b.shot("e2e-b-opened.png");

    // The reply.
    QTest::qWait(1000);
    b.focus(chatB);
    b.type(QStringLiteral("收到，谢谢"));
    b.key(XK_Return);
    ASSERT_TRUE(b.waitLog("message block from \"lisi\"")) << b.log.toStdString();
    ASSERT_TRUE(a.waitLog("message block from \"lisi\"")) << a.log.toStdString();
    b.shot("e2e-b-replied.png");
    a.shot("e2e-a-reply.png");
}

// The blue of a link in the chat view: where the first one lies in the image, or an empty rectangle.
QRect linkPixels(const QImage &image)
{
    QRect found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) > 200)
                found |= QRect(x, y, 1, 1);
        }
    return found;
}

// 张三 shakes 李四's window: it opens and comes forward on 李四's screen. Then 张三's message holds a picture 李四
// does not have: 李四's window shows a placeholder and asks 张三's program for it, which sends the picture; the
// placeholder becomes the picture. Last 张三 sends a sign-for message: 李四 clicks its link, types the password and
// reads it, and the read notice goes to 张三. The frames of 张三's side come from the fake, the rest is the two
// programs.
TEST(ChatWindowEndToEnd, AShakeOpensTheWindowAPictureArrivesFromTheSendersProgramAndASignForMessageIsRead)
{
    zamtest::FakeServer fake;
    ASSERT_TRUE(fake.isRunning());
    fake.command({{"cmd", "add_user"}, {"login", "zhangsan"}, {"password", "pw-zhang"}, {"display_name", "张三"}});
    fake.command({{"cmd", "add_user"}, {"login", "lisi"}, {"password", "pw-li"}, {"display_name", "李四"}});

    Program a("a", fake.port(), "zhangsan", "pw-zhang");
    Program b("b", fake.port(), "lisi", "pw-li");
    if (a.x.display.isEmpty() || b.x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(a.dpy && b.dpy);
    ASSERT_TRUE(a.waitLog("work area shown for \"zhangsan\"", 60000)) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("work area shown for \"lisi\"", 60000)) << b.log.toStdString();
    const int sessionB = sessionOf(fake, "lisi");
    ASSERT_NE(sessionB, 0);

    // The picture 张三 has and 李四 has not: the smile face, named by the MD5 of its bytes as pictures are.
    QFile smile(zamtest::sourceDir() + "/assets/Faces/0.gif");
    ASSERT_TRUE(smile.open(QIODevice::ReadOnly));
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(smile.readAll(), QCryptographicHash::Md5).toHex());
    const QString faces = a.data.path() + "/data/Users/zhangsan/ReceivedFaces";
    ASSERT_TRUE(QDir().mkpath(faces));
    ASSERT_TRUE(QFile::copy(zamtest::sourceDir() + "/assets/Faces/0.gif", faces + "/" + md5 + ".gif"));

    ASSERT_TRUE(fake.send(sessionB, 160, s8("lisi") + s8("zhangsan")));
    ASSERT_TRUE(b.waitLog("chat window open for \"zhangsan\"", 60000)) << b.log.toStdString();
    // 张三 is a stranger to 李四: the window carries his name once 李四's program knows it, his login until then.
    Window chatB = 0;
    zamtest::waitFor(
        [&] {
            chatB = zamtest::findWindowTitled(b.dpy, "张三 - 对话", true);
            if (!chatB)
                chatB = zamtest::findWindowTitled(b.dpy, "zhangsan - 对话", true);
            return chatB != 0;
        },
        30000);
    ASSERT_NE(chatB, 0u) << b.log.toStdString();
    b.shot("e2e-b-shaken.png");
    QTest::qWait(1500); // the page loads

    // "看图" in GBK, then the picture's tag.
    const QByteArray text = QByteArray("\xBF\xB4\xCD\xBC") + "[IMG:" + md5.toLatin1() + "]";
    ASSERT_TRUE(fake.send(sessionB, 58, chatFrame("lisi", "zhangsan", text, 777)));
    ASSERT_TRUE(b.waitLog("message block from \"zhangsan\"")) << b.log.toStdString();
    // The placeholder waits until the picture has come from 张三's program and matched its name.
    EXPECT_TRUE(b.waitLog("face picture \"" + md5.toLatin1() + "\" arrived for 1 placeholders", 90000))
        << b.log.toStdString() << "\n"
        << a.log.toStdString();
    EXPECT_TRUE(QFileInfo::exists(b.data.path() + "/data/Users/lisi/ReceivedFaces/" + md5 + ".gif"));
    b.shot("e2e-b-picture.png");

    // A picture whose bytes are not what its name says is dropped by the receiver, not kept or shown.
    const QString wrong = "0badf00d0badf00d0badf00d0badf00d";
    ASSERT_TRUE(QFile::copy(zamtest::sourceDir() + "/assets/Faces/1.gif", faces + "/" + wrong + ".gif"));
    ASSERT_TRUE(
        fake.send(sessionB, 58,
                  chatFrame("lisi", "zhangsan", QByteArray("\xBF\xB4\xCD\xBC[IMG:") + wrong.toLatin1() + "]", 779)));
    EXPECT_TRUE(b.waitLog("does not match its name; removed", 90000)) << b.log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(b.data.path() + "/data/Users/lisi/ReceivedFaces/" + wrong + ".gif"));

    // "机密" in GBK as a sign-for message: the window shows only its link.
    ASSERT_TRUE(fake.send(sessionB, 58, chatFrame("lisi", "zhangsan", QByteArray("\xBB\xFA\xC3\xDC"), 778, true)));
    QRect link;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            link = linkPixels(zamtest::screenshot(b.dpy).copy(b.frame(chatB)));
            return !link.isEmpty();
        },
        30000))
        << b.log.toStdString();
    b.shot("e2e-b-sign-for-link.png");
    const QRect at = link.translated(b.frame(chatB).topLeft());
    b.click(at.center().x(), at.center().y());
    const Window passwordBox = b.waitWindow("输入密码");
    ASSERT_NE(passwordBox, 0u) << b.log.toStdString();
    b.focus(passwordBox);
    b.type("pw-li");
    b.shot("e2e-b-password.png");
    b.key(XK_Return);
    const auto notices = [&] {
        QStringList out;
        for (const auto &v : fake.command({{"cmd", "notices_requests"}}).value("requests").toArray())
            if (v.toObject().value("code").toInt() == 92)
                out << v.toObject().value("receiver").toString() + ":" + v.toObject().value("text").toString();
        return out;
    };
    ASSERT_TRUE(zamtest::waitFor([&] { return !notices().isEmpty(); }, 30000)) << b.log.toStdString();
    EXPECT_TRUE(notices().value(0).startsWith("zhangsan:QJC01")) << notices().join("|").toStdString();
    EXPECT_TRUE(notices().value(0).endsWith("的签收消息对方已经阅读！")) << notices().join("|").toStdString();
    b.shot("e2e-b-sign-for-read.png");
}

// 张三 and 李四 are no friends yet. 张三 finds 李四 in the search window ("查找/添加好友", Alt+S), asks to add him with
// a note, and 李四's program shows the request window; 李四 accepts (and adds 张三 back, as the window offers). Both
// friends trees show the other at once, without a restart. Screens go to ${build}/artifacts/chatwin/friends-*.png.
TEST(ChatWindowEndToEnd, AFriendRequestSentAndAcceptedShowsOnBothSidesWithoutARestart)
{
    zamtest::FakeServer fake;
    ASSERT_TRUE(fake.isRunning());
    fake.command({{"cmd", "add_user"}, {"login", "zhangsan"}, {"password", "pw-zhang"}, {"display_name", "张三"}});
    fake.command({{"cmd", "add_user"}, {"login", "lisi"}, {"password", "pw-li"}, {"display_name", "李四"}});
    ASSERT_TRUE(fake.command({{"cmd", "friendships"}, {"pairs", QJsonArray()}}).value("ok").toBool());

    Program a("a", fake.port(), "zhangsan", "pw-zhang");
    Program b("b", fake.port(), "lisi", "pw-li");
    if (a.x.display.isEmpty() || b.x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(a.dpy && b.dpy);
    ASSERT_TRUE(a.waitLog("work area shown for \"zhangsan\"", 60000)) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("work area shown for \"lisi\"", 60000)) << b.log.toStdString();
    const Window mainA = a.waitWindow("Ostravo");
    const Window mainB = b.waitWindow("Ostravo");
    ASSERT_TRUE(mainA && mainB);
    QTest::qWait(1000);
    a.shot("friends-01-a-before.png");
    b.shot("friends-02-b-before.png");

    // The search window by its key on the main window.
    Window search = 0;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            a.focus(mainA);
            const KeyCode alt = XKeysymToKeycode(a.dpy, XK_Alt_L);
            XTestFakeKeyEvent(a.dpy, alt, True, CurrentTime);
            a.key(XK_s);
            XTestFakeKeyEvent(a.dpy, alt, False, CurrentTime);
            XFlush(a.dpy);
            return (search = a.waitWindow("查找 / 添加好友", 5000)) != 0;
        },
        30000))
        << a.log.toStdString();
    a.shot("friends-03-search.png");
    const QRect sr = a.frame(search);
    a.click(sr.left() + 253, sr.top() + 163); // 关键字
    a.type(QStringLiteral("lisi"));
    a.click(sr.left() + 371, sr.top() + 348); // 查找
    // The result page: its first row's login written in dark text.
    const auto darkIn = [](const QImage &image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 90;
        return dark;
    };
    ASSERT_TRUE(a.waitShows(search, [&](const QImage &shown) { return darkIn(shown.copy(24, 88, 90, 14)) > 10; }));
    a.shot("friends-04-found.png");
    a.click(sr.left() + 60, sr.top() + 95);   // the row
    a.click(sr.left() + 139, sr.top() + 348); // 添加为好友
    const Window ask = a.waitWindow("添加好友", 15000);
    ASSERT_NE(ask, 0u) << a.log.toStdString();
    const QRect ar = a.frame(ask);
    a.click(ar.left() + 195, ar.top() + 162); // 附加说明
    a.type(QStringLiteral("我是张三"));
    a.shot("friends-05-ask.png");
    a.click(ar.left() + 249, ar.top() + 247); // 确定
    const Window sent = a.waitWindow("提示", 15000);
    ASSERT_NE(sent, 0u) << a.log.toStdString();
    a.shot("friends-06-sent.png");
    a.focus(sent);
    a.key(XK_Return);

    // 李四: the request window.
    const Window request = b.waitWindow("收到添加好友请求");
    ASSERT_NE(request, 0u) << b.log.toStdString();
    b.shot("friends-07-request.png");
    const QRect rr = b.frame(request);
    b.click(rr.left() + 274, rr.top() + 310); // 确定: accepted, and 张三 added back

    // Both trees take the other in at once.
    EXPECT_TRUE(a.waitLog("new friend \"lisi\" shown in the friends tree")) << a.log.toStdString();
    EXPECT_TRUE(b.waitLog("new friend \"zhangsan\" shown in the friends tree")) << b.log.toStdString();
    for (Program *p : {&a, &b}) {
        const QRect mr = p->frame(p == &a ? mainA : mainB);
        p->focus(p == &a ? mainA : mainB);
        p->click(mr.left() + 282, mr.top() + 230); // 我的好友
    }
    // The new friend's row, its name in dark letters: online, as the server told.
    EXPECT_TRUE(a.waitShows(mainA, [&](const QImage &shown) { return darkIn(shown.copy(50, 276, 60, 16)) > 10; }))
        << "李四 shows online";
    EXPECT_TRUE(b.waitShows(mainB, [&](const QImage &shown) { return darkIn(shown.copy(50, 276, 60, 16)) > 10; }))
        << "张三 shows online";
    a.shot("friends-08-a-after.png");
    b.shot("friends-09-b-after.png");
    const QJsonArray pairs = fake.command({{"cmd", "friendships"}}).value("pairs").toArray();
    EXPECT_EQ(pairs, QJsonArray({QJsonValue(QJsonArray({"lisi", "zhangsan"}))})) << "the server made the pair";
    // On the wire: 张三's request with his note, 李四's acceptance, and 李四's request back, marked mutual.
    QStringList wire;
    for (const auto &v : fake.command({{"cmd", "friends_requests"}}).value("requests").toArray()) {
        const QJsonObject r = v.toObject();
        if (r.value("code").toInt() == 15)
            wire << QStringLiteral("15 %1 \"%2\" %3")
                        .arg(r.value("login").toString(), r.value("text").toString())
                        .arg(r.value("mutual").toInt());
        else if (r.value("code").toInt() == 16)
            wire << QStringLiteral("16 %1 %2").arg(r.value("login").toString()).arg(r.value("accepted").toInt());
    }
    EXPECT_EQ(wire, QStringList({"15 lisi \"我是张三\" 0", "16 zhangsan 1", "15 zhangsan \"\" 1"}))
        << wire.join(" | ").toStdString();
}

// 李四 looks 张三 up in the search window and keeps his information window open. 张三 opens his own information from
// the same search, edits his name and signature in it and saves; 李四's open window shows the new name and signature
// at once, without a restart. Screens go to ${build}/artifacts/chatwin/info-*.png.
TEST(ChatWindowEndToEnd, OwnInformationEditedInTheInformationWindowShowsOnTheOtherSide)
{
    zamtest::FakeServer fake;
    ASSERT_TRUE(fake.isRunning());
    fake.command({{"cmd", "add_user"}, {"login", "zhangsan"}, {"password", "pw-zhang"}, {"display_name", "张三"}});
    fake.command({{"cmd", "add_user"}, {"login", "lisi"}, {"password", "pw-li"}, {"display_name", "李四"}});

    Program a("a", fake.port(), "zhangsan", "pw-zhang");
    Program b("b", fake.port(), "lisi", "pw-li");
    if (a.x.display.isEmpty() || b.x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(a.dpy && b.dpy);
    ASSERT_TRUE(a.waitLog("work area shown for \"zhangsan\"", 60000)) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("work area shown for \"lisi\"", 60000)) << b.log.toStdString();
    const auto alt = [](Program &p, KeySym sym) {
        const KeyCode code = XKeysymToKeycode(p.dpy, XK_Alt_L);
        XTestFakeKeyEvent(p.dpy, code, True, CurrentTime);
        p.key(sym);
        XTestFakeKeyEvent(p.dpy, code, False, CurrentTime);
        XFlush(p.dpy);
        QTest::qWait(100);
    };
    const auto darkIn = [](const QImage &image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 90;
        return dark;
    };
    // The search window by its key on the main window, the login searched, and its row opened with a double click.
    const auto openInformation = [&](Program &p, const QString &login, const QString &prefix) -> Window {
        const Window main = p.waitWindow("Ostravo");
        if (!main)
            return 0;
        Window search = 0;
        zamtest::waitFor(
            [&] {
                p.focus(main);
                alt(p, XK_s);
                return (search = p.waitWindow("查找 / 添加好友", 5000)) != 0;
            },
            30000);
        if (!search)
            return 0;
        const QRect sr = p.frame(search);
        p.click(sr.left() + 253, sr.top() + 163); // 关键字
        p.type(login);
        p.click(sr.left() + 371, sr.top() + 348); // 查找
        if (!p.waitShows(search, [&](const QImage &shown) { return darkIn(shown.copy(24, 88, 90, 14)) > 10; }))
            return 0;
        p.shot(prefix + "-search.png");
        p.doubleClick(QPoint(sr.left() + 60, sr.top() + 95));
        return p.waitWindow("查看用户资料", 15000);
    };

    const Window seenByB = openInformation(b, QStringLiteral("zhangsan"), QStringLiteral("info-01-b"));
    ASSERT_NE(seenByB, 0u) << b.log.toStdString();
    ASSERT_TRUE(b.waitLog("information window of zhangsan shows 张三 |")) << b.log.toStdString();
    b.shot("info-02-b-before.png");

    const Window own = openInformation(a, QStringLiteral("zhangsan"), QStringLiteral("info-03-a"));
    ASSERT_NE(own, 0u) << a.log.toStdString();
    ASSERT_TRUE(a.waitLog("information window of zhangsan shows 张三 |")) << a.log.toStdString();
    a.shot("info-04-a-own.png");
    // 修改资料 (Alt+E) opens the fields with the name focused; Tab goes on to the signature; 保存资料 is Alt+S.
    a.focus(own);
    alt(a, XK_e);
    a.key(XK_a, true);
    a.type(QStringLiteral("张三丰"));
    a.key(XK_Tab);
    a.key(XK_a, true);
    a.type(QStringLiteral("今天学习太极"));
    a.shot("info-05-a-editing.png");
    alt(a, XK_s);
    ASSERT_TRUE(a.waitLog("information window of zhangsan shows 张三丰 | 今天学习太极")) << a.log.toStdString();

    // 李四's window, open all the while, shows the new name and signature.
    EXPECT_TRUE(b.waitLog("information window of zhangsan shows 张三丰 | 今天学习太极")) << b.log.toStdString();
    b.shot("info-06-b-after.png");
    a.shot("info-07-a-after.png");
    QStringList sent;
    for (const auto &v : fake.command({{"cmd", "friends_requests"}}).value("requests").toArray())
        if (v.toObject().value("code").toInt() == 23)
            sent << v.toObject().value("display").toString() + "|" + v.toObject().value("watchword").toString();
    EXPECT_EQ(sent, QStringList{QStringLiteral("张三丰|今天学习太极")});
}

// The create-team wizard's members page brings the user picker beside the wizard, listing the own organisation of
// the enterprise server; a user ticked there joins the wizard's members. Screens go to
// ${build}/artifacts/chatwin/picker-*.png.
TEST(ChatWindowEndToEnd, TheCreateTeamWizardsMembersPageShowsTheUserPickerBesideIt)
{
    zamtest::FakeServer fake;
    ASSERT_TRUE(fake.isRunning());
    ASSERT_TRUE(fake.command({{"cmd", "config"}, {"work_mode", 1}}).value("ok").toBool());
    const QJsonArray branches{QJsonObject{{"id", "1"}, {"parent", "0"}, {"name", "公司"}},
                              QJsonObject{{"id", "2"}, {"parent", "1"}, {"name", "研发部"}}};
    ASSERT_TRUE(fake.command({{"cmd", "org_set"}, {"branches", branches}, {"own_branches", QJsonArray{"1", "2"}}})
                    .value("ok")
                    .toBool());
    const char *const users[][3] = {{"zhangsan", "张三", "2"}, {"lisi", "李四", "2"}, {"wangwu", "王五", "1"}};
    for (const auto &u : users)
        fake.command({{"cmd", "add_user"},
                      {"login", u[0]},
                      {"password", "pw"},
                      {"display_name", QString::fromUtf8(u[1])},
                      {"branch", u[2]}});

    Program a("a", fake.port(), "zhangsan", "pw");
    if (a.x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(a.dpy);
    ASSERT_TRUE(a.waitLog("work area shown for \"zhangsan\"", 60000)) << a.log.toStdString();
    const Window mainA = a.waitWindow("Ostravo");
    ASSERT_NE(mainA, 0u);
    // 主菜单 (Alt+M), then 创建群 (T).
    Window wizard = 0;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            a.focus(mainA);
            const KeyCode alt = XKeysymToKeycode(a.dpy, XK_Alt_L);
            XTestFakeKeyEvent(a.dpy, alt, True, CurrentTime);
            a.key(XK_m);
            XTestFakeKeyEvent(a.dpy, alt, False, CurrentTime);
            XFlush(a.dpy);
            QTest::qWait(400);
            a.key(XK_t);
            return (wizard = a.waitWindow("创建群", 5000)) != 0;
        },
        30000))
        << a.log.toStdString();
    a.focus(wizard);
    a.type(QStringLiteral("项目组"));
    a.shot("picker-01-wizard.png");
    // 下一步 to the members page; the button comes back enabled a moment after each press.
    const QRect wf = a.frame(wizard);
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            a.click(wf.left() + 333, wf.top() + 324);
            return a.waitLog("user picker beside CreateTeamForm", 2000);
        },
        30000))
        << a.log.toStdString();
    EXPECT_TRUE(a.logged("user picker beside CreateTeamForm lists 3 users in 2 branches")) << a.log.toStdString();
    const Window picker = a.waitWindow("选择用户", 15000);
    ASSERT_NE(picker, 0u) << a.log.toStdString();
    const QRect wr = a.frame(wizard), pr = a.frame(picker);
    EXPECT_LE(std::abs(pr.left() - wr.right()), 16) << "docked at the wizard's right edge";
    a.shot("picker-02-beside-wizard.png");
    // 李四's tick box in the organisation tree: he joins the selection and the wizard's member list.
    a.click(pr.left() + 70, pr.top() + 94);
    EXPECT_TRUE(a.waitLog("user picker selection: lisi", 15000)) << a.log.toStdString();
    a.shot("picker-03-ticked.png");
}
