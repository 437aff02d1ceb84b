// Downloads and requests against the loopback update server, and stopping a real process through its pidfd.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "common/TestUtil.h"
#include "toolkit/FileDownloader.h"
#include "toolkit/HttpRequest.h"
#include "toolkit/Processes.h"
#include "toolkit/ToolPaths.h"

using namespace zam::tools;
using namespace zamtest;

namespace {
// Runs the Python update server for the life of the object, with its root and log in a temporary
// folder of its own. A test puts the files to be served below root and builds addresses with url.
struct Server
{
    QTemporaryDir dir;
    QProcess process;
    int port = 0;
    explicit Server(bool tls = false)
    {
        QStringList args{sourceDir() + "/tests/fakes/update_server.py", "--root", dir.path() + "/root", "--log",
                         dir.path() + "/log"};
        if (tls) {
            // A certificate of its own that no one trusts.
            QProcess openssl;
            openssl.start("openssl",
                          {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                           "-keyout", dir.path() + "/key.pem", "-out", dir.path() + "/cert.pem"});
            openssl.waitForFinished(30000);
            args << "--tls" << dir.path() + "/cert.pem" << dir.path() + "/key.pem";
            // The default "http" is set before the constructor's body runs, although the member
            // stands further down, so this value is not overwritten.
            scheme = "https";
        }
        process.start(QStringLiteral(ZAM_PYTHON), args);
        process.waitForStarted(5000);
        // Waits up to 100 times 100 ms, about 10 s, for the first line of output, which carries
        // the port. Without it the port would be read before the server is ready.
        for (int i = 0; i < 100 && !process.canReadLine(); ++i)
            process.waitForReadyRead(100);
        port = readyPort(process.readLine());
    }
    ~Server()
    {
        // Closing its input tells the server to end; if it has not done so after 3 s it is killed.
        process.closeWriteChannel();
        if (!process.waitForFinished(3000))
            process.kill();
    }
    QString scheme = "http";
    // path goes in without a leading slash, since the pattern already has one.
    QString url(const QString &path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2/%3").arg(scheme).arg(port).arg(path);
    }
};

// The defaults stand for events that did not come: size -1 for no SizeKnown, number 0 for no
// failure.
struct Outcome
{
    qint64 size = -1;
    QString failedFrom;
    int failedNumber = 0;
    bool completed = false;
    qint64 completedBytes = 0;
};

// Runs one download to its end and gathers its events. Nothing happens by itself: each round moves
// the clock by 50 ms and polls. After 2000 rounds, 100 s by that clock, it gives up and returns
// the defaults, which is well past the watchdog's limit of about 22 s.
Outcome download(DrivenToolClock &clock, const QString &url, const QString &save)
{
    FileDownloader d(clock);
    Outcome o;
    bool done = false;
    d.SizeKnown = [&](qint64 max, const QString &, const QString &) { o.size = max; };
    d.Completed = [&](qint64 max, const QString &, const QString &, int) {
        o.completed = true;
        o.completedBytes = max;
        done = true;
    };
    d.Failed = [&](const QString &from, int num, const QString &, const QString &) {
        o.failedFrom = from;
        o.failedNumber = num;
        done = true;
    };
    // The handlers are set before this call, so an event raised while the download starts is not
    // lost.
    d.StartDownload(url, save);
    for (int i = 0; i < 2000 && !done; ++i) {
        clock.pause(50);
        d.poll();
    }
    return o;
}
} // namespace

