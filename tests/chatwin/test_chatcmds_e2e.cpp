// The chat window's commands in two real programs: saving, print preview, font, colours, background and shakes.
#include "ChatE2e.h"

// The chat window's commands in the real programs: 张三's shake opens 李四's window, which trembles. 李四 gives the
// window the two custom colours of the colour menu in turn and the second background picture, saves the conversation
// as HTML and as text and opens the files, looks at the print preview, picks a font in the font dialog and shakes 张三,
// whose window opens trembling; 张三 receives 李四's next message in that font and saves his conversation, which holds
// it. 李四's program starts again: the window of 张三 comes back in the colour and with the background chosen.
// Screens go to ${build}/artifacts/chatcmds/e2e-*.png.
TEST(ChatWindowEndToEnd, CommandsSaveAndPreviewAFontReachesThePeerColoursSurviveARestartAndShakesTremble)
{
    // The colour dialog's custom colours (red, green), in a settings folder of the test's own.
    QTemporaryDir config;
    ASSERT_TRUE(zamtest::writeFile(config.filePath("QtProject.conf"),
                                   "[Qt]\ncustomColors\\0=4290772992\ncustomColors\\1=4278231040\n"));
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    struct Restore
    {
        QByteArray value;
        ~Restore()
        {
            if (value.isEmpty())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", value);
        }
    } restore{oldConfig};
    const QString shots = buildDir() + "/artifacts/chatcmds";
    QDir().mkpath(shots);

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
    const auto shot = [&](Program &p, const QString &name) {
        QTest::qWait(700);
        EXPECT_TRUE(zamtest::screenshot(p.dpy).save(shots + "/" + name));
    };

    // A shake of 张三 opens 李四's window, which trembles.
    ASSERT_TRUE(fake.send(sessionOf(fake, "lisi"), 160, s8("lisi") + s8("zhangsan")));
    EXPECT_TRUE(trembles(b, {"张三 - 对话", "zhangsan - 对话"})) << b.log.toStdString();
    ASSERT_TRUE(b.waitLog("the window trembles at a shake received")) << b.log.toStdString();
    // The name comes once 李四's program knows 张三.
    const Window chatB = b.waitWindow("张三 - 对话", 60000);
    ASSERT_NE(chatB, 0u) << b.log.toStdString();
    ASSERT_TRUE(b.waitLog("chat buttons:")) << b.log.toStdString();
    const QPoint colourButton = loggedPoint(b, "chat buttons:", "spbSelUIColor");
    const QPoint backgroundButton = loggedPoint(b, "chat buttons:", "spbBackground");
    const QPoint shakeButton = loggedPoint(b, "chat buttons:", "spbShakeWindow");
    ASSERT_FALSE(colourButton.isNull() || backgroundButton.isNull() || shakeButton.isNull()) << b.log.toStdString();
    QTest::qWait(1500); // the page loads
    shot(b, "e2e-shaken.png");

    // The colour menu's first custom colour, then the second (the current one is ticked and cannot be chosen).
    const auto chooseColour = [&](const QByteArray &saved, const QString &file) {
        b.focus(chatB);
        b.click(colourButton.x(), colourButton.y());
        QTest::qWait(500);
        shot(b, "e2e-colour-menu.png");
        b.key(XK_Down);
        b.key(XK_Return);
        ASSERT_TRUE(b.waitLog(saved)) << b.log.toStdString();
        shot(b, file);
    };
    chooseColour("window colour 192 saved for \"Uzhangsan\"", "e2e-colour-red.png");
    chooseColour("window colour 40960 saved for \"Uzhangsan\"", "e2e-colour-green.png");

    // The second built-in background from the picker.
    b.focus(chatB);
    b.click(backgroundButton.x(), backgroundButton.y());
    ASSERT_TRUE(b.waitLog("background picker at")) << b.log.toStdString();
    const QPoint picker = loggedPoint(b, "background picker at", "background picker at");
    QTest::qWait(300);
    shot(b, "e2e-background-picker.png");
    b.click(picker.x() + 188, picker.y() + 30);
    ASSERT_TRUE(b.waitLog("Back/2.jpg\" saved for \"Uzhangsan\"")) << b.log.toStdString();
    shot(b, "e2e-background.png");

    // Save as HTML ("文件" "另存为HTML文件") and as text, then open both.
    // Typed keys give lower-case letters: the files go to a folder whose name has no capitals.
    const QString out = QDir::tempPath() + QStringLiteral("/zamchat%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(out));
    struct Remove
    {
        QString dir;
        ~Remove() { QDir(dir).removeRecursively(); }
    } removeOut{out};
    const QString htmlFile = out + "/chat.html";
    const QString textFile = out + "/chat.txt";
    b.focus(chatB);
    altKey(b, XK_f);
    shot(b, "e2e-menu-file.png");
    b.key(XK_t);
    ASSERT_TRUE(saveThroughDialog(b, htmlFile)) << b.log.toStdString();
    ASSERT_TRUE(b.waitLog("conversation saved as HTML")) << b.log.toStdString();
    b.focus(chatB);
    altKey(b, XK_f);
    b.key(XK_s);
    ASSERT_TRUE(saveThroughDialog(b, textFile)) << b.log.toStdString();
    ASSERT_TRUE(b.waitLog("conversation saved as text")) << b.log.toStdString();
    const QString page = readGb18030(htmlFile);
    EXPECT_TRUE(page.contains("发送了一个闪屏震动")) << page.toStdString();
    EXPECT_TRUE(page.trimmed().endsWith("</html>")) << page.toStdString();
    const QString text = readGb18030(textFile);
    EXPECT_TRUE(text.contains("给您 发送了一个闪屏震动。")) << text.toStdString();

    // The print preview.
    b.focus(chatB);
    altKey(b, XK_f);
    b.key(XK_v);
    const Window preview = b.waitWindow("打印预览", 30000);
    ASSERT_NE(preview, 0u) << b.log.toStdString();
    QTest::qWait(1000);
    shot(b, "e2e-print-preview.png");
    b.focus(preview);
    b.key(XK_Escape);
    EXPECT_TRUE(zamtest::waitFor([&] { return !zamtest::findWindowTitled(b.dpy, "打印预览", true); }, 10000));

    // A font from the font dialog ("编辑" "更改字体"): the family picked by typing its name in the family list.
    b.focus(chatB);
    altKey(b, XK_e);
    shot(b, "e2e-menu-edit.png");
    b.key(XK_f);
    const Window fontDialog = b.waitWindow("字体", 15000);
    ASSERT_NE(fontDialog, 0u) << b.log.toStdString();
    b.focus(fontDialog);
    b.type(QStringLiteral("DejaVu Serif"));
    QTest::qWait(300);
    shot(b, "e2e-font-dialog.png");
    b.key(XK_Return);
    ASSERT_TRUE(b.waitLog("input font set to")) << b.log.toStdString();
    ASSERT_TRUE(b.logged("DejaVu Serif")) << b.log.toStdString();

    // 李四 shakes 张三: 张三's window opens and trembles.
    b.focus(chatB);
    b.click(shakeButton.x(), shakeButton.y());
    ASSERT_TRUE(b.waitLog("shake sent to \"zhangsan\"")) << b.log.toStdString();
    EXPECT_TRUE(trembles(a, {"李四 - 对话", "lisi - 对话"})) << a.log.toStdString();
    ASSERT_TRUE(a.waitLog("the window trembles at a shake received")) << a.log.toStdString();
    const Window chatA = a.waitWindow("李四 - 对话", 60000);
    ASSERT_NE(chatA, 0u) << a.log.toStdString();
    QTest::qWait(1500);

    // 李四's message in the chosen font reaches 张三's window; 张三's saved conversation shows the font.
    b.focus(chatB);
    b.type(QStringLiteral("字体测试"));
    b.key(XK_Return);
    ASSERT_TRUE(a.waitLog("message block from \"lisi\"")) << a.log.toStdString();
    shot(a, "e2e-peer-font.png");
    const QString peerFile = out + "/peer.html";
    a.focus(chatA);
    altKey(a, XK_f);
    a.key(XK_t);
    ASSERT_TRUE(saveThroughDialog(a, peerFile)) << a.log.toStdString();
    ASSERT_TRUE(a.waitLog("conversation saved as HTML")) << a.log.toStdString();
    const QString peerPage = readGb18030(peerFile);
    EXPECT_TRUE(peerPage.contains("字体测试")) << peerPage.toStdString();
    EXPECT_TRUE(peerPage.contains("DejaVu Serif")) << peerPage.toStdString();

    // 李四's program starts again; 张三's next shake opens the window in the colour and with the background chosen.
    const int oldSession = sessionOf(fake, "lisi");
    const QString program = b.process.program();
    const QStringList arguments = b.process.arguments();
    b.process.terminate();
    ASSERT_TRUE(b.process.waitForFinished(15000));
    b.log.clear();
    b.process.start(program, arguments);
    ASSERT_TRUE(b.waitLog("work area shown for \"lisi\"", 60000)) << b.log.toStdString();
    // The new login's session, not the one that ended.
    int newSession = 0;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            for (const auto &v : fake.command({{"cmd", "sessions"}}).value("sessions").toArray()) {
                const QJsonObject s = v.toObject();
                if (s.value("state").toObject().value("user").toString() == "lisi" &&
                    s.value("id").toInt() != oldSession)
                    newSession = s.value("id").toInt();
            }
            return newSession != 0;
        },
        15000));
    ASSERT_TRUE(fake.send(newSession, 160, s8("lisi") + s8("zhangsan")));
    ASSERT_TRUE(b.waitLog("window colour 40960 read for \"Uzhangsan\"", 60000)) << b.log.toStdString();
    EXPECT_TRUE(b.waitLog("Back/2.jpg\" read for \"Uzhangsan\"")) << b.log.toStdString();
    ASSERT_NE(b.waitWindow("张三 - 对话", 60000), 0u) << b.log.toStdString();
    QTest::qWait(1500);
    shot(b, "e2e-restarted.png");

    // 张三 ticks "工具" "截屏时隐藏当前窗口" (second item) and captures: his windows leave the screen while the capture
    // window stands, and the chat window comes back when he cancels it with Esc.
    ASSERT_TRUE(a.waitLog("chat buttons:")) << a.log.toStdString();
    const QPoint captureButton = loggedPoint(a, "chat buttons:", "spbCopyScreen");
    ASSERT_FALSE(captureButton.isNull()) << a.log.toStdString();
    a.focus(chatA);
    altKey(a, XK_t);
    shot(a, "e2e-menu-tools.png");
    a.key(XK_Down);
    a.key(XK_Return);
    ASSERT_TRUE(a.waitLog("hide the window while capturing the screen: true")) << a.log.toStdString();
    a.focus(chatA);
    a.click(captureButton.x(), captureButton.y());
    ASSERT_TRUE(a.waitLog("the chat window steps aside for the screen capture")) << a.log.toStdString();
    const Window capture = a.waitWindow("截图助手", 15000);
    ASSERT_NE(capture, 0u) << a.log.toStdString();
    EXPECT_EQ(zamtest::findWindowTitled(a.dpy, "李四 - 对话"), 0u) << "the chat window is off the screen";
    EXPECT_EQ(zamtest::findWindowTitled(a.dpy, "Ostravo"), 0u) << "the main window is in the tray";
    shot(a, "e2e-capture-hidden.png");
    a.focus(capture);
    a.key(XK_Escape);
    ASSERT_TRUE(a.waitLog("the chat window is back after the screen capture")) << a.log.toStdString();
    EXPECT_NE(a.waitWindow("李四 - 对话", 15000), 0u);
}
