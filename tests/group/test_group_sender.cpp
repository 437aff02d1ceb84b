// What the program sends to the group service, against the real socket.io 0.9 server: every event as the service
// receives it, a join request answered by the group's manager, and team lines whose pictures go up and come down
// through the picture port.

#include "GroupLiveFixture.h"

#include "base/Digests.h"
#include "client/group/GroupSender.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <functional>

namespace {

// Gives the live-service tests one sender per client, plus helpers that make pictures, put files
// into the service directly and read back what the service received.
class GroupSender : public GroupLive
{
protected:
    // The sender of one client, with its own received-faces folder.
    std::unique_ptr<TWebGroupSender> senderOf(GroupTestClient &c)
    {
        // The sender asks for the group through this function instead of holding a pointer. The
        // function refers to the client, so the client must outlive the sender.
        auto s = std::make_unique<TWebGroupSender>([&c] { return c.group.get(); });
        // The folder name contains the login, so what alice and bob receive in one test stays
        // apart.
        s->SetPictureService(QStringLiteral("127.0.0.1"), server->imagePort(), dir.filePath(c.login + "-faces"));
        return s;
    }

    // Gives the arguments of the newest event of that name, or an empty object when fewer than
    // atLeast have arrived, so that the caller's comparison fails. Pass at least 1: with 0 and no
    // events, last() would be called on an empty list.
    QJsonObject lastArgs(const QString &login, const QString &name, int atLeast)
    {
        const QJsonArray list = server->received(login, name, atLeast);
        return list.size() >= atLeast ? list.last().toObject()["args"].toObject() : QJsonObject{};
    }

    // Writes a real 40 by 30 PNG of one colour and returns its path, or an empty path if saving
    // fails. The folder is made first because QImage::save creates none.
    QString picture(const QString &name, const QColor &colour)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath("send/" + name);
        QDir().mkpath(dir.filePath("send"));
        return image.save(path, "PNG") ? path : QString();
    }

    // Puts bytes into the service's picture store as a hostile peer could, and returns their hash.
    QString store(const QByteArray &bytes)
    {
        // The picture is stored under the MD5 of its bytes. Posting it here goes round
        // TWebGroupSender, whose own checks would stop files that the tests want on the service.
        const QString hash = zam::StringToMD5Hex(bytes);
        QUrl url(QStringLiteral("http://127.0.0.1:%1/upload").arg(server->imagePort()));
        url.setQuery(QUrlQuery{{"hash", hash}, {"groupid", "1000"}, {"file", "x"}});
        QNetworkAccessManager http;
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        QNetworkReply *reply = http.post(request, bytes);
        waitFor([&] { return reply->isFinished(); }, 10000);
        // The result is read before the reply is deleted.
        const bool ok = reply->error() == QNetworkReply::NoError;
        delete reply;
        return ok ? hash : QString();
    }

    // Files a picture folder holds, hidden ones (parts of downloads) included.
    static QStringList filesIn(const QString &folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden);
    }
};

