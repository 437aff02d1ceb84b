/*
 * Checks how a logged-in client requests user details, head images and icons from a fake server,
 * and how it takes in changes the server pushes. A test first gives the fake its users, then logs
 * in, calls the info part or has the fake send a frame, and waits for a handler to add a line to
 * the shared event list. After that wait it reads the user object, the disk cache, the
 * downloaders' target and address, and the requests the fake recorded. Handlers are installed
 * after login, so events fired during login are not in the list.
 */
#include "ProtoFixture.h"

#include "base/Digests.h"
#include "base/Gbk.h"
#include "client/info/InfoPart.h"
#include "client/protocol/MessageFrame.h"
#include "client/settings/UserContext.h"
#include "client/settings/UserInfoCache.h"

#include <gtest/gtest.h>

using zamtest::waitFor;

namespace {
// Thirty-two hex digits, the form of an MD5 digest. The client drops a head image hash that is not
// a digest, so a shorter or free-form value here would leave the downloader without an address.
const QString BobHash = "0123456789abcdef0123456789abcdef";
}

// Shared setup for the tests of user details. The fake knows bob with nearly every field filled
// and corp+carol with little more than a head image, so the same request can be checked for
// present and for absent values.
class InfoAgainstFake : public ProtoFixture
{
protected:
    // The base class must run first, since command and addUser talk to the fake it starts. The two
    // base addresses travel in the login reply, so they have to be set before a test logs in; head
    // image and icon addresses are later built from them.
    void SetUp() override
    {
        ProtoFixture::SetUp();
        ASSERT_TRUE(command({{"cmd", "login_reply"},
                             {"fields", QJsonObject{{"head_url", "http://127.0.0.1:9/heads"},
                                                    {"web_url", "http://127.0.0.1:9/web"}}}})
                        .value("ok")
                        .toBool());
        addUser("alice");
        addUser("bob", {{"display_name", QString::fromUtf8("鲍勃")},
                        {"watchword", "sig"},
                        {"remark", QString::fromUtf8("老王")},
                        {"remark_tel", "110"},
                        {"head_hash", BobHash},
                        {"head_type", 0},
                        {"camera", true},
                        {"ip", "192.168.1.20"},
                        {"port", 5001},
                        {"mobile", "139"},
                        {"tel", "010"},
                        {"email", "bob@corp.example"},
                        {"auto_answer", QString::fromUtf8("不在")},
                        {"ex", QJsonObject{{"version", 5},
                                           {"secret", 1},
                                           {"true_name", QString::fromUtf8("鲍勃·史")},
                                           {"sex", 0},
                                           {"company", "Corp"},
                                           {"office_id", "A-1"},
                                           {"intro", "line one\nline two"}}}});
        // No automatic answer is given here, which OfflineAutomaticAnswer relies on. The plus sign
        // separates a domain prefix from the name, and head type 2 leads to the .BMP ending, where
        // bob's type 0 leads to .JPG.
        addUser("corp+carol", {{"head_hash", BobHash}, {"head_type", 2}});
    }

