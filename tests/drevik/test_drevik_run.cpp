/*
 * Runs the uninstaller against a scratch tree built by DrevikHarness and checks the outcome in the
 * files, the registry and the harness's records of stopped processes, services and server
 * requests. A typical test prepares the harness, constructs Drevik with a switch string, attaches
 * Boxes to its form and calls exec(), which returns once the run or the window has ended. Whatever
 * must happen during the run is therefore set up beforehand, as an onStop callback or a zero
 * timer. The harness is declared first so that it outlives the program using its environment. One
 * test starts the built program in its own process instead.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include "DrevikHarness.h"
#include "common/TestUtil.h"
#include "toolkit/ToolRegistry.h"
#include "toolkit/ToolXml.h"

using namespace zamtest;
using zam::drevik::Drevik;
using zam::drevik::UninstallRun;
using Root = zam::registry::Root;

namespace {
// Stands in for the form's two message boxes, so that a run does not block on a dialog and a test
// can compare the texts afterwards. The installed functions capture this, so the object must stay
// in place for as long as the form can still ask something.
struct Boxes
{
    QStringList questions, infos;
    bool answer = true;
    void attach(zam::drevik::UninstallForm &form)
    {
        form.QuestionBox = [this](const QString &text, const QString &) {
            questions.append(text);
            return answer;
        };
        form.InformationBox = [this](const QString &text, const QString &) { infos.append(text); };
    }
};

// QFileInfo::exists() follows links and reports false for one whose target is gone. The second
// test counts such a link as present, so a leftover link cannot pass for a removed file.
bool exists(const QString &path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}
} // namespace

TEST(DrevikRun, QuietRunSavesDataRemovesOnlyItsOwnAndReports)
{
    DrevikHarness h;
    Drevik program(h.environment(), QStringLiteral("/Q /F"));
    Boxes boxes;
    boxes.attach(program.form());
    bool visible = false;
    // Samples the window in the middle of the run, whenever a process is stopped; after exec() it
    // would be too late. visible starts as false, so a run that stops nothing fails the check too.
    h.processes.onStop = [&](const QString &) { visible = program.form().isVisible(); };
    EXPECT_EQ(program.exec(), 0);
    // "/Q" alone: the window shows while the run goes on by itself.
    EXPECT_TRUE(visible);
    ASSERT_EQ(program.result(), UninstallRun::Result::Done);
    EXPECT_TRUE(boxes.questions.isEmpty());
    EXPECT_TRUE(boxes.infos.isEmpty());

    // The installation is gone, its parent and the maker's other product stay; the link's target was not wiped.
    EXPECT_FALSE(exists(h.install()));
    EXPECT_EQ(readFile(h.root() + QStringLiteral("Apps/Maker/Other/keep.txt")), "another product of the maker");
    EXPECT_EQ(readFile(h.outsideFile()), "outside the installation");

    // Saved data, and nothing from outside the installation.
    const QString saved = h.root() + QStringLiteral("Docs/Zamtrel 企业版/");
    EXPECT_EQ(readFile(saved + QStringLiteral("Users/alice/MessageHistory.DAT")), "alice's history");
    EXPECT_EQ(readFile(saved + QStringLiteral("readme.txt")), "read me");
    EXPECT_FALSE(exists(h.root() + QStringLiteral("Docs/Other")));
    EXPECT_FALSE(exists(saved + QStringLiteral("keep.txt")));

    // Desktop and menu entries: only those that start a program of the installation.
    EXPECT_FALSE(exists(h.root() + QStringLiteral("Desktop/Zamtrel.desktop")));
    EXPECT_TRUE(exists(h.root() + QStringLiteral("Desktop/Other.desktop")));
    EXPECT_TRUE(exists(h.root() + QStringLiteral("Escape.desktop")));
    // The maker's folder under User goes but User itself stays, so the clean-up of menu folders
    // ends below the menu root. Under Common the folder stays because Other.desktop is still in
    // it.
    EXPECT_FALSE(exists(h.root() + QStringLiteral("User/Maker")));
    EXPECT_TRUE(exists(h.root() + QStringLiteral("User")));
    EXPECT_FALSE(exists(h.root() + QStringLiteral("Common/Maker/Zamtrel/Zamtrel.desktop")));
    EXPECT_TRUE(exists(h.root() + QStringLiteral("Common/Maker/Zamtrel/Other.desktop")));

    // Programs were stopped (not the uninstaller), and the service of one of them removed.
    EXPECT_TRUE(h.processes.stopped.contains(h.install() + QStringLiteral("Zamtrel")));
    EXPECT_TRUE(h.processes.stopped.contains(h.install() + QStringLiteral("bin/Helper.exe")));
    EXPECT_FALSE(h.processes.stopped.contains(h.install() + QStringLiteral("Drevik")));
    EXPECT_TRUE(h.services.log.contains(QStringLiteral("remove zamtrel-helper.service")));
    EXPECT_EQ(h.services.services.size(), 1);

    // Registry: the key with its subkey and the one value; the entry with an empty key deleted nothing.
    EXPECT_FALSE(zam::registry::keyExists(Root::CurrentUser, QStringLiteral("Software\\Zamtrel")));
    EXPECT_FALSE(zam::registry::keyExists(Root::CurrentUser, QStringLiteral("Software\\Zamtrel\\Sub")));
    EXPECT_EQ(zam::tools::ReadRegistryValue(Root::CurrentUser, QStringLiteral("Software\\Other"), QStringLiteral("C")),
              QStringLiteral("3"));
    // V and W lie in the same key: removing V leaves the key and W behind. A value that is gone
    // reads as an empty string.
    EXPECT_TRUE(zam::tools::ReadRegistryValue(Root::LocalMachine, QStringLiteral("SOFTWARE\\Halvern"), "V").isEmpty());
    EXPECT_EQ(zam::tools::ReadRegistryValue(Root::LocalMachine, QStringLiteral("SOFTWARE\\Halvern"), "W"),
              QStringLiteral("5"));

    // One report with the product id, every value percent-encoded.
    const QString idFile = h.root() + QStringLiteral("AppData/Halvern/Products.xml");
    const QString id = zam::tools::XmlNodeValue(idFile, true, false, 0, QStringLiteral("GUID"), {});
    // A GUID without braces has 32 hex digits and 4 hyphens, so 36 characters. The size is
    // asserted first because an empty id would also be found in a query whose UID is empty.
    ASSERT_EQ(id.size(), 36);
    const QList<QJsonObject> gets = h.server.entries(QStringLiteral("get"));
    ASSERT_EQ(gets.size(), 1);
    EXPECT_EQ(gets[0].value("path").toString(), QStringLiteral("/Products/Report.gif"));
    const QString query = gets[0].value("query").toString();
    EXPECT_FALSE(query.contains(u' '));
    // The title is encoded as UTF-8: the space gives %20 and 企 gives %E4%BC%81, of which the first
    // byte is enough here.
    EXPECT_TRUE(query.contains(QStringLiteral("&Version=1.0.0.1010&UID=") + id + QStringLiteral("&TT=Zamtrel%20%E4")))
        << query.toStdString();
    EXPECT_TRUE(query.startsWith(QStringLiteral("From=") +
                                 QString::fromLatin1(QUrl::toPercentEncoding(h.install() + QStringLiteral("Drevik")))));
}

TEST(DrevikRun, WindowRunWithoutKeepingDataLogsAndTellsTheUser)
{
    DrevikHarness h;
    h.writeScript(false);
    Drevik program(h.environment(), QString());
    Boxes boxes;
    boxes.answer = false;
    boxes.attach(program.form());
    // A zero timer fires once exec() has its event loop running, so the clicks reach a visible
    // window. The details are opened before the run starts because status lines are not logged
    // while they are hidden, and the log checks below need the early lines.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(program.form().isVisible());
        program.form().showButton()->click();
        program.form().nextButton()->click();
    });
    EXPECT_EQ(program.exec(), 0);
    ASSERT_EQ(program.result(), UninstallRun::Result::Done);
    // Comparing whole lists also fixes the count: one question and one message, with the trailing
    // spaces as part of the text.
    EXPECT_EQ(boxes.questions, QStringList{QStringLiteral("是否保留本地历史数据到我的文档？    ")});
    EXPECT_EQ(boxes.infos, QStringList{QStringLiteral("Zamtrel 企业版 已从您的电脑中完全删除。   ")});
    EXPECT_TRUE(QDir(h.root() + QStringLiteral("Docs")).isEmpty());
    EXPECT_FALSE(exists(h.install()));
    const QString log = program.form().logText();
    EXPECT_TRUE(log.contains(QStringLiteral("终止进程: ") + h.install() + QStringLiteral("Zamtrel\n")));
    // The extension counts in capitals too, as codec.DLL shows. The newline pins the end of the
    // name; the check on kept.dll leaves it out, so a longer name beginning the same way would
    // fail as well.
    EXPECT_TRUE(log.contains(QStringLiteral("解除组件: ") + h.install() + QStringLiteral("bin/codec.DLL\n")));
    EXPECT_FALSE(log.contains(QStringLiteral("解除组件: ") + h.install() + QStringLiteral("bin/kept.dll")));
    EXPECT_TRUE(log.endsWith(QStringLiteral("卸载完成\n")));
    EXPECT_EQ(program.form().progressBar()->Value(), 100);
    // FBack off: no report, no product id file.
    EXPECT_TRUE(h.server.entries(QStringLiteral("get")).isEmpty());
    EXPECT_FALSE(exists(h.root() + QStringLiteral("AppData/Halvern")));
}

TEST(DrevikRun, CancelPartWayStopsAtOnce)
{
    DrevikHarness h;
    Drevik program(h.environment(), QString());
    Boxes boxes;
    boxes.answer = false;
    boxes.attach(program.form());
    // The click is handled before onStop returns, so the cancel is already known when the run
    // comes back from stopping the first process. The single entry in stopped shows that it does
    // not go on to the next one.
    h.processes.onStop = [&](const QString &) { program.form().closeButton()->click(); };
    QTimer::singleShot(0, [&] { program.form().nextButton()->click(); });
    program.exec();
    EXPECT_EQ(program.result(), UninstallRun::Result::Cancelled);
    EXPECT_EQ(h.processes.stopped.size(), 1);
    EXPECT_TRUE(boxes.infos.isEmpty());
    // Files, registry and report have their turn after the processes, so a cancel at this point
    // leaves them untouched.
    EXPECT_TRUE(exists(h.install() + QStringLiteral("bin/Helper.exe")));
    EXPECT_TRUE(exists(h.install() + QStringLiteral("Users/alice/MessageHistory.DAT")));
    EXPECT_TRUE(zam::registry::keyExists(Root::CurrentUser, QStringLiteral("Software\\Zamtrel")));
    EXPECT_TRUE(h.server.entries(QStringLiteral("get")).isEmpty());
}

TEST(DrevikRun, FolderWithoutItsConfigurationIsRefused)
{
    DrevikHarness h;
    // Drevik.ini beside the program is what makes a folder acceptable as an installation. Without
    // it exec() gives 1, where a finished or cancelled run gives 0.
    QFile::remove(h.install() + QStringLiteral("Drevik.ini"));
    Drevik program(h.environment(), QStringLiteral("/Q"));
    Boxes boxes;
    boxes.attach(program.form());
    EXPECT_EQ(program.exec(), 1);
    EXPECT_EQ(program.result(), UninstallRun::Result::Refused);
    EXPECT_TRUE(h.processes.stopped.isEmpty());
    EXPECT_TRUE(exists(h.install() + QStringLiteral("readme.txt")));
    EXPECT_TRUE(exists(h.root() + QStringLiteral("Desktop/Zamtrel.desktop")));

    // The run refuses on its own too, whoever starts it.
    zam::drevik::UninstallEnvironment env = h.environment();
    env.ui = &program.form();
    // This is the real root folder of the machine running the test, so the refusal has to come
    // before any step that touches files.
    env.programFolder = QStringLiteral("/");
    UninstallRun run(env);
    EXPECT_EQ(run.run(), UninstallRun::Result::Refused);
    EXPECT_FALSE(run.refusal().isEmpty());
}

TEST(DrevikRun, HiddenWithoutQuietEndsWithoutRemovingAnything)
{
    DrevikHarness h;
    Drevik program(h.environment(), QStringLiteral("/H"));
    EXPECT_EQ(program.exec(), 0);
    // An empty result means that no run was begun, which differs from Refused and Cancelled. With
    // /H there is no window to start from, and without /Q nothing starts by itself.
    EXPECT_FALSE(program.result().has_value());
    EXPECT_TRUE(exists(h.install() + QStringLiteral("readme.txt")));
}

TEST(DrevikRun, HiddenAndQuietRunWithoutAWindowAndKeepAnExistingProductId)
{
    DrevikHarness h;
    const QString idFile = h.root() + QStringLiteral("AppData/Halvern/Products.xml");
    // The id has a space on each side. The request must carry it trimmed, with & right after the
    // last digit, while the file keeps its bytes unchanged.
    const QByteArray idXml =
        "<?xml version=\"1.0\"?>\n<Products><GUID> 11111111-2222-3333-4444-555555555555 </GUID></Products>";
    writeFile(idFile, idXml);
    // Small letters and switches without a space between them mean the same as /H /Q.
    Drevik program(h.environment(), QStringLiteral("/h/q"));
    Boxes boxes;
    boxes.attach(program.form());
    bool visible = true;
    h.processes.onStop = [&](const QString &) { visible = program.form().isVisible(); };
    EXPECT_EQ(program.exec(), 0);
    EXPECT_EQ(program.result(), UninstallRun::Result::Done);
    EXPECT_FALSE(visible);
    EXPECT_TRUE(boxes.questions.isEmpty());
    EXPECT_TRUE(boxes.infos.isEmpty());
    // Hidden saves without asking.
    EXPECT_TRUE(exists(h.root() + QStringLiteral("Docs/Zamtrel 企业版/readme.txt")));
    EXPECT_EQ(readFile(idFile), idXml);
    const QList<QJsonObject> gets = h.server.entries(QStringLiteral("get"));
    ASSERT_EQ(gets.size(), 1);
    EXPECT_TRUE(
        gets[0].value("query").toString().contains(QStringLiteral("&UID=11111111-2222-3333-4444-555555555555&")));
}

TEST(DrevikProgram, TheRealProgramRemovesItsScratchInstallationQuietly)
{
    QTemporaryDir dir;
    const QString install = dir.path() + QStringLiteral("/Product/");
    ASSERT_TRUE(QDir().mkpath(install + QStringLiteral("data")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAM_DREVIK_PROGRAM), install + QStringLiteral("Drevik")));
    writeFile(install + QStringLiteral("Drevik.ini"), "[Main]\r\nTitle=Scratch\r\n");
    writeFile(install + QStringLiteral("data/file.txt"), "data");
    writeFile(dir.path() + QStringLiteral("/neighbour.txt"), "stays");
    QProcess p;
    p.start(install + QStringLiteral("Drevik"), {QStringLiteral("/Q"), QStringLiteral("/H")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The folder goes together with the running program in it, which works because Unix lets a
    // running executable be unlinked.
    EXPECT_FALSE(QFileInfo::exists(install));
    EXPECT_EQ(readFile(dir.path() + QStringLiteral("/neighbour.txt")), "stays");

    // Without its configuration file the program refuses and removes nothing.
    const QString bare = dir.path() + QStringLiteral("/Bare/");
    QDir().mkpath(bare);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAM_DREVIK_PROGRAM), bare + QStringLiteral("Drevik")));
    p.start(bare + QStringLiteral("Drevik"), {QStringLiteral("/Q")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QFileInfo::exists(bare + QStringLiteral("Drevik")));
}

TEST(DrevikRun, ALinkNamedLikeAProgramNeverStopsTheOutsideProgramOrRemovesItsService)
{
    DrevikHarness h;
    // An outside program run by a service of its own, and links to it inside the installation, one named like a
    // Windows program and one plain.
    const QString outside = h.root() + QStringLiteral("outside-daemon");
    writeFile(outside, "#!/bin/sh\n");
    // The execute bit makes the links lead to something that could really run, so being passed
    // over as a plain file cannot explain the result.
    QFile::setPermissions(outside, QFile::permissions(outside) | QFile::ExeOwner);
    h.services.services.append({QStringLiteral("outside.service"), outside, true});
    ASSERT_TRUE(QFile::link(outside, h.install() + QStringLiteral("evil.exe")));
    ASSERT_TRUE(QFile::link(outside, h.install() + QStringLiteral("bin/daemon")));

    Drevik program(h.environment(), QStringLiteral("/Q"));
    EXPECT_EQ(program.exec(), 0);
    ASSERT_EQ(program.result(), UninstallRun::Result::Done);

    EXPECT_FALSE(exists(h.install()));
    EXPECT_EQ(readFile(outside), "#!/bin/sh\n");
    // A path ending in daemon covers both the link bin/daemon and its target outside-daemon, so
    // resolving a link before stopping it would show up here as well.
    for (const QString &stopped : h.processes.stopped) {
        EXPECT_FALSE(stopped.endsWith(QLatin1String("evil.exe"))) << stopped.toStdString();
        EXPECT_FALSE(stopped.endsWith(QLatin1String("daemon"))) << stopped.toStdString();
    }
    EXPECT_FALSE(h.services.log.contains(QStringLiteral("stop outside.service")));
    EXPECT_FALSE(h.services.log.contains(QStringLiteral("remove outside.service")));
    // The installation's own service still goes with its program.
    EXPECT_TRUE(h.services.log.contains(QStringLiteral("remove zamtrel-helper.service")));
}

TEST(DrevikRun, TheWindowOpensCentredAndClosingItIsCancel)
{
    DrevikHarness h;
    Drevik program(h.environment(), QString());
    bool visible = false;
    bool cancelledByClose = false;
    QRect frame;
    QTimer::singleShot(0, [&] {
        visible = program.form().isVisible();
        frame = QRect(program.form().pos(), program.form().size());
        program.form().close();
        cancelledByClose = program.form().cancelled();
        // Without that, the program would wait for a window nobody sees: end it here so the test reports instead.
        if (!cancelledByClose)
            program.form().cmd_close_Click();
    });
    EXPECT_EQ(program.exec(), 0);
    EXPECT_TRUE(visible);
    EXPECT_TRUE(cancelledByClose);
    EXPECT_EQ(program.result(), UninstallRun::Result::Cancelled);
    EXPECT_TRUE(exists(h.install() + QStringLiteral("Drevik.ini")));

    const QRect area = program.form().screen()->availableGeometry();
    // The division rounds down: a window 493 wide on an area 800 wide starts at 307 / 2 = 153. The
    // area's own origin is added because a panel can push it away from 0.
    EXPECT_EQ(frame.x(), area.x() + (area.width() - frame.width()) / 2);
    EXPECT_EQ(frame.y(), area.y() + (area.height() - frame.height()) / 2);
}
