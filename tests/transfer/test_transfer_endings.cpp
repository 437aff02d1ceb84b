/*
 * Checks what is left behind when something other than its last block ends a transfer, and what
 * becomes of offers and preview pictures. Two clients, a for Alice and b for Bob, talk through a
 * fake server, which the tests also command directly to inject frames, close a session or hand out
 * its log. The first two tests share startBoth, which stalls a file and a folder under way so that
 * a logout or a lost link has something to end. The others send or inject offers and look at what
 * Bob's side keeps. Effects cross the server, so checks on the other side come after a wait.
 */
#include "TransferFixture.h"

#include "base/Gbk.h"
#include "client/settings/UserContext.h"
#include "client/transfer/FolderTransmitter.h"
#include "client/transfer/PtoPFileTransmitter.h"
#include "client/transfer/TransferCodes.h"
#include "client/transfer/TransferFrames.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>

using namespace zam;
using namespace zam::transfer;
using namespace zamtest;

// How transfers end when the other user goes, the link goes or the user logs out; the blacklist; previews.
class TransferEndings : public TransferFixture
{
protected:
    // Handles and event logs of the two transfers that startBoth sets going. The callbacks set
    // there hold a reference to this object, so it must stay alive and in place while events can
    // still arrive.
    struct Running
    {
        TPtoPFileTransmitter *fileSent = nullptr, *fileGot = nullptr;
        TZamtrelFolderTransmitter *folderSent = nullptr, *folderGot = nullptr;
        QStringList failed[2]; // alice's, bob's: every failure event, file and folder
        int folderItemsReceived = 0;
    };

    // A file and a folder from Alice to Bob, both accepted and under way (the blocks never arrive).
    void startBoth(Running &run)
    {
        // With direct links refused, the blocks have to go through the server, where frames of
        // code 65 are dropped. Both are arranged before the logins, ahead of any transfer, so that
        // the transfers start and then hang.
        refuseDirectLinks();
        dropRelayed({65});
        loginBoth();
        const QString file = makeFile(source.filePath("f.bin"), 200000, 1);
        QDir().mkpath(source.filePath("tree/sub"));
        makeFile(source.filePath("tree/sub/x.bin"), 100000, 2);

        run.fileSent = a.parts->SendFile("bob", file);
        ASSERT_TRUE(run.fileSent);
        run.fileSent->OnFailed = [&run](TFastStreamTransmitter *, const QString &m) { run.failed[0] << "file " + m; };
        ASSERT_TRUE(waitFor([&] { return b.offers.size() == 1; }));
        run.fileGot = b.files->AcceptFile(*b.offers.back(), b.inbox.path(), true, b.resume.path(), false);
        // The handler is in place before Begin, so a failure during the start is recorded too.
        run.fileGot->OnFailed = [&run](TFastStreamTransmitter *, const QString &m) { run.failed[1] << "file " + m; };
        run.fileGot->Begin();

        run.folderSent = a.parts->SendFolder("bob", source.filePath("tree"));
        run.folderSent->OnFailed = [&run](TZamtrelFolderTransmitter *, const QString &n, const QString &m) {
            run.failed[0] << "folder " + n + " " + m;
        };
        ASSERT_TRUE(waitFor([&] { return b.folderOffers.size() == 1; }));
        run.folderGot = b.folders->AcceptFolder("alice", b.folderOffers.back().id, b.inbox.path());
        run.folderGot->OnFailed = [&run](TZamtrelFolderTransmitter *, const QString &n, const QString &m) {
            run.failed[1] << "folder " + n + " " + m;
        };
        // The tree holds a single file, x.bin, so exactly one call is expected; it shows that the
        // folder transfer has got as far as a file.
        run.folderGot->OnReceiveFile = [&run](TZamtrelFolderTransmitter *, const QString &, const QString &) {
            ++run.folderItemsReceived;
        };
        // Both must be under way before a test breaks anything off; otherwise it would see offers
        // end instead of running transfers.
        ASSERT_TRUE(waitFor([&] { return run.fileSent->Running() && run.folderItemsReceived == 1; }, 15000));
    }