    // Each handler writes its kind and a name as one string, such as "Info:bob", so a test can
    // check who an event was for as well as how often it came.
    void loginAlice()
    {
        login(a, "alice");
        TZamtrelClient &c = *a.client;
        c.OnUserInformationReady = [this](QObject *, TZamtrelUser *u) { events << "Info:" + u->LoginName; };
        c.OnUserExInformationReady = [this](QObject *, TZamtrelUser *u) { events << "ExInfo:" + u->LoginName; };
        c.OnHeadImageReady = [this](QObject *, TZamtrelUser *u) { events << "Head:" + u->LoginName; };
        c.OnDownloadFile = [this](QObject *, const QString &f) { events << "File:" + f; };
    }
    TZamtrelInfoPart &info() { return a.parts->Info(); }
    // Looks up without creating, so a user the client has not met must not be dereferenced. The
    // tests wait for an event about the user first.
    TZamtrelUser *user(const QString &n) { return a.users().FindExisting(n); }
    // Counts over the whole list, which keeps earlier events. To wait for a second event of the
    // same text, pass n = 2 or clear the list beforehand; otherwise the first one satisfies the
    // wait at once.
    bool waitEvent(const QString &e, int n = 1)
    {
        return waitFor([&] { return events.count(e) >= n; }, 10000);
    }
    // Sends a hand-built frame to alice, for contents the fake's own commands would not produce.
    // The code goes to the fake as a separate argument and the first three bytes of the writer's
    // frame are cut off, so the 0 the callers give the writer is not the code that is sent.
    void sendFromServer(uint8_t code, const zam::MessageFrameWriter &w)
    {
        ASSERT_TRUE(fake.send(sessionOf("alice"), code, w.frame().mid(3)));
    }

    QStringList events;
};

TEST_F(InfoAgainstFake, BasicInformationFillsTheUserAndTheCacheAndFetchesTheHeadImage)
{
    loginAlice();
    info().RequestUserInformation("bob", true);
    ASSERT_TRUE(waitEvent("Info:bob"));
    const QJsonObject req = requests("info_requests", 1, 6).last().toObject();
    EXPECT_EQ(req.value("explicit").toInt(), 1);
    EXPECT_EQ(req.value("login").toString(), "bob");
    TZamtrelUser *bob = user("bob");
    EXPECT_EQ(bob->DisplayName, QString::fromUtf8("鲍勃"));
    EXPECT_EQ(bob->Watchword, "sig");
    EXPECT_EQ(bob->Remark, QString::fromUtf8("老王"));
    EXPECT_EQ(bob->RemarkTel, "110");
    // The fake was given a remark and a remark telephone but no remark mobile, and a camera but no
    // microphone. Those two gaps show that an absent value does not pick up its neighbour's.
    EXPECT_EQ(bob->RemarkMobile, "");
    EXPECT_EQ(bob->IPAddress, "192.168.1.20");
    EXPECT_EQ(bob->ListenPort, 5001);
    EXPECT_TRUE(bob->HasCamera);
    EXPECT_FALSE(bob->HasMicrophone);
    EXPECT_EQ(bob->Email, "bob@corp.example");
    zam::settings::TUserInfoCacheFields cached;
    // The event comes after the cache was written, so the file can be read back here without
    // another wait.
    ASSERT_TRUE(zam::settings::LoadUserInfoCache(a.client->UserContext(), "bob", cached));
    EXPECT_EQ(cached.DisplayName, QString::fromUtf8("鲍勃"));
    // The head image is fetched from the address of the login, into the user's head-image folder.
    EXPECT_EQ(info().HeadImageDownloader().URL(),
              "http://127.0.0.1:9/heads/" + zam::StringToMD5Hex(QString("bob")) + "/" + BobHash + ".JPG");
    EXPECT_EQ(info().HeadImageDownloader().FileName(), a.client->UserContext().HeadImagesPath() + BobHash + ".JPG");

    // Without the link, the request is silently not sent; the guarded ones refuse.
    a.client->Logout();
    info().RequestUserInformation("bob", true);
    // These three calls throw when logged out, while RequestUserInformation above returns quietly.
    // A caller that may run without a link has to be ready for both behaviours.
    EXPECT_THROW(info().RequestUserInformations("bob"), std::exception);
    EXPECT_THROW(info().RequestUserExInformation("bob", true), std::exception);
    EXPECT_THROW(info().ResetHeadImage(), std::exception);
}

