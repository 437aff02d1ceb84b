/*
 * Runs a real client against the fake server and checks the streams between the two: files and
 * head images the server offers, and uploads of both kinds. The fixture logs in as bob and joins a
 * TResponsionPart to the client; their handlers append to lists of downloads, head images and
 * refusals. A test gives the fake a command or starts an upload, waits until a handler has
 * recorded the result, then compares files on disk or the fake's record of uploads with the bytes
 * sent. Since delivery is asynchronous, nothing may be checked before such a wait.
 */
#include "FakeServer.h"
#include "ProxyProcess.h"
#include "common/TestUtil.h"
#include "settings/SettingsFixture.h"

#include "base/Exception.h"
#include "base/TickClock.h"
#include "client/assembly/HeadImageStreams.h"
#include "client/assembly/ProtocolParts.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/info/InfoPart.h"
#include "client/settings/UserContext.h"
#include "client/transfer/ResponsionPart.h"
#include "client/transfer/ResponsionTransmitter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zam;
using zamtest::FakeServer;
using zamtest::waitFor;

namespace {

// The same length and seed give the same bytes, so a test can build the content again instead of
// keeping it. Each byte is the low part of one generated number.
QByteArray randomBytes(int n, quint32 seed)
{
    QByteArray b(n, '\0');
    QRandomGenerator gen(seed);
    for (char &c : b)
        c = char(gen.generate());
    return b;
}

// A missing file and an empty one both give an empty array, so for content of size 0 it is the
// entry in downloads that shows the arrival.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// One client logged in to the messaging fake, which offers files and head images and takes uploads.
class StreamEndToEnd : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Replaces the clock for the whole process, so TearDown has to put the system clock back
        // for the tests that follow.
        setTickClock(std::make_shared<ManualTickClock>(5000, true));
        ASSERT_TRUE(fake.isRunning());
        ASSERT_TRUE(fake.command({{"cmd", "add_user"}, {"login", "bob"}, {"password", "pw"}}).value("ok").toBool());
        auto settings = makeSettings();
        settings->LoadClientConfig();
        settings->SetLoginServerAddress("127.0.0.1");
        settings->SetLoginServerPort(fake.port());
        settings->SetMainListenPort(ProxyProcess::freePort());
        settings->SetUsePort80(false);
        settings->SetUsePort443(false);
        client = std::make_unique<TZamtrelClient>(std::move(settings), false);
        streams = std::make_unique<TResponsionPart>(*client, client->Commands());
        // All handlers are set before Login(), so whatever the server sends right after it is
        // already recorded.
        client->OnGettedFriendList = [this](QObject *) { ++friendLists; };
        client->OnDownloadFile = [this](QObject *, const QString &f) { downloads << f; };
        streams->OnHeadImage = [this](const QString &login, const QString &f) { heads << login + "|" + f; };
        streams->OnRefused = [this](const QString &name, const QString &) { refused << name; };
        client->Login("bob", "pw", 1, {});
        ASSERT_TRUE(waitFor([&] { return friendLists > 0; }, 20000)) << fake.log().toStdString();
    }
    void TearDown() override
    {
        // The streams part was built on the client and has to go before it.
        streams.reset();
        client.reset();
        setTickClock(std::make_shared<SystemTickClock>());
        SettingsFixture::TearDown();
    }

    // True means that the fake took the command, not that the client has the file; callers still
    // wait for the download. The content travels as hex because JSON strings cannot carry raw
    // bytes.
    bool push(const QString &name, const QByteArray &content)
    {
        return fake
            .command({{"cmd", "push_file"},
                      {"to", "bob"},
                      {"name", name},
                      {"content", QString::fromLatin1(content.toHex())}})
            .value("ok")
            .toBool();
    }

    // Finds the first upload recorded under the name. Without a match the object is empty, and its
    // "complete" reads as false, so a missing upload fails the checks like an unfinished one.
    QJsonObject upload(const QString &name)
    {
        for (const auto &v : fake.command({{"cmd", "uploads"}}).value("uploads").toArray())
            if (v.toObject().value("name").toString() == name)
                return v.toObject();
        return {};
    }

    FakeServer fake;
    std::unique_ptr<TZamtrelClient> client;
    std::unique_ptr<TResponsionPart> streams;
    int friendLists = 0;
    QStringList downloads, heads, refused;
    QTemporaryDir dir;
};

