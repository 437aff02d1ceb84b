/*
 * Checks the uninstaller's form and its SkinButton on their own, without an uninstall run: texts,
 * sizes, pixel colours and which look a button takes from its state, its enabled flag and the
 * mouse. Most input is sent straight to the widget, so the outcome can be read on the next line;
 * what depends on a timer is awaited with QSignalSpy. Two tests also save pictures for viewing by
 * eye.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QSignalSpy>

#include "drevik/SkinButton.h"
#include "drevik/UninstallForm.h"

using zam::drevik::CaptionAccessKey;
using zam::drevik::SkinButton;
using zam::drevik::UninstallForm;

namespace {
// An unset or empty ZAM_BUILD_DIR falls back to the temporary folder. The folder is created here
// because QImage::save() does not create missing ones.
QString artifactDir()
{
    const QByteArray build = qgetenv("ZAM_BUILD_DIR");
    const QString dir = (build.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(build)) + "/artifacts/drevik";
    QDir().mkpath(dir);
    return dir;
}
} // namespace

TEST(DrevikWindow, RendersIdleAndRunningWithDetails)
{
    UninstallForm idle;
    idle.setWindowTitle(QStringLiteral("Zamtrel 卸载"));
    const QImage a = idle.grab().toImage();
    // grab() renders the form without showing it. It gives device pixels, so this size holds at a
    // scale factor of 1.
    ASSERT_EQ(a.size(), QSize(493, 330));
    EXPECT_TRUE(a.save(artifactDir() + QStringLiteral("/window_idle.png")));
    EXPECT_EQ(idle.headerText(), QStringLiteral("准备卸载"));
    EXPECT_EQ(idle.statusText(), QStringLiteral("准备就绪"));

    UninstallForm running;
    running.show();
    // The details must be open before the status lines are set, since a line set while they are
    // hidden is not added to the log, as the end of this test shows.
    running.cmd_show_Click();
    running.setHeader(QStringLiteral("正在卸载"));
    running.setPhase(QStringLiteral("正在删除文件，请稍候......"));
    for (int i = 0; i < 12; ++i)
        running.setStatus(QStringLiteral("删除文件: /opt/Zamtrel/bin/file%1.so").arg(i));
    running.nextButton()->setEnabled(false);
    running.setProgress(14, 30);
    const QImage b = running.grab().toImage();
    EXPECT_TRUE(b.save(artifactDir() + QStringLiteral("/window_running_details.png")));
    EXPECT_TRUE(running.detailsShown());
    EXPECT_TRUE(running.logText().endsWith(QStringLiteral("file11.so\n")));
    running.cmd_hide_Click();
    running.setStatus(QStringLiteral("not logged"));
    EXPECT_FALSE(running.logText().contains(QStringLiteral("not logged")));
}

TEST(DrevikWindow, ButtonLooksSheet)
{
    // Five cells of 100 after a margin of 10. Button k is 90 wide and starts at 10 + k * 100, so
    // the last one covers 410 to 499.
    QImage sheet(5 * 100 + 10, 60, QImage::Format_ARGB32);
    sheet.fill(QColor(0xec, 0xe9, 0xd8));
    QPainter p(&sheet);
    p.drawImage(10, 4, SkinButton::facePicture().scaled(95 * 2, 23 * 2));
    p.end();
    QImage looks(5 * 100 + 10, 40, QImage::Format_ARGB32);
    looks.fill(QColor(0xec, 0xe9, 0xd8));
    QPainter q(&looks);
    const char *captions[] = {"卸载(&U)", "按下", "禁用", "悬停", "默认"};
    // k is also compared with the look values of SkinButton, so the captions must stay in the
    // order of that enumeration.
    for (int k = 0; k < 5; ++k) {
        SkinButton b;
        b.resize(90, 23);
        b.show();
        b.setPColor(QColor(0xec, 0xe9, 0xd8));
        b.setCaption(QString::fromUtf8(captions[k]));
        if (k == SkinButton::Disabled)
            b.setEnabled(false);
        else if (k == SkinButton::Default)
            b.setState(1);
        QImage img = b.grab().toImage();
        if (k == SkinButton::Pressed || k == SkinButton::Hover) {
            // Press and hover as the mouse would draw them.
            QMouseEvent e(k == SkinButton::Pressed ? QEvent::MouseButtonPress : QEvent::MouseMove, QPointF(5, 5),
                          QPointF(5, 5), k == SkinButton::Pressed ? Qt::LeftButton : Qt::NoButton,
                          k == SkinButton::Pressed ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&b, &e);
            EXPECT_EQ(b.drawnLook(), k);
            img = b.grab().toImage();
        }
        q.drawImage(10 + k * 100, 8, img);
    }
    q.end();
    EXPECT_TRUE(sheet.save(artifactDir() + QStringLiteral("/button_face_picture.png")));
    EXPECT_TRUE(looks.save(artifactDir() + QStringLiteral("/button_looks.png")));
}

TEST(DrevikWindow, ButtonAccessKeys)
{
    // A null QChar means no access key. A doubled & is a literal one, so in "&&&x" the first two
    // form a pair and the third marks x, reported in upper case. A digit, a space or the end of
    // the text after & gives no key.
    struct Case
    {
        const char *caption;
        QChar key;
    } cases[] = {{"卸载(&U)", u'U'}, {"a&&b", QChar()}, {"&1", QChar()}, {"end&", QChar()},
                 {"&&&x", u'X'},     {"& y", QChar()},  {"", QChar()}};
    for (const Case &c : cases)
        EXPECT_EQ(CaptionAccessKey(QString::fromUtf8(c.caption)), c.key) << c.caption;
}

TEST(DrevikWindow, ButtonStateEnabledAndFocusChooseTheLook)
{
    SkinButton b;
    b.resize(80, 23);
    b.setPColor(Qt::red);
    EXPECT_EQ(b.surface().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(b.surface().pixelColor(79, 22), QColor(Qt::red));
    b.setState(1);
    EXPECT_EQ(b.look(), SkinButton::Default);
    // Row 1 lies just inside the outline, where the default look differs from the normal one.
    // setState() redraws the surface at once, so no paint event is needed between the two
    // readings.
    const QColor defaultInner = b.surface().pixelColor(40, 1);
    b.setState(0);
    EXPECT_NE(b.surface().pixelColor(40, 1), defaultInner);
    b.setForeColor(Qt::blue);
    b.setEnabled(false);
    // Disabling replaces the blue set above with grey, and enabling gives black: the caller's
    // colour does not come back and has to be set again.
    EXPECT_EQ(b.ForeColor(), QColor(161, 161, 146));
    // The disabled look's outline is in the window colour.
    EXPECT_EQ(b.surface().pixelColor(40, 0), QColor(Qt::red));
    b.setEnabled(true);
    EXPECT_EQ(b.ForeColor(), QColor(0, 0, 0));

    // Too small to draw a face: nothing is drawn, and nothing breaks.
    SkinButton tiny;
    tiny.resize(8, 30);
    tiny.setState(0);
    EXPECT_EQ(tiny.surface().pixelColor(4, 4).alpha(), 0);

    // The access key clicks.
    SkinButton k;
    k.setCaption(QStringLiteral("卸载(&U)"));
    EXPECT_EQ(k.shortcut(), QKeySequence(Qt::ALT | Qt::Key_U));
    QSignalSpy clicked(&k, &QAbstractButton::clicked);
    // animateClick() releases the button from a timer, so the signal arrives only while wait()
    // runs the event loop.
    k.animateClick();
    EXPECT_TRUE(clicked.wait(15000));
}

TEST(DrevikWindow, ButtonReportsMouseOutOnTheFirstTick)
{
    SkinButton b;
    b.resize(80, 23);
    // Far off the screen, the button cannot be under the mouse pointer. Its timer runs without any
    // mouse move before it, and the first tick reports mouseOut and stops it.
    b.move(-500, -500);
    QSignalSpy out(&b, &SkinButton::mouseOut);
    EXPECT_TRUE(out.wait(15000));
    EXPECT_FALSE(b.hoverTimerRunning());
}

TEST(DrevikWindow, MouseChoosesPressedAndHoverLooks)
{
    SkinButton b;
    b.resize(80, 23);
    b.show();
    // button is the one that caused the event and buttons are those held during it; a move has no
    // causing button, so the two differ.
    auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(10, 10), b.mapToGlobal(QPointF(10, 10)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&b, &e);
    };
    send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(b.drawnLook(), SkinButton::Hover);
    EXPECT_TRUE(b.hoverTimerRunning());
    // Moving with only the right button held shows no pressed look; with the left one it does.
    send(QEvent::MouseMove, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(b.drawnLook(), SkinButton::Hover);
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(b.drawnLook(), SkinButton::Pressed);
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(b.drawnLook(), SkinButton::Pressed);
    send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(b.drawnLook(), SkinButton::Normal);
    // After the hover look was drawn once, a further move does not draw it again.
    send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(b.drawnLook(), SkinButton::Normal);
    b.setState(1);
    // Losing the focus draws the normal look although state 1 had chosen the default one.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&b, &out);
    EXPECT_EQ(b.drawnLook(), SkinButton::Normal);
}