TEST_F(InfoAgainstFake, HeadImageAddressHashesOnlyTheNameAfterTheDomainPrefix)
{
    loginAlice();
    info().RequestUserInformation("corp+carol", false);
    ASSERT_TRUE(waitEvent("Info:corp+carol"));
    EXPECT_EQ(requests("info_requests", 1, 6).last().toObject().value("explicit").toInt(), 0);
    // The folder is the MD5 of "carol", not of "corp+carol". The request itself still carries the
    // full login name, as the event text shows.
    EXPECT_EQ(info().HeadImageDownloader().URL(),
              "http://127.0.0.1:9/heads/" + zam::StringToMD5Hex(QString("carol")) + "/" + BobHash + ".BMP");
}

TEST_F(InfoAgainstFake, ServerSentNamesNeverLeaveTheUsersFolders)
{
    loginAlice();
    // A hash that is no digest names no file and starts no download.
    zam::MessageFrameWriter w(0);
    // The fields must be written in exactly the order the client reads them. The fifth string is
    // the hash: a path instead of 32 hex digits, which must not become part of a file name.
    w.s8("bob").s8("x\nNONE").s8("d").s8(QString::fromUtf8("单行")).s8("../../../etc/passwd").u8(0).u8(1).u8(1);
    // The length 4 is given explicitly because the address contains zero bytes, at which a plain C
    // string would end. The bytes 0a 00 00 01 are in network order and read as 10.0.0.1.
    w.bytes(QByteArray("\x0a\x00\x00\x01", 4)).u16(1).s8("").s8("").s8("");
    sendFromServer(7, w);
    ASSERT_TRUE(waitEvent("Info:bob"));
    EXPECT_EQ(user("bob")->HeadImageHashValue, "");
    EXPECT_EQ(user("bob")->Remark, QString::fromUtf8("单行"));
    EXPECT_EQ(user("bob")->IPAddress, "10.0.0.1");
    EXPECT_EQ(info().HeadImageDownloader().URL(), "");

    // Icons are reduced to their base name in the download folder.
    const QString folder = a.client->UserContext().DownloadFilesPath();
    info().DownloadIcon("../../../../tmp/evil/icon.png");
    EXPECT_EQ(info().FileDownloader().FileName(), folder + "icon.png");
    EXPECT_EQ(info().FileDownloader().URL(), "http://127.0.0.1:9/web/Icons/icon.png");
    // Both names reduce to "..", which is a folder and not a file. The downloader keeps the target
    // of its last download, so finding icon.png still there shows that neither call started a new
    // one.
    info().DownloadIcon("..");
    info().DownloadIcon("dir\\..");
    EXPECT_EQ(info().FileDownloader().FileName(), folder + "icon.png");
    // An icon already there is not fetched again.
    ASSERT_TRUE(zamtest::writeFile(folder + "have.png", "png"));
    info().DownloadIcon("have.png");
    EXPECT_EQ(info().FileDownloader().FileName(), folder + "icon.png");
}

