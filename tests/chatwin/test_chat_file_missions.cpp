// The chat window's file transfers between two real clients through the messaging fake: what each side's chat view
// shows (panels, status lines, links, notices) while a file is offered from one window and accepted, saved under
// another name, refused (by the user and by the safety level), withdrawn, stopped from either side, and a folder
// sent and received. The views record the page operations; the links are clicked through the view's dispatcher.
#include "../transfer/TransferFixture.h"

#include "app/chat/ChatHtml.h"
#include "app/chat/ChatView.h"
#include "app/chat/ChatWindows.h"
#include "app/chat/FileMissionHtml.h"
#include "app/chat/FileMissions.h"
#include "app/chat/TalkingFormFiles.h"
#include "controls/web/RecordingHtmlView.h"

#include <QDir>
#include <QJsonDocument>

using namespace zam;
using namespace zam::app;
using namespace zamtest;

namespace {

// One side's chat window with the contact: its view, its missions and what it asked of the user.
struct Window
{
    RecordingHtmlView page;
    std::unique_ptr<TChatView> view;
    std::unique_ptr<TFileMissions> files;
    QStringList informed;
    QStringList records;
    QString saveAs;
    QString downloads;
    int attention = 0;

    void open(Side &side, const QString &contact, const QString &caption)
    {
        view = std::make_unique<TChatView>(page);
        view->PageReady();
        TFileMissionHooks hooks;
        hooks.Transfers = [&side] { return side.parts; };
        hooks.Online = [&side] { return side.client && side.client->Online(); };
        hooks.PeerName = [caption] { return caption; };
        hooks.DownloadFolder = [this] { return downloads; };
        hooks.ChooseSaveFile = [this](const QString &) { return saveAs; };
        hooks.Confirm = [](const QString &) { return true; };
        hooks.Inform = [this](const QString &title, const QString &text) { informed << title + ":" + text; };
        hooks.Attention = [this] { ++attention; };
        hooks.Record = [this](const QString &text) { records << text; };
        files = std::make_unique<TFileMissions>(*view, contact, std::move(hooks));
        files->AddLinks(view->Links());
    }
    // Every page operation so far, with the JSON of their arguments decoded.
    QString shown() const
    {
        QString all;
        for (const QString &s : page.Scripts)
            all += s + QLatin1Char('\n');
        // The operations carry their values as JSON: undo its escapes of quotes and slashes for the checks.
        return all.replace(QStringLiteral("\\u003c"), "<")
            .replace(QStringLiteral("\\u003e"), ">")
            .replace(QStringLiteral("\\u0026"), "&")
            .replace(QStringLiteral("\\\""), QStringLiteral("\""))
            .replace(QStringLiteral("\\/"), "/");
    }
    bool shows(const QString &text) const { return shown().contains(text); }
    void click(const QString &command) { ASSERT_TRUE(view->DispatchCommand(command)) << command.toStdString(); }
};

} // namespace

class ChatFileMissions : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        refuseDirectLinks();
    }
    void TearDown() override
    {
        // The windows go before the clients, as in the program.
        alice.files.reset();
        bob.files.reset();
        TransferFixture::TearDown();
    }
    // Both logged in, each with the other's window open; offers reach the window as the program routes them.
    void openWindows()
    {
        loginBoth();
        alice.open(a, "bob", QStringLiteral("鲍勃"));
        bob.open(b, "alice", QStringLiteral("爱丽丝"));
        for (const auto &pair : {std::pair{&a, &alice}, std::pair{&b, &bob}}) {
            auto *side = pair.first;
            auto *window = pair.second;
            side->client->OnGettedSendFileRequest = [side, window](QObject *, std::shared_ptr<TSendFileRequestInfo> o) {
                side->offers.push_back(o);
                window->files->Offered(o, safeLevel);
            };
            side->client->OnCancelSendFile = [window](QObject *, const QString &, uint32_t id) {
                window->files->Withdrawn(id);
            };
            side->client->OnGettedSendFolderRequest = [side, window](QObject *, uint32_t id, uint32_t count,
                                                                     const QString &from, QIODevice *list) {
                side->folderOffers.push_back({id, count, from, {}});
                window->files->FolderOffered(id, count, OfferedFolderName(list));
            };
        }
        bob.downloads = b.inbox.path();
    }
    // Alice offers the file from her window; true once Bob's window shows the offer.
    bool offer(const QString &path)
    {
        const size_t before = b.offers.size();
        if (!alice.files->SendFile(path))
            return false;
        return waitFor([&] { return b.offers.size() > before; });
    }

    static inline int safeLevel = 2;
    Window alice, bob;
};