TEST_F(StreamEndToEnd, FilesTheServerOffersLandInTheDownloadFolder)
{
    // The path already ends in a separator, since names are appended to it directly.
    const QString folder = client->UserContext().DownloadFilesPath();
    struct Case
    {
        // The sizes cover 4096 exactly, one byte more, nothing at all, and 300000, which is 73
        // times 4096 and 992 over.
        QString name;
        int size;
    } cases[] = {{QStringLiteral("报告 2.txt"), 4097}, {"exact.bin", 4096}, {"empty.txt", 0}, {"big.bin", 300000}};
    int n = 0;
    for (const auto &c : cases) {
        const QByteArray content = randomBytes(c.size, quint32(c.size));
        ASSERT_TRUE(push(c.name, content));
        // The files go one at a time, so the newest entry must belong to this case.
        ASSERT_TRUE(waitFor([&] { return downloads.size() == n + 1; }, 20000)) << c.name.toStdString();
        EXPECT_EQ(downloads.back(), folder + c.name);
        EXPECT_EQ(readFile(folder + c.name), content) << c.name.toStdString();
        ++n;
    }
    // The same file again (same size) is not fetched again.
    ASSERT_TRUE(push("exact.bin", randomBytes(4096, 4096)));
    // That nothing arrives cannot be waited for, so a second file marks the end: if exact.bin were
    // fetched again, it would be the one to raise the count to n + 1 and the name check below
    // would fail.
    ASSERT_TRUE(push("marker.txt", "m"));
    ASSERT_TRUE(waitFor([&] { return downloads.size() == n + 1; }));
    EXPECT_TRUE(downloads.back().endsWith("marker.txt"));
}

TEST_F(StreamEndToEnd, AFileOfAnotherSizeStaysUntilTheNewOneIsComplete)
{
    const QString folder = client->UserContext().DownloadFilesPath();
    ASSERT_TRUE(QDir().mkpath(folder));
    // Its 31 bytes differ from the 5000 offered below; with equal sizes the offer would be skipped
    // as already present.
    const QByteArray old = "the copy we have, 31 bytes long";
    {
        QFile f(folder + "keep.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    // An offer of a longer file under that name whose blocks never come.
    QByteArray offer;
    // The offer is built by hand: a length byte of 8, the 8 letters of the name, the size in 8
    // bytes, the id in 4 and a closing zero, 22 bytes in all. The integers are copied in the byte
    // order of the machine.
    offer += char(8);
    offer += "keep.txt";
    const quint64 size = 5000;
    const quint32 id = 4711;
    offer += QByteArray(reinterpret_cast<const char *>(&size), 8);
    offer += QByteArray(reinterpret_cast<const char *>(&id), 4);
    offer += char(0);
    ASSERT_TRUE(fake.command({{"cmd", "transfer_inject"},
                              {"to", "bob"},
                              {"code", 36},
                              {"payload", QString::fromLatin1(offer.toHex())}})
                    .value("ok")
                    .toBool());
    // A running transmitter proves that the offer was taken up. Without this wait the next check
    // could pass simply because the offer had not arrived yet.
    ASSERT_TRUE(waitFor([&] { return client->Transmitters().Count() == 1; }));
    EXPECT_EQ(readFile(folder + "keep.txt"), old);
    // The new version, once all of it is here, takes the old one's place.
    const QByteArray content = randomBytes(5000, 9);
    ASSERT_TRUE(push("keep.txt", content));
    // Just one download is reported: the offer without blocks never completes and so never counts.
    ASSERT_TRUE(waitFor([&] { return downloads.size() == 1; }, 20000));
    EXPECT_EQ(readFile(folder + "keep.txt"), content);
}

TEST_F(StreamEndToEnd, ServerNamesThatLeaveTheDownloadFolderAreRefused)
{
    const QString folder = client->UserContext().DownloadFilesPath();
    // Covers both separators, a plain subfolder and an absolute path. Even "sub/evil.txt", which
    // would stay below the folder, is refused, because an offered file may not name folders.
    for (const char *name : {"../evil.txt", "..\\evil.txt", "sub/evil.txt", "/tmp/evil.txt"}) {
        ASSERT_TRUE(push(QString::fromUtf8(name), "bad"));
        // The refusal reports the name exactly as the server sent it, and waiting for it ensures
        // that the offer was handled before the checks below.
        ASSERT_TRUE(waitFor([&] { return refused.contains(QString::fromUtf8(name)); })) << name;
    }
    EXPECT_FALSE(QFile::exists(folder + "../evil.txt"));
    EXPECT_TRUE(downloads.isEmpty());
}

TEST_F(StreamEndToEnd, HeadImagesArriveUnderTheirDigest)
{
    const QByteArray image = randomBytes(6000, 3);
    // The file is named by the MD5 of its content in lower-case hex, with the extension .GIF for
    // type 1.
    const QString key = QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Md5).toHex());
    ASSERT_TRUE(fake.command({{"cmd", "push_head_image"},
                              {"to", "bob"},
                              {"login", "alice"},
                              {"type", 1},
                              {"content", QString::fromLatin1(image.toHex())}})
                    .value("ok")
                    .toBool());
    ASSERT_TRUE(waitFor([&] { return heads.size() == 1; }));
    const QString file = client->UserContext().HeadImagesPath() + key + ".GIF";
    EXPECT_EQ(heads.front(), "alice|" + file);
    EXPECT_EQ(readFile(file), image);
}

