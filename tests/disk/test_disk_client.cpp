/*
 * Runs the disk client end to end against a fake disk server on the loopback address and checks
 * what the client reports, caches and writes to disk. A typical test arranges the fake with JSON
 * commands through cmd, logs in, opens folders so that the client's tree fills, then acts and
 * waits. Answers arrive asynchronously, so results are read only after waitFor has seen a
 * callback, a flag or a counter change. Timeout tests install a manual clock before the login
 * whose time they measure. Tests with hand-made frames send a used-space answer behind them as a
 * marker, since one link keeps its order.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "DiskClientFixture.h"
#include "ProxyProcess.h"
#include "PyFake.h"
#include "base/Gbk.h"
#include "base/TickClock.h"
#include "client/disk/NetWorkDiskClient.h"
#include "client/disk/NetWorkDiskDownloader.h"
#include "client/disk/NetWorkDiskProtocol.h"
#include "common/TestUtil.h"

using namespace zam::disk;
using zamtest::waitFor;

namespace {

// Gives the four bytes in wire order on a host of any byte order: le32(1) is 01 00 00 00.
QByteArray le32(uint32_t v)
{
    char x[4];
    qToLittleEndian(v, x);
    return QByteArray(x, 4);
}

// A listing page as the server sends it, for hostile input the fake would never produce.
QByteArray listingPage(uint32_t id, uint32_t parent, uint16_t index, uint16_t count, const QByteArray &text)
{
    QByteArray p;
    // The leading 3 is the length of the string after it, so the two must change together.
    p.append(char(3)).append("bad");
    p += le32(id) + le32(parent) + QByteArray(8, '\0');
    // Only the low byte of index and count is written and the high byte is fixed at zero, so
    // callers must stay at 255 or below; the largest value used here is 200.
    p.append(char(index)).append('\0').append(char(count)).append('\0');
    p += text;
    return MakeFrame(cmdList, p);
}

QString md5OfFile(const QString &path)
{
    QFile f(path);
    // An unreadable file gives an empty string, which cannot equal a real digest, so a missing
    // download fails the comparison in the caller.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Md5);
    // Hashing from the open device reads the file piece by piece, so the 50 MB download is not
    // held in memory a second time.
    h.addData(&f);
    return QString::fromLatin1(h.result().toHex());
}

} // namespace

// A refused login arrives as a result code, not as an error text: the second login ends with
// result 2, an empty loginError and a closed link.
TEST_F(DiskClientTest, LoginRightAndWrong)
{
    cmd({{"op", "config"}, {"quota_mib", 2001}, {"used", 12345}});
    ASSERT_TRUE(login());
    EXPECT_EQ(loginResult, 0);
    // The server states the quota in MiB and the client reports bytes: 2001 * 1048576 =
    // 2098200576.
    EXPECT_EQ(client->TotalSpace(), 2098200576LL);
    EXPECT_EQ(client->UsedSpace(), 12345);
    EXPECT_EQ(client->DownloadBaseUrl(), QStringLiteral("http://127.0.0.1:%1/disk").arg(fake->port(1)));
    EXPECT_FALSE(client->LoggingIn());

    EXPECT_FALSE(login("alice", "wrong"));
    EXPECT_EQ(loginResult, 2);
    EXPECT_FALSE(client->LoggingIn());
    // The link may still be up for a moment after the refusal is reported, so its end is waited
    // for instead of checked at once.
    EXPECT_TRUE(waitFor([&] { return !client->Link().Connected(); }));
    EXPECT_TRUE(loginError.isEmpty()) << loginError.toStdString();
}

// With no connection there is no answer and so no result code; the failure has to come through the
// error text, and the client must not stay in the logging-in state.
TEST_F(DiskClientTest, ConnectRefusedReportsLoginFailed)
{
    client->Link().SetPort(1); // nothing listens there
    client->Login("alice", "secret");
    ASSERT_TRUE(waitFor([&] { return !loginError.isEmpty(); }, 10000));
    EXPECT_FALSE(client->LoggingIn());
    EXPECT_FALSE(client->LoggedIn());
}

TEST_F(DiskClientTest, SilentServerTimesOutAfterThirtySeconds)
{
    // The clock has to be in place before Login, because the thirty seconds are counted from a
    // tick taken there. It starts at 1000 and moves only when told to.
    auto clock = std::make_shared<PollWatchedClock>(1000, false);
    zam::setTickClock(clock);
    cmd({{"op", "config"}, {"silent", true}});
    client->Login("alice", "secret");
    // Command 1 is the login. Time may move only once the server has it, or the test would measure
    // a connection still being made.
    ASSERT_TRUE(waitFor([&] { return receivedCommands().contains(1); }, 10000));
    // At 29000 ms the login must still be pending. Waiting for a poll at the new time gives the
    // two checks below their meaning; without it they could pass before the client had looked at
    // the clock.
    ASSERT_TRUE(clock->advanceAndWaitForPoll(29000));
    EXPECT_TRUE(client->LoggingIn());
    EXPECT_TRUE(loginError.isEmpty());
    // This brings the wait to exactly 30000 ms, so the limit itself already counts as timed out.
    clock->advance(1000);
    ASSERT_TRUE(waitFor([&] { return !loginError.isEmpty(); }));
    EXPECT_EQ(loginError, TZamtrelNetWorkDiskClient::loginTimedOutText());
    EXPECT_FALSE(client->LoggingIn());
    EXPECT_FALSE(client->Link().Connected());
}

TEST_F(DiskClientTest, ServerClosingDuringLoginSaysSo)
{
    cmd({{"op", "config"}, {"silent", true}});
    client->Login("alice", "secret");
    // The server must hold the login before it closes, so that the close falls in the middle of
    // the login and yields the closed-link text, not the text of a failed connection or a timeout.
    ASSERT_TRUE(waitFor([&] { return receivedCommands().contains(1); }, 10000));
    cmd({{"op", "close"}});
    ASSERT_TRUE(waitFor([&] { return !loginError.isEmpty(); }));
    EXPECT_EQ(loginError, TZamtrelNetWorkDiskClient::linkClosedText());
}

TEST_F(DiskClientTest, HeartbeatAfterThirtySecondsAndDisconnectAfterFiveMinutesOfSilence)
{
    auto clock = std::make_shared<zam::ManualTickClock>(1000, false);
    zam::setTickClock(clock);
    ASSERT_TRUE(login());
    // Emptying the server's log leaves out the login traffic, so the heartbeats, command 255, can
    // be counted from zero.
    cmd({{"op", "received"}, {"clear", true}});
    clock->advance(31000);
    ASSERT_TRUE(waitFor([&] { return receivedCommands().contains(255); }));
    // The first heartbeat should be answered before the server goes silent, so that the long
    // silence below starts at this tick and not at the login.
    ASSERT_TRUE(waitFor([&] { return client->HeartbeatDelay() == 0 && client->LoggedIn(); }));

    cmd({{"op", "config"}, {"silent", true}});
    // Heartbeats keep leaving, nothing comes back. The watchdog sends each one in the poll that also checks for
    // silence, so once the server has it, that poll has judged the time.
    for (int i = 0; i < 9; ++i) {
        clock->advance(31000);
        // The log still holds the answered heartbeat, hence i + 2: two after the first round and
        // ten after the last. Waiting for each one also keeps several clock steps from merging
        // into a single poll.
        ASSERT_TRUE(waitFor([&] { return receivedCommands().count(255) == i + 2; })) << i;
        ASSERT_TRUE(client->LoggedIn()) << i;
    }
    // Nine steps of 31000 ms make 279000 ms of silence, just under the five minutes, so the
    // session has to be alive here.
    EXPECT_TRUE(client->LoggedIn());
    // The silence grows to 579000 ms, well past 300000, and the client has to give up the link by
    // itself.
    clock->advance(300000);
    ASSERT_TRUE(waitFor([&] { return !client->LoggedIn(); }));
    EXPECT_FALSE(client->Link().Connected());
}

TEST_F(DiskClientTest, BrowsesThreeLevelsWithPagingAndServesListedFoldersFromCache)
{
    const uint32_t a = mkdir(0, "甲 docs");
    const uint32_t b = mkdir(a, "b");
    const uint32_t c = mkdir(b, "c");
    for (int i = 0; i < 40; ++i)
        addFile(c, QStringLiteral("file %1.txt").arg(i), i * 10);
    addFile(0, "top.bin", 1000);
    // Pages of 37 bytes are shorter than many listing records, so records are cut in the middle
    // and the client has to join the pages before it reads them.
    cmd({{"op", "config"}, {"page_bytes", 37}});
    ASSERT_TRUE(login());

    ASSERT_TRUE(open(client->RootDirectory()));
    auto *root = client->RootDirectory();
    ASSERT_EQ(root->Directories.size(), 1u);
    ASSERT_EQ(root->Files.size(), 1u);
    EXPECT_EQ(root->Files[0]->Size, 1000);
    auto *da = child(root, "甲 docs");
    ASSERT_TRUE(da);
    EXPECT_EQ(da->Id, a);
    ASSERT_TRUE(open(da));
    auto *db = child(da, "b");
    ASSERT_TRUE(db && open(db));
    auto *dc = child(db, "c");
    ASSERT_TRUE(dc && open(dc));
    ASSERT_EQ(dc->Files.size(), 40u);
    EXPECT_EQ(dc->Files[39]->Name, "file 39.txt");
    // The file numbered 39 was added with 39 * 10 bytes, so its size shows that names and sizes
    // stay paired across page breaks.
    EXPECT_EQ(dc->Files[39]->Size, 390);
    EXPECT_EQ(dc->Id, c);

    // With the log cleared, a listing request, command 2, could come only from the second opening
    // of da. Its absence proves that the cached folder was shown.
    cmd({{"op", "received"}, {"clear", true}});
    ASSERT_TRUE(open(da));
    EXPECT_FALSE(receivedCommands().contains(2));
    // The 40 files of the deepest folder and top.bin: browsing back and forth neither drops nor
    // doubles entries.
    EXPECT_EQ(client->Tree().FileCount(), 41);
}

TEST_F(DiskClientTest, FullSizePagesOfALargeFolder)
{
    const uint32_t many = mkdir(0, "many");
    // No page size is set here, so the fake uses its own. Most of the 5000 records take over 20
    // bytes each, together more than the 65535 bytes a frame's two-byte length can express, so
    // several pages are needed.
    cmd({{"op", "mkdirs"}, {"parent", int(many)}, {"count", 5000}, {"prefix", "子目录 "}});
    ASSERT_TRUE(login());
    ASSERT_TRUE(open(client->RootDirectory()));
    auto *dir = child(client->RootDirectory(), "many");
    ASSERT_TRUE(dir && open(dir));
    ASSERT_EQ(dir->Directories.size(), 5000u);
    EXPECT_EQ(dir->Directories[4999]->Name, "子目录 4999");
}

// Follows three kinds of change through both the server and the client's cached tree. Requests are
// sent in batches without waiting between them, so answers must be matched to the right entries
// when they come back.
TEST_F(DiskClientTest, CreateRenameDeleteBatches)
{
    const uint32_t f1 = addFile(0, "one", 100);
    const uint32_t f2 = addFile(0, "two", 200);
    cmd({{"op", "config"}, {"used", 300}});
    ASSERT_TRUE(login());
    ASSERT_TRUE(open(client->RootDirectory()));

    QList<TZamtrelNetWorkDiskDirectory *> made;
    client->OnNewDirResult = [&](TZamtrelNetWorkDiskClient *, TZamtrelNetWorkDiskDirectory *d) { made << d; };
    // The names go out back to back, and made fills in the order of the answers; the later steps
    // rely on made[1] being b and made[2] being c.
    for (const char *name : {"新文件夹", "b", "c"})
        client->NewDirectory(QString::fromUtf8(name));
    ASSERT_TRUE(waitFor([&] { return made.size() == 3; }));
    EXPECT_EQ(made[0]->Name, "新文件夹");
    EXPECT_EQ(made[0]->Parent, client->RootDirectory());

    TZamtrelNetWorkDiskDirectory *renamedDir = nullptr;
    TZamtrelNetWorkDiskFile *renamedFile = nullptr;
    client->OnRenamedDir = [&](auto *, TZamtrelNetWorkDiskDirectory *d) { renamedDir = d; };
    client->OnRenamedFile = [&](auto *, TZamtrelNetWorkDiskFile *f) { renamedFile = f; };
    // The first argument picks the kind, 0 for a folder and 1 for a file, the same digits that
    // open a listing record. Folder and file ids are looked up separately.
    client->Rename(0, made[1]->Id, "bee");
    client->Rename(1, f1, "uno");
    ASSERT_TRUE(waitFor([&] { return renamedDir && renamedFile; }));
    EXPECT_EQ(renamedDir->Name, "bee");
    EXPECT_EQ(renamedFile->Name, "uno");

    QString deleted;
    client->OnDeleteResult = [&](auto *, const QString &list) { deleted = list; };
    // A delete list has one key per line, D for a folder or F for a file followed by its id, so
    // one request can mix both kinds.
    client->Delete(QStringLiteral("D%1\nD%2\nF%3").arg(made[1]->Id).arg(made[2]->Id).arg(f2));
    ASSERT_TRUE(waitFor([&] { return !deleted.isEmpty(); }));
    EXPECT_EQ(client->RootDirectory()->Directories.size(), 1u);
    EXPECT_EQ(client->RootDirectory()->Files.size(), 1u);
    // Deleting the 200-byte file brings 300 down to 100 before the server is asked for the figure;
    // the request below then has to agree with it.
    EXPECT_EQ(client->UsedSpace(), 100);

    bool used = false;
    client->OnGettedUsedSpaceSize = [&](auto *) { used = true; };
    client->RequestUsedSpaceSize();
    ASSERT_TRUE(waitFor([&] { return used; }));
    EXPECT_EQ(client->UsedSpace(), 100);
}

TEST_F(DiskClientTest, AnswersNamingTheRootOrTheShownFolderFreeNeither)
{
    const uint32_t a = mkdir(0, "a");
    const uint32_t b = mkdir(a, "b");
    ASSERT_TRUE(login());
    ASSERT_TRUE(open(client->RootDirectory()));
    auto *da = child(client->RootDirectory(), "a");
    ASSERT_TRUE(da && open(da));
    auto *db = child(da, "b");
    ASSERT_TRUE(db && open(db));

    QString deleted;
    client->OnDeleteResult = [&](auto *, const QString &list) { deleted = list; };
    // The list names the root, the parent of the folder on show, and two keys without an id.
    // Obeying the second would free db through its parent and leave the current folder dangling;
    // keys without a number must not be read as id 0, the root.
    cmd({{"op", "raw"},
         {"hex", QString::fromLatin1(MakeFrame(cmdDelete, "D0\nD" + QByteArray::number(a) + "\nF\nD").toHex())}});
    ASSERT_TRUE(waitFor([&] { return !deleted.isEmpty(); }));
    EXPECT_EQ(client->CurrentDirectory(), db);
    EXPECT_EQ(client->Tree().FindDirectory(b), db);
    EXPECT_EQ(client->Tree().FindDirectory(0), client->RootDirectory());

    // A listing or a new folder that names the root as a child must not shadow it.
    cmd({{"op", "raw"}, {"hex", QString::fromLatin1(listingPage(b, a, 1, 1, "0\n0\nfake root\n1").toHex())}});
    // This answer names b and a together although a is already the parent of b. Linking a below b
    // would make a loop in the tree, which a walk or a recursive free could never finish.
    cmd({{"op", "raw"}, {"hex", QString::fromLatin1(MakeFrame(cmdNewDirectory, le32(b) + le32(a) + "loop").toHex())}});
    // The three folders opened above each brought a listing, so the fourth is the raw page.
    ASSERT_TRUE(waitFor([&] { return listReady >= 4; }));
    // An answer sent after them comes on the same link: once it is handled, so are they.
    bool used = false;
    client->OnGettedUsedSpaceSize = [&](auto *) { used = true; };
    // The explicit 8 is needed because a byte array made from a bare literal ends at its first
    // zero byte, which would leave one byte of the number.
    cmd({{"op", "raw"},
         {"hex", QString::fromLatin1(MakeFrame(cmdUsedSpace, QByteArray("\x07\0\0\0\0\0\0\0", 8)).toHex())}});
    ASSERT_TRUE(waitFor([&] { return used; }));
    EXPECT_EQ(client->Tree().FindDirectory(0), client->RootDirectory());
    // Pointer equality, not just a matching id, shows that the original folder object survived and
    // was not replaced by a new one.
    EXPECT_EQ(client->Tree().FindDirectory(a), da);
}

TEST_F(DiskClientTest, PagesThatStopEarlyLeaveTheFolderUnlistedAndTheViewValid)
{
    const uint32_t a = mkdir(0, "a");
    mkdir(a, "deep");
    ASSERT_TRUE(login());
    ASSERT_TRUE(open(client->RootDirectory()));
    auto *da = child(client->RootDirectory(), "a");
    ASSERT_TRUE(da && open(da));
    auto *deep = child(da, "deep");
    ASSERT_TRUE(deep && open(deep));
    // Page 1 of 2 of the root: the old content goes, and with it the folder on show.
    cmd({{"op", "raw"}, {"hex", QString::fromLatin1(listingPage(0, 0, 1, 2, "0\n77\nhalf\n1\n").toHex())}});
    // The first page clears the folder but its record for id 77 is not shown yet: entries are
    // built only when the last page is in.
    ASSERT_TRUE(waitFor([&] { return client->RootDirectory()->Directories.empty(); }));
    EXPECT_EQ(client->CurrentDirectory(), client->RootDirectory());
    // An unfinished listing must not count as listed, or the next opening would take the emptied
    // folder for a complete cached one.
    EXPECT_FALSE(client->RootDirectory()->Listed);
    // Opening it again asks the server instead of showing an empty cached folder.
    ASSERT_TRUE(open(client->RootDirectory()));
    // The one entry is the server's real folder a. If the record from the abandoned page had been
    // kept, there would be two.
    EXPECT_EQ(client->RootDirectory()->Directories.size(), 1u);
}

TEST_F(DiskClientTest, ListingPagesAreBoundedAndTakenOnlyInOrder)
{
    ASSERT_TRUE(login());
    ASSERT_TRUE(open(client->RootDirectory()));
    // With this bound one page of 60000 bytes fits, while two of them, 120000, do not.
    client->MaxListingBytes = 100000;
    auto *root = client->RootDirectory();
    auto send = [&](const QByteArray &frame) { cmd({{"op", "raw"}, {"hex", QString::fromLatin1(frame.toHex())}}); };
    // The used space after the pages: once it is reported, the pages before it were handled.
    int usedReports = 0;
    client->OnGettedUsedSpaceSize = [&](auto *) { ++usedReports; };
    // Sends a marker and waits for its report. Checks that something was ignored need this,
    // because a dropped page raises no callback to wait for.
    auto settle = [&] {
        // The count is taken before sending and compared, so a report from an earlier call cannot
        // satisfy this one.
        const int before = usedReports;
        send(MakeFrame(cmdUsedSpace, QByteArray("\x2a\0\0\0\0\0\0\0", 8)));
        return waitFor([&] { return usedReports > before; });
    };
    const QByteArray chunk(60000, 'x');
    // A listing that never ends and passes the bound is dropped whole.
    send(listingPage(0, 0, 1, 200, chunk));
    ASSERT_TRUE(settle());
    EXPECT_EQ(root->PageBuffer.size(), chunk.size());
    // Going over the bound throws away the part already collected too, so the buffer is empty
    // afterwards and not left at 60000.
    send(listingPage(0, 0, 2, 200, chunk));
    ASSERT_TRUE(settle());
    EXPECT_LE(root->PageBuffer.size(), client->MaxListingBytes);
    EXPECT_TRUE(root->PageBuffer.isEmpty());
    // Pages out of order, without a first page, or past their count are not collected.
    for (auto [index, count] : {std::pair{3, 200}, std::pair{2, 200}, std::pair{5, 3}}) {
        // Only the first pair gets an opening page, so that 3 arrives where 2 is due and the
        // collected "a" must go too. The pair 2 of 200 then comes with nothing collected, and 5 of
        // 3 lies beyond its own count.
        if (index == 3)
            send(listingPage(0, 0, 1, 200, "a"));
        send(listingPage(0, 0, index, count, chunk.left(1000)));
        ASSERT_TRUE(settle());
        EXPECT_TRUE(root->PageBuffer.isEmpty()) << index << "/" << count;
    }
    EXPECT_FALSE(root->Listed);
    // A whole listing in three pages still arrives.
    send(listingPage(0, 0, 1, 3, "0\n81\n"));
    // The pages break inside records: folder 81 has its id on page one and its name on page two,
    // and folder 82 is split the same way between pages two and three.
    send(listingPage(0, 0, 2, 3, "one\n1\n0\n82\n"));
    const int before = listReady;
    send(listingPage(0, 0, 3, 3, "two\n1\n"));
    ASSERT_TRUE(waitFor([&] { return listReady > before; }));
    EXPECT_TRUE(root->Listed);
    EXPECT_EQ(root->Directories.size(), 2u);
}

TEST_F(DiskClientTest, HostileListingCannotEscapeTheDownloadFolder)
{
    ASSERT_TRUE(login());
    ASSERT_TRUE(open(client->RootDirectory()));
    // Four file records of six lines each: kind, id, name, size and two times. The first three
    // names climb out of the folder, are absolute, or use a backslash; the last is plain.
    const QByteArray text = "1\n501\n../../escape.txt\n5\n1\n1\n1\n502\n/etc/passwd\n5\n1\n1\n1\n503\n..\\x\n5\n1\n1\n"
                            "1\n504\nok.txt\n5\n1\n1\n";
    const int before = listReady;
    cmd({{"op", "raw"}, {"hex", QString::fromLatin1(listingPage(0, 0, 1, 1, text).toHex())}});
    ASSERT_TRUE(waitFor([&] { return listReady > before; }));
    // The bad names stay in the listing and can be shown; the refusal belongs to the moment a
    // local path is built from them.
    ASSERT_EQ(client->RootDirectory()->Files.size(), 4u);
    QTemporaryDir dir;
    EXPECT_FALSE(client->DownloadFileTo(501, dir.path()));
    EXPECT_FALSE(client->DownloadFileTo(502, dir.path()));
    EXPECT_FALSE(client->DownloadFileTo(503, dir.path()));
    // A refused name must be turned down before a downloader exists, so no request goes out and no
    // file is opened.
    EXPECT_EQ(client->FileDownloader(), nullptr);
    // The plain name is accepted under an equally made-up id, which shows that the others were
    // refused for their names.
    EXPECT_TRUE(client->DownloadFileTo(504, dir.path()));
    client->CancelDownload();
}

TEST_F(DiskClientTest, MalformedAndShortFramesAreDroppedWithoutHarm)
{
    ASSERT_TRUE(login());
    // A short login-sized answer, a short listing, a short rename, an unknown command, then a frame split in two.
    QByteArray junk = MakeFrame(cmdList, "\x05"
                                         "ab") +
                      MakeFrame(cmdRename, "\x00\x01") + MakeFrame(cmdUsedSpace, "\x01");
    cmd({{"op", "raw"}, {"hex", QString::fromLatin1(junk.toHex())}});
    // A whole answer sent after the junk comes on the same link: once it shows, the junk was handled, harmlessly.
    cmd({{"op", "raw"},
         {"hex", QString::fromLatin1(MakeFrame(cmdUsedSpace, QByteArray("\x07\0\0\0\0\0\0\0", 8)).toHex())}});
    ASSERT_TRUE(waitFor([&] { return client->UsedSpace() == 7; }));
    EXPECT_TRUE(client->LoggedIn());
    // An unknown command drops whatever is buffered with it; the next frame starts clean. Each piece is read and
    // handled (taken off the link, nothing left waiting) before the next is sent, so each arrives on its own.
    const auto recv = client->Link().ReceiveThread();
    ASSERT_TRUE(recv);
    // Returns once these bytes have been read and none is left waiting. Without that, two sends
    // could reach the client in one read, and the cases below depend on how the bytes are divided.
    const auto sendAlone = [&](const QByteArray &bytes) {
        const qint64 before = recv->BytesRead();
        cmd({{"op", "raw"}, {"hex", QString::fromLatin1(bytes.toHex())}});
        return waitFor([&] { return recv->BytesRead() >= before + bytes.size() && recv->PendingBytes() == 0; });
    };
    // A complete five-byte frame: command 0x2a, length 5 in two bytes, then two bytes of payload.
    ASSERT_TRUE(sendAlone(QByteArray::fromHex("2a0500ffff")));
    bool used = false;
    client->OnGettedUsedSpaceSize = [&](auto *) { used = true; };
    const QByteArray good = MakeFrame(cmdUsedSpace, QByteArray("\x2a\0\0\0\0\0\0\0", 8));
    // The frame is 3 + 8 = 11 bytes long. The first piece holds the header and one payload byte,
    // so the client must keep it until the other seven arrive; joined, they give 0x2a, or 42.
    ASSERT_TRUE(sendAlone(good.left(4)));
    cmd({{"op", "raw"}, {"hex", QString::fromLatin1(good.mid(4).toHex())}});
    ASSERT_TRUE(waitFor([&] { return used; }));
    EXPECT_EQ(client->UsedSpace(), 42);
    EXPECT_TRUE(client->LoggedIn());
}

TEST_F(DiskClientTest, DownloadsFiftyMegabytesByteIdentical)
{
    // The extra 17 bytes keep the size off any round buffer boundary, so a lost or padded tail
    // would show in the size and the digest.
    const qint64 size = 50 * 1024 * 1024 + 17;
    const uint32_t id = addFile(0, "big.bin", size);
    ASSERT_TRUE(login());
    ASSERT_TRUE(open(client->RootDirectory()));
    QTemporaryDir dir;
    bool done = false, ok = false;
    int progress = 0;
    client->OnDownloadFileCompleted = [&](auto *, TZamtrelNWDFileDownloader *d) {
        done = ok = true;
        EXPECT_EQ(d->TransmittedSize(), size);
        // The client lets go of the downloader before it calls back, so a handler has to use the
        // pointer it is given, not FileDownloader.
        EXPECT_EQ(client->FileDownloader(), nullptr);
    };
    // An abort sets done but not ok, so a failed download ends the wait at once instead of running
    // into the minute's limit.
    client->OnDownloadFileAborted = [&](auto *, TZamtrelNWDFileDownloader *) { done = true; };
    client->OnDownloadFileTransmitting = [&](auto *, TZamtrelNWDFileDownloader *) { ++progress; };
    ASSERT_TRUE(client->DownloadFileTo(id, dir.path()));
    ASSERT_TRUE(waitFor([&] { return done; }, 60000));
    ASSERT_TRUE(ok);
    EXPECT_EQ(md5OfFile(dir.filePath("big.bin")), cmd({{"op", "file"}, {"id", int(id)}}).value("md5").toString());
    // Hidden files are counted as well, so a temporary file left beside the result would make two.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(DiskClientTest, CancelledDownloadLeavesTheOldTargetAndNoTemporaryFile)
{
    const uint32_t id = addFile(0, "slow.bin", 4 * 1024 * 1024);
    // The delay slows the transfer enough for the cancel to fall in the middle of the 4 MiB.
    cmd({{"op", "config"}, {"http_delay_ms", 20}});
    ASSERT_TRUE(login());
    QTemporaryDir dir;
    const QString target = dir.filePath("slow.bin");
    ASSERT_TRUE(zamtest::writeFile(target, "old content"));
    bool aborted = false, progress = false;
    client->OnDownloadFileAborted = [&](auto *, TZamtrelNWDFileDownloader *d) {
        aborted = true;
        EXPECT_FALSE(d->Completed());
    };
    client->OnDownloadFileTransmitting = [&](auto *, TZamtrelNWDFileDownloader *) { progress = true; };
    client->DownloadFile(id, target);
    ASSERT_TRUE(waitFor([&] { return progress; }, 10000));
    client->CancelDownload();
    // The client forgets the downloader inside CancelDownload, while the abort callback may come
    // later and is therefore waited for.
    EXPECT_EQ(client->FileDownloader(), nullptr);
    ASSERT_TRUE(waitFor([&] { return aborted; }, 10000));
    // The old content can survive only if received bytes go elsewhere until the download is
    // complete; writing straight to the target would have destroyed it by now.
    EXPECT_EQ(zamtest::readFile(target), "old content");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"slow.bin"});
}

TEST_F(DiskClientTest, MissingFileDownloadIsAborted)
{
    ASSERT_TRUE(login());
    QTemporaryDir dir;
    bool aborted = false;
    client->OnDownloadFileAborted = [&](auto *, TZamtrelNWDFileDownloader *) { aborted = true; };
    // No file with this id was added to the server. The caller learns of it through the abort
    // callback, and the target must not appear even as an empty file.
    client->DownloadFile(999999, dir.filePath("x"));
    ASSERT_TRUE(waitFor([&] { return aborted; }, 10000));
    EXPECT_FALSE(QFile::exists(dir.filePath("x")));
}

TEST_F(DiskClientTest, ServerClosingEndsTheSessionAndANewLoginOfAnotherUserDropsTheCache)
{
    mkdir(0, "a");
    cmd({{"op", "config"}, {"users", QJsonObject{{"alice", "secret"}, {"bob", "pw"}}}});
    ASSERT_TRUE(login());
    ASSERT_TRUE(open(client->RootDirectory()));
    // The root counts as a directory, so the tree holds it and a.
    EXPECT_EQ(client->Tree().DirectoryCount(), 2);
    cmd({{"op", "close"}});
    ASSERT_TRUE(waitFor([&] { return !client->LoggedIn(); }));
    // Losing the link after a finished login ends the session but is not a login failure, so the
    // login error stays empty.
    EXPECT_TRUE(loginError.isEmpty());
    // Whether the server takes the name in capitals does not matter here, so acceptance and result
    // 2 both pass; the point is what the client does with its cache.
    ASSERT_TRUE(login("ALICE", "secret") || loginResult == 2);
    EXPECT_EQ(client->Tree().DirectoryCount(), 2); // same user, any case: the cache stays
    ASSERT_TRUE(login("bob", "pw"));
    // Only the root is left: one user's folders must not be shown to another.
    EXPECT_EQ(client->Tree().DirectoryCount(), 1);
    EXPECT_EQ(client->CurrentDirectory(), client->RootDirectory());
}

TEST_F(DiskClientTest, LinkAndDownloadGoThroughTheUsersHttpProxy)
{
    if (!ProxyProcess::available("tinyproxy"))
        GTEST_SKIP() << "tinyproxy is not installed";
    ProxyProcess proxy;
    ASSERT_TRUE(startTinyproxy(proxy, "puser", "ppass")) << proxy.output().toStdString();
    const uint32_t id = addFile(0, "via proxy.bin", 3 * 1024 * 1024 + 5);
    // The proxy has to be set before login, which is when the link connects. Only the link is
    // given these settings, yet the download below must use them too.
    client->Link().Proxy().SetProxyType(zam::ptHttp);
    client->Link().Proxy().SetAddress("127.0.0.1");
    client->Link().Proxy().SetPort(proxy.port());
    client->Link().Proxy().SetUsername("puser");
    client->Link().Proxy().SetPassword("ppass");
    ASSERT_TRUE(login()) << loginError.toStdString();
    QTemporaryDir dir;
    bool done = false, ok = false;
    client->OnDownloadFileCompleted = [&](auto *, auto *) { done = ok = true; };
    // Setting done here as well ends the wait on a failure, and the downloader's own text then
    // explains the cause in the test output.
    client->OnDownloadFileAborted = [&](auto *, TZamtrelNWDFileDownloader *d) {
        done = true;
        ADD_FAILURE() << d->ErrorText().toStdString();
    };
    client->DownloadFile(id, dir.filePath("p.bin"));
    ASSERT_TRUE(waitFor([&] { return done; }, 30000));
    EXPECT_TRUE(ok);
    EXPECT_EQ(md5OfFile(dir.filePath("p.bin")), cmd({{"op", "file"}, {"id", int(id)}}).value("md5").toString());
    // The proxy saw the download as well as the tunnel.
    EXPECT_TRUE(proxy.output().contains("GET") || proxy.output().contains("Request")) << proxy.output().toStdString();
}