TEST_F(ChatFileMissions, AFileSentFromOneWindowArrivesByteIdenticalAfterAccept)
{
    openWindows();
    const QString path = makeFile(source.filePath(QStringLiteral("季度报告.bin")), 2 * 1024 * 1024 + 77, 7);
    ASSERT_TRUE(offer(path));
    EXPECT_TRUE(alice.shows(QStringLiteral(" 您要给 鲍勃 发送文件：")));
    EXPECT_TRUE(alice.shows(QStringLiteral("等待对方回应...")));
    EXPECT_TRUE(alice.shows(QStringLiteral("zamtrel:TFCancel_") + alice.files->LastId()));
    EXPECT_TRUE(bob.shows(QStringLiteral("爱丽丝 要给您发送文件：")));
    EXPECT_TRUE(bob.shows(QStringLiteral("季度报告.bin（2.0 MB）")));
    EXPECT_TRUE(bob.shows(QStringLiteral("等待您的回应...")));
    EXPECT_TRUE(bob.shows(QStringLiteral(">接受</a>　<a href=\"zamtrel:TFSaveAs_")));

    bob.click(QStringLiteral("TFAccept_") + bob.files->LastId());
    EXPECT_TRUE(bob.shows(QStringLiteral("正在建立连接...")));
    EXPECT_TRUE(bob.shows(QStringLiteral(">中断</a>")));
    ASSERT_TRUE(waitFor(
        [&] { return alice.shows(QStringLiteral("发送完毕</div>")) && bob.shows(QStringLiteral("处接收了")); }, 60000))
        << alice.informed.join(";").toStdString() << bob.informed.join(";").toStdString();
    const QString target = QDir(b.inbox.path()).filePath(QStringLiteral("季度报告.bin"));
    EXPECT_EQ(md5File(target), md5File(path));
    EXPECT_TRUE(alice.shows(QStringLiteral("文件 ") + path + QStringLiteral(" 发送完毕")));
    EXPECT_TRUE(alice.shows(QStringLiteral("文件发送完毕")));
    EXPECT_TRUE(bob.shows(QStringLiteral("您成功的从 爱丽丝 处接收了 ")));
    EXPECT_TRUE(bob.shows(QStringLiteral("已完成")));
    EXPECT_EQ(alice.records, QStringList{QStringLiteral("您成功的发送了文件： ") + path});
    EXPECT_EQ(bob.records, QStringList{QStringLiteral("您成功的从 爱丽丝 处接收了文件： ") + target});
    EXPECT_TRUE(alice.informed.isEmpty());
    EXPECT_TRUE(bob.informed.isEmpty());
    // The ended missions leave the windows and their transfers leave the clients.
    ASSERT_TRUE(waitFor([&] { return alice.files->Count() == 0 && bob.files->Count() == 0; }));
    EXPECT_TRUE(
        waitFor([&] { return a.client->Transmitters().Ids().empty() && b.client->Transmitters().Ids().empty(); }));
}

TEST_F(ChatFileMissions, SaveAsPutsTheFileWhereTheUserChoseWithTheOfferedExtension)
{
    openWindows();
    const QString path = makeFile(source.filePath(QStringLiteral("photo.jpg")), 300000, 8);
    ASSERT_TRUE(offer(path));
    QTemporaryDir other;
    bob.saveAs = QDir(other.path()).filePath(QStringLiteral("假期"));
    bob.click(QStringLiteral("TFSaveAs_") + bob.files->LastId());
    ASSERT_TRUE(waitFor([&] { return bob.shows(QStringLiteral("处接收了")); }, 60000))
        << bob.informed.join(";").toStdString();
    EXPECT_EQ(md5File(bob.saveAs + QStringLiteral(".jpg")), md5File(path));
    EXPECT_FALSE(QFile::exists(QDir(b.inbox.path()).filePath(QStringLiteral("photo.jpg"))));
}

