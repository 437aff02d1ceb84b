/*
 * Runs TDownFile against a local HTTP server written in Python, and checks the bytes, permissions
 * and names of the files it leaves as well as its reports. The server is one process shared by the
 * whole suite; its first output line gives the port from which url() builds addresses. Most tests
 * call run(), which installs a completion handler, starts the download and waits for the handler
 * to fire. Tests about progress swap the process-wide tick clock first, and TearDown puts the
 * system clock back for the next test.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <mutex>

#include "ProxyProcess.h"
#include "base/TickClock.h"
#include "client/download/DownFile.h"
#include "common/TestUtil.h"

namespace {

// The bytes expected from the server: position modulo 251, so byte 250 is 250 and byte 251 is 0
// again. As 251 is prime, the pattern does not line up with buffers of a power of two, and a lost
// or repeated block shows as a difference.
QByteArray pattern(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(i % 251);
    return b;
}

// What a completion handler was given. onMainThread is measured in run() alone; the tests with
// their own handler just fill in true and do not check it.
struct Completion
{
    QString url, fileName, error;
    bool success = false;
    bool onMainThread = false;
};

// A clock that moves 101 ms every time it is read, so every chance to report progress is taken.
class JumpingClock : public zam::TickClock
{
public:
    // Atomic because the worker thread reads the clock too. A step of 101 is just over the 100 ms
    // that must pass between two progress reports.
    uint32_t ticks() override { return t += 101; }
    void sleep(uint32_t) override {}

private:
    std::atomic<uint32_t> t{0};
};

} // namespace

class DownloadTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. The server picks its port and prints it, so no
    // test may build an address before that line has been read.
    static void SetUpTestSuite()
    {
        server = new QProcess;
        server->start(QStringLiteral(ZAM_PYTHON), {zamtest::sourceDir() + "/tests/fakes/http_server.py"});
        ASSERT_TRUE(server->waitForStarted());
        // The whole ready line: it may come in more than one piece.
        while (!server->canReadLine() && server->waitForReadyRead(10000)) {
        }
        port = zamtest::readyPort(server->readLine());
        ASSERT_GT(port, 0);
    }

    static void TearDownTestSuite()
    {
        // Closes the server's standard input and gives it three seconds to end by itself before it
        // is killed.
        server->closeWriteChannel();
        if (!server->waitForFinished(3000))
            server->kill();
        delete server;
        server = nullptr;
    }

    // The clock is global to the process; without this, a jumping or halted clock would carry over
    // into the next test.
    void TearDown() override { zam::setTickClock(std::make_shared<zam::SystemTickClock>()); }

    static QString url(const QString &path) { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path); }

    // Starts a download and waits for its completion.
    Completion run(TDownFile &job, const QString &path, const QString &target)
    {
        Completion c;
        bool done = false;
        // Set before Download, so that even an immediate failure is caught.
        job.SetOnComplete([&](const QString &u, const QString &f, const QString &e, bool ok) {
            // Compares with the thread of the application object, which is the main thread here.
            c = {u, f, e, ok, QThread::currentThread() == QCoreApplication::instance()->thread()};
            done = true;
        });
        job.Download(url(path), target);
        EXPECT_TRUE(zamtest::waitFor([&] { return done; }, 20000)) << path.toStdString();
        return c;
    }

    // Files in the folder besides the expected ones (left-over temporary files).
    static QStringList entries(const QTemporaryDir &dir)
    {
        // Hidden files are listed as well, so a temporary file whose name starts with a dot is
        // noticed. The names come back sorted, which lets the tests compare them with a fixed
        // list.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    }

    static QProcess *server;
    static int port;
};

QProcess *DownloadTest::server = nullptr;
int DownloadTest::port = 0;

TEST_F(DownloadTest, CompleteDownloadsReplaceTheTarget)
{
    QTemporaryDir dir;
    // An empty body, the smallest one, and one large enough to arrive in several reads. With size
    // 0 the old content must give way to an empty file.
    const int sizes[] = {0, 1, 100000};
    for (int n : sizes) {
        SCOPED_TRACE(n);
        const QString target = dir.filePath(QStringLiteral("f%1.bin").arg(n));
        // A target that exists already is replaced by the new file, never kept while success is reported.
        ASSERT_TRUE(zamtest::writeFile(target, "old content"));
        TDownFile job;
        const Completion c = run(job, QStringLiteral("/file/%1").arg(n), target);
        EXPECT_TRUE(c.success) << c.error.toStdString();
        EXPECT_TRUE(c.error.isEmpty());
        EXPECT_EQ(c.url, url(QStringLiteral("/file/%1").arg(n)));
        EXPECT_EQ(c.fileName, target);
        EXPECT_TRUE(c.onMainThread);
        EXPECT_EQ(zamtest::readFile(target), pattern(n));
        // The finished download no longer counts as running by the time its completion has been
        // seen.
        EXPECT_EQ(job.RunningCount(), 0);
    }
    EXPECT_EQ(entries(dir), (QStringList{"f0.bin", "f1.bin", "f100000.bin"}));
}

// A new file gets the permissions any new file of the user gets; a file replaced keeps its own; a symbolic link stays a
// link and the file it names gets the new content.
TEST_F(DownloadTest, TargetsKeepTheirKindAndPermissions)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.txt");
    ASSERT_TRUE(zamtest::writeFile(plain, "x"));
    // Taken from a file just created, so the expectation follows the umask of whoever runs the
    // test.
    const QFileDevice::Permissions usual = QFile::permissions(plain);
    // Chosen to differ from what a new file usually gets, so that a replaced file which lost its
    // permissions is noticed.
    const QFileDevice::Permissions own = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;

    struct Case
    {
        const char *name;
        QString target;
        QString written; // the file that must hold the new bytes
        QFileDevice::Permissions permissions;
        bool link;
    } cases[] = {
        {"new", dir.filePath("new.bin"), dir.filePath("new.bin"), usual, false},
        {"existing", dir.filePath("old.bin"), dir.filePath("old.bin"), own, false},
        {"link", dir.filePath("link.bin"), dir.filePath("linked.bin"), own, true},
    };
    ASSERT_TRUE(zamtest::writeFile(dir.filePath("old.bin"), "old content"));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("old.bin"), own));
    ASSERT_TRUE(zamtest::writeFile(dir.filePath("linked.bin"), "old content"));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("linked.bin"), own));
    // The first argument is the file pointed to, the second the link that is made.
    ASSERT_TRUE(QFile::link(dir.filePath("linked.bin"), dir.filePath("link.bin")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TDownFile job;
        const Completion got = run(job, "/file/5000", c.target);
        EXPECT_TRUE(got.success) << got.error.toStdString();
        EXPECT_EQ(zamtest::readFile(c.written), pattern(5000));
        // Owner, group and others; the flags of the current user repeat the owner's.
        EXPECT_EQ(QFile::permissions(c.written) & 0x7077, c.permissions & 0x7077);
        // Checks the target path itself: a download that renamed its new file over the link would
        // leave a regular file here.
        EXPECT_EQ(QFileInfo(c.target).isSymLink(), c.link);
    }
    EXPECT_EQ(entries(dir), (QStringList{"link.bin", "linked.bin", "new.bin", "old.bin", "plain.txt"}));
}

TEST_F(DownloadTest, FailuresLeaveNoFilesAndKeepTheOldTarget)
{
    // A port that was free a moment ago: nobody listens there.
    QTcpServer probe;
    // Without a port argument the system picks a free one; closing the probe then leaves a port
    // that refuses connections.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    struct Case
    {
        const char *name;
        QString url;
        // Text the error must contain; when empty, any error text will do, since the wording then
        // comes from the network library or the system.
        QString errorPart;
    } cases[] = {
        {"not found", url("/missing"), "Not Found"},
        {"cut off", url("/cut/50000"), ""},
        {"stalled", url("/stall"), zam::download::timedOutText()},
        {"refused", QStringLiteral("http://127.0.0.1:%1/file/10").arg(closedPort), ""},
        {"not an HTTP address", "file:///etc/hostname", "file:///etc/hostname"},
        {"redirected to a file address", url("/redirect-away"), "file:///etc/hostname"},
        {"no address", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString target = dir.filePath("t.bin");
        ASSERT_TRUE(zamtest::writeFile(target, "old content"));
        TDownFile job;
        // Short, so that the stalled case fails after half a second instead of holding up the
        // suite.
        job.SetTransferTimeout(500);
        Completion got;
        bool done = false;
        // run() is not used here because it puts the test server's address in front of the path,
        // while these cases need complete addresses of their own.
        job.SetOnComplete([&](const QString &u, const QString &f, const QString &e, bool ok) {
            got = {u, f, e, ok, true};
            done = true;
        });
        job.Download(c.url, target);
        ASSERT_TRUE(zamtest::waitFor([&] { return done; }, 20000));
        EXPECT_FALSE(got.success);
        EXPECT_FALSE(got.error.isEmpty());
        if (!c.errorPart.isEmpty()) {
            EXPECT_TRUE(got.error.contains(c.errorPart)) << got.error.toStdString();
        }
        // The old file has to survive every kind of failure, so new content may replace it only
        // after the transfer has succeeded.
        EXPECT_EQ(zamtest::readFile(target), "old content");
        EXPECT_EQ(entries(dir), QStringList{"t.bin"});
    }
}

// Redirects on the same server are followed, and a compressed body reaches the file decoded.
TEST_F(DownloadTest, RedirectsAreFollowedAndCompressedBodiesDecoded)
{
    QTemporaryDir dir;
    const struct
    {
        // Each "/redirect" in front adds one hop, so the second case follows two redirects in a
        // row.
        const char *path;
        int size;
    } cases[] = {{"/redirect/file/70000", 70000}, {"/redirect/redirect/file/10", 10}, {"/gzip/200000", 200000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // All cases share one target. The sizes go from 70000 to 10 to 200000, so old bytes left
        // behind the shorter body would be seen.
        const QString target = dir.filePath("t.bin");
        TDownFile job;
        const Completion got = run(job, c.path, target);
        EXPECT_TRUE(got.success) << got.error.toStdString();
        EXPECT_EQ(zamtest::readFile(target), pattern(c.size));
    }
    EXPECT_EQ(entries(dir), QStringList{"t.bin"});
}

// Without a proxy, or with the application's (none for a loopback address), proxy variables of the environment that
// point nowhere are not used.
TEST_F(DownloadTest, ProxyVariablesOfTheEnvironmentAreIgnored)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // The probe is closed right after its port is read, so a download that did use these variables
    // would be refused.
    const QByteArray nowhere = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()).toLatin1();
    probe.close();
    // Both spellings are set, because programs and libraries differ in which one they read.
    const char *const variables[] = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
    for (const char *v : variables)
        qputenv(v, nowhere);
    // DefaultProxy stands for the application's proxy setting, NoProxy for a direct connection.
    const QNetworkProxy::ProxyType types[] = {QNetworkProxy::NoProxy, QNetworkProxy::DefaultProxy};
    for (QNetworkProxy::ProxyType type : types) {
        SCOPED_TRACE(int(type));
        QTemporaryDir dir;
        TDownFile job;
        job.SetProxy(QNetworkProxy(type));
        const Completion got = run(job, "/file/3000", dir.filePath("t.bin"));
        EXPECT_TRUE(got.success) << got.error.toStdString();
        EXPECT_EQ(zamtest::readFile(dir.filePath("t.bin")), pattern(3000));
    }
    // The environment belongs to the whole process, so the dead proxy must be gone before other
    // tests run.
    for (const char *v : variables)
        qunsetenv(v);
}

// A proxy given to the job carries the download (a loopback address included); one that does not answer or refuses the
// credentials fails it.
TEST_F(DownloadTest, DownloadsGoThroughTheGivenProxy)
{
    // The two proxies are external programs, so a machine without them skips the test instead of
    // failing it.
    if (!ProxyProcess::available("tinyproxy") || !ProxyProcess::available("danted"))
        GTEST_SKIP() << "tinyproxy and danted are installed by scripts/setup";
    ProxyProcess http, socks;
    ASSERT_TRUE(startTinyproxy(http, "puser", "ppass")) << http.output().toStdString();
    ASSERT_TRUE(startDanted(socks, "none")) << socks.output().toStdString();
    // No proxy is started on this port, which makes both "nobody there" cases fail to connect.
    const int dead = ProxyProcess::freePort();
    const struct
    {
        const char *name;
        QNetworkProxy proxy;
        bool works;
    } cases[] = {
        {"HTTP with Basic",
         QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", quint16(http.port()), "puser", "ppass"), true},
        {"HTTP, wrong password",
         QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", quint16(http.port()), "puser", "wrong"), false},
        {"SOCKS5", QNetworkProxy(QNetworkProxy::Socks5Proxy, "127.0.0.1", quint16(socks.port())), true},
        {"HTTP, nobody there", QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", quint16(dead)), false},
        {"SOCKS5, nobody there", QNetworkProxy(QNetworkProxy::Socks5Proxy, "127.0.0.1", quint16(dead)), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        TDownFile job;
        job.SetProxy(c.proxy);
        job.SetTransferTimeout(5000);
        const Completion got = run(job, "/file/100000", dir.filePath("t.bin"));
        EXPECT_EQ(got.success, c.works) << got.error.toStdString();
        // A failed download must not even create the target, so the file exists exactly in the
        // cases that work.
        EXPECT_EQ(QFile::exists(dir.filePath("t.bin")), c.works);
        if (c.works)
            EXPECT_EQ(zamtest::readFile(dir.filePath("t.bin")), pattern(100000));
    }
}

TEST_F(DownloadTest, TargetThatCannotBeWrittenFails)
{
    QTemporaryDir dir;
    TDownFile job;
    // None of the parent folders exist, so the failure comes from the file side although the
    // server would deliver the body.
    const Completion c = run(job, "/file/10", dir.filePath("no/such/folder/t.bin"));
    EXPECT_FALSE(c.success);
    EXPECT_FALSE(c.error.isEmpty());
    EXPECT_TRUE(entries(dir).isEmpty());
}

TEST_F(DownloadTest, ParallelDownloadsOnOneObjectEachReportTheirOwnFile)
{
    QTemporaryDir dir;
    TDownFile job;
    std::vector<Completion> done;
    // The vector needs no lock: completions are delivered on the main thread, the one that waits
    // below.
    job.SetOnComplete([&](const QString &u, const QString &f, const QString &e, bool ok) {
        done.push_back({u, f, e, ok, true});
    });
    job.Download(url("/chunks/5/1000"), dir.filePath("a.bin"));
    job.Download(url("/file/3000"), dir.filePath("b.bin"));
    // After two calls the object names the latest one, while each completion still carries its own
    // address and file.
    EXPECT_EQ(job.URL(), url("/file/3000"));
    EXPECT_EQ(job.FileName(), dir.filePath("b.bin"));
    ASSERT_TRUE(zamtest::waitFor([&] { return done.size() == 2; }, 20000));
    // The order in which the two finish is not fixed, so each report is matched by its file name.
    // Five chunks of 1000 bytes make the 5000 expected for a.bin.
    for (const Completion &c : done) {
        EXPECT_TRUE(c.success);
        const bool a = c.fileName.endsWith("a.bin");
        EXPECT_EQ(c.url, url(a ? "/chunks/5/1000" : "/file/3000"));
        EXPECT_EQ(zamtest::readFile(c.fileName), pattern(a ? 5000 : 3000));
    }
}

TEST_F(DownloadTest, CancelStopsARunningDownloadWithoutLeavingFiles)
{
    // With this clock the first bytes are reported at once. Under the system clock a stalled
    // transfer might be throttled before its first report, and the wait for started would run out.
    zam::setTickClock(std::make_shared<JumpingClock>());
    QTemporaryDir dir;
    TDownFile job;
    // Written by the progress handler on the worker thread and read by the main thread.
    std::atomic<bool> started{false};
    job.SetOnProgress([&](qint64 pos, qint64, const QString &, const QString &) {
        // A position above zero shows that body bytes have arrived, so Cancel meets a transfer in
        // progress and not one still connecting.
        if (pos > 0)
            started = true;
    });
    job.Download(url("/stall"), dir.filePath("t.bin"));
    ASSERT_TRUE(zamtest::waitFor([&] { return started.load(); }, 20000));
    Completion c;
    bool done = false;
    // Installed while the transfer hangs and before Cancel, so the report of the cancellation
    // reaches it.
    job.SetOnComplete([&](const QString &u, const QString &f, const QString &e, bool ok) {
        c = {u, f, e, ok, true};
        done = true;
    });
    job.Cancel();
    ASSERT_TRUE(zamtest::waitFor([&] { return done; }, 20000));
    EXPECT_FALSE(c.success);
    EXPECT_EQ(c.error, zam::download::cancelledText());
    EXPECT_TRUE(entries(dir).isEmpty());
}

TEST_F(DownloadTest, FreeingTheObjectStopsItsDownloadsQuietly)
{
    zam::setTickClock(std::make_shared<JumpingClock>());
    QTemporaryDir dir;
    // Lives outside the block, so that a completion arriving after the object is gone would still
    // be recorded and fail the test.
    bool completed = false;
    {
        TDownFile job;
        std::atomic<bool> started{false};
        job.SetOnProgress([&](qint64 pos, qint64, const QString &, const QString &) { started = pos > 0; });
        job.SetOnComplete([&](const QString &, const QString &, const QString &, bool) { completed = true; });
        job.Download(url("/stall"), dir.filePath("t.bin"));
        // Waits until bytes have arrived, so that the end of the block destroys the object in the
        // middle of a transfer.
        ASSERT_TRUE(zamtest::waitFor([&] { return started.load(); }, 20000));
    }
    // Let any queued report run: none may reach the freed owner's handler.
    zamtest::waitFor([] { return false; }, 200);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(entries(dir).isEmpty());
}

TEST_F(DownloadTest, ProgressIsThrottledAndReportedOffTheMainThread)
{
    QTemporaryDir dir;
    struct Report
    {
        qint64 position, total;
        bool mainThread;
    };
    // record runs on a worker thread while the test body reads the vector on the main thread.
    std::mutex m;
    std::vector<Report> reports;
    const auto record = [&](qint64 p, qint64 t, const QString &a, const QString &b) {
        // A successful transfer passes two empty texts along with its numbers.
        EXPECT_TRUE(a.isEmpty() && b.isEmpty());
        std::lock_guard lock(m);
        reports.push_back({p, t, QThread::currentThread() == QCoreApplication::instance()->thread()});
    };

    // The clock stands still: however many pieces arrive, less than 100 ms have passed, so nothing is reported.
    zam::setTickClock(std::make_shared<zam::ManualTickClock>(5000, false));
    {
        TDownFile job;
        job.SetOnProgress(record);
        EXPECT_TRUE(run(job, "/chunks/8/2000", dir.filePath("a.bin")).success);
    }
    EXPECT_TRUE(reports.empty());

    // Every reading of the clock moves it past the limit: each piece is reported, on the worker thread.
    zam::setTickClock(std::make_shared<JumpingClock>());
    {
        TDownFile job;
        job.SetOnProgress(record);
        EXPECT_TRUE(run(job, "/chunks/8/2000", dir.filePath("b.bin")).success);
    }
    std::lock_guard lock(m);
    ASSERT_FALSE(reports.empty());
    // Starting at -1 accepts a first report at position 0. Equal positions may follow each other,
    // but none may go back.
    qint64 last = -1;
    for (const Report &r : reports) {
        EXPECT_FALSE(r.mainThread);
        // Eight chunks of 2000 bytes; the total is already known at the first report.
        EXPECT_EQ(r.total, 16000);
        EXPECT_GE(r.position, last);
        EXPECT_LE(r.position, 16000);
        last = r.position;
    }
}
