// The chat window's file road offscreen over a fake host: the route each file takes (online, offline through the
// file node, a folder through the folder send dialog), the offline button, a team window's uploads to the share and
// an offline offer's links; drops on the view and on the input box.
#include "TalkingFormFixture.h"

namespace {

QString writeFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
        return {};
    return path;
}

zam::app::files::TSendFolderDialog *openSendFolderDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = dynamic_cast<zam::app::files::TSendFolderDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

} // namespace

// Each file of a contact window takes its route: an offline contact's file goes to the file node after the offline
// question and within the size limit (a "以后不再提醒" is saved whatever the answer); a folder opens the folder send
// dialog with it listed. Without a file node the user is told why nothing went.
TEST_F(FormFixture, AContactWindowsFilesTakeTheirRoutes)
{
    FakeFileRoad road;
    host.fileRoad = &road;
    host.users["lisi"].State = 0; // offline
    open();
    ASSERT_TRUE(waitReady());
    QTemporaryDir dir;
    const QString small = writeFile(dir.filePath("小文件.txt"), 100);
    const QString big = writeFile(dir.filePath("big.bin"), 2 * 1048576);
    ASSERT_FALSE(small.isEmpty());

    form->DropFiles({small});
    EXPECT_EQ(host.informed, QStringList{"发送文件时出错:没有可用的离线文件服务器，无法发送离线文件"});

    // With a limit the question comes first: "no" with the box ticked sends nothing and asks no more.
    road.options.OfflineLimitMB = 1;
    int askedOffline = 0;
    form->FileRoad().AskOffline = [&](bool &dontAsk) {
        ++askedOffline;
        dontAsk = true;
        return false;
    };
    host.informed.clear();
    form->DropFiles({small});
    EXPECT_EQ(askedOffline, 1);
    EXPECT_EQ(road.confirmSaved, QList<bool>{false});
    EXPECT_TRUE(host.informed.isEmpty());
    // Asked no more; over the limit the box names it.
    form->DropFiles({big});
    EXPECT_EQ(askedOffline, 1);
    EXPECT_EQ(road.notices.shown, QStringList{"发送文件时出错: 发送文件大小不允许超过 1M ！"});

    // A node (nobody listens there): the mission draws its panel and says the link broke.
    road.node = TFileNodeConfig{"127.0.0.1", 1, 65536};
    form->DropFiles({small});
    EXPECT_EQ(form->FileRoad().OfflineCount(), 1);
    EXPECT_TRUE(zamtest::waitFor([&] { return pageText().contains("传送文件(离线传送"); }, 30000))
        << pageText().toStdString();
    EXPECT_TRUE(pageText().contains("小文件.txt"));

    // A folder: the send dialog, with the folder in its list and the contact as its recipient.
    const QString folder = dir.filePath("目录");
    writeFile(folder + "/a.txt", 3);
    form->DropFiles({folder});
    auto *dialog = openSendFolderDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->tvFiles->topLevelItemCount(), 1);
    EXPECT_EQ(dialog->tvFiles->topLevelItem(0)->text(0), folder);
    EXPECT_EQ(dialog->lvUsers->topLevelItem(0)->text(0), "lisi");
    EXPECT_EQ(form->FileMissions().Count(), 0) << "no folder mission on the chat view";
    delete dialog;
}

// "离线文件": the file dialog, the question naming the file, then the file node; "no" sends nothing.
TEST_F(FormFixture, TheOfflineButtonAsksThenSendsToTheNode)
{
    FakeFileRoad road;
    road.node = TFileNodeConfig{"127.0.0.1", 1, 65536};
    host.fileRoad = &road;
    open();
    ASSERT_TRUE(waitReady());
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath("report.doc"), 10);
    QStringList asked;
    bool yes = false;
    form->FileRoad().ChooseOfflineFile = [&] { return file; };
    form->FileRoad().ConfirmOffline = [&](const QString &shown) {
        asked << shown;
        return yes;
    };
    auto *button = form->findChild<QToolButton *>("spbUploadFile");
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(asked, QStringList{file});
    EXPECT_EQ(form->FileRoad().OfflineCount(), 0);
    yes = true;
    button->click();
    EXPECT_EQ(form->FileRoad().OfflineCount(), 1);
    // Without a road the button says offline files are not there.
    host.fileRoad = nullptr;
    button->click();
    EXPECT_EQ(host.informed.last(), "提示:离线文件在此版本中不可用");
}

