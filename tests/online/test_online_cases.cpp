// The update run's cases, each against the two loopback servers: what reaches the installation, the engine INI and
// the server's reports.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "OnlineHarness.h"
#include "base/IniFile.h"
#include "common/TestUtil.h"

using namespace zamtest;
using zam::online::UpdateEngine;
using zam::online::UpdateUi;

namespace {
const QByteArray kNewTool = QByteArray("new tool ") + QByteArray(200, 'n');

// One file task "bin\tool" whose package is published as the test says.
QString toolFeature(const OnlineHarness &h, const QString &md5, const QString &extraMain = {},
                    const QString &extraSections = {})
{
    return QStringLiteral("[Main]\nV=20260301000001\nC1=Tool\n%4\n[Online]\nMd5=%1\n[Tool]\nPath=bin\\tool\nMd5=%2\n"
                          "Url=http://{#Server}/{#HomePath}files/tool.cab\n%3\n")
        .arg(h.engineMd5(), md5, extraSections, extraMain);
}

bool publishTool(OnlineHarness &h, bool primary, bool fallback)
{
    QTemporaryDir work;
    const QString cab = work.path() + QStringLiteral("/tool.cab");
    if (!OnlineHarness::makeCab(cab, {{QStringLiteral("tool"), kNewTool}}))
        return false;
    const QByteArray data = readFile(cab);
    bool ok = true;
    if (primary)
        ok = ok && OnlineHarness::publish(h.primary.root(), "Products/Pub/files/tool.cab", data);
    if (fallback)
        ok = ok && OnlineHarness::publish(h.fallback.root(), "Products/Pub/files/tool.cab", data);
    return ok;
}

QJsonObject taskReport(const OnlineHarness &h)
{
    for (const QJsonObject &r : h.reports())
        if (r.value("fields").toObject().value("ACT").toString() == "0")
            return r.value("fields").toObject();
    return {};
}

bool anyStartsWith(const QStringList &list, const QString &prefix)
{
    for (const QString &s : list)
        if (s.startsWith(prefix))
            return true;
    return false;
}
} // namespace

TEST(OnlineCases, DigestMismatchLeavesTheInstallationUntouched)
{
    OnlineHarness h;
    h.writeIni();
    writeFile(h.path("bin/tool"), "old tool, long enough to count as a file");
    ASSERT_TRUE(publishTool(h, true, true));
    ASSERT_TRUE(h.publishFeature(toolFeature(h, OnlineHarness::md5("something else"))));
    h.run(QStringLiteral("/C /Q /F"));
    EXPECT_EQ(readFile(h.path("bin/tool")), QByteArray("old tool, long enough to count as a file"));
    EXPECT_FALSE(QFile::exists(h.path("Update/tool")));
    EXPECT_TRUE(h.iniValue("Files", "bin\\tool") != OnlineHarness::md5("something else"));
    const QJsonObject t = taskReport(h);
    EXPECT_EQ(t.value("UFL").toString(), "bin\\tool=E2");
    EXPECT_EQ(t.value("STT").toString(), "0");
}

TEST(OnlineCases, ConfiguredServerFailingUsesTheFallbackForFilesAndReports)
{
    OnlineHarness h(/*primaryFails=*/true);
    h.writeIni();
    ASSERT_TRUE(publishTool(h, false, true));
    ASSERT_TRUE(h.publishFeature(toolFeature(h, OnlineHarness::md5(kNewTool)), false, true));
    h.run(QStringLiteral("/C /Q /F"));
    EXPECT_EQ(readFile(h.path("bin/tool")), kNewTool);
    EXPECT_EQ(taskReport(h).value("UFL").toString(), "bin\\tool=OK");
    EXPECT_EQ(taskReport(h).value("UDS").toString(), "127.0.0.1");
    EXPECT_TRUE(h.primary.entries("post").isEmpty()); // the fallback took the report at once
    EXPECT_FALSE(h.primary.entries("get").isEmpty());
}

TEST(OnlineCases, WithoutFallbackEverythingStaysOnTheConfiguredServer)
{
    OnlineHarness h(/*primaryFails=*/true);
    h.writeIni({}, /*withFallback=*/false);
    ASSERT_TRUE(h.publishFeature(toolFeature(h, OnlineHarness::md5(kNewTool)), false, true));
    h.run(QStringLiteral("/C /Q"));
    EXPECT_TRUE(h.fallback.entries("get").isEmpty());
    EXPECT_TRUE(h.fallback.entries("report").isEmpty());
    EXPECT_FALSE(h.primary.entries("post").isEmpty()); // the failure report, to the configured server only
    EXPECT_EQ(h.iniValue("Main", "Delay"), "1");
}

