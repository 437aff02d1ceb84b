/*
 * Runs whole folder transfers between two clients, over the server and directly, and plays a
 * scripted sender against a real receiver. In a normal run the sender walks the tree and offers
 * its list in pieces, the receiver accepts, and the items follow one by one until both sides
 * report how many failed. FolderWatch records these events so that tests can check their number
 * and order. The scripted tests inject the sender's frames through the fake server, which lets
 * them use paths, sizes and unfinished offers that a real client would hardly produce. An offer
 * has to be complete at the receiver before it can be accepted.
 */
#include "TransferFixture.h"

#include "base/Exception.h"
#include "base/Gbk.h"
#include "client/transfer/BlockReceiver.h"
#include "client/transfer/FolderFileTransmitter.h"
#include "client/transfer/FolderFrames.h"
#include "client/transfer/FolderList.h"
#include "client/transfer/FolderTransmitter.h"
#include "client/transfer/TransferCodes.h"
#include "client/transfer/TransferFrames.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QtEndian>

#include <cerrno>
#include <chrono>
#include <cstring>

using namespace zam;
using namespace zam::transfer;
using namespace zamtest;

namespace {

// What one side of a folder transfer saw.
struct FolderWatch
{
    // One list per event, with an entry for each call, so that an event reported twice shows up as
    // a size of 2.
    QStringList ready, accepted, refused, finished, dirs, files, canceled;
    QStringList itemFailures; // "path: message"
    QStringList failed;       // "login: message"
    QList<int> completed;     // failed counts of OnFolderCompleted
    int progressReports = 0;
    // The handlers keep a pointer to this object, so it must not move or go away while f can still
    // report. Handlers already set on f for these events are replaced.
    void watch(TZamtrelFolderTransmitter *f)
    {
        f->OnReady = [this](TZamtrelFolderTransmitter *, const QString &n) { ready << n; };
        f->OnRequestAccepted = [this](TZamtrelFolderTransmitter *, const QString &n) { accepted << n; };
        f->OnRequestRefused = [this](TZamtrelFolderTransmitter *, const QString &n) { refused << n; };
        f->OnFinished = [this](TZamtrelFolderTransmitter *, const QString &n) { finished << n; };
        f->OnDirectoryCreated = [this](TZamtrelFolderTransmitter *, const QString &p) { dirs << p; };
        f->OnFileCompleted = [this](TZamtrelFolderTransmitter *, const QString &, const QString &p, int64_t) {
            files << p;
        };
        f->OnFileProgress = [this](TZamtrelFolderTransmitter *, const QString &, const QString &, int, int64_t,
                                   int64_t) { ++progressReports; };
        f->OnItemFailed = [this](TZamtrelFolderTransmitter *, const QString &, const QString &p, const QString &m) {
            itemFailures << p + ": " + m;
        };
        f->OnFailed = [this](TZamtrelFolderTransmitter *, const QString &n, const QString &m) {
            failed << n + ": " + m;
        };
        f->OnFolderCompleted = [this](TZamtrelFolderTransmitter *, const QString &, int count) { completed << count; };
        f->OnCanceled = [this](TZamtrelFolderTransmitter *) { canceled << "canceled"; };
    }
};

// Every folder and file below root, relative, with each file's digest ("" for folders).
QMap<QString, QByteArray> treeOf(const QString &root)
{
    QMap<QString, QByteArray> tree;
    // Hidden entries are asked for by name, or ".hidden" would be missing from both trees and its
    // loss would go unnoticed.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        // An empty file still has a digest, so it cannot be mistaken for a folder, whose value is
        // empty.
        tree.insert(rel, it.fileInfo().isDir() ? QByteArray() : md5File(path));
    }
    return tree;
}

} // namespace

class FolderEndToEnd : public TransferFixture, public ::testing::WithParamInterface<bool>
{
protected:
    // A tree with nested and empty folders, Chinese names, an empty file, blocks of every shape, and a colon that
    // the receiver turns into the full-width one.
    QString makeTree()
    {
        const QString root = source.filePath(QStringLiteral("项目 资料"));
        QDir d;
        // mkpath makes the parents as well, so these five paths give nine folders below the root.
        for (const char *sub : {"a/b/c", "a/空的", "empty", "x:y", "深/层/目录"})
            d.mkpath(root + "/" + QString::fromUtf8(sub));
        // The sizes sit around the block of 4096 bytes: none, one byte, exactly one block, one
        // block and a byte, and files of many blocks with a short last one.
        makeFile(root + "/top.bin", 10000, 1);
        makeFile(root + "/a/4096.bin", 4096, 2);
        makeFile(root + "/a/b/4097.bin", 4097, 3);
        makeFile(root + "/a/b/c/" + QStringLiteral("报告.txt"), 300000, 4);
        makeFile(root + "/a/b/c/zero.txt", 0, 5);
        makeFile(root + "/x:y/one.bin", 1, 6);
        makeFile(root + "/" + QStringLiteral("深/层/目录/数据.dat"), 70000, 7);
        makeFile(root + "/.hidden", 10, 8);
        return root;
    }

