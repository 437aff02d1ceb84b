// Renders each of the wizard's eight pages into ${build}/artifacts/sovik/*.png for people to look at, and checks what
// a picture must show.
#include "SovikFixture.h"

#include "sovik/LevelMeter.h"

#include <QDir>
#include <QTest>

using zam::sovik::TSovikForm;

namespace {

QString artifactDir()
{
    const QByteArray build = qgetenv("ZAM_BUILD_DIR");
    const QString dir = (build.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(build)) + "/artifacts/sovik";
    QDir().mkpath(dir);
    return dir;
}

} // namespace

TEST_F(SovikFixture, RendersEveryPage)
{
    TSovikForm &f = open();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const char *names[] = {"0-first",        "1-select-camera", "2-camera-preview",  "3-audio-advice",
                           "4-select-audio", "5-test-speaker",  "6-test-microphone", "7-completed"};
    for (int page = TSovikForm::First; page <= TSovikForm::LastPage; ++page) {
        if (page > 0)
            next();
        ASSERT_EQ(f.PageIndex(), page);
        if (page == TSovikForm::TestSpeaker)
            button("BTTestSpeaker")->click();
        if (page == TSovikForm::TestMic)
            devices.hear(0.4, 0.3);
        QCoreApplication::processEvents();
        const QImage img = f.grab().toImage();
        const QString file = artifactDir() + "/" + names[page] + ".png";
        ASSERT_TRUE(img.save(file, "PNG")) << file.toStdString();

        // The side picture is blue, the button row lies inside the window.
        const QWidget *client = widget<QWidget>("ClientArea");
        const QPoint side = client->mapTo(&f, QPoint(20, 260));
        EXPECT_GT(img.pixelColor(side).blue(), img.pixelColor(side).red() + 40) << names[page];
        EXPECT_TRUE(f.rect().contains(button("BTCancel")->mapTo(&f, button("BTCancel")->rect().bottomRight())));
        if (page == TSovikForm::SetCamera) {
            // The preview shows the camera's colour bars, not a black box.
            const QWidget *video = widget<QWidget>("VideoCap");
            const QColor c = img.pixelColor(video->mapTo(&f, QPoint(20, 60)));
            EXPECT_GT(c.red(), 150) << "first bar is light grey";
        }
        if (page == TSovikForm::TestMic) {
            const QWidget *meter = widget<QWidget>("MMLevel");
            const QColor lit = img.pixelColor(meter->mapTo(&f, QPoint(20, 6)));
            EXPECT_GT(lit.green(), 200);
            EXPECT_LT(lit.blue(), 60) << "a lit lime spot";
        }
    }
}