// A team window: a folder is refused, a file over 20 MB or empty is refused naming 20 M, a file in between goes to
// the team's share and, once there, the team hears of it.
TEST_F(FormFixture, ATeamWindowUploadsFilesToTheShareWithinTheLimit)
{
    FakeFileRoad road;
    host.fileRoad = &road;
    host.teams.insert("t1", TChatTeamFacts{"t1", "项目组", {}, {}, false});
    host.members.insert("t1", {"me", "lisi"});
    open("t1", true);
    ASSERT_TRUE(waitReady());
    QTemporaryDir dir;
    const QString over = writeFile(dir.filePath("over.bin"), 20971521);
    const QString edge = writeFile(dir.filePath("共享.bin"), 20971520);
    const QString empty = writeFile(dir.filePath("empty.bin"), 0);
    const QString folder = dir.filePath("dir");
    QDir().mkpath(folder);

    form->DropFiles({folder});
    EXPECT_EQ(road.notices.shown, QStringList{"提示: 您上传的是目录，请压缩后上传！"});
    for (const QString &refused : {over, empty}) {
        host.informed.clear();
        form->DropFiles({refused});
        EXPECT_EQ(host.informed, QStringList{"提示:发送文件大小不允许超过 20M ！"}) << refused.toStdString();
    }
    EXPECT_EQ(road.lastTransport, nullptr);
    form->DropFiles({edge});
    ASSERT_NE(road.lastTransport, nullptr);
    EXPECT_EQ(road.lastTransport->started, edge + " > t1");
    ASSERT_TRUE(bool(road.lastTransport->OnCompleted));
    road.lastTransport->size = 20971520;
    road.lastTransport->OnCompleted();
    ASSERT_TRUE(zamtest::waitFor([&] { return !host.teamSent.isEmpty(); }, 5000));
    EXPECT_EQ(host.teamSent.first().text, "<TeamShare>共享.bin</TeamShare>");
    EXPECT_TRUE(zamtest::waitFor([&] { return pageText().contains("已上传到群共享"); }, 30000));

    // A refused upload is told on the view and does not block the next one.
    road.failUploads = true;
    form->DropFiles({edge});
    EXPECT_TRUE(zamtest::waitFor([&] { return pageText().contains("上传到群共享失败"); }, 30000));
    road.failUploads = false;
    host.informed.clear();
    road.lastTransport = nullptr;
    form->DropFiles({edge});
    ASSERT_NE(road.lastTransport, nullptr);
    EXPECT_EQ(road.lastTransport->started, edge + " > t1");
    EXPECT_TRUE(host.informed.isEmpty()) << host.informed.join("|").toStdString();
}

// An offline file offered to the window: its panel's links reach the mission ("接受" asks where to save when no
// download folder is set).
TEST_F(FormFixture, AnOfflineOffersLinksReachItsMission)
{
    FakeFileRoad road;
    road.node = TFileNodeConfig{"127.0.0.1", 1, 65536};
    host.fileRoad = &road;
    open();
    ASSERT_TRUE(waitReady());
    form->FileRoad().OfflineOffered("http://127.0.0.1:1/file/ABC?报告.txt", 10, QDateTime::currentDateTime());
    ASSERT_EQ(form->FileRoad().OfflineCount(), 1);
    const QString id = form->FileRoad().LastOffline()->Id;
    QString href;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            href = eval(QStringLiteral("var a = document.querySelector('#Action%1 a'); return a ? "
                                       "a.getAttribute('href') : '';")
                            .arg(id));
            return !href.isEmpty();
        },
        30000));
    EXPECT_TRUE(IsZamtrelCommandUrl(QUrl(href))) << href.toStdString();
    EXPECT_EQ(ZamtrelCommand(QUrl(href)), "NAccept_" + id);
    QStringList suggested;
    form->FileRoad().ChooseOfflineTarget = [&](const QString &s) {
        suggested << s;
        return QString();
    };
    ASSERT_TRUE(form->View().DispatchCommand(ZamtrelCommand(QUrl(href))));
    EXPECT_EQ(suggested.size(), 1);
    EXPECT_TRUE(suggested.value(0).endsWith("报告.txt")) << suggested.value(0).toStdString();
}

// Files and folders dropped on the input box take their routes too: a file of an offline contact goes the offline
// way, a folder opens the folder send dialog.
TEST_F(FormFixture, FilesDroppedOnTheInputBoxTakeTheirRoutes)
{
    FakeFileRoad road;
    host.fileRoad = &road;
    host.users["lisi"].State = 0;
    open();
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath("拖入.txt"), 10);
    const QString folder = dir.filePath("文件夹");
    writeFile(folder + "/a.txt", 1);
    const auto drop = [&](const QString &path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QWidget *target = form->Input().viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
    };
    drop(file);
    EXPECT_EQ(host.informed, QStringList{"发送文件时出错:没有可用的离线文件服务器，无法发送离线文件"});
    EXPECT_TRUE(form->Input().toPlainText().isEmpty()) << "no path typed into the input box";
    drop(folder);
    auto *dialog = openSendFolderDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->tvFiles->topLevelItem(0)->text(0), folder);
    delete dialog;
}
