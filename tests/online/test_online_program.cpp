// The program `Online` itself, copied into an installation and started as the main program starts it.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "OnlineHarness.h"
#include "base/IniFile.h"
#include "common/TestUtil.h"

using namespace zamtest;

TEST(OnlineProgram, RunsQuietlyFromItsInstallationAndEnds)
{
    OnlineHarness h;
    const QString program = h.path("Online");
    QFile::remove(program);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAM_ONLINE_PROGRAM), program));
    h.writeIni({}, /*withFallback=*/false);
    ASSERT_TRUE(h.publishFeature(QStringLiteral("[Main]\nV=1\nI1=conf.ini,S,K,done\n[Online]\nMd5=%1\n")
                                     .arg(OnlineHarness::md5(readFile(program)))));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZAM_CONFIG_DIR", h.path("config"));
    p.setProcessEnvironment(env);
    p.start(program, {"/S0", "/C", "/Q", "/O"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(zam::IniFile(h.path("conf.ini")).readString("S", "K"), "done");
    EXPECT_FALSE(zam::IniFile(h.path("Online.ini")).readString("Main", "Snapshot").isEmpty());

    // Without its INI the program ends at once and silently.
    QFile::remove(h.path("Online.ini"));
    p.start(program, {"/S0", "/C", "/Q"});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_TRUE(h.primary.entries("report").isEmpty());
}