    // Asks the fake for its sessions and returns the id of the one whose state names this user.
    // Zero means that none matched, so callers check for it before closing the session.
    int sessionOf(const QString &login)
    {
        const QJsonArray sessions = fake.command({{"cmd", "sessions"}}).value("sessions").toArray();
        for (const auto &s : sessions)
            if (s.toObject().value("state").toObject().value("user").toString() == login)
                return s.toObject().value("id").toInt();
        return 0;
    }
};

TEST_F(TransferEndings, AUserGoingOfflineEndsEveryTransferWithThemOnce)
{
    Running run;
    startBoth(run);
    b.client->Logout();
    // Alice's texts say that the other side went offline, Bob's that he has logged out. The order
    // counts in both lists: the file fails before the folder.
    const QStringList alice = {QStringLiteral("file 对方已离线"), QStringLiteral("folder bob 对方已离线")};
    const QStringList bob = {QStringLiteral("file 已退出登录"), QStringLiteral("folder alice 已退出登录")};
    // Only Alice's side is waited for. Bob's list is compared right after that, so his failures
    // have to be reported no later than hers.
    ASSERT_TRUE(waitFor([&] { return run.failed[0].size() == 2; })) << run.failed[0].join(";").toStdString();
    EXPECT_EQ(run.failed[0], alice);
    EXPECT_EQ(run.failed[1], bob);
    // Nothing reports a second time when the watch would have run out.
    advance(70000);
    EXPECT_EQ(run.failed[0], alice);
    EXPECT_EQ(run.failed[1], bob);
}

TEST_F(TransferEndings, ALostConnectionEndsEveryTransferOnce)
{
    Running run;
    startBoth(run);
    const int session = sessionOf("alice");
    ASSERT_NE(session, 0);
    // The fake cuts the session from its side and Alice's client never logs out, so her transfers
    // must fail with the text for a lost connection and not with the one for a logout.
    ASSERT_TRUE(fake.closeSession(session));
    // Alice's side: the link; Bob's side: Alice went offline.
    ASSERT_TRUE(waitFor([&] { return run.failed[0].size() == 2 && run.failed[1].size() == 2; }))
        << run.failed[0].join(";").toStdString() << run.failed[1].join(";").toStdString();
    EXPECT_EQ(run.failed[0], (QStringList{QStringLiteral("file 连接已断开"), QStringLiteral("folder bob 连接已断开")}));
    EXPECT_EQ(run.failed[1],
              (QStringList{QStringLiteral("file 对方已离线"), QStringLiteral("folder alice 对方已离线")}));
    advance(70000);
    EXPECT_EQ(run.failed[1].size(), 2);
}