    // Alice offers the folder to Bob, who accepts it into his inbox.
    std::pair<TZamtrelFolderTransmitter *, TZamtrelFolderTransmitter *>
    sendAndAccept(const QString &root, FolderWatch &sent, FolderWatch &got)
    {
        const size_t before = b.folderOffers.size();
        // The last argument, false, holds the offer back until SendRequests, so that the watch is
        // in place before anything can be reported.
        TZamtrelFolderTransmitter *s = a.folders->SendFolder({"bob"}, {root}, false);
        sent.watch(s);
        s->SendRequests();
        // On a timeout the receiver is null; callers must check it before they use it.
        if (!waitFor([&] { return b.folderOffers.size() > before; }))
            return {s, nullptr};
        const FolderOffer &offer = b.folderOffers.back();
        TZamtrelFolderTransmitter *r = b.folders->AcceptFolder(offer.from, offer.id, b.inbox.path());
        // Accepting returns before the handlers are set, and no wait stands between the two lines.
        got.watch(r);
        return {s, r};
    }
};

TEST_P(FolderEndToEnd, ATreeArrivesWholeAndByteIdentical)
{
    // The parameter chooses the way: false closes the direct one and leaves the relay, true leaves
    // both open.
    if (!GetParam())
        refuseDirectLinks();
    loginBoth();
    const QString root = makeTree();
    FolderWatch sent, got;
    auto [s, r] = sendAndAccept(root, sent, got);
    ASSERT_TRUE(r);
    const FolderOffer &offer = b.folderOffers.back();
    EXPECT_EQ(offer.from, "alice");
    // The offer announces every node of the walk, files and folders alike, and its list has one
    // line for each.
    EXPECT_EQ(offer.count, uint32_t(s->Nodes.size()));
    EXPECT_EQ(offer.lines.size(), s->Nodes.size());
    EXPECT_EQ(offer.lines.first(), QStringLiteral("<项目 资料>"));
    EXPECT_TRUE(offer.lines.contains(QStringLiteral("报告.txt")));
    // Both sides count their own completion, so both are waited for; on a timeout the recorded
    // failures are printed.
    ASSERT_TRUE(waitFor([&] { return sent.completed.size() == 1 && got.completed.size() == 1; }, 60000))
        << sent.failed.join(";").toStdString() << got.failed.join(";").toStdString()
        << got.itemFailures.join(";").toStdString();
    EXPECT_EQ(sent.completed, QList<int>{0});
    EXPECT_EQ(got.completed, QList<int>{0});
    EXPECT_TRUE(got.itemFailures.isEmpty()) << got.itemFailures.join(";").toStdString();
    EXPECT_EQ(sent.accepted, QStringList{"bob"});
    EXPECT_EQ(got.ready, QStringList{"alice"});

    // The same tree, names and bytes, below the chosen folder; the colon became the full-width one.
    QMap<QString, QByteArray> expected;
    // Read from the folder that holds the root, so the root's own name is compared too. The maps
    // must be equal, which also rules out partial files left in the inbox.
    const QMap<QString, QByteArray> original = treeOf(source.path());
    for (auto it = original.begin(); it != original.end(); ++it)
        expected.insert(QString(it.key()).replace(':', QChar(0xFF1A)), it.value());
    EXPECT_EQ(treeOf(b.inbox.path()), expected);
    EXPECT_TRUE(QFileInfo(b.inbox.filePath(QStringLiteral("项目 资料/empty"))).isDir());
    EXPECT_EQ(QFileInfo(b.inbox.filePath(QStringLiteral("项目 资料/a/b/c/zero.txt"))).size(), 0);

    // Progress over the whole tree: every item, every byte.
    const auto progress = s->ProgressOf("bob");
    EXPECT_EQ(progress.items, int(s->Nodes.size()));
    EXPECT_EQ(progress.bytes, progress.totalBytes);
    // 388204 bytes in all; the empty file adds nothing here but still counts as an item.
    EXPECT_EQ(progress.totalBytes, 10000 + 4096 + 4097 + 300000 + 0 + 1 + 70000 + 10);
    EXPECT_EQ(r->ProgressOf("alice").items, int(s->Nodes.size()));
    // The eight files made by makeTree, the empty and the hidden one included.
    EXPECT_EQ(got.files.size(), 8);
    EXPECT_TRUE(s->Ended() && r->Ended());
    if (GetParam())
        EXPECT_EQ(relayedBlocks(), 0);
    else
        EXPECT_GE(relayedBlocks(), 300000 / 4096);
}

