// Faces in the real programs: a face from the picker to the demo bot, a capture into the input box and the faces
// manager; an own face, a built-in face, a pasted picture and a capture from one program to the other.
#include "ChatE2e.h"

// Against the demo server: demo opens a chat with the bot xiaozhu, picks a face from the face button's picker and
// sends it; the bot answers. A screen capture goes into the input box, and the main window's faces manager opens
// by its key.
TEST(ChatWindowEndToEnd, AFaceFromThePickerGoesToTheDemoBotACaptureIntoTheInputAndTheManagerOpens)
{
    zamtest::DemoServer demo;
    ASSERT_GT(demo.port, 0);
    Program p("faces", demo.port, "demo", "demo");
    if (p.x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(p.dpy);
    const QString wiring = buildDir() + "/artifacts/wiring";
    QDir().mkpath(wiring);
    const auto wiringShot = [&](const QString &file) {
        QTest::qWait(700); // let it paint
        EXPECT_TRUE(zamtest::screenshot(p.dpy).save(wiring + "/" + file));
    };
    ASSERT_TRUE(p.waitLog("work area shown for \"demo\"", 60000)) << p.log.toStdString();
    ASSERT_TRUE(p.waitLog("organisation shown:", 60000)) << p.log.toStdString();
    const Window main = p.waitWindow("Ostravo");
    ASSERT_NE(main, 0u);
    const QByteArray found = "filter \"xiaozhu\" found 1";
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            p.focus(main);
            p.key(XK_f, true);
            p.type(QStringLiteral("xiaozhu"));
            return p.waitLog(found, 5000);
        },
        60000))
        << p.log.toStdString();
    const QRegularExpression placeOfRow(
        QStringLiteral("first filter result \"xiaozhu\" at (\\d+),(\\d+) (\\d+)x(\\d+)"));
    QRect row;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            p.logged("");
            const QRegularExpressionMatch m = placeOfRow.match(QString::fromUtf8(p.log.mid(p.log.lastIndexOf(found))));
            if (m.hasMatch())
                row = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
            return m.hasMatch();
        },
        15000))
        << p.log.toStdString();
    p.doubleClick(QPoint(row.left() + row.width() / 4, row.center().y()));
    ASSERT_TRUE(p.waitLog("chat window open for \"xiaozhu\"", 60000)) << p.log.toStdString();
    const Window chat = p.waitWindow("小助手 - 对话");
    ASSERT_NE(chat, 0u) << p.log.toStdString();
    QTest::qWait(1500); // the page loads
    p.focus(chat);
    wiringShot("faces-01-chat.png");

    // The face button is the first of the tool bar; the window logs where its buttons stand.
    ASSERT_TRUE(p.waitLog("chat buttons:")) << p.log.toStdString();
    const QRegularExpressionMatch face = QRegularExpression(QStringLiteral("spbFace (\\d+),(\\d+)"))
                                             .match(QString::fromUtf8(p.log.mid(p.log.lastIndexOf("chat buttons:"))));
    ASSERT_TRUE(face.hasMatch()) << p.log.toStdString();
    p.click(face.captured(1).toInt(), face.captured(2).toInt());
    const QRect picker = pickerPlace(p);
    ASSERT_TRUE(picker.isValid()) << p.log.toStdString();
    wiringShot("faces-02-picker.png");
    // The first face of the grid.
    p.click(picker.left() + 16, picker.top() + 16);
    ASSERT_TRUE(p.waitLog("face inserted:")) << p.log.toStdString();
    wiringShot("faces-03-inserted.png");
    p.focus(chat);
    p.key(XK_Return);
    ASSERT_TRUE(p.waitLog("message block from \"demo\"")) << p.log.toStdString();
    ASSERT_TRUE(p.waitLog("message block from \"xiaozhu\"")) << "the bot answers\n" << p.log.toStdString();
    wiringShot("faces-04-answered.png");

    // The capture button ("截图", third of the tool bar): a selection drawn over the frozen screen and taken by a
    // double click goes into the input box as a picture.
    p.focus(chat);
    const QRegularExpressionMatch capture =
        QRegularExpression(QStringLiteral("spbCopyScreen (\\d+),(\\d+)"))
            .match(QString::fromUtf8(p.log.mid(p.log.lastIndexOf("chat buttons:"))));
    ASSERT_TRUE(capture.hasMatch()) << p.log.toStdString();
    p.click(capture.captured(1).toInt(), capture.captured(2).toInt());
    ASSERT_NE(p.waitWindow("截图助手", 15000), 0u) << p.log.toStdString();
    QTest::qWait(500);
    XTestFakeMotionEvent(p.dpy, -1, 250, 250, CurrentTime);
    XTestFakeButtonEvent(p.dpy, 1, True, CurrentTime);
    XFlush(p.dpy);
    QTest::qWait(100);
    for (int i = 1; i <= 10; ++i) {
        XTestFakeMotionEvent(p.dpy, -1, 250 + 15 * i, 250 + 10 * i, CurrentTime);
        XFlush(p.dpy);
        QTest::qWait(30);
    }
    XTestFakeButtonEvent(p.dpy, 1, False, CurrentTime);
    XFlush(p.dpy);
    QTest::qWait(300);
    wiringShot("faces-05-capture-selected.png");
    p.doubleClick(QPoint(320, 300));
    ASSERT_TRUE(p.waitLog("picture inserted:")) << p.log.toStdString();
    wiringShot("faces-06-capture-inserted.png");

    // The copy-screen hot key (Ctrl+Alt+S) with the chat window active captures for that window as well.
    const auto captureBy = [&](const std::function<void()> &start) {
        start();
        if (!p.waitWindow("截图助手", 15000))
            return false;
        QTest::qWait(500);
        XTestFakeMotionEvent(p.dpy, -1, 260, 260, CurrentTime);
        XTestFakeButtonEvent(p.dpy, 1, True, CurrentTime);
        XFlush(p.dpy);
        QTest::qWait(100);
        for (int i = 1; i <= 8; ++i) {
            XTestFakeMotionEvent(p.dpy, -1, 260 + 12 * i, 260 + 8 * i, CurrentTime);
            XFlush(p.dpy);
            QTest::qWait(30);
        }
        XTestFakeButtonEvent(p.dpy, 1, False, CurrentTime);
        XFlush(p.dpy);
        QTest::qWait(300);
        p.doubleClick(QPoint(300, 290));
        return zamtest::waitFor(
            [&] {
                p.logged("");
                return p.log.count("picture inserted:") >= 2;
            },
            15000);
    };
    ASSERT_TRUE(captureBy([&] {
        p.focus(chat);
        const KeyCode ctrl = XKeysymToKeycode(p.dpy, XK_Control_L), alt = XKeysymToKeycode(p.dpy, XK_Alt_L);
        XTestFakeKeyEvent(p.dpy, ctrl, True, CurrentTime);
        XTestFakeKeyEvent(p.dpy, alt, True, CurrentTime);
        p.key(XK_s);
        XTestFakeKeyEvent(p.dpy, alt, False, CurrentTime);
        XTestFakeKeyEvent(p.dpy, ctrl, False, CurrentTime);
        XFlush(p.dpy);
    })) << p.log.toStdString();
    EXPECT_TRUE(p.logged("screen-capture hot key"));

    // The faces manager of the main window, by its key (Alt+E).
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            p.focus(main);
            const KeyCode alt = XKeysymToKeycode(p.dpy, XK_Alt_L);
            XTestFakeKeyEvent(p.dpy, alt, True, CurrentTime);
            p.key(XK_e);
            XTestFakeKeyEvent(p.dpy, alt, False, CurrentTime);
            XFlush(p.dpy);
            return p.waitLog("faces manager shown", 5000);
        },
        30000))
        << p.log.toStdString();
    wiringShot("faces-07-manager.png");
}

