// Remote assistance between two real clients through the messaging fake. Alice shares the desktop of a private X
// server (read over X11, her viewer's input replayed there through XTest); the test's own X connection plays her
// user at that desktop. Bob watches in the program's remote-control picture and works it with the mouse and keys.
// Both views are saved to ${build}/artifacts/media/ for people to look at.
#include "MediaEndToEnd.h"

#include "client/media/ClientMediaHost.h"
#include "client/media/MediaCodes.h"
#include "client/media/MediaFrames.h"
#include "client/media/RemoteControlTransmitter.h"
#include "controls/trackbar/RemoteControlImage.h"

#include <QDir>
#include <QPainter>
#include <QTest>

// Last: Xlib's macros clash with Qt names.
#include "XDesktopTest.h"
#include "common/XWindows.h"

using namespace zam::media;
using zamtest::waitFor;

namespace {

class AssistanceOnAnXServer : public MediaEndToEnd, protected XDesktop
{
protected:
    void SetUp() override
    {
        if (x.display.isEmpty())
            GTEST_SKIP() << "no Xvfb";
        ASSERT_TRUE(openDesktop());
        MediaEndToEnd::SetUp();
        if (HasFatalFailure())
            return;
        a.devices->display = x.display;
    }
    // Bob's picture of Alice's desktop: the screen size makes a new picture, each changed area is drawn into it.
    void showOnBobsViewer()
    {
        b.client->OnGettedRemoteControlTransmiteScreenSize = [this](QObject *, const QString &, int w, int h) {
            b.screenSize = QSize(w, h);
            QImage blank(w, h, QImage::Format_RGB32);
            blank.fill(Qt::black);
            viewer.SetPicture(blank);
            viewer.resize(w, h);
        };
        b.client->OnGettedRemoteControlTransmiteScreenImage = [this](QObject *, const QString &, int l, int t, int w,
                                                                     int h, const QPoint &, const QImage &img) {
            b.screens.push_back({QRect(l, t, w, h), img.copy()});
            viewer.DrawArea(l, t, img);
        };
        viewer.OnMessageEvent = [this](QObject *, RemoteInputRecord &msg) {
            b.media->SendRemoteControlInput("alice", msg);
        };
    }

    void connectAndShare()
    {
        a.media->RequestRemoteControlTransmite("bob");
        ASSERT_TRUE(waitFor([&] { return b.events.contains("rc:alice"); }));
        b.media->AcceptRemoteControlTransmite("alice");
        ASSERT_TRUE(waitFor([&] { return a.events.contains("rc-connected:bob"); }));
        a.media->StartSendRemoteControlScreen("bob");
        ASSERT_TRUE(a.media->FindRemote("bob")->Sharing());
    }

    static void save(const QImage &img, const QString &name)
    {
        const QString dir = QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/artifacts/media";
        QDir().mkpath(dir);
        EXPECT_TRUE(img.save(dir + "/" + name));
    }

    zam::TRemoteControlImage viewer;
};

} // namespace