TEST_F(TransferEndings, OffersFromAUserOnTheBlacklistAreDropped)
{
    refuseDirectLinks();
    loginBoth();
    const QString file = makeFile(source.filePath("b.bin"), 100, 3);
    // The server tells Bob that Alice is on his blacklist now.
    ASSERT_TRUE(fake.command({{"cmd", "transfer_inject"},
                              {"to", "bob"},
                              {"code", 34},
                              {"payload", QString::fromLatin1(QByteArray("\x05"
                                                                         "alice")
                                                                  .toHex())}})
                    .value("ok")
                    .toBool());
    // The offers may go out only once Bob's client knows of the entry; sent earlier, they could
    // reach him while Alice was still welcome.
    ASSERT_TRUE(waitFor([&] { return b.parts->IsBlacklisted("alice"); }));
    int offlineNotices = 0;
    b.client->OnGettedSendOfflineFileRequest = [&](QObject *, const QString &, uint32_t) { ++offlineNotices; };
    // Alice still gets a transmitter: the offer is dropped at Bob's end, not at hers.
    ASSERT_TRUE(a.parts->SendFile("bob", file));
    QDir().mkpath(source.filePath("tree/sub"));
    makeFile(source.filePath("tree/sub/x.bin"), 100, 5);
    ASSERT_TRUE(a.parts->SendFolder("bob", source.filePath("tree")));
    auto relayed = [&](int code) {
        for (const auto &f : fake.command({{"cmd", "transfer_log"}}).value("frames").toArray())
            if (f.toObject().value("code").toInt() == code)
                return true;
        return false;
    };
    // Seeing both offers in the fake's log proves that they were sent. Without this, Bob's empty
    // lists below could also mean that nothing had gone out yet.
    ASSERT_TRUE(waitFor([&] { return relayed(cmd::transfer::FileOffer) && relayed(cmd::transfer::FolderOffer); }));
    // The command takes the code apart from the payload, so the first three bytes of the built
    // frame are cut off and the 0 given to BuildIdFrame does not matter. The bytes travel as hex
    // text because the command is JSON.
    auto inject = [&](uint8_t code, uint32_t id) {
        ASSERT_TRUE(fake.command({{"cmd", "transfer_inject"},
                                  {"to", "bob"},
                                  {"code", code},
                                  {"payload", QString::fromLatin1(BuildIdFrame(0, "alice", id).mid(3).toHex())}})
                        .value("ok")
                        .toBool());
    };
    inject(cmd::transfer::OfflineFileRequest, 7);
    // A frame after both, to know they were handled: a withdrawn offer is not an offer and passes.
    inject(cmd::transfer::OfferWithdrawn, 8);
    ASSERT_TRUE(waitFor([&] { return b.withdrawn.size() == 1; }));
    EXPECT_TRUE(b.offers.empty());
    EXPECT_TRUE(b.folderOffers.empty());
    EXPECT_EQ(offlineNotices, 0);
    const QString other = makeFile(source.filePath("c.bin"), 100, 4);
    // Nor does Bob send to her.
    EXPECT_EQ(b.parts->SendFile("alice", other), nullptr);
    // The refused send must not leave a half-made transmitter registered either.
    EXPECT_EQ(b.client->Transmitters().Count(), 0);
}