TEST_F(GroupSender, EveryEventReachesTheServiceAsTheServiceReadsIt)
{
    GroupTestClient &alice = client("alice");
    ASSERT_TRUE(hasGroupInfo(alice));
    auto sender = senderOf(alice);
    TWebGroupSender &s = *sender;

    // One step of the sequence: the event name the service should record, the call that causes it,
    // and the exact arguments expected.
    struct Case
    {
        const char *event;
        std::function<void()> send;
        QJsonObject args;
    };
    // In this order: the last ones remove group 2000 and end the subscription.
    const std::vector<Case> cases = {
        {"group.subscribe", [&] { s.SendWebGroupSubscribe(); }, {{"id", "alice"}}},
        {"group.info", [&] { s.RequestWebGroupInfo("2000"); },
         {{"id", ""}, {"groups", QJsonArray{QJsonObject{{"id", "2000"}, {"version", 0}}}}}},
        {"group.member.add", [&] { s.SendWebGroupMemberAdd("1000", {"dave", "erin"}); },
         {{"id", "1000"}, {"users", QJsonArray{"dave", "erin"}}}},
        // An invitation list starts with the own user, who is no new member.
        {"group.member.add", [&] { s.SendWebGroupInvite("1000", {"alice", "frank", "gina"}); },
         {{"id", "1000"}, {"users", QJsonArray{"frank", "gina"}}}},
        {"group.member.remove", [&] { s.SendWebGroupMemberRemove("1000", {"frank", "gina"}); },
         {{"id", "1000"}, {"users", QJsonArray{"frank", "gina"}}}},
        {"group.member.update", [&] { s.SendWebGroupMemberUpdate("1000", "1", "小爱\"}]"); },
         {{"id", "1000"}, {"users", QJsonArray{QJsonObject{{"id", "1"}, {"alias", "小爱\"}]"}}}}}},
        {"group.manager.add", [&] { s.SendWebGroupManagerAdd("1000", "bob"); },
         {{"id", "1000"}, {"managers", QJsonArray{"bob"}}}},
        {"group.manager.remove", [&] { s.SendWebGroupManagerRemove("1000", "bob"); },
         {{"id", "1000"}, {"managers", QJsonArray{"bob"}}}},
        // Typed line breaks travel escaped; a typed backslash-r-backslash-n keeps its own form.
        {"group.update", [&] { s.SendWebGroupUpdate("1000", "第一行\r\n第二行", "a\\r\\nb", "新名", 2); },
         {{"id", "1000"},
          {"group", QJsonObject{{"intro", "第一行\\r\\n第二行"}, {"notice", "a[\\r][\\n]b"}, {"name", "新名"},
                                {"auth", 2}}}}},
        {"group.search", [&] { s.SendWebGroupSearch("研发", "", "", "alice"); },
         {{"keyword", "研发"}, {"name", ""}, {"groupid", ""}, {"creator", "alice"}}},
        {"group.member.apply", [&] { EXPECT_EQ(s.SendWebGroupApply("3000", "请加我"), QString()); },
         {{"id", ""}, {"groupid", "3000"}, {"userid", "alice"}, {"msg", "请加我"}}},
        {"group.member.apply.confirm.reply", [&] { s.SendWebGroupApplyReply("2000", "zed", "好", 1); },
         {{"id", ""}, {"groupid", "2000"}, {"userid", "zed"}, {"ret", 1}, {"msg", "好"}}},
        {"group.member.leave", [&] { s.SendWebGroupLeave("2000", "alice"); }, {{"id", "2000"}, {"userid", "alice"}}},
        {"group.remove", [&] { s.SendWebGroupRemove("2000"); }, {{"id", "2000"}}},
        {"group.unsubscribe", [&] { s.SendWebGroupUnsubscribe(); }, {{"id", "alice"}}},
    };
    for (const Case &c : cases) {
        // The service files an unsubscription under no login.
        const QString login = QLatin1String(c.event) == "group.unsubscribe" ? QString() : QStringLiteral("alice");
        // Some events occur twice, so the number already recorded is taken before the call. For
        // the invitation, before is 1 from the earlier group.member.add; waiting for the second
        // event keeps the first from being compared by mistake.
        const int before = server->received(login, c.event, 0, 0).size();
        c.send();
        // Whole objects are compared, so an extra or missing key fails as much as a wrong value.
        EXPECT_EQ(lastArgs(login, c.event, before + 1), c.args) << c.event;
    }
}

TEST_F(GroupSender, NothingGoesOutWithoutAnOpenConnection)
{
    TGroup *current = nullptr;
    // current is captured by reference: the assignment further down switches this same sender from
    // no group at all to alice's group.
    TWebGroupSender s([&] { return current; });
    s.SendWebGroupRemove("1000");
    // A line reports through sent whether it went out, so the caller can tell that it did not.
    EXPECT_FALSE(s.SendWebGroupSay("1000", "x", {"宋体", "10", "clBlack", ""}).sent);

    GroupTestClient &alice = client("alice");
    ASSERT_TRUE(hasGroupInfo(alice));
    current = alice.group.get();
    // The group object still exists after this, so the second half covers a closed connection and
    // not a missing object.
    alice.group->Disconnect();
    s.SendWebGroupRemove("1000");
    EXPECT_FALSE(s.SendWebGroupSay("1000", "x", {"宋体", "10", "clBlack", ""}).sent);
    // The removal call hands nothing back to check, so the proof is taken from the service: had
    // either request got through, group 1000 would be gone.
    EXPECT_TRUE(server->group("1000").contains("name")) << "the group is still there";
}

