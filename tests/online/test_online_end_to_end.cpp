// A whole update run against the configured server and the fallback server: the feature file comes from the
// configured one, the worker's package only from the fallback, so the run switches servers on the way. The worker is
// stopped, replaced, and started again from its new file; the folder package, the INI and deletion entries are
// carried out; the records and both reports are what the server sees.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <QJsonArray>

#include "OnlineHarness.h"
#include "base/IniFile.h"
#include "common/TestUtil.h"
#include "toolkit/ToolPaths.h"

using namespace zamtest;
using zam::online::UpdateEngine;
using zam::online::UpdateUi;

namespace {
QString fieldsOf(const QJsonObject &report, const QString &key)
{
    return report.value(QStringLiteral("fields")).toObject().value(key).toString();
}
} // namespace

TEST(OnlineEndToEnd, WorkerReplacedStoppedAndRestartedFromTheNewFile)
{
    OnlineHarness h;
    ASSERT_GT(h.primary.port(), 0);
    ASSERT_GT(h.fallback.port(), 0);
    h.writeIni({{QStringLiteral("Title"), QStringLiteral("测试更新")}});

    // The installed worker, running.
    const QString worker = h.path(QStringLiteral("bin/worker"));
    ASSERT_TRUE(writeFile(worker, readFile(workerBinary())));
    QFile::setPermissions(worker, QFile::permissions(worker) | QFile::ExeOwner | QFile::ExeUser);
    const qint64 firstPid = zam::tools::ShellOpenFile(worker, QStringList());
    ASSERT_GT(firstPid, 0);
    ASSERT_TRUE(waitFor([&] { return workerLog(worker).size() == 1; }));
    ASSERT_TRUE(writeFile(h.path(QStringLiteral("old.txt")), "to be deleted"));

    // The new worker is published in a cabinet on the fallback only; the folder package on the configured server.
    const QByteArray newWorker = taggedWorker(QStringLiteral("v2"));
    const QString cabs = h.fallback.root() + QStringLiteral("/Products/Pub/files/");
    ASSERT_TRUE(OnlineHarness::makeCab(cabs + QStringLiteral("worker.cab"), {{QStringLiteral("worker"), newWorker}}));
    const QString dataCab = h.primary.root() + QStringLiteral("/Products/Pub/files/data.cab");
    ASSERT_TRUE(OnlineHarness::makeCab(dataCab, {{QStringLiteral("a.txt"), QByteArray(100, 'a')},
                                                 {QStringLiteral("sub/b.txt"), QByteArray(200, 'b')}}));
    const QString feature =
        QStringLiteral(R"([Main]
V=20260301093000
C1=Worker
C2=Data
I1=conf\\app.ini,Net,Home,{#PRoot}Data{#LComma}x
D1=old.txt
[Online]
Md5=%1
[Worker]
Path=bin\worker
Md5=%2
Url=http://{#Server}/{#HomePath}files/worker.cab
Ret=1
[Data]
Path=data\
Md5=%3
Url=http://{#Server}/{#HomePath}files/data.cab
)")
            .arg(h.engineMd5(), OnlineHarness::md5(newWorker), OnlineHarness::md5(readFile(dataCab)));
    ASSERT_TRUE(h.publishFeature(feature, true, false));

    EXPECT_EQ(h.run(QStringLiteral("/S0 /C /Q")), UpdateEngine::End::RunEnded);

    // The worker: stopped (it wrote its stop), replaced (same mode), started again from the new file.
    EXPECT_EQ(readFile(worker), newWorker);
    EXPECT_TRUE(QFileInfo(worker).isExecutable());
    ASSERT_TRUE(waitFor([&] { return workerLog(worker).size() >= 3; }));
    const QStringList log = workerLog(worker);
    EXPECT_EQ(log[0], QStringLiteral("start %1 original").arg(firstPid));
    EXPECT_EQ(log[1], QStringLiteral("stop %1 original").arg(firstPid));
    EXPECT_TRUE(log[2].startsWith(QStringLiteral("start "))) << log[2].toStdString();
    EXPECT_TRUE(log[2].endsWith(QStringLiteral(" v2"))) << log[2].toStdString();
    EXPECT_TRUE(h.processes.isRunning(worker));

    // The folder package, the INI entry and the deletion.
    EXPECT_EQ(readFile(h.path(QStringLiteral("data/a.txt"))), QByteArray(100, 'a'));
    EXPECT_EQ(readFile(h.path(QStringLiteral("data/sub/b.txt"))), QByteArray(200, 'b'));
    EXPECT_EQ(zam::IniFile(h.path(QStringLiteral("conf/app.ini"))).readString("Net", "Home"),
              h.install() + QStringLiteral("Data,x"));
    EXPECT_FALSE(QFile::exists(h.path(QStringLiteral("old.txt"))));
    EXPECT_FALSE(QFile::exists(h.path(QStringLiteral("Update/Common.ini"))));

    // Records of the engine INI.
    EXPECT_EQ(h.iniValue("Files", "bin\\worker"), OnlineHarness::md5(newWorker));
    EXPECT_EQ(h.iniValue("Files", "data\\"), OnlineHarness::md5(readFile(dataCab)));
    EXPECT_EQ(h.iniValue("Main", "UpCount"), "0");
    EXPECT_EQ(h.iniValue("Main", "Delay"), "0");
    EXPECT_EQ(h.iniValue("Main", "Snapshot").left(10), "2026-03-01");

    // What the user saw: the question, then the window in the middle of the screen and every phase to the last.
    EXPECT_EQ(h.ui.boxes, QList<UpdateUi::Box>{UpdateUi::Box::Question});
    EXPECT_TRUE(h.ui.shownCentred);
    EXPECT_EQ(h.ui.title, QStringLiteral("测试更新"));
    ASSERT_FALSE(h.ui.statuses.isEmpty());
    EXPECT_EQ(h.ui.statuses.last(), QStringLiteral("清理临时文件完成,所有任务执行完毕!"));
    EXPECT_EQ(h.ui.lastMax, 4 + 2 + 1 + 1);

    // The worker's package was asked on the configured server first, then found on the fallback.
    bool askedPrimary = false;
    for (const QJsonObject &g : h.primary.entries("get"))
        askedPrimary = askedPrimary || g.value("path").toString().endsWith("worker.cab");
    EXPECT_TRUE(askedPrimary);
    bool query = false;
    for (const QJsonObject &g : h.fallback.entries("get"))
        query = query || (g.value("path").toString().endsWith("worker.cab") &&
                          g.value("query").toString().startsWith("F=Online&V=1.0.0.1052&T="));
    EXPECT_TRUE(query);

    // The task report went to the first report host, the fallback, and says what happened.
    QList<QJsonObject> taskReports;
    for (const QJsonObject &r : h.fallback.entries("report"))
        if (fieldsOf(r, "ACT") == "0")
            taskReports.append(r);
    ASSERT_EQ(taskReports.size(), 1);
    const QJsonObject &t = taskReports[0];
    EXPECT_EQ(fieldsOf(t, "From"), "Online");
    EXPECT_EQ(fieldsOf(t, "UFL"), "bin\\worker=OK|data\\=OK");
    EXPECT_EQ(fieldsOf(t, "VFL"), "bin\\worker=1.0.0.1000");
    EXPECT_EQ(fieldsOf(t, "STT"), "1");
    EXPECT_EQ(fieldsOf(t, "UDC"), "20260301093000");
    EXPECT_EQ(fieldsOf(t, "PID"), "Pub");
    EXPECT_EQ(fieldsOf(t, "UDP"), "Products.Pub.");
    EXPECT_EQ(fieldsOf(t, "CID").size(), 36);
    const QStringList order = [&] {
        QStringList o;
        for (const QJsonValue &v : t.value("order").toArray())
            o.append(v.toString());
        return o;
    }();
    EXPECT_EQ(order, (QStringList{"From", "Version", "TimeSnap", "ACT", "CID", "PID", "UDS", "UDP", "UDC", "VFL", "UFL",
                                  "STT"}));
    EXPECT_TRUE(h.primary.entries("report").isEmpty());
    EXPECT_TRUE(h.reportMessages().isEmpty()) << h.reportMessages().join("; ").toStdString();

    // The next start finds nothing to do and, being quiet, asks nothing.
    h.ui.boxes.clear();
    EXPECT_EQ(h.run(QStringLiteral("/S0 /C /Q")), UpdateEngine::End::RunEnded);
    EXPECT_TRUE(h.ui.boxes.isEmpty());
    EXPECT_EQ(workerLog(worker).size(), 3);

    killAll(h.processes, worker);
}