TEST(OnlineCases, PackageMissingOnBothServersFailsTheTask)
{
    OnlineHarness h;
    h.writeIni();
    ASSERT_TRUE(h.publishFeature(toolFeature(h, OnlineHarness::md5(kNewTool))));
    h.run(QStringLiteral("/C /Q /F"));
    EXPECT_FALSE(QFile::exists(h.path("bin/tool")));
    EXPECT_EQ(taskReport(h).value("UFL").toString(), "bin\\tool=E1");
    EXPECT_TRUE(anyStartsWith(h.reportMessages(), QStringLiteral("下载过程异常(来源:XMLSend,编码:1102,")))
        << h.reportMessages().join(" ; ").toStdString();
    EXPECT_EQ(h.iniValue("Main", "Delay"), "1");
    EXPECT_TRUE(h.iniValue("Files", "bin\\tool").isEmpty());
}

TEST(OnlineCases, UserSayingNoSkipsFilesButRunsTheOtherEntries)
{
    OnlineHarness h;
    h.writeIni();
    h.ui.answer = false;
    ASSERT_TRUE(publishTool(h, true, true));
    ASSERT_TRUE(h.publishFeature(toolFeature(h, OnlineHarness::md5(kNewTool), "I1=conf.ini,S,K,v")));
    h.run(QStringLiteral("/S1 /C /Q"));
    EXPECT_EQ(h.ui.boxes, QList<UpdateUi::Box>{UpdateUi::Box::Question});
    EXPECT_EQ(h.ui.skin, 1);
    EXPECT_FALSE(QFile::exists(h.path("bin/tool")));
    EXPECT_EQ(zam::IniFile(h.path("conf.ini")).readString("S", "K"), "v");
    EXPECT_TRUE(h.reportMessages().contains(QStringLiteral("用户取消更新(bin\\tool)")));
    EXPECT_EQ(taskReport(h).value("UFL").toString(), "");
    EXPECT_FALSE(h.ui.shownCentred);
}

TEST(OnlineCases, NothingToDoWithTheQuietSwitchAsksNothingAndStillRunsEntries)
{
    OnlineHarness h;
    h.writeIni();
    writeFile(h.path("gone.txt"), "x");
    ASSERT_TRUE(h.publishFeature(
        QStringLiteral("[Main]\nI1=conf.ini,S,K,{#PRoot}\nD1=gone.txt\n[Online]\nMd5=%1\n").arg(h.engineMd5())));
    h.run(QStringLiteral("/S0 /C /Q"));
    EXPECT_TRUE(h.ui.boxes.isEmpty());
    EXPECT_TRUE(h.ui.statuses.contains(UpdateEngine::phaseText(7)));
    EXPECT_EQ(zam::IniFile(h.path("conf.ini")).readString("S", "K"), h.install());
    EXPECT_FALSE(QFile::exists(h.path("gone.txt")));
    EXPECT_TRUE(h.reports().isEmpty());

    // Without the quiet switch the user is told that nothing was found.
    h.run(QStringLiteral("/S0"));
    EXPECT_EQ(h.ui.boxes, QList<UpdateUi::Box>{UpdateUi::Box::NothingFound});
}

TEST(OnlineCases, TaskWithoutDigestIsSkippedAndReported)
{
    OnlineHarness h;
    h.writeIni();
    ASSERT_TRUE(publishTool(h, true, true));
    ASSERT_TRUE(h.publishFeature(toolFeature(h, QString())));
    h.run(QStringLiteral("/C /Q /F"));
    EXPECT_FALSE(QFile::exists(h.path("bin/tool")));
    EXPECT_TRUE(h.reportMessages().contains(QStringLiteral("任务缺少校验值(bin\\tool)")));
}