TEST_F(ChatFileMissions, ARefusalShowsOnBothSidesAndNothingIsWritten)
{
    openWindows();
    const QString path = makeFile(source.filePath(QStringLiteral("r.bin")), 5000, 9);
    ASSERT_TRUE(offer(path));
    bob.click(QStringLiteral("TFDecline_") + bob.files->LastId());
    EXPECT_TRUE(bob.shows(QStringLiteral("您已拒绝接受此文件")));
    EXPECT_TRUE(bob.shows(QStringLiteral("<font color=\"#990000\">已拒绝</font>")));
    ASSERT_TRUE(waitFor([&] { return alice.shows(QStringLiteral("对方拒绝接受此文件")); }));
    EXPECT_TRUE(alice.shows(QStringLiteral("已被拒绝")));
    EXPECT_TRUE(alice.shows(QStringLiteral("鲍勃 拒绝接受文件：") + path));
    // The refusing side writes no notice line of its own.
    EXPECT_FALSE(bob.shows(QStringLiteral(" 拒绝接受文件：")));
    EXPECT_TRUE(QDir(b.inbox.path()).isEmpty());
    ASSERT_TRUE(waitFor([&] { return alice.files->Count() == 0 && bob.files->Count() == 0; }));
    // A click on the ended mission's link does nothing.
    bob.click(QStringLiteral("TFAccept_") + bob.files->LastId());
    EXPECT_TRUE(bob.informed.isEmpty());
}

TEST_F(ChatFileMissions, TheSafetyLevelRefusesProgramsAtOnce)
{
    struct Case
    {
        int level;
        const char *name;
        bool refused;
    };
    const Case cases[] = {{1, "SETUP.exe", true},
                          {1, "tool.COM", true},
                          {1, "setup.exe.txt", false},
                          {0, "note.txt", true},
                          {2, "run.exe", false}};
    openWindows();
    for (const Case &c : cases) {
        safeLevel = c.level;
        const QString path = makeFile(source.filePath(QString::fromLatin1(c.name)), 100, 1);
        const int refusalsBefore = alice.shown().count(QStringLiteral("对方拒绝接受此文件"));
        ASSERT_TRUE(offer(path)) << c.name;
        if (c.refused)
            EXPECT_TRUE(waitFor([&] {
                return alice.shown().count(QStringLiteral("对方拒绝接受此文件")) > refusalsBefore;
            })) << c.name;
        else
            EXPECT_EQ(bob.files->Count(), 1) << c.name;
        alice.files->CancelAll();
        bob.files->CancelAll();
    }
    safeLevel = 2;
}