// 张三 adds a face of his own through the faces manager's add dialog (the picture chosen in the file dialog), picks
// a built-in face and his own one in the chat window's picker, pastes a picture from the clipboard with Ctrl+V,
// captures a region of the screen with the capture button and sends it all to 李四. 李四's window shows the face and
// the three pictures, which his program fetched from 张三's. Screens go to ${build}/artifacts/faces.
TEST(ChatWindowEndToEnd, AnOwnFaceABuiltInFaceAPastedPictureAndACaptureGoFromOneProgramToTheOther)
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

    // The pictures of the run: the own face a green square with a dark frame, the pasted one magenta.
    // Its path is typed by keys without shift: no underscore in it.
    QTemporaryDir pictures(QDir::tempPath() + "/zamfaces-XXXXXX");
    const QRgb green = qRgb(30, 200, 60), magenta = qRgb(230, 20, 200);
    QImage own(48, 48, QImage::Format_RGB32);
    own.fill(qRgb(20, 40, 20));
    for (int y = 4; y < 44; ++y)
        for (int x = 4; x < 44; ++x)
            own.setPixel(x, y, green);
    const QString ownFile = pictures.filePath("lvse.bmp");
    ASSERT_TRUE(own.save(ownFile));
    QImage pasted(60, 40, QImage::Format_RGB32);
    pasted.fill(magenta);
    const QString pastedFile = pictures.filePath("pasted.png");
    ASSERT_TRUE(pasted.save(pastedFile));

    const Window mainB = b.waitWindow("Ostravo");
    ASSERT_NE(mainB, 0u);
    const Window chatB = openChatByFilter(b, mainB, "zhangsan", "张三 - 对话");
    ASSERT_NE(chatB, 0u) << b.log.toStdString();
    const Window mainA = a.waitWindow("Ostravo");
    ASSERT_NE(mainA, 0u);
    const Window chatA = openChatByFilter(a, mainA, "lisi", "李四 - 对话");
    ASSERT_NE(chatA, 0u) << a.log.toStdString();
    QTest::qWait(1500); // the page loads

    // The faces manager by its key on the main window, its own faces, and the add dialog.
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            a.focus(mainA);
            const KeyCode alt = XKeysymToKeycode(a.dpy, XK_Alt_L);
            XTestFakeKeyEvent(a.dpy, alt, True, CurrentTime);
            a.key(XK_e);
            XTestFakeKeyEvent(a.dpy, alt, False, CurrentTime);
            XFlush(a.dpy);
            return a.waitLog("faces manager shown", 5000);
        },
        30000))
        << a.log.toStdString();
    const Window manager = a.waitWindow("管理自定义表情");
    ASSERT_NE(manager, 0u);
    facesShot(a, "faces-01-manager.png");
    const QRect m = a.frame(manager);
    const QPoint panel = m.topLeft() + QPoint(4, 28);
    a.click(panel.x() + 272, panel.y() + 20);  // 自定义表情
    a.click(panel.x() + 516, panel.y() + 152); // 添加自定义表情
    const Window add = a.waitWindow("添加表情", 15000);
    ASSERT_NE(add, 0u) << a.log.toStdString();
    const QRect d = a.frame(add);
    a.click(d.left() + 368, d.top() + 119); // 查找图片...
    // Qt's own file dialog: the file's whole path typed into its name box.
    Window files = 0;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            files = zamtest::findWindowTitled(a.dpy, "打开", true);
            if (!files)
                files = zamtest::findWindowTitled(a.dpy, "Open", true);
            return files != 0;
        },
        15000))
        << a.log.toStdString();
    facesShot(a, "faces-03-file-dialog.png");
    // Keys go to the dialog's name box, which holds the dialog's focus, once the dialog holds the keyboard.
    a.focus(files);
    a.type(ownFile);
    // The dialog's open button comes on once it has found the file (its list is read in the background).
    const auto openEnabled = [&] {
        const QRect f = a.frame(files);
        const QImage button = zamtest::screenshot(a.dpy).copy(f.right() - 70, f.bottom() - 62, 50, 14);
        int dark = 0;
        for (int y = 0; y < button.height(); ++y)
            for (int x = 0; x < button.width(); ++x)
                dark += qGray(button.pixel(x, y)) < 70;
        return dark > 10;
    };
    EXPECT_TRUE(zamtest::waitFor(openEnabled, 15000));
    facesShot(a, "faces-03-file-typed.png");
    a.key(XK_Return);
    ASSERT_TRUE(zamtest::waitFor([&] { return !zamtest::hasWindowTitled(a.dpy, "打开"); }, 15000));
    facesShot(a, "faces-04-add-chosen.png");
    a.click(d.left() + 285, d.top() + 315); // 确定
    ASSERT_TRUE(zamtest::waitFor([&] { return !zamtest::hasWindowTitled(a.dpy, "添加表情"); }, 15000));
    facesShot(a, "faces-05-manager-added.png");
    a.click(m.left() + 532, m.top() + 415); // 关闭
    ASSERT_TRUE(zamtest::waitFor([&] { return !zamtest::hasWindowTitled(a.dpy, "管理自定义表情"); }, 15000));

    // The picker: a built-in face from the first page, then the own face from the tab of the own faces.
    // The window logs where its tool-bar buttons stand.
    ASSERT_TRUE(a.waitLog("chat buttons:")) << a.log.toStdString();
    const auto button = [&](const char *name) {
        const QRegularExpressionMatch m =
            QRegularExpression(QString::fromLatin1(name) + QStringLiteral(" (\\d+),(\\d+)"))
                .match(QString::fromUtf8(a.log.mid(a.log.lastIndexOf("chat buttons:"))));
        return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint();
    };
    const QPoint faceButton = button("spbFace"), captureButton = button("spbCopyScreen");
    ASSERT_FALSE(faceButton.isNull() || captureButton.isNull()) << a.log.toStdString();
    a.focus(chatA);
    a.click(faceButton.x(), faceButton.y());
    QRect picker = loggedPlace(a, QStringLiteral("face picker"));
    ASSERT_TRUE(picker.isValid()) << a.log.toStdString();
    facesShot(a, "faces-06-picker.png");
    a.click(picker.left() + 16, picker.top() + 16);
    ASSERT_TRUE(a.waitLog("face inserted: 0")) << a.log.toStdString();
    a.logged("");
    const qsizetype shownBefore = a.log.count("face picker at");
    a.focus(chatA);
    a.click(faceButton.x(), faceButton.y());
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            a.logged("");
            return a.log.count("face picker at") > shownBefore;
        },
        15000));
    const QRect ownTab = loggedPlace(a, QStringLiteral("face picker tab 1 \"未分组表情\""));
    ASSERT_TRUE(ownTab.isValid()) << a.log.toStdString();
    picker = loggedPlace(a, QStringLiteral("face picker"));
    a.click(ownTab.center().x(), ownTab.center().y());
    facesShot(a, "faces-07-picker-own.png");
    a.click(picker.left() + 16, picker.top() + 16);
    ASSERT_TRUE(a.waitLog("face inserted: 10")) << a.log.toStdString();
    facesShot(a, "faces-08-faces-inserted.png");

    // A PNG on 张三's clipboard (xclip holds it until the test ends) and Ctrl+V in the input box.
    QProcess clipboard;
    QProcessEnvironment clipEnv = QProcessEnvironment::systemEnvironment();
    clipEnv.insert("DISPLAY", a.x.display);
    clipboard.setProcessEnvironment(clipEnv);
    clipboard.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", pastedFile});
    ASSERT_TRUE(clipboard.waitForStarted(5000)) << "xclip is missing";
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            QProcess targets;
            targets.setProcessEnvironment(clipEnv);
            targets.start("xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"});
            targets.waitForFinished(5000);
            return targets.readAllStandardOutput().contains("image/png");
        },
        15000));
    a.focus(chatA);
    a.key(XK_v, true);
    ASSERT_TRUE(a.waitLog("picture inserted:")) << a.log.toStdString();
    facesShot(a, "faces-09-pasted.png");

    // The capture button ("截图"): a rectangle dragged over the frozen screen, taken by a double click inside.
    a.focus(chatA);
    a.click(captureButton.x(), captureButton.y());
    ASSERT_NE(a.waitWindow("截图助手", 15000), 0u) << a.log.toStdString();
    QTest::qWait(500);
    drag(a, QPoint(20, 40), QPoint(150, 120));
    facesShot(a, "faces-10-capture.png");
    a.doubleClick(QPoint(80, 80));
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            a.logged("");
            return a.log.count("picture inserted:") >= 2;
        },
        15000))
        << a.log.toStdString();
    facesShot(a, "faces-11-composed.png");

    // Sent: 李四's program asks 张三's for each picture it lacks and shows them as they come.
    a.focus(chatA);
    a.key(XK_Return);
    ASSERT_TRUE(a.waitLog("message block from \"zhangsan\"")) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("message block from \"zhangsan\"")) << b.log.toStdString();
    // The pictures 李四's program fetched, by the codes it logs as each arrives: three, all of them 张三's, the own
    // face among them.
    const QRegularExpression arrived(QStringLiteral("face picture \"([0-9a-f]{32})\" arrived for 1 placeholders"));
    QSet<QString> fetched;
    EXPECT_TRUE(zamtest::waitFor(
        [&] {
            b.logged("");
            for (QRegularExpressionMatchIterator it = arrived.globalMatch(QString::fromUtf8(b.log)); it.hasNext();)
                fetched << it.next().captured(1);
            return fetched.size() >= 3;
        },
        60000))
        << b.log.toStdString();
    const QSet<QString> ownCodes = pictureCodes(a.data.path() + "/data/Users/zhangsan/MyFaces");
    const QSet<QString> his = ownCodes + pictureCodes(a.data.path() + "/data/Users/zhangsan/ReceivedFaces");
    EXPECT_EQ(fetched.size(), 3);
    EXPECT_TRUE(his.contains(fetched)) << QStringList(fetched.begin(), fetched.end()).join(",").toStdString();
    EXPECT_TRUE(ownCodes.intersects(fetched)) << "the own face";
    EXPECT_TRUE(pictureCodes(b.data.path() + "/data/Users/lisi/ReceivedFaces").contains(fetched));
    EXPECT_TRUE(b.waitShows(chatB, [&](const QImage &shown) {
        return facePixels(shown) >= 30 && colourPixels(shown, green) >= 200 && colourPixels(shown, magenta) >= 400;
    })) << "李四's window shows the built-in face, the own face and the pasted picture";
    b.shot("../faces/faces-12-received.png");
}
