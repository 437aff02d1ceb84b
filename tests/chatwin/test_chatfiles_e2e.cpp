// Files between two real programs from the chat window: a 50 MB file and a folder, the relay's decline, cancel,
// save-as and stop, and an offline file that waits for its receiver's login.
#include "ChatE2e.h"

// 张三 sends 李四 a file of 50 MB from the chat window's "发送文件" button; 李四 accepts it from the panel and the
// saved file is byte for byte the sent one. Then 张三 sends a folder with sub-folders and Chinese names through the
// folder send dialog; 李四 accepts it in the receive dialog into a folder he chooses, and the trees are equal.
TEST(ChatWindowEndToEnd, AFileOf50MBAndAFolderGoFromOneChatWindowToTheOther)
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
    const QString files = artifacts() + "/../chatfiles";
    QDir().mkpath(files);
    const auto shot = [&](Program &p, const QString &name) {
        QTest::qWait(700);
        EXPECT_TRUE(zamtest::screenshot(p.dpy).save(files + "/" + name));
    };

    // Each side's window with the other: a shake from the other opens it.
    ASSERT_TRUE(fake.send(sessionOf(fake, "zhangsan"), 160, s8("zhangsan") + s8("lisi")));
    ASSERT_TRUE(fake.send(sessionOf(fake, "lisi"), 160, s8("lisi") + s8("zhangsan")));
    ASSERT_TRUE(a.waitLog("chat window open for \"lisi\"", 60000)) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("chat window open for \"zhangsan\"", 60000)) << b.log.toStdString();
    const QRect sendFile = loggedPlace(a, "chat file buttons: 发送文件");
    ASSERT_FALSE(sendFile.isEmpty()) << a.log.toStdString();
    const QRect sendFolder = loggedPlace(a, "; 传文件夹");
    Window chatB = 0;
    zamtest::waitFor(
        [&] {
            chatB = zamtest::findWindowTitled(b.dpy, "张三 - 对话", true);
            if (!chatB)
                chatB = zamtest::findWindowTitled(b.dpy, "zhangsan - 对话", true);
            return chatB != 0;
        },
        30000);
    ASSERT_NE(chatB, 0u);
    QTest::qWait(1500);

    // Lower-case ASCII only: the test types the path key by key.
    const QString source = QDir::tempPath() + QStringLiteral("/zamfiles-%1").arg(QCoreApplication::applicationPid());
    QDir(source).removeRecursively();
    const QString big = source + "/big-50mb.bin";
    writeBytes(big, 50 * 1024 * 1024, 7);
    a.click(sendFile.center().x(), sendFile.center().y());
    ASSERT_TRUE(answerFileDialog(a, "发送文件", big)) << a.log.toStdString();
    ASSERT_TRUE(a.waitLog("file offered to \"lisi\"")) << a.log.toStdString();
    shot(a, "e2e-a-file-offered.png");

    // 李四's panel: "接受" is the first link of its last line.
    QPoint accept;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            accept = firstLinkOfLastLine(zamtest::screenshot(b.dpy).copy(b.frame(chatB)));
            return !accept.isNull();
        },
        30000));
    shot(b, "e2e-b-file-offer.png");
    const QPoint at = accept + b.frame(chatB).topLeft();
    b.click(at.x(), at.y());
    ASSERT_TRUE(b.waitLog("file mission completed: received", 180000)) << b.log.toStdString();
    const QRegularExpression saved(QStringLiteral("file mission completed: received \"([^\"]+)\" (\\d+)"));
    const QRegularExpressionMatch m = saved.match(QString::fromUtf8(b.log));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(2).toLongLong(), 50 * 1024 * 1024);
    EXPECT_EQ(md5Of(m.captured(1)), md5Of(big)) << "the received file is the sent one";
    ASSERT_TRUE(a.waitLog("file mission completed: sent", 30000)) << a.log.toStdString();
    shot(b, "e2e-b-file-received.png");
    shot(a, "e2e-a-file-sent.png");

    // A folder with sub-folders and Chinese names.
    const QString tree = source + "/tree";
    writeBytes(tree + "/文档/报告.txt", 3000, 11);
    writeBytes(tree + "/文档/附件/数据.bin", 2 * 1024 * 1024, 12);
    writeBytes(tree + "/图片/照片.jpg", 150000, 13);
    writeBytes(tree + "/说明.txt", 12, 14);
    a.click(sendFolder.center().x(), sendFolder.center().y());
    const QRect addFolder = loggedPlace(a, "folder send dialog buttons: 添加文件夹");
    ASSERT_FALSE(addFolder.isEmpty()) << a.log.toStdString();
    const QRect send = loggedPlace(a, "; 发送");
    a.click(addFolder.center().x(), addFolder.center().y());
    ASSERT_TRUE(answerFileDialog(a, "请选择要发送的文件夹", tree)) << a.log.toStdString();
    QTest::qWait(1000);
    shot(a, "e2e-a-folder-dialog.png");
    a.click(send.center().x(), send.center().y());

    const QRect acceptFolder = loggedPlace(b, "folder receive dialog buttons: 接受", 60000);
    ASSERT_FALSE(acceptFolder.isEmpty()) << b.log.toStdString();
    shot(b, "e2e-b-folder-offer.png");
    const QString target = source + "/inbox";
    QDir().mkpath(target);
    b.click(acceptFolder.center().x(), acceptFolder.center().y());
    ASSERT_TRUE(answerFileDialog(b, "请选择文件（夹）存放的目录", target)) << b.log.toStdString();
    const QMap<QString, QByteArray> sent = treeDigests(tree);
    ASSERT_EQ(sent.size(), 4);
    EXPECT_TRUE(zamtest::waitFor([&] { return treeDigests(target + "/tree") == sent; }, 120000))
        << QStringList(treeDigests(target + "/tree").keys()).join(", ").toStdString() << "\n"
        << b.log.toStdString();
    shot(b, "e2e-b-folder-received.png");
    shot(a, "e2e-a-folder-sent.png");
    QDir(source).removeRecursively();
}