TEST_F(TransferEndings, PicturesGoWithASmallPreview)
{
    refuseDirectLinks();
    loginBoth();
    QImage picture(120, 60, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The upper-case, four-letter ending shows that a picture is recognised by more than a plain
    // ".jpg".
    const QString jpeg = source.filePath("photo.JPEG");
    ASSERT_TRUE(picture.save(jpeg, "JPEG"));
    const QString text = makeFile(source.filePath("note.txt"), 50, 5);
    struct Case
    {
        QString path;
        // Goes to SendFile as its third argument. The same picture gets a preview with kind 0 and
        // none with kind 1.
        uint8_t kind;
        bool preview;
    } cases[] = {{jpeg, 0, true}, {text, 0, false}, {jpeg, 1, false}};
    for (const Case &c : cases) {
        // Offers pile up over the rounds, so each round waits for one more than it found.
        const size_t before = b.offers.size();
        TPtoPFileTransmitter *t = a.parts->SendFile("bob", c.path, c.kind);
        ASSERT_TRUE(t);
        ASSERT_TRUE(waitFor([&] { return b.offers.size() > before; }));
        const auto &offer = *b.offers.back();
        EXPECT_EQ(t->HasThumbnail, c.preview) << c.path.toStdString();
        EXPECT_EQ(!offer.ThumbnailFile.isEmpty(), c.preview) << c.path.toStdString();
        if (c.preview) {
            QImage got(offer.ThumbnailFile);
            ASSERT_FALSE(got.isNull());
            EXPECT_EQ(got.size(), QSize(32, 32));
            EXPECT_TRUE(offer.ThumbnailFile.endsWith(offer.FileKey + ".JPG"));
            // The middle pixel lies inside the picture whether 120x60 was stretched to the square
            // or fitted into it as 32x16. JPEG is lossy, so the red is compared with a bound and
            // not with 255.
            EXPECT_GT(qRed(got.pixel(16, 16)), 200); // the picture, scaled, in the middle
        }
        a.files->Cancel(t->ID);
    }
}

TEST_F(TransferEndings, OfferedPreviewsAreMadeAnewBoundedInNumberAndGoWithTheirOffer)
{
    login(b, "bob");
    // Lowered so that five offers are enough to pass the bound.
    b.files->MaxOpenPreviews = 3;
    const QString folder = b.client->UserContext().FileExtImagesPath();
    auto previews = [&] { return QDir(folder).entryList(QDir::Files); };
    // A small picture with a load of other bytes behind it, as a scripted peer may send it.
    QImage picture(100, 60, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "JPEG"));
    // The 12000 extra bytes outweigh any preview of 32x32, so a stored copy of what was sent would
    // stand out by its size alone.
    const QByteArray sent = jpeg + QByteArray(12000, 'X');
    auto offer = [&](uint32_t id) {
        TOfferFrame f;
        f.name = "alice";
        f.transfer = id;
        f.size = 10;
        // Each id gives another key. Preview files are named after the key, so equal keys would
        // make the offers share one file.
        f.key = QCryptographicHash::hash(QByteArray::number(id), QCryptographicHash::Md5);
        f.fileName = "p.jpg";
        f.hasPreview = true;
        f.preview = sent;
        const size_t before = b.offers.size();
        ASSERT_TRUE(fake.command({{"cmd", "transfer_inject"},
                                  {"to", "bob"},
                                  {"code", cmd::transfer::FileOffer},
                                  {"payload", QString::fromLatin1(BuildFileOffer(f).mid(3).toHex())}})
                        .value("ok")
                        .toBool());
        // Waiting for each offer before the next keeps b.offers in the order of the ids: id 1 is
        // at index 0, id 5 at index 4.
        ASSERT_TRUE(waitFor([&] { return b.offers.size() > before; }));
    };
    for (uint32_t id = 1; id <= 5; ++id)
        offer(id);
    // Ids 1 to 3 take the three places; 4 and 5 still arrive as offers, but without a preview.
    EXPECT_EQ(previews().size(), 3);
    ASSERT_FALSE(b.offers[0]->ThumbnailFile.isEmpty());
    EXPECT_TRUE(b.offers[4]->ThumbnailFile.isEmpty());
    // What is kept is the small picture shown, none of the bytes behind it.
    const QString first = b.offers[0]->ThumbnailFile;
    QFile kept(first);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray stored = kept.readAll();
    EXPECT_LT(stored.size(), sent.size() / 4);
    EXPECT_FALSE(stored.contains(QByteArray(64, 'X')));
    EXPECT_EQ(QImage(first).size(), QSize(32, 32));

    // Refused, withdrawn, or its user gone: the preview goes with the offer.
    b.files->RefuseFile(*b.offers[0]);
    EXPECT_FALSE(QFile::exists(first));
    ASSERT_TRUE(fake.command({{"cmd", "transfer_inject"},
                              {"to", "bob"},
                              {"code", cmd::transfer::OfferWithdrawn},
                              {"payload", QString::fromLatin1(BuildIdFrame(0, "alice", 2).mid(3).toHex())}})
                    .value("ok")
                    .toBool());
    ASSERT_TRUE(waitFor([&] { return b.withdrawn.size() == 1; }));
    EXPECT_FALSE(QFile::exists(b.offers[1]->ThumbnailFile));
    // A room is free again for the next offer.
    offer(6);
    EXPECT_FALSE(b.offers.back()->ThumbnailFile.isEmpty());
    // The previews of ids 3 and 6 are the ones left here; failing the user removes them together
    // with her offers.
    b.files->FailUser("alice", QStringLiteral("对方已离线"));
    EXPECT_TRUE(previews().isEmpty());
}
