// The real program under a private Xvfb: started as a user would start it (window shown at once), it finds a task,
// shows itself in the middle of the screen while the task runs, and ends. The screen is saved to
// ${build}/artifacts/online/online_xvfb.png for people to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include "OnlineHarness.h"
#include "common/TestUtil.h"
#include "common/XServer.h"

using namespace zamtest;

TEST(OnlineXvfb, WindowShowsWhileATaskRuns)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "no Xvfb";
    XServer x(QStringLiteral("800x600x24"));
    ASSERT_FALSE(x.display.isEmpty()) << "Xvfb did not come up";
    const QString display = x.display;

    OnlineHarness h;
    const QString program = h.path("Online");
    QFile::remove(program);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAM_ONLINE_PROGRAM), program));
    h.writeIni({{"Title", QStringLiteral("在线更新")}}, /*withFallback=*/false);
    // The task lasts until the picture is taken (at most a minute, so nothing outlives the test).
    const QString release = h.path("release");
    writeFile(h.path("tools/wait.sh"), "#!/bin/sh\ni=0\nwhile [ ! -e '" + release.toUtf8() +
                                           "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done\n");
    QFile::setPermissions(h.path("tools/wait.sh"), QFile::permissions(h.path("tools/wait.sh")) | QFile::ExeOwner);
    const QByteArray data = QByteArray(40000, 'd');
    ASSERT_TRUE(OnlineHarness::makeCab(h.primary.root() + "/Products/Pub/files/data.cab", {{"data.bin", data}}));
    ASSERT_TRUE(h.publishFeature(QStringLiteral("[Main]\nC1=T\nF=Online,0\n[Online]\nMd5=%1\n[T]\nPath=data.bin\n"
                                                "Md5=%2\nUrl=http://{#Server}/{#HomePath}files/data.cab\n"
                                                "Uaf=Run|tools\\wait.sh|\n")
                                     .arg(OnlineHarness::md5(readFile(program)), OnlineHarness::md5(data))));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("ZAM_CONFIG_DIR", h.path("config"));
    QProcess online;
    online.setProcessEnvironment(env);
    online.start(program, {"/S2"});
    QProcess shot;
    shot.setProcessEnvironment(env);
    const QString dir = QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/artifacts/online";
    QDir().mkpath(dir);
    const QString png = dir + "/online_xvfb.png";
    QFile::remove(png);
    shot.start(QStringLiteral(ZAM_ONLINE_SCREENSHOT), {png, "40000"});
    const bool shotDone = shot.waitForFinished(50000);
    writeFile(release, "");
    ASSERT_TRUE(shotDone);
    EXPECT_EQ(shot.exitCode(), 0);
    ASSERT_TRUE(online.waitForFinished(60000));
    EXPECT_EQ(readFile(h.path("data.bin")), data);

    const QImage img(png);
    ASSERT_FALSE(img.isNull());
    // The window stands in the middle of the screen: its frame line and the light skin around the centre.
    const QPoint centre = img.rect().center();
    EXPECT_NE(img.pixelColor(centre), img.pixelColor(0, 0));
    EXPECT_NE(img.pixelColor(centre.x() - 200, centre.y()), img.pixelColor(0, 0));
    EXPECT_EQ(img.pixelColor(centre.x() - 210, centre.y()), img.pixelColor(0, 0));
}