TEST_F(ChatFileMissions, CancelAndStopFromEitherSide)
{
    // The blocks never arrive, so an accepted transfer stays running until someone stops it.
    dropRelayed({65});
    openWindows();
    const QString path = makeFile(source.filePath(QStringLiteral("c.bin")), 100000, 3);

    // Withdrawn before the answer.
    ASSERT_TRUE(offer(path));
    alice.click(QStringLiteral("TFCancel_") + alice.files->LastId());
    EXPECT_TRUE(alice.shows(QStringLiteral("您已取消发送此文件")));
    ASSERT_TRUE(waitFor([&] { return bob.shows(QStringLiteral("对方已取消发送此文件")); }));
    EXPECT_TRUE(bob.shows(QStringLiteral("爱丽丝 取消了发送文件：c.bin")));

    // Stopped by the receiver while it runs.
    ASSERT_TRUE(offer(path));
    bob.click(QStringLiteral("TFAccept_") + bob.files->LastId());
    ASSERT_TRUE(waitFor([&] { return alice.shown().count(QStringLiteral("正在建立连接...")) == 1; }));
    bob.click(QStringLiteral("TFStop_") + bob.files->LastId());
    EXPECT_TRUE(bob.shows(QStringLiteral("您中断了此文件的传输")));
    EXPECT_FALSE(bob.shows(QStringLiteral(" 中断了传输文件：")));
    ASSERT_TRUE(waitFor([&] { return alice.shows(QStringLiteral("对方中断了此文件的传输")); }));
    EXPECT_TRUE(alice.shows(QStringLiteral("鲍勃 中断了传输文件：") + path));

    // Stopped by the sender while it runs.
    ASSERT_TRUE(offer(path));
    bob.click(QStringLiteral("TFAccept_") + bob.files->LastId());
    ASSERT_TRUE(waitFor([&] { return alice.shown().count(QStringLiteral("正在建立连接...")) == 2; }));
    alice.click(QStringLiteral("TFStop_") + alice.files->LastId());
    ASSERT_TRUE(waitFor([&] { return bob.shows(QStringLiteral("爱丽丝 中断了传输文件：c.bin")); }));
    EXPECT_FALSE(QFile::exists(QDir(b.inbox.path()).filePath(QStringLiteral("c.bin"))));
    ASSERT_TRUE(waitFor([&] { return alice.files->Count() == 0 && bob.files->Count() == 0; }));
}

TEST_F(ChatFileMissions, ClosingAWindowEndsItsTransfersOnTheOtherSide)
{
    dropRelayed({65});
    openWindows();
    const QString path = makeFile(source.filePath(QStringLiteral("w.bin")), 1000, 4);
    ASSERT_TRUE(offer(path));
    alice.files.reset(); // the window closes with its offer waiting
    ASSERT_TRUE(waitFor([&] { return bob.shows(QStringLiteral("对方已取消发送此文件")); }));
}

TEST_F(ChatFileMissions, AFolderSentFromOneWindowArrivesInTheDownloadFolder)
{
    openWindows();
    QDir(source.path()).mkpath(QStringLiteral("相册/2024"));
    const QString root = source.filePath(QStringLiteral("相册"));
    makeFile(root + QStringLiteral("/a.bin"), 70000, 5);
    makeFile(root + QStringLiteral("/2024/b.bin"), 1234, 6);
    ASSERT_TRUE(alice.files->SendFolder(root));
    EXPECT_TRUE(alice.shows(QStringLiteral("您要给 鲍勃 发送文件夹：相册")));
    // The receiver sees which folder comes.
    ASSERT_TRUE(waitFor([&] { return bob.shows(QStringLiteral("要给您发送文件夹：相册（")); }));
    const QString folderId = QStringLiteral("F") + bob.files->LastId();
    bob.click(QStringLiteral("FDAccept_") + folderId);
    EXPECT_TRUE(bob.shows(QStringLiteral("FolderAnswer_") + folderId)) << "the answered links are replaced";
    ASSERT_TRUE(waitFor([&] { return alice.shows(QStringLiteral("文件夹 相册 发送完毕")); }, 60000))
        << bob.informed.join(";").toStdString();
    ASSERT_TRUE(waitFor([&] { return bob.shows(QStringLiteral("文件夹 相册（")); }, 60000));
    // Finished: neither side keeps a live stop link.
    for (const Window *w : {&alice, &bob}) {
        EXPECT_GE(w->page.Scripts.filter(QStringLiteral("FolderLinks_")).size(), 2);
        EXPECT_TRUE(w->shows(QStringLiteral("已完成")));
    }
    EXPECT_EQ(md5File(b.inbox.filePath(QStringLiteral("相册/2024/b.bin"))), md5File(root + "/2024/b.bin"));
    EXPECT_EQ(md5File(b.inbox.filePath(QStringLiteral("相册/a.bin"))), md5File(root + "/a.bin"));

    // A folder that is not there is reported, not offered.
    EXPECT_FALSE(alice.files->SendFolder(source.filePath(QStringLiteral("没有"))));
    ASSERT_EQ(alice.informed.size(), 1);
    EXPECT_TRUE(alice.informed.front().startsWith(QStringLiteral("发送文件时出错:")));
}