TEST(Downloads, ProbeTransferAndFailures)
{
    Server s;
    ASSERT_GT(s.port, 0);
    writeFile(s.dir.path() + "/root/f.bin", QByteArray(5000, 'f'));
    writeFile(s.dir.path() + "/root/cut.bin", QByteArray(5000, 'c'));
    // An empty side file named after the served one steers the server: ".cut" ends the transfer
    // early, ".norange" ignores the range and ".stall" stops sending.
    writeFile(s.dir.path() + "/root/cut.bin.cut", "");
    writeFile(s.dir.path() + "/root/empty.bin", "");
    writeFile(s.dir.path() + "/root/page.html", QByteArray(806, 'h'));
    DrivenToolClock clock;
    const QString save = s.dir.path() + "/got/x";

    const Outcome ok = download(clock, s.url("f.bin?F=1"), save);
    EXPECT_EQ(ok.size, 5000);
    EXPECT_TRUE(ok.completed);
    EXPECT_EQ(readFile(save), QByteArray(5000, 'f'));
    // Data is gathered under the ".part" name, which must be gone once the download is complete.
    EXPECT_FALSE(QFile::exists(save + ".part"));

    // A transfer that stops short of the announced size is a failure, and leaves no file behind.
    QFile::remove(save);
    const Outcome cut = download(clock, s.url("cut.bin"), save);
    EXPECT_EQ(cut.failedFrom, "ReadFile");
    EXPECT_EQ(cut.failedNumber, 1110);
    // The good copy was removed before this download, so a file here could come just from the cut
    // transfer.
    EXPECT_FALSE(QFile::exists(save));
    EXPECT_FALSE(QFile::exists(save + ".part"));

    // A server that ignores "Range" still gives the size (from Content-Length).
    writeFile(s.dir.path() + "/root/whole.bin", QByteArray(777, 'w'));
    writeFile(s.dir.path() + "/root/whole.bin.norange", "");
    EXPECT_EQ(download(clock, s.url("whole.bin"), save).size, 777);

    // A provider's error page of exactly 806 bytes is refused; 805 bytes of text/html, or 806 of another type, pass.
    EXPECT_EQ(download(clock, s.url("page.html"), save).failedNumber, 1103);
    writeFile(s.dir.path() + "/root/short.html", QByteArray(805, 'h'));
    EXPECT_TRUE(download(clock, s.url("short.html"), save).completed);
    writeFile(s.dir.path() + "/root/page.bin", QByteArray(806, 'h'));
    EXPECT_TRUE(download(clock, s.url("page.bin"), save).completed);

    EXPECT_EQ(download(clock, s.url("missing.bin"), save).failedNumber, 1102);
    // An empty file is refused with the same number as a missing one, so a caller cannot tell the
    // two apart.
    EXPECT_EQ(download(clock, s.url("empty.bin"), save).failedNumber, 1102);
    EXPECT_EQ(download(clock, QString(), save).failedNumber, 1100);
    EXPECT_EQ(download(clock, "http://127.0.0.1:1/x", save).failedFrom, "ErrorResume");
}

TEST(Downloads, WithoutSavePathTheUrlsFoldersGoBelowTheDownloadFolderAndCancelEndsSilently)
{
    Server s;
    writeFile(s.dir.path() + "/root/a/b/f.cab", QByteArray(300, 'c'));
    DrivenToolClock clock;
    FileDownloader d(clock);
    d.setDownloadFolder(s.dir.path() + "/prog", "Update\\");
    // The backslash in "Update\\" becomes a slash, and the folder ends in exactly one.
    EXPECT_EQ(d.DownloadFolder(), s.dir.path() + "/prog/Update/");
    QString saved;
    d.Completed = [&](qint64, const QString &, const QString &save, int) { saved = save; };
    d.StartDownload(s.url("a/b/f.cab?x=1"), QString());
    for (int i = 0; i < 200 && saved.isEmpty(); ++i) {
        clock.pause(50);
        d.poll();
    }
    // From the address, host and query are dropped and the folders are kept: "a/b/f.cab?x=1" is
    // saved as a/b/f.cab below Update/.
    EXPECT_EQ(saved, s.dir.path() + "/prog/Update/a/b/f.cab");
    EXPECT_EQ(readFile(saved).size(), 300);

    // Cancel ends a download with no event at all, and leaves no partial file.
    writeFile(s.dir.path() + "/root/slow.bin", QByteArray(100000, 's'));
    writeFile(s.dir.path() + "/root/slow.bin.stall", "");
    bool anyEvent = false;
    // The same downloader is used again, so its old Completed handler has to be replaced; it would
    // go on writing to saved.
    d.Completed = [&](qint64, const QString &, const QString &, int) { anyEvent = true; };
    d.Failed = [&](const QString &, int, const QString &, const QString &) { anyEvent = true; };
    d.StartDownload(s.url("slow.bin"), s.dir.path() + "/got/slow");
    // 20 rounds of 50 ms give the transfer a second to get under way, so that Cancel meets a
    // running one.
    for (int i = 0; i < 20; ++i) {
        clock.pause(50);
        d.poll();
    }
    d.Cancel();
    // Another 20 s by the clock, so that an event arriving late after Cancel would still be seen.
    for (int i = 0; i < 400; ++i) {
        clock.pause(50);
        d.poll();
    }
    EXPECT_FALSE(anyEvent);
    EXPECT_FALSE(d.busy());
    EXPECT_FALSE(QFile::exists(s.dir.path() + "/got/slow.part"));
}

