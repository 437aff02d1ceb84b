// The real program under a private Xvfb: started as a user would start it (window shown at once), it finds a task,
// shows itself in the middle of the screen while the task runs, and ends. The screen is saved to
// ${build}/artifacts/online/online_xvfb.png for people to look at.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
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
    // The task's program runs until the picture is taken: the engine waits for it with its window shown. (The
    // worker ends by itself after two minutes, so nothing outlives the test.)
    const QString holder = h.path("tools/holder");
    writeFile(holder, readFile(workerBinary()));
    QFile::setPermissions(holder, QFile::permissions(holder) | QFile::ExeOwner);
    const QByteArray data = QByteArray(40000, 'd');
    ASSERT_TRUE(OnlineHarness::makeCab(h.primary.root() + "/Products/Pub/files/data.cab", {{"data.bin", data}}));
    ASSERT_TRUE(h.publishFeature(QStringLiteral("[Main]\nC1=T\nF=Online,0\n[Online]\nMd5=%1\n[T]\nPath=data.bin\n"
                                                "Md5=%2\nUrl=http://{#Server}/{#HomePath}files/data.cab\n"
                                                "Uaf=Run|tools\\holder|\n")
                                     .arg(OnlineHarness::md5(readFile(program)), OnlineHarness::md5(data))));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("ZAM_CONFIG_DIR", h.path("config"));
    QProcess online;
    online.setProcessEnvironment(env);
    online.start(program, {"/S2"});
    const QString dir = QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/artifacts/online";
    QDir().mkpath(dir);
    const QString png = dir + "/online_xvfb.png";
    QFile::remove(png);
    // The window stands in the middle of the screen: its frame line and the light skin around the centre.
    const auto centred = [](const QImage &img) {
        const QPoint centre = img.rect().center();
        return !img.isNull() && img.pixelColor(centre) != img.pixelColor(0, 0) &&
               img.pixelColor(centre.x() - 200, centre.y()) != img.pixelColor(0, 0) &&
               img.pixelColor(centre.x() - 210, centre.y()) == img.pixelColor(0, 0);
    };
    // The window may still be moving or painting when the first picture is taken: take another while the task
    // holds it open.
    QImage img;
    QDeadlineTimer deadline(60000);
    while (!centred(img) && !deadline.hasExpired()) {
        QProcess shot;
        shot.setProcessEnvironment(env);
        shot.start(QStringLiteral(ZAM_ONLINE_SCREENSHOT), {png, "20000"});
        if (shot.waitForFinished(30000) && shot.exitCode() == 0)
            img = QImage(png);
    }
    killAll(h.processes, holder);
    ASSERT_TRUE(online.waitForFinished(60000));
    EXPECT_EQ(readFile(h.path("data.bin")), data);

    ASSERT_FALSE(img.isNull()) << "no picture of the window";
    const QPoint centre = img.rect().center();
    EXPECT_NE(img.pixelColor(centre), img.pixelColor(0, 0));
    EXPECT_NE(img.pixelColor(centre.x() - 200, centre.y()), img.pixelColor(0, 0));
    EXPECT_EQ(img.pixelColor(centre.x() - 210, centre.y()), img.pixelColor(0, 0));
}