// Against the demo: 张三 leaves 李四, who is not logged in, an offline file from the chat window's "离线文件" button;
// it goes up to the demo's file node. When 李四's program logs in later, the demo announces it, his chat window with
// 张三 opens with the offer, and the file he accepts is byte for byte the one 张三 left.
TEST(ChatWindowEndToEnd, AnOfflineFileLeftForAUserWhoIsAwayArrivesWhenHeLogsIn)
{
    // A quiet demo: no colleague coming and going and no pushes after a login, whose alerts would take the clicks.
    zamtest::DemoServer demo({"--users", "20", "--presence-period", "0", "--push-pause", "900", "--extra-user",
                              "zhangsan:pw-zhang:张三", "--extra-user", "lisi:pw-li:李四"});
    ASSERT_GT(demo.port, 0);
    const QJsonObject node = demo.ready.value("services").toObject().value("filenode").toObject();
    if (node.value("port").toInt() == 0)
        GTEST_SKIP() << "the demo runs without its file node";
    const QString nodeConfig = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OfflinefilesServerConfig>\n"
                                              "\t<OfflinefilesServer Address=\"127.0.0.1\" Port=\"%1\" "
                                              "PackageSize=\"65536\"/>\n</OfflinefilesServerConfig>\n")
                                   .arg(node.value("port").toInt());
    const auto configure = [&](Program &p) {
        QDir().mkpath(p.data.path() + "/data/XML");
        QFile f(p.data.path() + "/data/XML/OfflinefilesServerConfig.xml");
        return f.open(QIODevice::WriteOnly) && f.write(nodeConfig.toUtf8()) > 0;
    };
    const QString files = artifacts() + "/../chatfiles";
    QDir().mkpath(files);
    const auto shot = [&](Program &p, const QString &name) {
        QTest::qWait(700);
        EXPECT_TRUE(zamtest::screenshot(p.dpy).save(files + "/" + name));
    };

    auto a = std::make_unique<Program>("a", demo.port, "zhangsan", "pw-zhang");
    if (a->x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    // The program reads the node's settings when a chat window needs them: written before any window opens.
    ASSERT_TRUE(configure(*a));
    ASSERT_TRUE(a->waitLog("work area shown for \"zhangsan\"", 60000)) << a->log.toStdString();

    // 张三 finds 李四 with the contact filter and opens the chat.
    const Window mainA = a->waitWindow("Ostravo");
    ASSERT_NE(mainA, 0u);
    const QByteArray found = "filter \"lisi\" found 1";
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            a->focus(mainA);
            a->key(XK_f, true);
            a->type(QStringLiteral("lisi"));
            return a->waitLog(found, 5000);
        },
        60000))
        << a->log.toStdString();
    const QRect row = loggedPlace(*a, "first filter result \"lisi\"");
    ASSERT_FALSE(row.isEmpty()) << a->log.toStdString();
    a->doubleClick(QPoint(row.left() + row.width() / 4, row.center().y()));
    ASSERT_TRUE(a->waitLog("chat window open for \"lisi\"", 60000)) << a->log.toStdString();
    const QRect upload = loggedPlace(*a, "; 离线文件");
    ASSERT_FALSE(upload.isEmpty()) << a->log.toStdString();

    const QString source = QDir::tempPath() + QStringLiteral("/zamoffline-%1").arg(QCoreApplication::applicationPid());
    QDir(source).removeRecursively();
    const QString file = source + "/report-5mb.bin";
    writeBytes(file, 5 * 1024 * 1024 + 123, 21);
    a->click(upload.center().x(), upload.center().y());
    ASSERT_TRUE(answerFileDialog(*a, "离线文件", file)) << a->log.toStdString();
    // "确认要发送…?": OK.
    const Window question = a->waitWindow("提示");
    ASSERT_NE(question, 0u) << a->log.toStdString();
    a->focus(question);
    a->key(XK_Return);
    ASSERT_TRUE(a->waitLog("offline file sent:", 120000)) << a->log.toStdString();
    shot(*a, "e2e-a-offline-sent.png");

    // 李四 logs in now: the offer is there.
    Program b("b", demo.port, "lisi", "pw-li");
    ASSERT_TRUE(configure(b));
    ASSERT_TRUE(b.waitLog("work area shown for \"lisi\"", 60000)) << b.log.toStdString();
    ASSERT_TRUE(b.waitLog("offline file offered by \"zhangsan\"", 60000)) << b.log.toStdString();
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
    QPoint accept;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            accept = firstLinkOfLastLine(zamtest::screenshot(b.dpy).copy(b.frame(chatB)));
            return !accept.isNull();
        },
        30000));
    shot(b, "e2e-b-offline-offer.png");
    // "接受" is the first of the offer's links; the window takes the keyboard first (a click may only activate it).
    const QPoint at = accept + b.frame(chatB).topLeft();
    const bool accepted = zamtest::waitFor(
        [&] {
            zamtest::activate(b.dpy, chatB);
            b.click(at.x(), at.y());
            return b.waitLog("offline file accepted into", 3000);
        },
        30000);
    ASSERT_TRUE(accepted) << b.log.toStdString();
    ASSERT_TRUE(b.waitLog("offline file received into", 120000)) << b.log.toStdString();
    const QRegularExpression saved(QStringLiteral("offline file received into \"([^\"]+)\""));
    const QRegularExpressionMatch m = saved.match(QString::fromUtf8(b.log));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(md5Of(m.captured(1)), md5Of(file)) << "the fetched file is the one left";
    shot(b, "e2e-b-offline-received.png");
    QDir(source).removeRecursively();
}