TEST(Downloads, WatchdogEndsATransferThatStalls)
{
    Server s;
    writeFile(s.dir.path() + "/root/slow.bin", QByteArray(100000, 's'));
    writeFile(s.dir.path() + "/root/slow.bin.stall", "");
    DrivenToolClock clock;
    const qint64 start = clock.monotonicMs();
    const Outcome o = download(clock, s.url("slow.bin"), s.dir.path() + "/got/slow");
    EXPECT_EQ(o.failedFrom, "TimeOver:");
    EXPECT_EQ(o.failedNumber, 1107);
    // Bytes came in the first check period, none in the second: the end comes at the 22nd tick, not before.
    EXPECT_GE(clock.monotonicMs() - start, 21000);
    // The 22nd tick falls near 22000 ms; the span from 21000 to 24000 leaves room for the 50 ms
    // rounds and the time to connect.
    EXPECT_LE(clock.monotonicMs() - start, 24000);
    EXPECT_FALSE(QFile::exists(s.dir.path() + "/got/slow"));
}

TEST(Downloads, HttpsServerIsCheckedWithItsCertificate)
{
    Server s(/*tls=*/true);
    ASSERT_GT(s.port, 0);
    writeFile(s.dir.path() + "/root/f.bin", QByteArray(500, 'f'));
    DrivenToolClock clock;
    const Outcome o = download(clock, s.url("f.bin"), s.dir.path() + "/got/f");
    // A certificate that is not trusted fails in the same way as a port where nothing listens,
    // before any data is saved.
    EXPECT_EQ(o.failedFrom, "ErrorResume");
    EXPECT_FALSE(o.completed);
    EXPECT_FALSE(QFile::exists(s.dir.path() + "/got/f"));
    // The same request over plain http answers "OK" in the next test, so "404" here comes from the
    // certificate and not from the path.
    EXPECT_EQ(HttpRequest("POST", s.url("Products/Script/Engine.asp"), "A=1"), "404");
}

// HttpRequest answers with the text "404" whether the page is missing or the server cannot be
// reached, so callers cannot tell these cases apart.
TEST(Downloads, RequestsAnswer404OnAnyFailure)
{
    Server s;
    writeFile(s.dir.path() + "/root/t.txt", "hello");
    EXPECT_EQ(HttpRequest("GET", s.url("t.txt")), "hello");
    EXPECT_EQ(HttpRequest("GET", s.url("none")), "404");
    EXPECT_EQ(HttpRequest("POST", s.url("Products/Script/Engine.asp"), "A=1"), "OK");
    EXPECT_EQ(HttpRequest("GET", "http://127.0.0.1:1/x"), "404");
    // D6 D0 is the GBK code for 中 and is not valid UTF-8, so the bytes must be decoded as GBK.
    EXPECT_EQ(BytesToText(QByteArray("ab\xD6\xD0")), QString::fromUtf8("ab中"));
    // A lead byte without its second byte empties the whole text; the readable "ab" is not kept.
    EXPECT_TRUE(BytesToText(QByteArray("ab\xD6")).isEmpty());
}

// Both programs have the same file name and content and differ just in their folder, so stopping
// one while the other runs on shows that the full path is compared.
TEST(Processes, OnlyTheTargetFileIsStoppedThroughItsPidfd)
{
    QTemporaryDir dir;
    const QString a = dir.path() + "/a/worker", b = dir.path() + "/b/worker";
    for (const QString &p : {a, b}) {
        writeFile(p, readFile(QStringLiteral(ZAM_ONLINE_WORKER)));
        // The copy is written as plain data, so it needs the owner's execute bit before it can be
        // started.
        QFile::setPermissions(p, QFile::permissions(p) | QFile::ExeOwner);
    }
    ProcProcessControl processes;
    ASSERT_GT(ShellOpenFile(a, QStringList()), 0);
    ASSERT_GT(ShellOpenFile(b, QStringList()), 0);
    // Starting returns before the programs are sure to be visible as running, so the test waits
    // for both; otherwise the list below could come out empty.
    ASSERT_TRUE(waitFor([&] { return processes.isRunning(a) && processes.isRunning(b); }));
    EXPECT_EQ(processes.programsBelow(dir.path() + "/a/"), QStringList{a});
    EXPECT_TRUE(processes.stopProgram(a));
    EXPECT_FALSE(processes.isRunning(a));
    EXPECT_TRUE(processes.isRunning(b));
    EXPECT_TRUE(readFile(a + ".log").contains("stop "));
    // Ends the second worker too, so that no process outlives the test and its folder.
    EXPECT_TRUE(processes.stopProgram(b));
}
