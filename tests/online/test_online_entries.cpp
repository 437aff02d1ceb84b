// Process tasks, program entries, the F and H conditions, removal tasks and the event report's form.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <sys/stat.h>

#include "OnlineHarness.h"
#include "base/IniFile.h"
#include "common/TestUtil.h"
#include "toolkit/ToolPaths.h"

using namespace zamtest;
using zam::online::UpdateUi;

namespace {
const QByteArray kData = QByteArray("payload ") + QByteArray(100, 'p');

void installWorker(const QString &path)
{
    writeFile(path, readFile(workerBinary()));
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
}

bool publishData(OnlineHarness &h)
{
    const QString cab = h.primary.root() + "/Products/Pub/files/data.cab";
    return OnlineHarness::makeCab(cab, {{"data.bin", kData}});
}

bool startWorker(OnlineHarness &h, const QString &worker)
{
    installWorker(worker);
    // Its start line is written after it set up its TERM handler: only then does a stop show in its log.
    return zam::tools::ShellOpenFile(worker, QStringList()) > 0 && waitFor([&] {
               return h.processes.isRunning(worker) && !workerLog(worker).filter(QStringLiteral("start ")).isEmpty();
           });
}

// The engine's "stopping <pid> <program>" lines while it lives.
class StopLines
{
public:
    StopLines()
    {
        s_lines = &lines;
        s_previous = qInstallMessageHandler(handler);
    }
    ~StopLines()
    {
        qInstallMessageHandler(s_previous);
        s_lines = nullptr;
    }
    QStringList lines;

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (s_lines && text.startsWith(QStringLiteral("stopping ")))
            s_lines->append(text);
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline QStringList *s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

void writeScript(const QString &path, const QByteArray &body)
{
    writeFile(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
}

QString dataTask(const QString &name, const QString &path, const QString &extra = {})
{
    return QStringLiteral("[%1]\nPath=%2\nMd5=%3\nUrl=http://{#Server}/{#HomePath}files/data.cab\n%4\n")
        .arg(name, path, OnlineHarness::md5(kData), extra);
}
} // namespace

TEST(OnlineEntries, ProcessTasksStopRunAndDelete)
{
    OnlineHarness h;
    h.writeIni();
    ASSERT_TRUE(publishData(h));
    const QString worker = h.path("bin/worker");
    ASSERT_TRUE(startWorker(h, worker));
    // "Run" starts a script and waits for it; "Del" removes a file and a folder tree.
    writeScript(h.path("tools/mark.sh"), "echo \"$@\" > \"$(dirname \"$0\")/ran.txt\"\n");
    writeFile(h.path("old/x.txt"), "x");
    writeFile(h.path("old/deep/y.txt"), "y");
    writeFile(h.path("old.dat"), "z");
    ASSERT_TRUE(
        h.publishFeature(QStringLiteral("[Main]\nC1=T\n[Online]\nMd5=%1\n").arg(h.engineMd5()) +
                         dataTask("T", "bin\\data.bin", "Ubf=Tmn|bin\\worker|\nUaf=Run|tools\\mark.sh|one two\n") +
                         QStringLiteral("[Unused]\n")));
    h.run("/C /Q /F");
    EXPECT_EQ(readFile(h.path("bin/data.bin")), kData);
    // Stopped before the task and, being on the watch list, started again at the end.
    ASSERT_TRUE(waitFor([&] { return workerLog(worker).size() >= 3; }));
    EXPECT_TRUE(workerLog(worker)[1].startsWith("stop "));
    EXPECT_TRUE(workerLog(worker)[2].startsWith("start "));
    EXPECT_EQ(readFile(h.path("tools/ran.txt")), QByteArray("one two\n"));
    killAll(h.processes, worker);

    // A "Del" task on a second run: the program file goes, and the folder argument's whole tree.
    OnlineHarness second;
    second.writeIni();
    ASSERT_TRUE(publishData(second));
    writeFile(second.path("old/x.txt"), "x");
    writeFile(second.path("old/deep/y.txt"), "y");
    writeFile(second.path("old.dat"), "z");
    ASSERT_TRUE(second.publishFeature(QStringLiteral("[Main]\nC1=T\n[Online]\nMd5=%1\n").arg(second.engineMd5()) +
                                      dataTask("T", "bin\\data.bin", "Uaf=Del|old.dat|old\n")));
    second.run("/C /Q /F");
    EXPECT_FALSE(QFile::exists(second.path("old.dat")));
    EXPECT_FALSE(QFile::exists(second.path("old")));
    // A process task whose path climbs out is refused and reported.
    OnlineHarness third;
    third.writeIni();
    ASSERT_TRUE(publishData(third));
    ASSERT_TRUE(third.publishFeature(QStringLiteral("[Main]\nC1=T\n[Online]\nMd5=%1\n").arg(third.engineMd5()) +
                                     dataTask("T", "bin\\data.bin", "Uaf=Del|..\\outside.txt|\n")));
    writeFile(third.install() + "../outside.txt", "keep");
    third.run("/C /Q /F");
    EXPECT_TRUE(QFile::exists(third.install() + "../outside.txt"));
    EXPECT_TRUE(third.reportMessages().join(";").contains(QStringLiteral("路径越界(进程任务,..\\outside.txt)")));
}

TEST(OnlineEntries, ProgramEntryThatKeepsRunningIsStoppedAfterAboutThirtySeconds)
{
    OnlineHarness h;
    h.writeIni();
    const QString worker = h.path("bin/worker");
    installWorker(worker);
    ASSERT_TRUE(h.publishFeature(
        QStringLiteral("[Main]\nA1=W\n[Online]\nMd5=%1\n[W]\nPath=bin\\worker\nCmd=\n").arg(h.engineMd5())));
    const qint64 start = h.clock.monotonicMs();
    h.run("/C /Q");
    EXPECT_FALSE(h.processes.isRunning(worker));
    const QStringList log = workerLog(worker);
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[1].startsWith("stop "));
    EXPECT_GE(h.clock.monotonicMs() - start, 30000);
}

TEST(OnlineEntries, ConditionsDecideTheQuestionAndTheWindow)
{
    struct Case
    {
        QString args, f, h;
        bool asked, shown;
    };
    OnlineHarness probe;
    writeFile(probe.path("x"), "x");
    const QString same = OnlineHarness::md5("x");
    const QList<Case> cases = {
        {"/C /Q", "", "", true, true},
        {"/C /Q", "x,0000", "", false, true},                      // the file differs: install without asking
        {"/C /Q /F", QStringLiteral("x,") + same, "", true, true}, // it matches: ask even with /F
        {"/C /Q /F", "", "x,0000", false, false},                  // H true keeps the window hidden
        {"/C /Q /H /F", "", QStringLiteral("x,") + same, false, true},
        {"/C /Q /F", "", "x,1.0.0.0,2.0.0.0", false, false}, // 1.0.0.1000 lies in [1.0.0.0, 2.0.0.0)
        {"/C /Q /F", "", "x,1.0.0.1001,2.0.0.0", false, true},
        {"/C /Q /F", "", "x,a.b,2", false, true}, // not a version: no effect
        {"/C /Q", "x", "", true, true},           // one field: no effect
    };
    for (const Case &c : cases) {
        OnlineHarness h;
        h.writeIni();
        writeFile(h.path("x"), "x");
        ASSERT_TRUE(publishData(h));
        ASSERT_TRUE(h.publishFeature(
            QStringLiteral("[Main]\nC1=T\nF=%1\nH=%2\n[Online]\nMd5=%3\n").arg(c.f, c.h, h.engineMd5()) +
            dataTask("T", "data.bin")));
        h.run(c.args);
        EXPECT_EQ(h.ui.boxes.contains(UpdateUi::Box::Question), c.asked)
            << c.args.toStdString() << " F=" << c.f.toStdString();
        EXPECT_EQ(h.ui.shownCentred, c.shown) << c.args.toStdString() << " H=" << c.h.toStdString();
        EXPECT_EQ(readFile(h.path("data.bin")), kData);
    }
}

TEST(OnlineEntries, RemovalTaskRunsOnceWhileItsDigestStays)
{
    OnlineHarness h;
    h.writeIni();
    ASSERT_TRUE(publishData(h));
    const QString feature = QStringLiteral("[Main]\nC1=T\n[Online]\nMd5=%1\n").arg(h.engineMd5()) +
                            dataTask("T", "tmp\\data.bin", "Roc=1\n");
    ASSERT_TRUE(h.publishFeature(feature));
    h.run("/C /Q /F");
    EXPECT_FALSE(QFile::exists(h.path("tmp/data.bin")));
    EXPECT_EQ(h.iniValue("Files", "tmp\\data.bin"), OnlineHarness::md5(kData));
    const int gets = h.primary.entries("get").size();
    h.run("/C /Q /F");
    int dataGets = 0;
    for (const QJsonObject &g : h.primary.entries("get").mid(gets))
        dataGets += g.value("path").toString().endsWith("data.cab") ? 1 : 0;
    EXPECT_EQ(dataGets, 0);
}

TEST(OnlineEntries, ExistingFileWithoutRecordIsRecordedDuringPlanning)
{
    OnlineHarness h;
    h.writeIni();
    writeFile(h.path("same/data.bin"), kData);
    ASSERT_TRUE(h.publishFeature(QStringLiteral("[Main]\nC1=T\n[Online]\nMd5=%1\n").arg(h.engineMd5()) +
                                 dataTask("T", "same\\data.bin")));
    h.run("/C /Q /F");
    EXPECT_EQ(h.iniValue("Files", "same\\data.bin"), OnlineHarness::md5(kData));
    EXPECT_TRUE(h.ui.boxes.isEmpty());
    EXPECT_TRUE(h.reports().isEmpty()); // nothing was planned, so no task report
}

TEST(OnlineEntries, EventReportCarriesTheMachineAndTheRun)
{
    OnlineHarness h;
    h.writeIni({{"Title", "T&C"}, {"HomePath", "Products.Abc."}}, /*withFallback=*/false);
    h.run("\"/s0\" /c /q");
    // The feature package is missing: the download failure is the one event.
    const QList<QJsonObject> reports = h.primary.entries("report");
    ASSERT_EQ(reports.size(), 1);
    const QJsonObject f = reports[0].value("fields").toObject();
    QStringList order;
    for (const QJsonValue &v : reports[0].value("order").toArray())
        order.append(v.toString());
    EXPECT_EQ(order, (QStringList{"From", "Version", "TimeSnap", "ACT", "AWP", "CLN", "MSG", "CID", "OSV", "MD5", "ADM",
                                  "PVG",  "WMI",     "XML",      "FSO", "CRA", "PID", "ATT", "UDS", "UDP", "UDC"}));
    EXPECT_EQ(f.value("ACT").toString(), "1");
    EXPECT_EQ(f.value("AWP").toString(), h.install());
    EXPECT_EQ(f.value("CLN").toString(), "/S0 /C /Q");
    EXPECT_TRUE(f.value("MSG").toString().startsWith(QStringLiteral("下载过程异常(来源:XMLSend,编码:1102,")));
    EXPECT_TRUE(f.value("MSG").toString().contains(QStringLiteral("？F=Online﹠V=1.0.0.1052﹠T=")));
    EXPECT_EQ(f.value("TimeSnap").toString().left(10), "2026-03-01");
    EXPECT_EQ(f.value("MD5").toString(), "1");
    EXPECT_EQ(f.value("PID").toString(), "Abc");
    EXPECT_EQ(f.value("ATT").toString(), QStringLiteral("T﹠C")); // an "&" of a value never splits the form
    EXPECT_EQ(f.value("UDS").toString(), "127.0.0.1");
    EXPECT_EQ(f.value("UDP").toString(), "Products.Abc.");
    EXPECT_EQ(f.value("UDC").toString(), "00000000000000");
    EXPECT_EQ(h.iniValue("Main", "Delay"), "1");
}

TEST(OnlineEntries, WatchedProgramStartedAgainDuringTheInstallIsStoppedAgain)
{
    OnlineHarness h;
    h.writeIni();
    ASSERT_TRUE(publishData(h));
    const QString worker = h.path("bin/worker");
    ASSERT_TRUE(startWorker(h, worker));
    // Something starts the worker again while the tasks run: the watch timer stops it again, and only the end of
    // the run starts it for good. The second task's run entry is that something: the engine waits while the program
    // it started runs, so the watch timer gets its ticks whatever the machine's load (a script starting it in the
    // background would race the rest of the run).
    ASSERT_TRUE(h.publishFeature(QStringLiteral("[Main]\nC1=T\nC2=U\n[Online]\nMd5=%1\n").arg(h.engineMd5()) +
                                 dataTask("T", "a\\data.bin", "Ubf=Tmn|bin\\worker|\n") +
                                 dataTask("U", "b\\data.bin", "Ubf=Run|bin\\worker|\n")));
    StopLines stops;
    h.run("/C /Q /F");
    // Stopped before the first task and by the watch timer; the one started at the end keeps running. (A worker
    // stopped so soon after its start that it had not yet set up its TERM handler logs neither line: the engine's
    // own lines count the stops.)
    EXPECT_EQ(stops.lines.filter(worker).size(), 2) << stops.lines.join(" / ").toStdString();
    ASSERT_TRUE(waitFor([&] {
        const QStringList log = workerLog(worker);
        return log.size() >= 3 && log.last().startsWith("start ") && h.processes.isRunning(worker);
    }));
    const QStringList log = workerLog(worker);
    EXPECT_TRUE(log[0].startsWith("start "));
    EXPECT_TRUE(log[1].startsWith("stop "));
    EXPECT_TRUE(log.size() == 3 || (log.size() == 5 && log[2].startsWith("start ") && log[3].startsWith("stop ")))
        << log.join(" / ").toStdString();
    EXPECT_EQ(h.processes.processesOf(worker).size(), 1);
    killAll(h.processes, worker);
}

namespace {
bool publishCab(OnlineHarness &h, const QString &name, const QByteArray &member, const QByteArray &data)
{
    return OnlineHarness::makeCab(h.primary.root() + "/Products/Pub/files/" + name + ".cab",
                                  {{QString::fromUtf8(member), data}});
}

QString fileTask(const QString &section, const QString &path, const QByteArray &data, const QString &cab)
{
    return QStringLiteral("[%1]\nPath=%2\nMd5=%3\nUrl=http://{#Server}/{#HomePath}files/%4.cab\n")
        .arg(section, path, OnlineHarness::md5(data), cab);
}

int modeOf(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
} // namespace

TEST(OnlineEntries, ANewProgramIsRunnableAndStartsWhileAReplacedFileKeepsItsMode)
{
    OnlineHarness h;
    h.writeIni();
    const QByteArray program = "#!/bin/sh\necho started > \"$(dirname \"$0\")/started.txt\"\n";
    const QByteArray notes = "new notes " + QByteArray(60, 'n');
    const QByteArray text = "new text " + QByteArray(60, 't');
    ASSERT_TRUE(publishCab(h, "newtool", "newtool", program));
    ASSERT_TRUE(publishCab(h, "notes", "notes.txt", notes));
    ASSERT_TRUE(publishCab(h, "text", "text.txt", text));
    writeFile(h.path("data/notes.txt"), "old notes");
    QFile::setPermissions(h.path("data/notes.txt"), QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(h.publishFeature(
        QStringLiteral("[Main]\nC1=P\nC2=N\nC3=T\nA1=Start\n[Online]\nMd5=%1\n").arg(h.engineMd5()) +
        fileTask("P", "bin\\newtool", program, "newtool") + fileTask("N", "data\\notes.txt", notes, "notes") +
        fileTask("T", "data\\text.txt", text, "text") + QStringLiteral("[Start]\nPath=bin\\newtool\n")));
    h.run("/C /Q /F");

    EXPECT_EQ(readFile(h.path("bin/newtool")), program);
    EXPECT_EQ(modeOf(h.path("bin/newtool")), 0755);
    // The program entry started it.
    EXPECT_TRUE(waitFor([&] { return QFile::exists(h.path("bin/started.txt")); }));
    EXPECT_EQ(readFile(h.path("data/notes.txt")), notes);
    EXPECT_EQ(modeOf(h.path("data/notes.txt")), 0600);
    EXPECT_EQ(modeOf(h.path("data/text.txt")), 0644);
}

TEST(OnlineEntries, DeletionOfAFolderThatHoldsNoFilesRemovesIt)
{
    OnlineHarness h;
    h.writeIni();
    QDir().mkpath(h.path("empty"));
    QDir().mkpath(h.path("hollow/sub/deeper"));
    writeFile(h.path("kept/file.txt"), "kept");
    ASSERT_TRUE(
        h.publishFeature(QStringLiteral("[Main]\nD1=empty\\\nD2=hollow\\\n[Online]\nMd5=%1\n").arg(h.engineMd5())));
    h.run("/C /Q");
    EXPECT_FALSE(QFileInfo::exists(h.path("empty")));
    EXPECT_FALSE(QFileInfo::exists(h.path("hollow")));
    EXPECT_EQ(readFile(h.path("kept/file.txt")), "kept");
}

TEST(OnlineEntries, AProcessTaskWithTooFewFieldsIsASystemErrorAndItsTaskIsNotRecorded)
{
    OnlineHarness h;
    h.writeIni();
    ASSERT_TRUE(publishData(h));
    ASSERT_TRUE(h.publishFeature(QStringLiteral("[Main]\nC1=Bad\nC2=Good\n[Online]\nMd5=%1\n").arg(h.engineMd5()) +
                                 dataTask("Bad", "bin\\data.bin", "Ubf=Tmn|bin\\worker\n") +
                                 dataTask("Good", "lib\\data.bin")));
    h.run("/C /Q /F");
    // The faulty task is abandoned and planned again next time; the next task still runs.
    EXPECT_FALSE(QFile::exists(h.path("bin/data.bin")));
    EXPECT_TRUE(h.iniValue("Files", "bin\\data.bin").isEmpty());
    EXPECT_EQ(readFile(h.path("lib/data.bin")), kData);
    EXPECT_EQ(h.iniValue("Files", "lib\\data.bin"), OnlineHarness::md5(kData));
    EXPECT_TRUE(h.reportMessages().contains(
        QStringLiteral("系统错误(来源:Start,标识:0,描述:进程任务格式错误(Tmn|bin\\worker))")))
        << h.reportMessages().join(" ; ").toStdString();
}

TEST(OnlineEntries, AFailedUnpackOfATinyFileLeavesNothingInTheDownloadFolder)
{
    OnlineHarness h;
    h.writeIni({}, /*withFallback=*/false);
    const QByteArray tiny = "tiny";
    ASSERT_TRUE(publishCab(h, "tiny", "tiny.txt", tiny));
    ASSERT_TRUE(h.publishFeature(QStringLiteral("[Main]\nC1=T\n[Online]\nMd5=%1\n").arg(h.engineMd5()) +
                                 fileTask("T", "bin\\tiny.txt", tiny, "tiny")));
    h.run("/C /Q /F");
    EXPECT_TRUE(h.reportMessages().join(";").contains(QStringLiteral("资源解包失败(解压:4,")))
        << h.reportMessages().join(" ; ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(h.path("Update/tiny.txt")));
    EXPECT_FALSE(QFileInfo::exists(h.path("Update/tiny.cab")));
}