TEST_F(InfoAgainstFake, ChangesPushedByTheServer)
{
    loginAlice();
    // A head image whose file is there already is ready at once.
    const QByteArray picture = "picture bytes";
    // The file is named after the digest of its own bytes, as a real head image would be, and type
    // 1 in the frame selects the .GIF ending. With any other ending the client would not find the
    // file and would start a download.
    const QString hash = zam::MD5DigestToHex(zam::MD5OfString(picture));
    ASSERT_TRUE(zamtest::writeFile(a.client->UserContext().HeadImagesPath() + hash + ".GIF", picture));
    sendFromServer(22, zam::MessageFrameWriter(0).s8("bob").s8(hash).u8(1));
    ASSERT_TRUE(waitEvent("Head:bob"));
    EXPECT_EQ(user("bob")->HeadImageHashValue, hash);
    EXPECT_EQ(info().HeadImageDownloader().URL(), "");

    ASSERT_TRUE(command({{"cmd", "info_push"}, {"session", sessionOf("alice")}, {"code", 24}, {"login", "bob"}})
                    .value("ok")
                    .toBool());
    ASSERT_TRUE(waitEvent("Info:bob"));
    EXPECT_EQ(user("bob")->DisplayName, QString::fromUtf8("鲍勃"));
    EXPECT_EQ(user("bob")->Watchword, "sig");
    zam::settings::TUserInfoCacheFields cached;
    ASSERT_TRUE(zam::settings::LoadUserInfoCache(a.client->UserContext(), "bob", cached));
    EXPECT_EQ(cached.Watchword, "sig");
    // The cached hash is the one from the code 22 frame and not BobHash, which the fake holds for
    // bob. The code 24 push therefore updates the texts and leaves the head image as it was.
    EXPECT_EQ(cached.HeadImageHashValue, hash);

    ASSERT_TRUE(command({{"cmd", "info_push"}, {"session", sessionOf("alice")}, {"code", 29}, {"login", "bob"}})
                    .value("ok")
                    .toBool());
    // The event from code 24 is still in the list, so the second one has to be waited for by
    // count.
    ASSERT_TRUE(waitEvent("Info:bob", 2));
    EXPECT_TRUE(user("bob")->HasCamera);

    // The own upload finished: every user showing that picture hears it.
    events.clear();
    // The path carries the hash as its base name, and bob got that hash from the code 22 frame.
    // The list is compared directly afterwards, so the event must fire inside this call.
    info().HeadImageUploaded(a.client->UserContext().HeadImagesPath() + hash + ".GIF");
    EXPECT_EQ(events, QStringList{"Head:bob"});
}

TEST_F(InfoAgainstFake, OfflineAutomaticAnswer)
{
    loginAlice();
    info().RequestUserInformations("bob");
    ASSERT_TRUE(waitEvent("Info:bob"));
    EXPECT_EQ(requests("info_requests", 1, 152).last().toObject().value("login").toString(), "bob");
    // Known means the server has answered, Enabled that there is an answer text. For corp+carol
    // below, Known is true and Enabled false, which keeps "has none" apart from "not asked yet".
    EXPECT_TRUE(user("bob")->OfflineAutoResponseKnown);
    EXPECT_TRUE(user("bob")->OfflineAutoResponseEnabled);
    EXPECT_EQ(user("bob")->OfflineAutoResponse, QString::fromUtf8("不在"));
    info().RequestUserInformations("corp+carol");
    ASSERT_TRUE(waitEvent("Info:corp+carol"));
    EXPECT_TRUE(user("corp+carol")->OfflineAutoResponseKnown);
    EXPECT_FALSE(user("corp+carol")->OfflineAutoResponseEnabled);
    EXPECT_EQ(user("corp+carol")->OfflineAutoResponse, "");
}