// Through the relay (the server passes no addresses, so no direct link): 李四 declines one file, 张三 cancels one
// before it is answered, 李四 saves one under a name of his own ("另存为...") and it arrives byte for byte, and
// 张三 stops one in the middle: 李四's window says so and no file takes its name.
TEST(ChatWindowEndToEnd, ThroughTheRelayAFileIsDeclinedCancelledSavedAsAndStopped)
{
    zamtest::FakeServer fake;
    ASSERT_TRUE(fake.isRunning());
    fake.command({{"cmd", "add_user"}, {"login", "zhangsan"}, {"password", "pw-zhang"}, {"display_name", "张三"}});
    fake.command({{"cmd", "add_user"}, {"login", "lisi"}, {"password", "pw-li"}, {"display_name", "李四"}});
    ASSERT_TRUE(fake.command({{"cmd", "chat_config"}, {"refuse_direct", true}}).value("ok").toBool());
    Program a("a", fake.port(), "zhangsan", "pw-zhang");
    Program b("b", fake.port(), "lisi", "pw-li");
    if (a.x.display.isEmpty() || b.x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(a.waitLog("work area shown for \"zhangsan\"", 60000)) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("work area shown for \"lisi\"", 60000)) << b.log.toStdString();
    const QString files = artifacts() + "/../chatfiles";
    const auto shot = [&](Program &p, const QString &name) {
        QTest::qWait(700);
        EXPECT_TRUE(zamtest::screenshot(p.dpy).save(files + "/" + name));
    };
    ASSERT_TRUE(fake.send(sessionOf(fake, "zhangsan"), 160, s8("zhangsan") + s8("lisi")));
    ASSERT_TRUE(fake.send(sessionOf(fake, "lisi"), 160, s8("lisi") + s8("zhangsan")));
    ASSERT_TRUE(a.waitLog("chat window open for \"lisi\"", 60000)) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("chat window open for \"zhangsan\"", 60000)) << b.log.toStdString();
    const QRect sendFile = loggedPlace(a, "chat file buttons: 发送文件");
    ASSERT_FALSE(sendFile.isEmpty()) << a.log.toStdString();
    const Window chatA = a.waitWindow("李四 - 对话");
    Window chatB = 0;
    zamtest::waitFor(
        [&] {
            chatB = zamtest::findWindowTitled(b.dpy, "张三 - 对话", true);
            if (!chatB)
                chatB = zamtest::findWindowTitled(b.dpy, "zhangsan - 对话", true);
            return chatB != 0;
        },
        30000);
    ASSERT_TRUE(chatA && chatB);
    QTest::qWait(1500);

    const QString source = QDir::tempPath() + QStringLiteral("/zamrelay-%1").arg(QCoreApplication::applicationPid());
    QDir(source).removeRecursively();
    int offers = 0;
    // 张三 offers a file from "发送文件"; true once 李四's panel shows its links.
    const auto offer = [&](const QString &file) {
        a.click(sendFile.center().x(), sendFile.center().y());
        if (!answerFileDialog(a, "发送文件", file))
            return false;
        ++offers;
        return b.waitLog("file mission \"" + QByteArray::number(offers) + "\" offered by the peer", 30000) &&
               zamtest::waitFor([&] { return linksOfLastLine(b, chatB).size() >= 3; }, 30000);
    };
    // Clicks a link until the log says it was taken (under load the first click may only activate the window).
    const auto clickUntil = [&](Program &p, Window w, int index, const QByteArray &logged) {
        return zamtest::waitFor(
            [&] {
                const QList<QPoint> links = linksOfLastLine(p, w);
                if (links.size() <= index)
                    return p.waitLog(logged, 1000);
                p.focus(w);
                p.click(links[index].x(), links[index].y());
                return p.waitLog(logged, 3000);
            },
            30000);
    };

    // Declined: "拒绝" is the third link.
    writeBytes(source + "/decline.txt", 1000, 31);
    ASSERT_TRUE(offer(source + "/decline.txt")) << b.log.toStdString();
    ASSERT_TRUE(clickUntil(b, chatB, 2, "refused here")) << b.log.toStdString();
    ASSERT_TRUE(a.waitLog("refused by the peer", 30000)) << a.log.toStdString();
    shot(a, "e2e-a-declined.png");

    // Cancelled before an answer: 张三's only link.
    writeBytes(source + "/cancel.txt", 1000, 32);
    ASSERT_TRUE(offer(source + "/cancel.txt")) << b.log.toStdString();
    ASSERT_TRUE(clickUntil(a, chatA, 0, "cancelled here")) << a.log.toStdString();
    ASSERT_TRUE(b.waitLog("withdrawn by the peer", 30000)) << b.log.toStdString();
    shot(b, "e2e-b-withdrawn.png");

    // Saved as: "另存为..." and a name of 李四's own.
    const QString big = source + "/relay-20mb.bin";
    writeBytes(big, 20 * 1024 * 1024 + 5, 33);
    QDir().mkpath(source + "/saved");
    const QString savedAs = source + "/saved/copy.bin";
    ASSERT_TRUE(offer(big)) << b.log.toStdString();
    const QList<QPoint> links = linksOfLastLine(b, chatB);
    ASSERT_GE(links.size(), 2);
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            b.focus(chatB);
            b.click(links[1].x(), links[1].y());
            return b.waitWindow("另存为", 3000) != 0;
        },
        30000));
    ASSERT_TRUE(answerFileDialog(b, "另存为", savedAs)) << b.log.toStdString();
    ASSERT_TRUE(b.waitLog("file mission completed: received", 180000)) << b.log.toStdString();
    EXPECT_EQ(md5Of(savedAs), md5Of(big)) << "the file saved as is the sent one";
    shot(b, "e2e-b-saved-as.png");

    // Stopped in the middle by 张三: 李四's window says so and no file takes the offered name. On a busy machine the
    // transfer can end before the click is taken: then a file three times as large is offered again.
    QString stopped;
    bool interrupted = false;
    b.logged("");
    const qsizetype peerInterruptions = b.log.count("interrupted by the peer");
    for (int attempt = 0; attempt < 3 && !interrupted; ++attempt) {
        stopped = source + QStringLiteral("/stop-%1.bin").arg(attempt);
        writeBytes(stopped, qint64(30) * 1024 * 1024 * (attempt == 0 ? 1 : attempt * 3), 34 + attempt);
        ASSERT_TRUE(offer(stopped)) << b.log.toStdString();
        const QByteArray mission = "file mission \"" + QByteArray::number(offers) + "\"";
        ASSERT_TRUE(clickUntil(b, chatB, 0, mission + " accepted")) << b.log.toStdString();
        // 李四 holding the whole file: the transfer ended before it could be stopped.
        const QByteArray received = "file mission completed: received \"" +
                                    (b.data.path() + "/data/Users/lisi/我接收到的文件/").toUtf8() +
                                    QFileInfo(stopped).fileName().toUtf8() + "\"";
        // Under way: the bytes flow, then 张三 clicks his "中断".
        ASSERT_TRUE(zamtest::waitFor(
            [&] {
                b.logged("");
                return b.log.contains(mission + " at") || b.log.contains(received);
            },
            60000))
            << b.log.toStdString();
        if (b.log.contains(received))
            continue;
        const QByteArray sent = "file mission completed: sent \"" + stopped.toUtf8() + "\"";
        a.logged("");
        const qsizetype sentBefore = a.log.count(sent);
        ASSERT_TRUE(zamtest::waitFor(
            [&] {
                const QList<QPoint> links = linksOfLastLine(a, chatA);
                if (!links.isEmpty()) {
                    a.focus(chatA);
                    a.click(links[0].x(), links[0].y());
                }
                interrupted = a.waitLog("interrupted here", 2000);
                return interrupted || a.log.count(sent) > sentBefore;
            },
            60000))
            << a.log.toStdString();
        if (!interrupted)
            continue;
        // The click can land after the last bytes left 张三's side: 李四 then has the whole file (a race no transfer
        // can close), and a larger file is tried.
        ASSERT_TRUE(zamtest::waitFor(
            [&] {
                b.logged("");
                return b.log.count("interrupted by the peer") > peerInterruptions || b.log.contains(received);
            },
            30000))
            << b.log.toStdString();
        interrupted = b.log.count("interrupted by the peer") > peerInterruptions;
    }
    ASSERT_TRUE(interrupted) << a.log.toStdString() << b.log.toStdString();
    shot(b, "e2e-b-stopped.png");
    shot(a, "e2e-a-stopped.png");
    EXPECT_FALSE(QFileInfo::exists(b.data.path() + "/data/Users/lisi/我接收到的文件/" + QFileInfo(stopped).fileName()));
    QDir(source).removeRecursively();
}