TEST_F(GroupSender, AJoinRequestIsAnsweredByTheManager)
{
    GroupTestClient &alice = client("alice");
    GroupTestClient &bob = client("bob");
    GroupTestClient &zed = client("zed");
    ASSERT_TRUE(hasGroupInfo(alice));
    ASSERT_TRUE(hasGroupInfo(bob));
    ASSERT_TRUE(zed.waitReady(1));
    auto aliceSends = senderOf(alice);
    auto zedSends = senderOf(zed);

    // A group already in the list is refused before anything is sent.
    EXPECT_EQ(zedSends->SendWebGroupApply("2000", "again"), QStringLiteral("2000 已在群组列表中"));
    // An empty text means that the request was sent; a refusal comes back as the text to show.
    EXPECT_EQ(zedSends->SendWebGroupApply("1000", "请加我"), QString());
    // The refused request was made first, so if it had been sent there would be two entries here.
    const QJsonArray applies = server->received("zed", "group.member.apply", 1);
    ASSERT_EQ(applies.size(), 1) << "only the request for the new group went out";
    EXPECT_EQ(applies[0].toObject()["args"].toObject()["groupid"].toString(), "1000");

    // The test form records its calls as text with their arguments, which lets one comparison
    // check the method and its values together.
    ASSERT_TRUE(waitFor([&] { return alice.form.calls.contains("WebGroupApplyReceived(1000,zed,请加我)"); }, 10000))
        << alice.form.calls.join(' ').toStdString();
    // The 0 at the end accepts the request: zed's form then gets "accepted" along with the
    // manager's words.
    aliceSends->SendWebGroupApplyReply("1000", "zed", "欢迎", 0);
    ASSERT_TRUE(waitFor([&] { return zed.form.calls.contains("JoinTeamResponse(1000,管理员,欢迎,accepted)"); }, 10000))
        << zed.form.calls.join(' ').toStdString();
    // zed has no team 1000 until the service adds it, so the pointer is tested before the members
    // are counted.
    ASSERT_TRUE(waitFor([&] { return zed.team("1000") && zed.team("1000")->Members().size() == 4; }, 10000));
    // bob took no part in the exchange, yet his list must grow to four members as well.
    ASSERT_TRUE(waitFor([&] { return bob.team("1000")->Members().size() == 4; }, 10000));
}

