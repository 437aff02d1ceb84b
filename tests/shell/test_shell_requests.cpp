// The requests of other processes and the automation operations, called directly.
#include "ShellFakes.h"

#include "base/IniFile.h"
#include "common/TestUtil.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace shelltest;

// The fixture puts one ShellRequests in front of fakes that record what it asks of them: a test
// makes a request, then reads what was shown, opened, saved or sent to the team window. The member
// order matters, because requests is built last, from references to the fakes and from a path
// inside tmp. A new fixture is built for each test, so no recorded call carries over.
class Requests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        picture = tmp.filePath("smile.face.png");
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(Qt::yellow);
        ASSERT_TRUE(img.save(picture));
        // Team 42 is the one with a window; the tests use other numbers for a team without one.
        chats.teams["42"] = &team;
    }

    QTemporaryDir tmp;
    QString picture;
    FakeClient client;
    FakeChats chats;
    FakeMain main;
    FakeUi ui;
    FakeTeamWindow team;
    ShellRequests requests{client, main, chats, main, ui, tmp.filePath("UserCache.ini")};
};

TEST(RequestSafety, OnlyRegularPictureFilesOfBoundedSize)
{
    QTemporaryDir tmp;
    const QString text = tmp.filePath("a.png");
    zamtest::writeFile(text, "not a picture");
    EXPECT_FALSE(IsAcceptablePictureFile(text)) << "content decides, not the name";
    EXPECT_FALSE(IsAcceptablePictureFile(tmp.path())) << "a folder";
    // Reading this device never ends, so it has to be turned down by its kind and not by reading
    // it through.
    EXPECT_FALSE(IsAcceptablePictureFile("/dev/zero"));
    EXPECT_FALSE(IsAcceptablePictureFile(tmp.filePath("missing.png")));
    const QString big = tmp.filePath("big.bmp");
    QImage(2500, 1200, QImage::Format_RGB32).save(big); // 9 MB as a 24-bit bitmap
    EXPECT_FALSE(IsAcceptablePictureFile(big));
    const QString small = tmp.filePath("s.bmp");
    QImage(10, 10, QImage::Format_RGB32).save(small);
    EXPECT_TRUE(IsAcceptablePictureFile(small));
}

TEST(RequestSafety, CacheKeysLoseWhatWouldBreakTheIniFile)
{
    EXPECT_EQ(SanitizeCacheKey("bob"), "bob");
    // The outer blanks, the line breaks, the brackets and the equals sign go, so the text can
    // neither start a section nor add a key.
    EXPECT_EQ(SanitizeCacheKey(" bob\r\n[Other]\nx=1 "), "bobOtherx1");
    EXPECT_EQ(SanitizeCacheKey("a\tb"), "ab");
    EXPECT_EQ(SanitizeCacheKey(QString(1000, 'x')).size(), 256);
}

TEST_F(Requests, AddFaceNeedsALoginAndAPicture)
{
    // Both conditions fail here, and the silence shows that the file is checked before the login.
    EXPECT_FALSE(requests.AddFaceFromFile(tmp.filePath("missing.png"), true));
    EXPECT_TRUE(ui.shown.isEmpty()) << "a missing file is ignored silently";
    EXPECT_FALSE(requests.AddFaceFromFile(picture, true));
    EXPECT_EQ(ui.shown, QStringList({"提示: 您还未登录，请先登录至服务器!"}));
    EXPECT_EQ(main.activations, 0);

    client.logIn();
    EXPECT_TRUE(requests.AddFaceFromFile(picture, true));
    EXPECT_EQ(main.activations, 1);
    // The name loses every occurrence of the extension; the shortcut is its first eight characters.
    EXPECT_EQ(chats.faceDialogs, QStringList({picture + "|smile.face|smile.fa"}));
    ASSERT_EQ(main.faces.FaceList.size(), 1u);
    EXPECT_EQ(main.faces.FaceCategories, QStringList({"未分组表情"}));
    EXPECT_EQ(main.faceSaves, 1);
    EXPECT_EQ(ui.shown.last(), "提示: 表情添加成功");

    chats.cancelFaceDialog = true;
    // True after a cancelled dialog: the result says that the request was accepted, not that a
    // face was saved.
    EXPECT_TRUE(requests.AddFaceFromFile(picture, true));
    EXPECT_EQ(main.faceSaves, 1);
}

TEST_F(Requests, CaptionLookupWritesUserCache)
{
    client.captions["bob"] = "鲍勃";
    requests.CacheUserCaption("bob");
    requests.CacheUserCaption("carol");
    requests.CacheUserCaption("x\n[Evil]\nkey=v");
    zam::IniFile ini(tmp.filePath("UserCache.ini"));
    EXPECT_EQ(ini.readString("Cache", "bob"), "鲍勃");
    EXPECT_TRUE(ini.hasKey("Cache", "carol"));
    // The default "unset" would come back for a missing key, so the empty text proves that a user
    // without a caption is stored with an empty value.
    EXPECT_EQ(ini.readString("Cache", "carol", "unset"), "");
    EXPECT_FALSE(ini.hasSection("Evil"));
    EXPECT_EQ(ini.sections(), QStringList({"Cache"}));
}