TEST(OnlineCases, PathEscapesInTasksEntriesAndCabinetMembersAreRefused)
{
    OnlineHarness h;
    h.writeIni();
    QTemporaryDir outside;
    writeFile(outside.path() + "/keep.txt", "keep");
    QFile::link(outside.path(), h.path("link"));

    // A folder package whose second member climbs out of the folder ("zz\" patched to "..\" in the cabinet).
    const QString cab = h.primary.root() + "/Products/Pub/files/data.cab";
    ASSERT_TRUE(OnlineHarness::makeCab(cab, {{"ok.txt", QByteArray(50, 'o')}, {"zz/escape.txt", QByteArray(50, 'e')}}));
    QByteArray bytes = readFile(cab);
    ASSERT_TRUE(bytes.contains("zz\\escape.txt"));
    bytes.replace("zz\\escape.txt", "..\\escape.txt");
    writeFile(cab, bytes);

    const QString feature = QStringLiteral(R"([Main]
C1=Up
C2=Abs
C3=Link
C4=Data
C5=Root
D1=C:\Windows\x.txt
D2=..\outside.txt
D3=link\keep.txt
I1=..\evil.ini,S,K,v
[Online]
Md5=%1
[Up]
Path=..\evil
Md5=%2
Url=http://{#Server}/{#HomePath}files/tool.cab
[Abs]
Path=/tmp/evil
Md5=%2
Url=http://{#Server}/{#HomePath}files/tool.cab
[Link]
Path=link\evil
Md5=%2
Url=http://{#Server}/{#HomePath}files/tool.cab
[Root]
Path=.\
Md5=%2
Url=http://{#Server}/{#HomePath}files/tool.cab
[Data]
Path=data\
Md5=%3
Url=http://{#Server}/{#HomePath}files/data.cab
)")
                                .arg(h.engineMd5(), OnlineHarness::md5(kNewTool), OnlineHarness::md5(bytes));
    ASSERT_TRUE(publishTool(h, true, true));
    ASSERT_TRUE(h.publishFeature(feature));
    h.run(QStringLiteral("/C /Q /F"));

    EXPECT_EQ(readFile(outside.path() + "/keep.txt"), QByteArray("keep"));
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{"keep.txt"});
    EXPECT_FALSE(QFile::exists(QFileInfo(h.install()).absolutePath() + "/../evil"));
    EXPECT_FALSE(QFile::exists(h.install() + "../escape.txt"));
    EXPECT_FALSE(QFile::exists(h.install() + "../evil.ini"));
    EXPECT_FALSE(QFile::exists("/tmp/evil"));
    EXPECT_EQ(readFile(h.path("data/ok.txt")), QByteArray(50, 'o'));
    const QStringList msgs = h.reportMessages();
    int refusals = 0;
    for (const QString &m : msgs)
        refusals += m.startsWith(QStringLiteral("路径越界(")) ? 1 : 0;
    EXPECT_EQ(refusals, 4 + 3 + 1 + 1) << msgs.join(" ; ").toStdString(); // tasks, deletions, INI entry, member
    // Refused on the configured server (E3), then missing on the fallback (E1).
    EXPECT_EQ(taskReport(h).value("UFL").toString(), "data\\=E3E1");
}

TEST(OnlineCases, SelfUpdateHandsOverToTheCheckedHelper)
{
    OnlineHarness h;
    h.writeIni();
    const QByteArray helper = "#!/bin/sh\nd=\"$(dirname \"$0\")\"\nprintf '%s' \"$1\" > \"$d/../helper.tmp\"\nmv "
                              "\"$d/../helper.tmp\" \"$d/../helper.args\"\n# padding\n";
    const QByteArray engine = QByteArray("#!/bin/sh\n# the update engine, version two\n");
    const QString files = h.primary.root() + "/Products/Pub/files/";
    ASSERT_TRUE(OnlineHarness::makeCab(files + "UpOnline.cab", {{"UpOnline", helper}}));
    ASSERT_TRUE(OnlineHarness::makeCab(files + "Online.cab", {{"Online", engine}}));
    ASSERT_TRUE(h.publishFeature(QStringLiteral("[Main]\nV=20260301111111\n[Online]\nMd5=%1\n"
                                                "Url=http://{#Server}/{#HomePath}files/Online.cab\n[UpOnline]\n"
                                                "Md5=%2\nUrl=http://{#Server}/{#HomePath}files/UpOnline.cab\n")
                                     .arg(OnlineHarness::md5(engine), OnlineHarness::md5(helper))));
    const QString ownMd5 = h.engineMd5();
    h.run(QStringLiteral("/S0 /C /Q"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(h.path("helper.args")); }));
    EXPECT_EQ(QString::fromUtf8(readFile(h.path("helper.args"))),
              h.install() + "|Update/Online|Online|/S0 /C /Q|20260301111111");
    EXPECT_EQ(readFile(h.path("Update/Online")), engine);
    EXPECT_EQ(h.iniValue("Main", "UpCount"), "1");
    EXPECT_EQ(h.iniValue("Files", "Online"), ownMd5);
    EXPECT_FALSE(QFile::exists(h.path("Update/Common.ini")));
}

