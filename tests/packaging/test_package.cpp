// The Debian package of this build, made by CPack as scripts/package makes it: unpacked into a folder of the test's
// (as dpkg would lay it out below /), the layout the update engine and the uninstaller act on is there, the menu entry
// and the bus file start the installed program, and that program, started from the unpacked folder with its own
// assets, logs in to the demo server.
#include "common/TestUtil.h"
#include "common/XServer.h"
#include "toolkit/DesktopEntries.h"
#include "toolkit/InstallLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with Qt names.
#include "common/ProgramDriver.h"

using zamtest::buildDir;

namespace {

// Runs a program to its end; its output, or the reason it failed.
bool run(const QString &program, const QStringList &args, QByteArray *out, const QString &folder = {})
{
    QProcess p;
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, args);
    if (!p.waitForFinished(240000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *out = p.readAllStandardOutput() + p.readAllStandardError();
        return false;
    }
    *out = p.readAllStandardOutput();
    return true;
}

class Package : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        QByteArray out;
        if (!run(QStringLiteral(ZAM_CPACK), {"-G", "DEB", "-B", s_dir->path() + "/pkg"}, &out, buildDir())) {
            s_failure = "cpack: " + out;
            return;
        }
        const QStringList debs = QDir(s_dir->path() + "/pkg").entryList({"zamtrel_*.deb"}, QDir::Files);
        if (debs.size() != 1) {
            s_failure = "no single package in " + s_dir->path().toUtf8() + "/pkg";
            return;
        }
        s_deb = s_dir->path() + "/pkg/" + debs.first();
        if (!run("dpkg-deb", {"-x", s_deb, root()}, &out))
            s_failure = "dpkg-deb -x: " + out;
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_failure.isEmpty()) << s_failure.toStdString(); }
    static QString root() { return s_dir->path() + "/root"; }

    static inline QTemporaryDir *s_dir = nullptr;
    static inline QString s_deb;
    static inline QByteArray s_failure;
};

TEST_F(Package, LaysOutTheProductBelowItsPrefixAndTheDesktopFilesBelowUsrShare)
{
    for (const char *file :
         {"opt/zamtrel/bin/Zamtrel", "opt/zamtrel/bin/Online", "opt/zamtrel/bin/Drevik", "opt/zamtrel/bin/Tolmar",
          "opt/zamtrel/bin/Sovik", "opt/zamtrel/bin/Online.ini", "opt/zamtrel/bin/Drevik.ini",
          "opt/zamtrel/lib/libPellocart.so", "opt/zamtrel/share/zamtrel/VekConfig.ini",
          "opt/zamtrel/share/zamtrel/Skins", "usr/share/applications/zamtrel.desktop",
          "usr/share/applications/zamtrel-devices.desktop", "usr/share/icons/hicolor/scalable/apps/zamtrel.svg",
          "usr/share/dbus-1/services/org.zamtrel.Zamtrel.service"})
        EXPECT_TRUE(QFileInfo::exists(root() + "/" + file)) << file;
    for (const char *program : {"Zamtrel", "Online", "Drevik", "Tolmar", "Sovik"})
        EXPECT_TRUE(QFileInfo(root() + "/opt/zamtrel/bin/" + program).isExecutable()) << program;

    // The tools find every part from the program folder, as they do in a real installation.
    const auto layout = zam::tools::InstallLayout::ofProgramFolder(root() + "/opt/zamtrel/bin/");
    EXPECT_TRUE(layout.split());
    EXPECT_EQ(layout.assetFolder(), root() + "/opt/zamtrel/share/zamtrel/");
    EXPECT_TRUE(QFileInfo::exists(layout.libraryFile())) << layout.libraryFile().toStdString();
    EXPECT_TRUE(QFileInfo::exists(layout.busFile())) << layout.busFile().toStdString();

    // Menu entries and both bus files name the programs where the package puts them.
    using zam::tools::DesktopEntryProgram;
    EXPECT_EQ(DesktopEntryProgram(root() + "/usr/share/applications/zamtrel.desktop"), "/opt/zamtrel/bin/Zamtrel");
    EXPECT_EQ(DesktopEntryProgram(root() + "/usr/share/applications/zamtrel-devices.desktop"), "/opt/zamtrel/bin/Sovik");
    for (const QString &bus : {root() + "/usr/share/dbus-1/services/org.zamtrel.Zamtrel.service", layout.busFile()})
        EXPECT_EQ(DesktopEntryProgram(bus, "D-BUS Service"), "/opt/zamtrel/bin/Zamtrel") << bus.toStdString();
}

TEST_F(Package, DependsOnTheLibrariesTheProgramsLink)
{
    QByteArray depends;
    ASSERT_TRUE(run("dpkg-deb", {"-f", s_deb, "Depends"}, &depends)) << depends.toStdString();
    for (const char *library : {"libqt6widgets6", "libqt6webenginewidgets6", "libqt6multimedia6", "libsqlite3-0"})
        EXPECT_TRUE(depends.contains(library)) << library << " missing from: " << depends.toStdString();
}

TEST_F(Package, TheInstalledProgramLogsInWithItsOwnAssets)
{
    zamtest::XServer x(QStringLiteral("1024x768x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    zamtest::DemoServer demo;
    ASSERT_GT(demo.port, 0);
    QTemporaryDir data;
    zamtest::DemoProgram program;
    program.program = root() + "/opt/zamtrel/bin/Zamtrel";
    program.ownAssets = true;
    const QString failed = program.startAndLogIn(x.display, data.path(), demo.port, "zamtrel.shell.info=true");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    EXPECT_TRUE(zamtest::waitFor([&] { return program.logged("organisation shown:"); }, 30000))
        << program.log.toStdString();
}

} // namespace