// Wired as the program wires it: a picture the server offers and our own upload once the server has it both tell
// the users that show that picture.
TEST_F(StreamEndToEnd, HeadImageStreamsReachTheUserInformation)
{
    TZamtrelProtocolParts &parts = TZamtrelProtocolParts::Attach(*client);
    // Needs the attached protocol parts, because it connects the streams with their Info() part.
    WireHeadImageStreams(*client, parts.Info(), *streams);
    QStringList ready;
    client->OnHeadImageReady = [&](QObject *, TZamtrelUser *u) { ready << u->LoginName; };
    // Makes a user show the given image by setting its digest and type, and returns the path where
    // that image belongs. This has to happen before the image arrives, as users are matched by the
    // digest they hold at that moment.
    auto shows = [&](const QString &login, const QByteArray &image) {
        TZamtrelUser *u = client->ChatPart().Core.Users.FindUser(login, true);
        u->HeadImageHashValue = QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Md5).toHex());
        u->HeadImageFileType = 1;
        return client->UserContext().HeadImagesPath() + u->HeadImageHashValue + ".GIF";
    };

    const QByteArray offered = randomBytes(6000, 3);
    const QString offeredFile = shows("alice", offered);
    ASSERT_TRUE(fake.command({{"cmd", "push_head_image"},
                              {"to", "bob"},
                              {"login", "alice"},
                              {"type", 1},
                              {"content", QString::fromLatin1(offered.toHex())}})
                    .value("ok")
                    .toBool());
    ASSERT_TRUE(waitFor([&] { return ready.contains("alice"); }));
    EXPECT_EQ(readFile(offeredFile), offered);

    const QByteArray own = randomBytes(2000, 9);
    // Carol shows the image that bob uploads, so her notice proves that users are found by digest
    // and not by the uploader's login.
    const QString ownFile = shows("carol", own);
    const QString source = dir.filePath("me.gif");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(own);
    }
    parts.Info().UploadHeadImage(source);
    ASSERT_TRUE(waitFor([&] { return ready.contains("carol"); }));
    // The fake lists a head image under the login of its uploader, not under a file name.
    EXPECT_TRUE(upload("bob").value("complete").toBool());
    EXPECT_EQ(QByteArray::fromHex(upload("bob").value("content").toString().toLatin1()), own);
    // Our copy sits where a download of it would land, so it is not fetched back.
    EXPECT_EQ(readFile(ownFile), own);

    // A file the server would not take is refused to the caller before anything is sent.
    const QString png = dir.filePath("me.png");
    {
        QFile f(png);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // The refusal comes as an exception from the call itself, so there is no handler to wait for.
    EXPECT_THROW(parts.Info().UploadHeadImage(png), zam::Exception);
}

TEST_F(StreamEndToEnd, UploadsOfFilesAndHeadImages)
{
    const QByteArray content = randomBytes(10000, 5);
    const QString path = dir.filePath("my report.doc");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    TFileTransmitter *t = streams->UploadFile(path, 0, QString());
    bool done = false;
    t->OnCompleted = [&](TResponsionStreamTransmitter *) { done = true; };
    ASSERT_TRUE(waitFor([&] { return done; }));
    const QJsonObject up = upload("myreport.doc"); // sent without spaces
    EXPECT_TRUE(up.value("complete").toBool());
    EXPECT_EQ(QByteArray::fromHex(up.value("content").toString().toLatin1()), content);

    // The limit is 50 * 1024 = 51200 bytes inclusive: the first case just fits and the second is
    // one byte over. The content is random, so the format is judged by the extension, and "Jpeg"
    // shows that upper and lower case do not matter.
    struct Case
    {
        const char *name;
        int size;
        const char *error; // empty: accepted
    } cases[] = {{"a.Jpeg", 51200, ""},
                 {"b.jpg", 51201, "图片大小不允许超过50K"},
                 {"c.png", 10, "头像仅支持 BMP/GIF/JPG 格式的文件"}};
    for (const auto &c : cases) {
        const QString p = dir.filePath(c.name);
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(randomBytes(c.size, 7));
        // Closed by hand because f stays in scope during the upload, and buffered bytes would be
        // missing from what is read.
        f.close();
        if (*c.error) {
            try {
                streams->UploadHeadImage(p);
                // Reached only if the call did not throw.
                ADD_FAILURE() << c.name;
            } catch (const zam::Exception &e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
            }
            continue;
        }
        THeadImageTransmitter *h = streams->UploadHeadImage(p);
        // JPEG images carry type 0, unlike the GIF images above with type 1.
        EXPECT_EQ(h->ImageType, 0);
        bool finished = false;
        h->OnCompleted = [&](TResponsionStreamTransmitter *) { finished = true; };
        ASSERT_TRUE(waitFor([&] { return finished; }));
        EXPECT_TRUE(upload("bob").value("complete").toBool());
    }
}