TEST(OnlineCases, SelfUpdateWithAHelperOfTheWrongDigestRunsNothing)
{
    OnlineHarness h;
    h.writeIni();
    const QByteArray helper = "#!/bin/sh\ntouch \"$(dirname \"$0\")/../helper.ran\"\n# padding padding\n";
    const QString files = h.primary.root() + "/Products/Pub/files/";
    ASSERT_TRUE(OnlineHarness::makeCab(files + "UpOnline.cab", {{"UpOnline", helper}}));
    ASSERT_TRUE(h.publishFeature(QStringLiteral("[Main]\n[Online]\nMd5=0123\nUrl=http://{#Server}/x.cab\n"
                                                "[UpOnline]\nMd5=%1\nUrl=http://{#Server}/{#HomePath}files/"
                                                "UpOnline.cab\n")
                                     .arg(OnlineHarness::md5("another helper"))));
    h.run(QStringLiteral("/C /Q"));
    h.clock.pause(200);
    EXPECT_FALSE(QFile::exists(h.path("helper.ran")));
    EXPECT_FALSE(QFile::exists(h.path("Update/UpOnline")));
    EXPECT_EQ(h.iniValue("Main", "UpCount"), "");
}

TEST(OnlineCases, SelfUpdateLoopGuardRefusesAndRunsTheCrashRescue)
{
    OnlineHarness h;
    h.writeIni({{"UpCount", "3"}, {"Snapshot", "2026-03-01 09:59:30"}});
    const QByteArray fixer = "#!/bin/sh\nd=\"$(dirname \"$0\")\"\nprintf '%s' \"$1\" > \"$d/fixer.tmp\"\nmv "
                             "\"$d/fixer.tmp\" \"$d/fixer.args\"\n# padding\n";
    const QString cab = h.primary.root() + "/Products/Pub/files/Fixer.cab";
    ASSERT_TRUE(OnlineHarness::makeCab(cab, {{"Fixer", fixer}}));
    ASSERT_TRUE(h.publishFeature(QStringLiteral("[Main]\n[Online]\nMd5=FFFF\n[Fixer\\]\n"
                                                "Url=http://{#Server}/{#PubPath}files/Fixer.cab\nMd5=%1\n")
                                     .arg(OnlineHarness::md5(readFile(cab)))));
    h.run(QStringLiteral("/C /Q"));
    const QStringList msgs = h.reportMessages();
    ASSERT_GE(msgs.size(), 2) << msgs.join(" ; ").toStdString();
    EXPECT_EQ(msgs[0], QStringLiteral("自更新超过3次(%1,FFFF)").arg(h.engineMd5()));
    EXPECT_EQ(msgs.last(), QStringLiteral("崩溃自救自更新次数"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(h.path("Fixer/fixer.args")); }));
    EXPECT_EQ(readFile(h.path("Fixer/fixer.args")), QByteArray("{#PRoot}Fixer.log"));
    EXPECT_EQ(zam::IniFile(h.path("Crash/Cause.ini")).readString("Main", "Reason"),
              QStringLiteral("崩溃自救自更新次数"));
    EXPECT_EQ(h.iniValue("Main", "Crash"), "1");

    // Once it ran, the rescue never runs again.
    QFile::remove(h.path("Fixer/fixer.args"));
    h.writeIni({{"UpCount", "3"}, {"Snapshot", "2026-03-01 10:00:30"}, {"Crash", "1"}});
    h.run(QStringLiteral("/C /Q"));
    h.clock.pause(200);
    EXPECT_FALSE(QFile::exists(h.path("Fixer/fixer.args")));
}

TEST(OnlineCases, CrashRescueWithoutDigestFetchesNothing)
{
    OnlineHarness h;
    h.writeIni({{"UpCount", "5"}, {"Snapshot", "2026-03-01 09:59:59"}});
    const QString cab = h.primary.root() + "/Products/Pub/files/Fixer.cab";
    ASSERT_TRUE(OnlineHarness::makeCab(cab, {{"Fixer", "#!/bin/sh\ntouch ran\n"}}));
    ASSERT_TRUE(h.publishFeature(
        QStringLiteral("[Main]\n[Online]\nMd5=FFFF\n[Fixer\\]\nUrl=http://{#Server}/{#PubPath}files/Fixer.cab\n")));
    h.run(QStringLiteral("/C /Q"));
    EXPECT_FALSE(QFile::exists(h.path("Fixer/Fixer")));
    EXPECT_TRUE(h.reportMessages().contains(QStringLiteral("崩溃自救缺少校验值(自更新次数)")));
    EXPECT_NE(h.iniValue("Main", "Crash"), "1");
}