INSTANTIATE_TEST_SUITE_P(RelayAndDirect, FolderEndToEnd, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Direct" : "Relay"; });

// Takes over makeTree and sendAndAccept for tests without a parameter. Such tests must not call
// GetParam, which has no value outside the parameterised suite.
class FolderTransfers : public FolderEndToEnd
{
};

TEST_F(FolderTransfers, ARefusedOfferEndsTheSendersPartAndAWithdrawnOneCannotBeAccepted)
{
    refuseDirectLinks();
    loginBoth();
    const QString root = makeTree();
    FolderWatch sent;
    TZamtrelFolderTransmitter *s = a.folders->SendFolder({"bob"}, {root}, false);
    sent.watch(s);
    s->SendRequests();
    ASSERT_TRUE(waitFor([&] { return b.folderOffers.size() == 1; }));
    b.folders->RefuseFolder("alice", b.folderOffers.back().id);
    ASSERT_TRUE(waitFor([&] { return sent.refused.size() == 1; }));
    // With its only receiver gone, the sender's transfer has ended although nobody cancelled it.
    EXPECT_TRUE(s->Ended());

    // Without the third argument the offer goes out by itself, with no call of SendRequests.
    TZamtrelFolderTransmitter *s2 = a.folders->SendFolder({"bob"}, {root});
    ASSERT_TRUE(waitFor([&] { return b.folderOffers.size() == 2; }));
    // The id is read first, because s2 is not to be used after Free.
    const uint32_t id = s2->FolderID;
    a.folders->Free(s2); // 223 to bob
    ASSERT_TRUE(waitFor([&] { return b.foldersCanceled.size() == 1; }));
    EXPECT_EQ(b.foldersCanceled.front(), "alice/" + QString::number(id));
    // The receiver has forgotten the withdrawn offer, so a late accept throws and does not start a
    // transfer that has no sender.
    EXPECT_THROW(b.folders->AcceptFolder("alice", id, b.inbox.path()), zam::Exception);
}

TEST_F(FolderTransfers, CancelFromEitherSideEndsTheOther)
{
    refuseDirectLinks();
    dropRelayed({65}); // the blocks never arrive: the first file stays under way
    loginBoth();
    const QString root = makeTree();
    {
        FolderWatch sent, got;
        auto [s, r] = sendAndAccept(root, sent, got);
        ASSERT_TRUE(r);
        // Ready on both sides and a first folder made: the cancel then meets a running transfer
        // and not a bare offer.
        ASSERT_TRUE(waitFor([&] { return got.ready.size() == 1 && sent.ready.size() == 1; }, 15000));
        ASSERT_TRUE(waitFor([&] { return !got.dirs.isEmpty(); }));
        a.folders->Free(s);
        ASSERT_TRUE(waitFor([&] { return got.canceled.size() == 1; }));
        EXPECT_EQ(b.foldersCanceled.size(), 1);
        // The cancel ends r but does not free it, so it can still be asked here and is freed by
        // hand below.
        EXPECT_TRUE(r->Ended());
        EXPECT_TRUE(sent.canceled.size() == 1);
        b.folders->Free(r); // ended already: nothing more goes out
    }
    {
        FolderWatch sent, got;
        auto [s, r] = sendAndAccept(root, sent, got);
        ASSERT_TRUE(r);
        ASSERT_TRUE(waitFor([&] { return sent.ready.size() == 1 && !got.dirs.isEmpty(); }, 15000));
        b.folders->Free(r); // 220 to alice
        // The sender learns of the receiver's leaving through OnFinished, while a sender's cancel
        // reaches the receiver as OnCanceled.
        ASSERT_TRUE(waitFor([&] { return sent.finished.size() == 1; }));
        EXPECT_TRUE(s->Ended());
        EXPECT_EQ(a.client->Transmitters().Count(), 0); // the pair went with the receiver's part
    }
}

TEST_F(FolderTransfers, AFileCutInAnEarlierSendResumesFromItsPartialFiles)
{
    refuseDirectLinks();
    loginBoth();
    const QString root = source.filePath("big");
    QDir().mkpath(root);
    const qint64 size = 2 * 1024 * 1024 + 3;
    makeFile(root + "/r.bin", size, 11);
    // What an earlier send left: all but the last 40 blocks, and the position.
    const qint64 held = size - 3 - 40 * 4096;
    QDir().mkpath(b.inbox.filePath("big"));
    {
        // The partial state is a pair of files: .DATA holds the bytes received, .RSUM the position
        // as eight bytes, little-endian. The scope closes them, so their contents are written out
        // before the transfer looks for them.
        QFile src(root + "/r.bin"), data(b.inbox.filePath("big/r.bin.DATA")), rsum(b.inbox.filePath("big/r.bin.RSUM"));
        ASSERT_TRUE(src.open(QIODevice::ReadOnly) && data.open(QIODevice::WriteOnly) &&
                    rsum.open(QIODevice::WriteOnly));
        data.write(src.read(held));
        QByteArray raw(8, '\0');
        qToLittleEndian<qint64>(held, raw.data());
        rsum.write(raw);
    }
    FolderWatch sent, got;
    auto [s, r] = sendAndAccept(root, sent, got);
    ASSERT_TRUE(r);
    ASSERT_TRUE(waitFor([&] { return sent.completed.size() == 1 && got.completed.size() == 1; }, 60000));
    EXPECT_EQ(md5File(b.inbox.filePath("big/r.bin")), md5File(root + "/r.bin"));
    // 41 blocks are needed and ten more are allowed for repeats. A send from the start would take
    // 513 and fail here.
    EXPECT_LE(relayedBlocks(), 41 + 10);
    EXPECT_FALSE(QFile::exists(b.inbox.filePath("big/r.bin.RSUM")));
    EXPECT_FALSE(QFile::exists(b.inbox.filePath("big/r.bin.DATA")));
}

TEST_F(FolderTransfers, PathsFromAScriptedSenderThatLeaveTheFolderAreRefusedAndReported)
{
    login(b, "bob");
    // A scripted "alice": the offer, then items as the server would relay them.
    const uint32_t folder = 4242;
    const QByteArray list = CompressFolderList(gbkEncode(QStringLiteral("<f>\r\n")));
    // The fake passes the payload to Bob as if it came from the user named in it. Frames are built
    // as usual and lose their first three bytes, because the command has its own field for the
    // code.
    auto inject = [&](uint8_t code, const QByteArray &payload) {
        ASSERT_TRUE(fake.command({{"cmd", "transfer_inject"},
                                  {"to", "bob"},
                                  {"code", code},
                                  {"payload", QString::fromLatin1(payload.toHex())}})
                        .value("ok")
                        .toBool());
    };
    // One piece, index 0 of 1, makes the offer complete at once, so Bob can accept it.
    inject(cmd::transfer::FolderOffer, BuildFolderOffer({"alice", folder, 1, 0, 1, list}).mid(3));
    ASSERT_TRUE(waitFor([&] { return b.folderOffers.size() == 1; }));
    FolderWatch got;
    TZamtrelFolderTransmitter *r = b.folders->AcceptFolder("alice", folder, b.inbox.path());
    got.watch(r);
    ASSERT_TRUE(waitFor([&] { return got.ready.size() == 1; }, 15000));
    // Eight ways to leave the folder or blur a path: steps upward with both kinds of separator,
    // absolute paths, an empty part, a "." part and a zero character inside a name.
    const QStringList bad = {"..",     "../evil", "f\\..\\..\\evil", "/etc/evil",
                             "\\evil", "f//evil", "f/./evil",        QString("f/e") + QChar(0) + "vil"};
    // Every path goes out once as a folder and once as a file, since the two kinds of item have
    // separate codes; eight paths thus give 16 failures.
    for (const QString &path : bad)
        inject(cmd::transfer::FolderDirItem, BuildFolderItem({"alice", folder, false, 0, 0, path}).mid(3));
    for (const QString &path : bad)
        inject(cmd::transfer::FolderFileItem, BuildFolderItem({"alice", folder, true, 77, 5, path}).mid(3));
    // A drive name is a folder name here, with the full-width colon.
    inject(cmd::transfer::FolderDirItem, BuildFolderItem({"alice", folder, false, 0, 0, "C:\\ok"}).mid(3));
    ASSERT_TRUE(waitFor([&] { return got.itemFailures.size() == 2 * bad.size() && got.dirs.size() == 1; }))
        << got.itemFailures.join(";").toStdString();
    EXPECT_TRUE(QFileInfo(b.inbox.filePath(QStringLiteral("C：/ok"))).isDir());
    // The one valid item is all that may exist in the inbox. The next check looks beside the
    // inbox, where "../evil" would have landed.
    EXPECT_EQ(QDir(b.inbox.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"C："});
    EXPECT_FALSE(QFile::exists(QFileInfo(b.inbox.path()).dir().filePath("evil")));
    // Each refused item was answered, so the sender's walk would go on.
    auto itemsDone = [&] {
        int n = 0;
        for (const auto &f : fake.command({{"cmd", "transfer_log"}}).value("frames").toArray())
            n += f.toObject().value("code").toInt() == cmd::transfer::FolderItemDone;
        return n;
    };
    // 16 refused items and the one folder made give 17 answers.
    EXPECT_TRUE(waitFor([&] { return itemsDone() == 2 * bad.size() + 1; })) << itemsDone();
    // The sender reports no failures of its own, so the 16 checked below come from the receiver's
    // own count.
    inject(cmd::transfer::FolderCompleted, BuildFolderCompleted({"alice", folder, 0}).mid(3));
    ASSERT_TRUE(waitFor([&] { return got.completed.size() == 1; }));
    EXPECT_EQ(got.completed.front(), 2 * bad.size()); // the refused items count as not received
}

TEST_F(FolderTransfers, AWholeDriveArrivesInAFolderNamedAfterItWithoutAFailureForItsRoot)
{
    login(b, "bob");
    // A scripted "alice" on another system sends her drive C: its root is named by its whole text, "C:\".
    const uint32_t folder = 4343;
    const QByteArray list = CompressFolderList(gbkEncode(QStringLiteral("<C:>\r\n<Docs>\r\n<Old>\r\n")));
    auto inject = [&](uint8_t code, const QByteArray &payload) {
        ASSERT_TRUE(fake.command({{"cmd", "transfer_inject"},
                                  {"to", "bob"},
                                  {"code", code},
                                  {"payload", QString::fromLatin1(payload.toHex())}})
                        .value("ok")
                        .toBool());
    };
    inject(cmd::transfer::FolderOffer, BuildFolderOffer({"alice", folder, 1, 0, 3, list}).mid(3));
    ASSERT_TRUE(waitFor([&] { return b.folderOffers.size() == 1; }));
    FolderWatch got;
    TZamtrelFolderTransmitter *r = b.folders->AcceptFolder("alice", folder, b.inbox.path());
    got.watch(r);
    ASSERT_TRUE(waitFor([&] { return got.ready.size() == 1; }, 15000));
    // "C:\" ends in a separator. The empty part after it must be accepted here, although an empty
    // part inside a path, as in "f//evil", is refused.
    for (const char *path : {"C:\\", "C:\\Docs", "C:\\Docs\\Old"})
        inject(cmd::transfer::FolderDirItem, BuildFolderItem({"alice", folder, false, 0, 0, path}).mid(3));
    // Counts successes and failures together, so the wait ends either way and the next line can
    // show what failed.
    ASSERT_TRUE(waitFor([&] { return got.dirs.size() + got.itemFailures.size() == 3; }));
    EXPECT_TRUE(got.itemFailures.isEmpty()) << got.itemFailures.join(";").toStdString();
    // The events carry the paths as the sender wrote them; only the names on disk get the
    // full-width colon.
    EXPECT_EQ(got.dirs, (QStringList{"C:\\", "C:\\Docs", "C:\\Docs\\Old"}));
    EXPECT_TRUE(QFileInfo(b.inbox.filePath(QStringLiteral("C：/Docs/Old"))).isDir());
    EXPECT_EQ(QDir(b.inbox.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"C："});
    inject(cmd::transfer::FolderCompleted, BuildFolderCompleted({"alice", folder, 0}).mid(3));
    ASSERT_TRUE(waitFor([&] { return got.completed.size() == 1; }));
    EXPECT_EQ(got.completed.front(), 0);
}

TEST_F(FolderTransfers, OfferPiecesAndCancelsLeaveTheServerLinkFiftyMillisecondsApart)
{
    loginBoth();
    // Names that hardly compress: the list takes several pieces of 8192 bytes.
    const QString root = source.filePath("many");
    QDir().mkpath(root);
    QRandomGenerator gen(7);
    for (int i = 0; i < 1500; ++i) {
        // Two random 64-bit numbers in base 36 make each name. Opening the file for writing is
        // enough to create it, empty.
        QFile f(root + "/" + QString::number(gen.generate64(), 36) + QString::number(gen.generate64(), 36));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Held back so that the pieces can be counted from the walked nodes before the first one
    // leaves.
    TZamtrelFolderTransmitter *s = a.folders->SendFolder({"bob", "carol"}, {root}, false);
    const int pieces = int(SplitPieces(CompressFolderList(FolderListText(s->Nodes))).size());
    ASSERT_GE(pieces, 3);
    const auto nowMs = [] {
        // CLOCK_MONOTONIC, the clock the fake stamps arrivals with.
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    const auto arrivals = [&](int code) {
        QList<double> out;
        for (const auto &f : fake.command({{"cmd", "transfer_log"}}).value("frames").toArray())
            if (f.toObject().value("code").toInt() == code)
                out << f.toObject().value("ms").toDouble();
        return out;
    };
    // Taken before the first piece can leave, so the measured span cannot come out too short.
    const double offered = nowMs();
    s->SendRequests();
    // Each of the two receivers gets every piece, and all of them share one paced link. The fake
    // logs the frames for Carol although only Alice and Bob are logged in.
    ASSERT_TRUE(waitFor([&] { return arrivals(cmd::transfer::FolderOffer).size() == 2 * pieces; }, 20000));
    ASSERT_TRUE(waitFor([&] { return b.folderOffers.size() == 1; }));
    EXPECT_EQ(b.folderOffers.front().lines.size(), 1 + 1500) << "the pieces joined without loss";
    // A pause of 50 ms after each piece: the last cannot arrive before all the pauses before it have passed. Arrival
    // gaps at a busy fake prove nothing; this bound holds however slow the machine.
    EXPECT_GE(arrivals(cmd::transfer::FolderOffer).last() - offered, (2 * pieces - 1) * 50.0 - 5.0);

    // Freed under way: a cancel to each receiver, paced the same way.
    const double freed = nowMs();
    a.folders->Free(s);
    ASSERT_TRUE(waitFor([&] { return arrivals(cmd::transfer::FolderCanceled).size() == 2; }));
    // Two cancels have one pause between them, hence a single 50 ms less the same allowance.
    EXPECT_GE(arrivals(cmd::transfer::FolderCanceled).last() - freed, 50.0 - 5.0);
    ASSERT_TRUE(waitFor([&] { return b.foldersCanceled.size() == 1; }));
}

TEST_F(FolderTransfers, ExistingTargetsAndUnreadableSourcesFollowTheDialogsChoices)
{
    refuseDirectLinks();
    loginBoth();
    const QString root = source.filePath("t");
    QDir().mkpath(root);
    for (const char *name : {"f1.bin", "f2.bin", "f3.bin", "gone1.bin", "gone2.bin"})
        makeFile(root + "/" + name, 5000, qHash(QByteArray(name)));
    QDir().mkpath(b.inbox.filePath("t"));
    // Other size and other contents than the sources, so a target that was not replaced fails the
    // digest check.
    for (const char *name : {"f1.bin", "f2.bin"})
        makeFile(b.inbox.filePath(QString("t/") + name), 100, 99);

    FolderWatch sent, got;
    TZamtrelFolderTransmitter *s = a.folders->SendFolder({"bob"}, {root}, false);
    sent.watch(s);
    QList<uint8_t> openFailedWith;
    // The action arrives holding the previous answer, 0 at first, and leaves holding the choice
    // for this file. Skip applies to one file, so the second missing file asks again.
    s->OnOpenFailed = [&](TZamtrelFolderTransmitter *, const QString &, uint8_t &action) {
        openFailedWith << action;
        action = TZamtrelFolderTransmitter::ActionSkip;
    };
    // Two files go missing after the tree was walked.
    QFile::remove(root + "/gone1.bin");
    QFile::remove(root + "/gone2.bin");
    s->SendRequests();
    ASSERT_TRUE(waitFor([&] { return b.folderOffers.size() == 1; }));
    TZamtrelFolderTransmitter *r = b.folders->AcceptFolder("alice", b.folderOffers.back().id, b.inbox.path());
    got.watch(r);
    int existsAsked = 0;
    // Set after accepting but before the next wait, so it is there when the first existing file
    // comes up.
    r->OnFileExists = [&](TZamtrelFolderTransmitter *, const QString &, uint8_t &action) {
        ++existsAsked;
        action = TZamtrelFolderTransmitter::ActionReplaceAll;
    };
    ASSERT_TRUE(waitFor([&] { return sent.completed.size() == 1 && got.completed.size() == 1; }, 30000));
    // Each missing file asked once, the second time starting from the first answer, and counted once.
    EXPECT_EQ(openFailedWith, (QList<uint8_t>{0, TZamtrelFolderTransmitter::ActionSkip}));
    // Files the sender skipped are counted on both sides: the receiver learns of them although it
    // never got the items.
    EXPECT_EQ(sent.completed, QList<int>{2});
    EXPECT_EQ(got.completed, QList<int>{2});
    // "Replace all" was asked once and held for the second existing file.
    EXPECT_EQ(existsAsked, 1);
    for (const char *name : {"f1.bin", "f2.bin", "f3.bin"})
        EXPECT_EQ(md5File(b.inbox.filePath(QString("t/") + name)), md5File(root + "/" + name)) << name;
    EXPECT_FALSE(QFile::exists(b.inbox.filePath("t/gone1.bin")));
    // Three files and no more: nothing partial stays behind from replacing or skipping.
    EXPECT_EQ(QDir(b.inbox.filePath("t")).entryList(QDir::Files).size(), 3);
}

// A scripted sender (the fake's injected frames as the server would relay them from a user).
class ScriptedFolderPeer : public TransferFixture
{
protected:
    void inject(uint8_t code, const QByteArray &payload)
    {
        ASSERT_TRUE(fake.command({{"cmd", "transfer_inject"},
                                  {"to", "bob"},
                                  {"code", code},
                                  {"payload", QString::fromLatin1(payload.toHex())}})
                        .value("ok")
                        .toBool());
    }
    // The default count of 1000 is never reached by the tests, so such an offer stays unfinished
    // and its pieces stay pending. A count of 1 makes it complete with its first piece.
    void offerPiece(const QString &from, uint32_t folder, uint16_t index, const QByteArray &piece,
                    uint16_t count = 1000)
    {
        inject(cmd::transfer::FolderOffer, BuildFolderOffer({from, folder, count, index, 1, piece}).mid(3));
    }
    // A whole offer from another user after the frames sent so far: once it is here, they were all handled.
    void settle()
    {
        // Relies on frames being handled in the order they were sent. It is needed where the
        // expected effect is that nothing happens, which leaves no event to wait for.
        const size_t before = b.folderOffers.size();
        offerPiece("zed", ++marker, 0, CompressFolderList(gbkEncode(QStringLiteral("<f>\r\n"))), 1);
        ASSERT_TRUE(waitFor([&] { return b.folderOffers.size() > before; }));
    }
    int sessionOf(const QString &login)
    {
        for (const auto &s : fake.command({{"cmd", "sessions"}}).value("sessions").toArray())
            if (s.toObject().value("state").toObject().value("user").toString() == login)
                return s.toObject().value("id").toInt();
        // Zero stands for a user without a session.
        return 0;
    }
    // Raised before each use, so every settling offer has an id of its own and is not taken for a
    // repeat.
    uint32_t marker = 50000;
};

TEST_F(ScriptedFolderPeer, UnfinishedOffersAreBoundedAndGoWithTimeOrWithTheirUser)
{
    loginBoth();
    TFolderTransferPart &part = *b.folders;
    const qsizetype piece = 8192;
    // Both bounds are set in whole pieces, so that the sums below can be followed: 40960 bytes for
    // a user, 65536 for all.
    part.MaxPendingBytesPerUser = 5 * piece;
    part.MaxPendingBytes = 8 * piece;
    const QByteArray bytes(piece, 'p');
    // Alice (scripted) starts two offers that never end; the second passes her bound and goes whole.
    for (uint16_t i = 0; i < 4; ++i)
        offerPiece("alice", 1, i, bytes);
    // Piece 0 brings Alice to five pieces, just at her bound; piece 1 would be the sixth. The
    // offer that goes too far is dropped with what it held, which leaves the four pieces of offer
    // 1.
    offerPiece("alice", 2, 0, bytes);
    offerPiece("alice", 2, 1, bytes);
    settle();
    EXPECT_EQ(part.PendingOfferBytes("alice"), 4 * piece);
    EXPECT_EQ(part.PendingOffers("alice"), 1);
    // Carol's offer would pass the bound of all: it goes, Alice's stays.
    for (uint16_t i = 0; i < 5; ++i)
        offerPiece("carol", 3, i, bytes);
    settle();
    EXPECT_EQ(part.PendingOfferBytes("carol"), 0);
    // The completed offers from settle no longer count as pending, or this sum would be higher.
    EXPECT_EQ(part.PendingOfferBytes(), 4 * piece);
    // Many small unfinished offers of one user: bounded in number too.
    for (uint32_t id = 100; id < 100 + uint32_t(part.MaxPendingOffersPerUser) + 5; ++id)
        offerPiece("dave", id, 0, "d");
    settle();
    EXPECT_EQ(part.PendingOffers("dave"), part.MaxPendingOffersPerUser);
    EXPECT_LE(part.PendingOfferBytes(), part.MaxPendingBytes);

    // Offers whose pieces stopped are dropped by the housekeeping.
    advance(TFolderTransferPart::OfferPieceTimeout + 10000, [&] { return part.PendingOffers() == 0; });
    EXPECT_EQ(part.PendingOffers(), 0);
    EXPECT_EQ(part.PendingOfferBytes(), 0);

    // And with the user who sent them, when she goes offline (Carol's stay).
    offerPiece("alice", 4, 0, bytes);
    // Carol has no session that could end, so her offer shows that only the pieces of the user who
    // left are dropped.
    offerPiece("carol", 5, 0, bytes);
    settle();
    ASSERT_EQ(part.PendingOffers("alice"), 1);
    // loginBoth gave Alice a real session beside her scripted frames. Closing it is what tells
    // Bob's client that she went offline.
    const int session = sessionOf("alice");
    ASSERT_NE(session, 0);
    ASSERT_TRUE(fake.closeSession(session));
    EXPECT_TRUE(waitFor([&] { return part.PendingOffers("alice") == 0; }));
    EXPECT_EQ(part.PendingOfferBytes("carol"), piece);
}

TEST_F(ScriptedFolderPeer, AnnouncedFileSizesCannotMakeTheReceiverAllocate)
{
    login(b, "bob");
    const uint32_t folder = 4343;
    offerPiece("alice", folder, 0, CompressFolderList(gbkEncode(QStringLiteral("<f>\r\n"))), 1);
    ASSERT_TRUE(waitFor([&] { return b.folderOffers.size() == 1; }));
    FolderWatch got;
    TZamtrelFolderTransmitter *r = b.folders->AcceptFolder("alice", folder, b.inbox.path());
    got.watch(r);
    ASSERT_TRUE(waitFor([&] { return got.ready.size() == 1; }, 15000));
    const int64_t free = QStorageInfo(b.inbox.path()).bytesAvailable();
    // QStorageInfo gives -1 when it cannot read the volume, and the sizes built from that would
    // mean nothing.
    ASSERT_GT(free, 0);

    // More than the disk can hold: refused before any file is made, with the system's text for a full disk.
    inject(cmd::transfer::FolderFileItem,
           BuildFolderItem({"alice", folder, true, 77, free + (int64_t(1) << 30), "huge.bin"}).mid(3));
    ASSERT_TRUE(waitFor([&] { return got.itemFailures.size() == 1; }));
    EXPECT_TRUE(got.itemFailures.front().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << got.itemFailures.front().toStdString();
    // The refusal comes before the target or any partial file is created.
    EXPECT_TRUE(QDir(b.inbox.path()).isEmpty());

    // What fits starts, and what the stream keeps per block does not grow with the announced size.
    const int64_t large = std::min<int64_t>(free / 2, int64_t(1) << 40);
    inject(cmd::transfer::FolderFileItem, BuildFolderItem({"alice", folder, true, 78, large, "large.bin"}).mid(3));
    TZamtrelFolderFileTransmitter *pair = nullptr;
    // The pair has no handle in the test, so it is looked up among the client's transmitters.
    // FindAs gives null for other types, and Running skips a pair that has not started yet.
    ASSERT_TRUE(waitFor([&] {
        for (uint32_t id : b.client->Transmitters().Ids())
            if (auto *t = b.client->Transmitters().FindAs<TZamtrelFolderFileTransmitter>(id); t && t->Running())
                pair = t;
        return pair != nullptr;
    }));
    EXPECT_EQ(pair->FileSize, large);
    EXPECT_GT(pair->ReceiveTableBytes(), 0u);
    // One bit for each block of the window. Were the table to cover the whole file, 1 TiB in
    // blocks of 4096 bytes would need 32 MiB.
    EXPECT_LE(pair->ReceiveTableBytes(), size_t(ReceiveWindowBlocks / 8));
}

// "Replace" keeps the existing file until the new one is whole: a transfer that starts and then ends early leaves
// the old file as it was.
TEST_F(ScriptedFolderPeer, AReplacedFileStaysUntilTheNewOneIsWhole)
{
    login(b, "bob");
    const uint32_t folder = 4545;
    offerPiece("alice", folder, 0, CompressFolderList(gbkEncode(QStringLiteral("<f>\r\n"))), 1);
    ASSERT_TRUE(waitFor([&] { return b.folderOffers.size() == 1; }));
    FolderWatch got;
    TZamtrelFolderTransmitter *r = b.folders->AcceptFolder("alice", folder, b.inbox.path());
    got.watch(r);
    int asked = 0;
    // Unlike ActionReplaceAll, this answer is good for one file only; a single item is sent, so
    // one question is expected.
    r->OnFileExists = [&](TZamtrelFolderTransmitter *, const QString &, uint8_t &action) {
        ++asked;
        action = TZamtrelFolderTransmitter::ActionReplace;
    };
    ASSERT_TRUE(waitFor([&] { return got.ready.size() == 1; }, 15000));
    // Made after accepting but before the item is sent, so the receiver finds it when the item
    // arrives.
    const QString old = b.inbox.filePath("keep.txt");
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("the old contents");
    f.close();

    // 5000 bytes are announced and no block ever follows, which keeps the pair running with the
    // new file incomplete.
    inject(cmd::transfer::FolderFileItem, BuildFolderItem({"alice", folder, true, 79, 5000, "keep.txt"}).mid(3));
    TZamtrelFolderFileTransmitter *pair = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (uint32_t id : b.client->Transmitters().Ids())
            if (auto *t = b.client->Transmitters().FindAs<TZamtrelFolderFileTransmitter>(id); t && t->Running())
                pair = t;
        return pair != nullptr;
    }));
    EXPECT_EQ(asked, 1);
    // The new file is on its way and the old one is still whole.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("the old contents"));
    f.close();
    // The sender stops: nothing was replaced.
    inject(cmd::transfer::FolderCanceled, BuildIdFrame(cmd::transfer::FolderCanceled, "alice", folder).mid(3));
    // The cancel has to be handled before the file is read again, or the check would only repeat
    // the one made during the transfer.
    ASSERT_TRUE(waitFor([&] { return got.canceled.size() == 1; }));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("the old contents"));
}