TEST_F(GroupSender, ALineAndItsPictureReachTheOtherMember)
{
    GroupTestClient &alice = client("alice");
    GroupTestClient &bob = client("bob");
    ASSERT_TRUE(hasGroupInfo(alice));
    ASSERT_TRUE(hasGroupInfo(bob));
    auto aliceSends = senderOf(alice);
    auto bobSends = senderOf(bob);
    // The callbacks below fill these lists while waitFor runs. Errors of both directions go into
    // failures, so a wait ends at once on an error and the assertion after it can print the
    // reason.
    QStringList uploaded, downloaded, failures;
    // The main window's side: a picture the service lacks goes up; one the members may fetch comes down.
    alice.form.onUpload = [&](const QString &g, const QString &f, const QString &h) {
        // The callback gets a success flag, a path and an error text; only the one that fits the
        // flag is kept.
        aliceSends->UploadWebGroupFile(g, f, h, alice.form.lastUpload, [&](bool ok, const QString &p, const QString &e) {
            (ok ? uploaded : failures) << (ok ? p : e);
        });
    };
    bob.form.onDownload = [&](const QString &hash, const QString &name) {
        bobSends->DownloadWebGroupFile(hash, name, [&](bool ok, const QString &p, const QString &e) {
            (ok ? downloaded : failures) << (ok ? p : e);
        });
    };

    const QString face = picture("笑脸.png", Qt::red);
    ASSERT_FALSE(face.isEmpty());
    // The sender writes the hash in upper case, so the expected value is raised to match.
    const QString hash = zam::StringToMD5Hex(zamtest::readFile(face)).toUpper();
    const auto said = aliceSends->SendWebGroupSay("1000", "看图\r\n第二行", {"宋体", "10", "clRed", "fsBold"}, {face});
    EXPECT_TRUE(said.sent);
    EXPECT_EQ(said.refused, QStringList{});

    const QJsonObject say = lastArgs("alice", "group.say", 1);
    // The sender leaves id and timestamp empty. The line break travels in its escaped form, and
    // imgs carries only the file name and hash, not the local path or the bytes.
    EXPECT_EQ(say, (QJsonObject{{"id", ""},
                                {"groupid", "1000"},
                                {"sender", "alice"},
                                {"style", QJsonArray{"宋体", "10", "clRed", "fsBold"}},
                                {"msg", "看图\\r\\n第二行"},
                                {"timestamp", ""},
                                {"imgs", QJsonArray{QJsonObject{{"file", "笑脸.png"}, {"hash", hash}}}},
                                {"attachs", QJsonArray{}}}));

    // The service has no copy: it asks, the picture goes up, and the line's members are told under the line's id.
    ASSERT_TRUE(waitFor([&] { return !uploaded.isEmpty() || !failures.isEmpty(); }, 10000));
    // A finished upload reports the local path it was given, which here is the picture alice
    // attached.
    ASSERT_EQ(uploaded, QStringList{face}) << failures.join(' ').toStdString();
    // This event is fetched first but compared last, because the id it must carry is known only
    // from the line that bob receives.
    const QJsonObject file = lastArgs("alice", "group.file", 1);
    ASSERT_TRUE(waitFor([&] { return !bob.form.messages.empty(); }, 10000));
    EXPECT_EQ(bob.form.messages[0].text, "看图\r\n第二行");
    EXPECT_EQ(bob.form.messages[0].sender, "alice");
    // This check has to come before the comparison of ids, since two empty ids would be equal too.
    EXPECT_FALSE(bob.form.messages[0].id.isEmpty());
    EXPECT_EQ(file, (QJsonObject{{"id", bob.form.messages[0].id},
                                 {"groupid", "1000"},
                                 {"files", QJsonArray{QJsonObject{{"file", "笑脸.png"}, {"hash", hash}}}}}));

    ASSERT_TRUE(waitFor([&] { return !downloaded.isEmpty() || !failures.isEmpty(); }, 10000));
    ASSERT_EQ(downloaded, QStringList{dir.filePath("bob-faces/笑脸.png")}) << failures.join(' ').toStdString();
    // Comparing the bytes shows that the picture was passed on unchanged and not encoded anew.
    EXPECT_EQ(zamtest::readFile(downloaded[0]), zamtest::readFile(face));
    EXPECT_EQ(filesIn(dir.filePath("bob-faces")), QStringList{"笑脸.png"}) << "no part of the download is left";
}