TEST_F(Requests, TeamPageOfferGoesToThePageAsJson)
{
    client.logIn();
    const QString chosen = tmp.filePath("报告 \"终\".txt");
    zamtest::writeFile(chosen, "12345");
    ui.chosenFile = chosen;
    requests.OfferFileToTeam("x,42,bob");
    EXPECT_TRUE(team.calls.isEmpty()) << "another user's request does nothing";
    requests.OfferFileToTeam("x,42");
    EXPECT_TRUE(team.calls.isEmpty()) << "no login name: nothing";
    // Pasted into a script call, the quote and bracket would end it early; as a JSON string the
    // text must arrive whole. The second field gives the team and the third the user, compared
    // ignoring case, while the fourth changes nothing.
    const QString payload = "p\");alert(1);//,42,ALICE,more";
    requests.OfferFileToTeam(payload);
    ASSERT_EQ(team.calls.size(), 1);
    ASSERT_TRUE(team.calls[0].startsWith("ReadyToUpload "));
    // "ReadyToUpload " is 14 characters long, and the rest is the JSON array of request, file path
    // and file size in bytes.
    const QJsonArray args = QJsonDocument::fromJson(team.calls[0].mid(14).toUtf8()).array();
    ASSERT_EQ(args.size(), 3);
    EXPECT_EQ(args[0].toString(), payload);
    EXPECT_EQ(args[1].toString(), chosen);
    EXPECT_EQ(args[2].toInt(), 5);
    requests.OfferFileToTeam("x,7,alice");
    EXPECT_EQ(ui.shown.last(), "错误: 无法上传文件，您已不是此群的成员！");
    ui.chosenFile.clear();
    requests.OfferFileToTeam("x,42,alice");
    EXPECT_EQ(team.calls.size(), 1) << "cancelled";
}

TEST_F(Requests, StopAndStartTeamUploads)
{
    requests.StopTeamUpload("x,42,alice");
    EXPECT_EQ(team.stops, QStringList({"x,42,alice"}));
    requests.StopTeamUpload("x,9,alice");
    requests.StopTeamUpload("x,42,bob");
    EXPECT_EQ(team.stops.size(), 1);

    const QString file = tmp.filePath("up.bin");
    zamtest::writeFile(file, "abc");
    // The first line is the request and the second the path of the file; the window gets the
    // request, the team number and the path.
    requests.StartTeamUpload("x,42,alice\n" + file);
    EXPECT_EQ(team.uploads, QStringList({"x,42,alice|42|" + file}));
    requests.StartTeamUpload("x,42,alice\n/dev/zero");
    EXPECT_EQ(team.uploads.size(), 1) << "only regular files";
    EXPECT_TRUE(ui.shown.last().startsWith("上传文件时出错: "));
    team.failUpload = true;
    requests.StartTeamUpload("x,42,alice\n" + file);
    EXPECT_EQ(ui.shown.last(), "上传文件时出错: 磁盘已满");
    // An unknown team is passed over silently here, whereas OfferFileToTeam reports it. The two
    // messages counted are those of the refused device and the full disk.
    requests.StartTeamUpload("x,43,alice\n" + file);
    EXPECT_EQ(ui.shown.size(), 2) << "no team window: nothing";
}

TEST_F(Requests, OpenChat)
{
    requests.OpenChat("bob");
    EXPECT_EQ(ui.shown.last(), "错误: 您还未登录,请先登录至服务器!");
    client.logIn();
    requests.OpenChat(" Alice ");
    EXPECT_EQ(ui.shown.last(), "错误: 对不起，不可以和自己对话!");
    requests.OpenChat(" bob ");
    EXPECT_EQ(chats.opened, QStringList({"bob"}));
    // The chat opens under the trimmed name, but the stranger request carries the text as it was
    // passed in.
    EXPECT_EQ(client.strangerRequests, QStringList({" bob "}));
    main.locked = true;
    requests.OpenChat("carol");
    EXPECT_EQ(chats.opened.size(), 1) << "nothing opens while locked";
}

// These operations return an error text, or nullopt on success. Bringing the main window forward
// needs no login; opening a chat or adding a face does.
TEST_F(Requests, AutomationOperations)
{
    EXPECT_EQ(requests.AutomationOpenTalkingForm("bob"), ShellRequests::NotLoggedInText());
    EXPECT_EQ(requests.AutomationAddFace(picture), ShellRequests::NotLoggedInText());
    requests.AutomationActiveMainForm();
    EXPECT_EQ(main.activations, 1);
    client.logIn();
    EXPECT_EQ(requests.AutomationOpenTalkingForm("ALICE"), ShellRequests::SelfChatText());
    EXPECT_EQ(requests.AutomationOpenTalkingForm(" bob "), std::nullopt);
    EXPECT_EQ(chats.opened, QStringList({"bob"}));
    EXPECT_EQ(client.strangerRequests, QStringList({" bob "}));
    // A missing file gives a text here, while AddFaceFromFile just returns false.
    EXPECT_TRUE(requests.AutomationAddFace(tmp.filePath("none.png")).has_value());
    EXPECT_EQ(requests.AutomationAddFace(picture), std::nullopt);
    EXPECT_EQ(main.faceSaves, 1);
    main.locked = true;
    EXPECT_EQ(requests.AutomationOpenTalkingForm("carol"), ShellRequests::LockedText());
    EXPECT_EQ(chats.opened.size(), 1);
}