TEST(ChatFileMissionTexts, SizesSpeedsAndProgress)
{
    using namespace zam::app::filehtml;
    EXPECT_EQ(SizeText(1048576), QStringLiteral("1024 KB"));
    EXPECT_EQ(SizeText(1048577), QStringLiteral("1.0 MB"));
    EXPECT_EQ(SizeText(1024), QStringLiteral("1024 字节"));
    EXPECT_EQ(SpeedText(1000), QStringLiteral("1000 字节/秒"));
    EXPECT_EQ(SpeedText(1001), QStringLiteral("1.0 KB/秒"));
    EXPECT_EQ(SpeedText(1500000), QStringLiteral("1.5 MB/秒"));
    EXPECT_EQ(ProgressText(600, 100000, 1000), QStringLiteral("已传输 600 字节，剩余 97 KB，速度 1000 字节/秒"));
    EXPECT_TRUE(ProgressText(99500, 100000, 0).startsWith(QStringLiteral("已传输 97 KB，剩余 500 字节")));
    EXPECT_EQ(Percent(int64_t(5) << 40, int64_t(10) << 40), 50);
    EXPECT_EQ(Percent(INT64_MAX, INT64_MAX), 100);
    EXPECT_EQ(Percent(1, 0), 0);
}

TEST(ChatFileMissionTexts, NamesFromThePeerAreEscapedInThePanel)
{
    using namespace zam::app::filehtml;
    const QString panel =
        PanelHtml("7", true, QStringLiteral("<b>x</b>"), QStringLiteral("\"><script>a()</script>.txt"), 10, {});
    EXPECT_FALSE(panel.contains(QStringLiteral("<script")));
    EXPECT_FALSE(panel.contains(QStringLiteral("<b>x")));
    EXPECT_TRUE(panel.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt; 要给您发送文件：")));
}

// A received file's link opens it through the desktop; whatever the desktop would run instead of show asks first,
// and a "no" opens nothing. Names the desktop runs by their kind ask in any case; other names by the execute bit.
TEST(ChatFileMissionOpening, EveryKindTheDesktopMayRunAsksBeforeOpening)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RecordingHtmlView page;
    TChatView view(page);
    view.PageReady();
    QStringList opened, asked;
    bool answer = false;
    TFileMissionHooks hooks;
    hooks.Open = [&](const QString &path) { opened << path; };
    hooks.ConfirmProgram = [&](const QString &text) {
        asked << text;
        return answer;
    };
    TFileMissions files(view, QStringLiteral("li"), std::move(hooks));
    files.AddLinks(view.Links());

    const struct
    {
        const char *name;
        bool executable;
        bool asks;
    } cases[] = {
        {"setup.exe", false, true},      {"SETUP.EXE", false, true},     {"tool.com", false, true},
        {"打开我.desktop", false, true}, {"app.jar", false, true},       {"install.sh", false, true},
        {"run.py", false, true},         {"Tool.AppImage", false, true}, {"tool.appimage", false, true},
        {"driver.run", false, true},     {"report.txt.sh", false, true}, {"noname", true, true},
        {"picture.png", true, true},     {"报告.txt", false, false},     {"picture.png.bak", false, false},
        {"shell.sh.txt", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
        if (c.executable)
            perms |= QFile::ExeOwner;
        ASSERT_TRUE(QFile::setPermissions(path, perms));

        // As a mission of the window had written it.
        files.NoteWritten(path);
        for (const bool yes : {false, true}) {
            asked.clear();
            opened.clear();
            answer = yes;
            ASSERT_TRUE(view.DispatchCommand(QStringLiteral("File://_") + path));
            EXPECT_EQ(asked, c.asks ? QStringList{OpenProgramQuestion} : QStringList{});
            EXPECT_EQ(opened, (!c.asks || yes) ? QStringList{path} : QStringList{}) << "answer " << yes;
        }
    }
}

// The notice links open only what a mission of the window wrote: a link that came into the view some other way (a
// message, a forged panel) opens no other file or folder on this disk, nor a written file that is gone.
TEST(ChatFileMissionOpening, LinksOpenOnlyFilesTheWindowsMissionsWrote)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RecordingHtmlView page;
    TChatView view(page);
    view.PageReady();
    QStringList opened;
    TFileMissionHooks hooks;
    hooks.Open = [&](const QString &path) { opened << path; };
    TFileMissions files(view, QStringLiteral("li"), std::move(hooks));
    files.AddLinks(view.Links());
    const QString written = dir.filePath(QStringLiteral("收到的.txt"));
    const QString other = dir.filePath(QStringLiteral("别的.txt"));
    const QString gone = dir.filePath(QStringLiteral("没了.txt"));
    for (const QString &path : {written, other, gone}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    files.NoteWritten(written);
    files.NoteWritten(gone);
    ASSERT_TRUE(QFile::remove(gone));

    const struct
    {
        QString link;
        QStringList opens;
    } cases[] = {
        {"File://_" + written, {written}},
        {"Path://_" + written, {dir.path()}},
        {"File://_" + dir.path() + "/sub/../收到的.txt", {written}},
        {"File://_" + other, {}},
        {"Path://_" + other, {}},
        {"File://_/etc/passwd", {}},
        {"Path://_/etc/passwd", {}},
        {"File://_" + dir.path(), {}},
        {"File://_" + gone, {}},
        {"File://_", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        opened.clear();
        view.DispatchCommand(c.link);
        EXPECT_EQ(opened, c.opens);
    }
}

// An offline mission's panel HTML as our view takes it: its links become command links of the view and its
// Windows-style picture paths the program's pictures; web addresses stay web links.
TEST(OfflineMissionHtml, LinksBecomeCommandsAndPicturesTheProgramsOwn)
{
    const QString out = OfflineHtmlForView(
        "<img id=\"Image_1\" src=\"\\Images\\File.gif\" width=\"16\"> <a href=\"NAccept_1\" title=\"t\">接受</a>"
        "<a href=\"about:blankPath://_/tmp/a&amp;b.txt\" >打开所在文件夹</a><a href=\"http://example.com/x\">w</a>");
    EXPECT_TRUE(out.contains("src=\"Images/File.gif\"")) << out.toStdString();
    EXPECT_TRUE(out.contains("href=\"" + html::CommandAttr("NAccept_1") + "\"")) << out.toStdString();
    EXPECT_FALSE(out.contains("about:blank")) << out.toStdString();
    EXPECT_TRUE(out.contains("href=\"http://example.com/x\"")) << out.toStdString();
    EXPECT_EQ(OfflinePictureForView("\\Images\\Small\\SMS.bmp"), "Images/Small/SMS.bmp");
    EXPECT_EQ(OfflinePictureForView("/home/u/FileExtImages/TXT.ICO"), "/home/u/FileExtImages/TXT.ICO");
}

// The sender turned a waiting offer into an offline file: the panel says so, its links go and the mission ends; an
// id that no mission carries changes nothing.
TEST(ChatFileMissionOffline, ASwitchToOfflineEndsTheWaitingOffer)
{
    RecordingHtmlView page;
    TChatView view(page);
    view.PageReady();
    TFileMissionHooks hooks;
    hooks.Transfers = [] { return nullptr; };
    TFileMissions files(view, QStringLiteral("li"), std::move(hooks));
    files.AddLinks(view.Links());
    files.Offered(std::make_shared<TSendFileRequestInfo>("li", 0, 4711, 10, "a.txt", QString(32, '0'), QString()));
    ASSERT_EQ(files.OpenCount(), 1);
    files.SwitchedToOffline(4712);
    EXPECT_EQ(files.OpenCount(), 1);
    page.Clear();
    files.SwitchedToOffline(4711);
    EXPECT_EQ(files.OpenCount(), 0);
    const QString shown = page.Scripts.join('\n');
    EXPECT_TRUE(shown.contains(QStringLiteral("对方已经转用离线方式发送此文件"))) << shown.toStdString();
    EXPECT_FALSE(view.DispatchCommand(QStringLiteral("TFAccept_") + files.LastId()) && files.OpenCount() != 0);
}