TEST_F(GroupSender, PicturesTooLargeOrNoPicturesAreRefusedBothWays)
{
    GroupTestClient &alice = client("alice");
    GroupTestClient &bob = client("bob");
    ASSERT_TRUE(hasGroupInfo(alice));
    ASSERT_TRUE(hasGroupInfo(bob));
    auto aliceSends = senderOf(alice);
    auto bobSends = senderOf(bob);

    // A picture's header followed by more bytes than the limit allows, and a text named like a picture.
    QByteArray big("\x89PNG\r\n\x1a\n", 8);
    // The file is the limit plus the eight bytes of the PNG signature. It begins like a picture,
    // so its size is what must get it refused.
    big += QByteArray(int(TGroupPictures::DefaultMaxSize), 'x');
    // The name will end in .png, so this one can be told from a picture only by its content.
    const QByteArray text("only some text, no picture at all");
    ASSERT_TRUE(zamtest::writeFile(dir.filePath("send/big.png"), big));
    ASSERT_TRUE(zamtest::writeFile(dir.filePath("send/text.png"), text));
    const QString good = picture("good.png", Qt::blue);

    // Four files are attached: one too large, one that is no picture, one good and one that does
    // not exist. Refusals are listed in the order of the attachments, so refused[0] is big.png and
    // refused[1] is text.png.
    const auto said = aliceSends->SendWebGroupSay(
        "1000", "三张图", {"宋体", "10", "clBlack", ""},
        {dir.filePath("send/big.png"), dir.filePath("send/text.png"), good, dir.filePath("send/missing.png")});
    EXPECT_TRUE(said.sent) << "the line goes without the refused pictures";
    ASSERT_EQ(said.refused.size(), 3) << said.refused.join('\n').toStdString();
    EXPECT_TRUE(said.refused[0].contains("big.png") && said.refused[0].contains("512K"));
    EXPECT_TRUE(said.refused[1].contains("不是图片文件"));
    // A refused picture must not be announced either, or the members would ask for a file that
    // never went up.
    const QJsonArray imgs = lastArgs("alice", "group.say", 1)["imgs"].toArray();
    ASSERT_EQ(imgs.size(), 1);
    EXPECT_EQ(imgs[0].toObject()["file"].toString(), "good.png");

    // The same kinds of files stored on the service by somebody else are not kept when they come down, and a name
    // with folders lands inside the received-faces folder.
    const QString bigHash = store(big);
    const QString textHash = store(text);
    // The good picture is stored under its true hash; only the name offered for it further down is
    // hostile.
    const QString goodHash = store(zamtest::readFile(good));
    ASSERT_FALSE(bigHash.isEmpty() || textHash.isEmpty() || goodHash.isEmpty());
    QStringList downloaded, failures;
    // The outcomes are collected as in the test before, but here two failures are expected.
    bob.form.onDownload = [&](const QString &hash, const QString &name) {
        bobSends->DownloadWebGroupFile(hash, name, [&](bool ok, const QString &p, const QString &e) {
            (ok ? downloaded : failures) << (ok ? p : e);
        });
    };
    // The service sends the event straight to bob, so his client meets these files without any
    // sender having checked them.
    ASSERT_TRUE(server->emitTo("bob", "group.file.broadcast",
                               {{"files", QJsonArray{QJsonObject{{"file", "big.png"}, {"hash", bigHash}},
                                                     QJsonObject{{"file", "text.png"}, {"hash", textHash}},
                                                     QJsonObject{{"file", "../../../evil.png"}, {"hash", goodHash}}}}}));
    // The downloads may end in any order, so the wait counts outcomes, and the two failure texts
    // are searched for together and not by position.
    ASSERT_TRUE(waitFor([&] { return downloaded.size() + failures.size() == 3; }, 15000))
        << downloaded.join(' ').toStdString() << failures.join(' ').toStdString();
    // The folders in "../../../evil.png" are dropped and only the last part of the name is used.
    EXPECT_EQ(downloaded, QStringList{dir.filePath("bob-faces/evil.png")});
    ASSERT_EQ(failures.size(), 2);
    EXPECT_TRUE(failures.join(' ').contains("too large")) << failures.join(' ').toStdString();
    EXPECT_TRUE(failures.join(' ').contains("不是图片文件")) << failures.join(' ').toStdString();
    // Hidden files are listed too, so this also shows that the two refused downloads left nothing
    // behind.
    EXPECT_EQ(filesIn(dir.filePath("bob-faces")), QStringList{"evil.png"});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("evil.png")));
}

} // namespace

namespace {

// The demo's member without a client (the group service's "bot" seed) answers every line of another member.
TEST_F(GroupSender, TheDemoMemberAnswersEveryLineOfHisTeams)
{
    // The %s in the reply stands for the text of the line being answered, so "你好" is answered with
    // "收到：你好". The bot has to be set up before the line is sent.
    ASSERT_TRUE(server->command({{"cmd", "bot"}, {"login", "carol"}, {"reply", "收到：%s"}, {"delay", 10}})
                    .value("ok")
                    .toBool());
    GroupTestClient &alice = client("alice");
    GroupTestClient &bob = client("bob");
    ASSERT_TRUE(hasGroupInfo(alice));
    ASSERT_TRUE(hasGroupInfo(bob));
    auto aliceSends = senderOf(alice);
    ASSERT_TRUE(aliceSends->SendWebGroupSay("1000", "你好", {"宋体", "10", "clBlack", ""}).sent);
    // Looks through all the messages of a client, because other lines may stand before the answer.
    // Sender, text and group must all match.
    const auto answered = [](GroupTestClient &c) {
        for (const auto &m : c.form.messages)
            if (m.sender == "carol" && m.text == "收到：你好" && m.groupId == "1000")
                return true;
        return false;
    };
    // The answer must reach alice, who wrote the line, as well as bob, who only read it.
    EXPECT_TRUE(waitFor([&] { return answered(alice) && answered(bob); }, 10000));
}

} // namespace