TEST_F(InfoAgainstFake, ExtendedInformationIsAskedOnceAndParsedLineByLine)
{
    loginAlice();
    // The blanks around the name are trimmed before the request is sent. Version 0 goes out with
    // it because nothing is held for bob yet.
    info().RequestUserExInformation(" bob ", false);
    ASSERT_TRUE(waitEvent("ExInfo:bob"));
    const QJsonObject req = requests("info_requests", 1, 41).last().toObject();
    EXPECT_EQ(req.value("login").toString(), "bob");
    EXPECT_EQ(req.value("version").toInteger(), 0);
    TZamtrelUser *bob = user("bob");
    EXPECT_TRUE(bob->ExInfoLoaded);
    EXPECT_EQ(bob->Version, 5u);
    EXPECT_EQ(bob->Secret, 1);
    EXPECT_EQ(bob->TrueName, QString::fromUtf8("鲍勃·史"));
    EXPECT_EQ(bob->Sex, 0);
    EXPECT_EQ(bob->Company, "Corp");
    EXPECT_EQ(bob->OfficeID, "A-1");
    // Line breaks are a single \n on the wire and \r\n in the user object; the way back is checked
    // in OwnModificationReachesOthersWhoAskAgain.
    EXPECT_EQ(bob->Intro, "line one\r\nline two");
    zam::settings::TUserExInfoCacheFields cached;
    ASSERT_TRUE(zam::settings::LoadUserExInfoCache(a.client->UserContext(), "bob", cached));
    EXPECT_EQ(cached.TrueName, QString::fromUtf8("鲍勃·史"));

    // Loaded: neither a plain nor a forced request goes out again.
    info().RequestUserExInformation("bob", false);
    info().RequestUserExInformation("bob", true);
    // The condition is never true, so this simply spends 200 ms running the client. A wrongly sent
    // request gets time to reach the fake before the count is taken.
    zamtest::waitFor([] { return false; }, 200);
    EXPECT_EQ(requests("info_requests", 1, 41).size(), 1);

    // The same version again: nothing changes, nothing fires.
    events.clear();
    bob->TrueName = "kept";
    sendFromServer(42, zam::MessageFrameWriter(0).s8("bob").u32(5).u8(0).rest("other\n"));
    // A text that ends after line 10 fills lines 1 to 10 only.
    sendFromServer(42, zam::MessageFrameWriter(0).s8("bob").u32(6).u8(0).rest("T\nx\nC\nB\nD\nK\nCN\nP\nCity\nTel"));
    ASSERT_TRUE(waitEvent("ExInfo:bob"));
    // Two frames were sent and one event came: version 5 equals the stored version and is passed
    // over, version 6 is taken.
    EXPECT_EQ(events, QStringList{"ExInfo:bob"});
    EXPECT_EQ(bob->TrueName, "T");
    EXPECT_EQ(bob->Sex, 2);
    EXPECT_EQ(bob->Tel, "Tel");
    EXPECT_EQ(bob->OfficeID, "A-1");
    EXPECT_EQ(bob->Intro, "line one\r\nline two");
}

TEST_F(InfoAgainstFake, OwnModificationReachesOthersWhoAskAgain)
{
    loginAlice();
    login(b, "bob");
    // Bob must hold alice's details before she changes them. The last check depends on his client
    // asking again by itself once a newer version is announced.
    b.parts->Info().RequestUserExInformation("alice", false);
    ASSERT_TRUE(waitFor([&] { return b.users().FindExisting("alice")->ExInfoLoaded; }));

    // Equal to what the own user holds: nothing is sent.
    TZamtrelUserExInformation same = TZamtrelUserExInformation::Of(*a.users().GetMyUser());
    info().ModifyUserExInformation(same);

    TZamtrelUserExInformation mine = same;
    mine.TrueName = QString::fromUtf8("爱丽丝");
    mine.Sex = 1;
    mine.Secret = 2;
    mine.Intro = "first\r\nsecond";
    info().ModifyUserExInformation(mine);
    const QJsonArray mods = requests("info_requests", 1, 43);
    // One request after two calls: had the unchanged copy been sent, it would be counted here as
    // well.
    ASSERT_EQ(mods.size(), 1);
    const QJsonObject ex = mods[0].toObject().value("ex").toObject();
    EXPECT_EQ(ex.value("true_name").toString(), QString::fromUtf8("爱丽丝"));
    // The details travel as lines of text, so the number 1 arrives as "1". The secret setting is
    // carried outside that text and is compared as a number.
    EXPECT_EQ(ex.value("sex").toString(), "1");
    EXPECT_EQ(ex.value("intro").toString(), "first\nsecond");
    EXPECT_EQ(mods[0].toObject().value("secret").toInt(), 2);
    // The own user stays as it was until the server says otherwise.
    EXPECT_EQ(a.users().GetMyUser()->TrueName, "");

    // Bob hears of the new version and asks for it.
    ASSERT_TRUE(
        waitFor([&] { return b.users().FindExisting("alice")->TrueName == QString::fromUtf8("爱丽丝"); }, 10000));
    EXPECT_EQ(b.users().FindExisting("alice")->Intro, "first\r\nsecond");
}