TEST(OnlineCases, ServiceRunningTheTargetIsStoppedAndStartedAgain)
{
    OnlineHarness h;
    h.writeIni();
    const QString worker = h.path("bin/tool");
    writeFile(worker, "old tool, long enough to count as a file");
    h.services.services.append({"tool.service", worker, true});
    h.services.services.append({"other.service", h.path("bin/toolbox"), true});
    ASSERT_TRUE(publishTool(h, true, true));
    ASSERT_TRUE(h.publishFeature(toolFeature(h, OnlineHarness::md5(kNewTool), "D1=bin\\tool2")));
    writeFile(h.path("bin/tool2"), "x");
    h.services.services.append({"tool2.service", h.path("bin/tool2"), true});
    h.run(QStringLiteral("/C /Q /F"));
    EXPECT_EQ(readFile(worker), kNewTool);
    // The file task's target runs no process, so only the deletion entry stops a service, which is not started again
    // as its program is gone; the service of another program is never touched.
    EXPECT_EQ(h.services.log, (QStringList{"stop tool2.service"}));
}

TEST(OnlineCases, AFileThatCannotBePutInPlaceIsNotRecordedAndLeavesNoCopyBehind)
{
    OnlineHarness h;
    h.writeIni();
    // The target's place is taken by a folder: no rename or copy can put the file there.
    writeFile(h.path("bin/tool/inside.txt"), "in the way");
    ASSERT_TRUE(publishTool(h, true, true));
    ASSERT_TRUE(h.publishFeature(toolFeature(h, OnlineHarness::md5(kNewTool))));
    h.run(QStringLiteral("/C /Q /F"));
    EXPECT_EQ(readFile(h.path("bin/tool/inside.txt")), "in the way");
    EXPECT_EQ(taskReport(h).value("UFL").toString(), "bin\\tool=E4");
    EXPECT_TRUE(anyStartsWith(h.reportMessages(), QStringLiteral("更新需要重启(tool)")));
    // Not recorded, so the next run tries again; the received copy does not stay on the disk.
    EXPECT_TRUE(h.iniValue("Files", "bin\\tool").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(h.path("Update/tool")));
}

TEST(OnlineCases, ClosingTheWindowDuringADownloadStopsTheRunCleanly)
{
    OnlineHarness h;
    h.writeIni({}, /*withFallback=*/false);
    ASSERT_TRUE(publishTool(h, true, false));
    const QByteArray second = "second file " + QByteArray(100, 's');
    QTemporaryDir work;
    ASSERT_TRUE(OnlineHarness::makeCab(h.primary.root() + "/Products/Pub/files/second.cab", {{"second.txt", second}}));
    ASSERT_TRUE(h.publishFeature(
        toolFeature(h, OnlineHarness::md5(kNewTool), QStringLiteral("C2=Second\nD1=gone.txt"),
                    QStringLiteral("[Second]\nPath=second.txt\nMd5=%1\nUrl=http://{#Server}/{#HomePath}files/"
                                   "second.cab\n")
                        .arg(OnlineHarness::md5(second))),
        true, false));
    writeFile(h.path("gone.txt"), "the deletion entry is not reached");
    // The user closes the window as the first file starts to arrive and confirms.
    h.ui.stopAtStatus = QStringLiteral("正在执行更新任务:tool");
    const qint64 before = h.clock.monotonicMs();
    EXPECT_EQ(h.run(QStringLiteral("/C /Q /F")), UpdateEngine::End::RunEnded);
    // Ended at once, not by the downloader's watchdog; nothing more was fetched or changed.
    EXPECT_LT(h.clock.monotonicMs() - before, 11000);
    EXPECT_FALSE(QFileInfo::exists(h.path("bin/tool")));
    EXPECT_FALSE(QFileInfo::exists(h.path("second.txt")));
    EXPECT_EQ(readFile(h.path("gone.txt")), "the deletion entry is not reached");
    for (const QJsonObject &get : h.primary.entries("get"))
        EXPECT_FALSE(get.value("path").toString().endsWith("second.cab"));
    EXPECT_TRUE(h.iniValue("Files", "bin\\tool").isEmpty());
    EXPECT_TRUE(h.iniValue("Files", "second.txt").isEmpty());
    const QStringList left = QDir(h.path("Update")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}