TEST_F(AssistanceOnAnXServer, TheViewerSeesTheDesktopAndWorksItOnceAliceAllows)
{
    showOnBobsViewer();
    connectAndShare();
    if (HasFatalFailure())
        return;

    // The whole screen first, then only what changes: a window Alice's user opens.
    ASSERT_TRUE(waitFor([&] { return !b.screens.empty(); }));
    EXPECT_EQ(b.screenSize, QSize(640, 480));
    EXPECT_EQ(b.screens[0].area, QRect(0, 0, 640, 480));
    const QRect where(100, 80, 120, 90);
    const Window pattern = patternWindow(where);
    ASSERT_TRUE(waitFor([&] { return b.screens.back().area == where; }));
    EXPECT_EQ(b.screens.back().image.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(b.screens.back().image.pixel(where.width() - 10, where.height() - 10), qRgb(255, 255, 255));

    // The pictures hold no pointer: where Alice's pointer is comes on its own.
    XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, 300, 200);
    XSync(dpy, False);
    ASSERT_TRUE(waitFor([&] { return !b.cursors.empty() && b.cursors.back() == QPoint(300, 200); }));

    // Bob's viewer does nothing to Alice's desktop while she has not allowed it, and neither does a forged grant
    // or input Bob's client sends on its own.
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    QTest::mouseMove(&viewer, QPoint(50, 60));
    TClientMediaHost bobsWire(*b.client);
    bobsWire.SendServerFrame(MediaFrame(code::RcBeControlResponse, "alice", U8(1)));
    bobsWire.SendServerFrame(MediaFrame(code::RcInputEvent, "alice",
                                        RemoteInputRecord::Mouse(RemoteInputRecord::MouseMove, 40, 40).ToPayload()));
    ASSERT_TRUE(waitFor([&] { return a.events.contains("grant:bob:1"); }));

    // Bob asks; his request follows the forged input through the same server in order, so once Alice has it, the
    // input was handled, and did nothing. Alice's user allows.
    b.media->RequestControlRemoteControlTransmite("alice");
    ASSERT_TRUE(waitFor([&] { return a.events.contains("control-request:bob"); }));
    EXPECT_EQ(pointer(), QPoint(300, 200));
    EXPECT_FALSE(a.media->FindRemote("bob")->ControlGranted());
    a.media->AcceptBeControlled("bob");
    ASSERT_TRUE(waitFor([&] { return b.media->FindRemote("alice")->MayControl(); }));

    // Bob clicks into the window on his picture: the pointer moves there on Alice's desktop and the click lands.
    const QPoint inWindow = where.topLeft() + QPoint(90, 70);
    QTest::mouseMove(&viewer, inWindow);
    ASSERT_TRUE(waitFor([&] { return pointer() == inWindow; }));
    QTest::mouseClick(&viewer, Qt::LeftButton, {}, inWindow);
    XEvent ev;
    ASSERT_TRUE(waitForEvent(pattern, ButtonPress, &ev));
    EXPECT_EQ(QPoint(ev.xbutton.x_root, ev.xbutton.y_root), inWindow);
    EXPECT_EQ(ev.xbutton.button, unsigned(Button1));
    // A key typed on the picture reaches the window under Alice's pointer.
    QTest::keyClick(&viewer, Qt::Key_Q);
    ASSERT_TRUE(waitForEvent(pattern, KeyPress, &ev));
    EXPECT_EQ(XLookupKeysym(&ev.xkey, 0), KeySym(XK_q));
    ASSERT_TRUE(waitFor([&] { return !b.cursors.empty() && b.cursors.back() == inWindow; }));

    // What both users see.
    QTest::qWait(300);
    const QImage desktop = zamtest::screenshot(dpy);
    save(desktop, "assistance-shared-desktop.png");
    QImage seen = viewer.grab().toImage();
    {
        // The viewer's picture with the reported pointer marked, as the remote-control window shows it.
        QPainter p(&seen);
        p.setPen(QPen(Qt::yellow, 2));
        const QPoint c = b.cursors.back();
        p.drawLine(c - QPoint(8, 0), c + QPoint(8, 0));
        p.drawLine(c - QPoint(0, 8), c + QPoint(0, 8));
    }
    save(seen, "assistance-viewer.png");
    // Bob's picture is Alice's desktop, pixel for pixel (the 8-bit form keeps these pure colours exactly).
    EXPECT_EQ(viewer.Picture().convertToFormat(QImage::Format_RGB32), desktop.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(viewer.Picture().pixel(where.topLeft() + QPoint(where.width() - 5, 5)), qRgb(0, 255, 0));

    // Alice takes control back; then Bob ends the assistance and her screen stops going out.
    a.media->CancelControlRemoteControlTransmite("bob");
    ASSERT_TRUE(waitFor([&] { return !b.media->FindRemote("alice")->MayControl(); }));
    b.media->StopRemoteControlTransmite("alice");
    ASSERT_TRUE(waitFor([&] { return a.events.contains("rc-stop:bob"); }));
    EXPECT_EQ(a.media->RemoteCount(), 0);
    EXPECT_EQ(relayed(code::RcRequest), 1);
    EXPECT_EQ(relayed(code::RcStop), 1);
}
