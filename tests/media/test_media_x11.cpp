/*
 * Checks screen sharing and input replay against a real X display supplied by XDesktopTest. One
 * test polls for a changed rectangle and carries it through packing, splitting and reassembly, as
 * the sharing and viewing sides would. Another replays input records and reads the resulting
 * events from a window of its own. The last two cover unavailable displays and the key table and
 * do without the fixture.
 */
#include "client/media/InputReplay.h"
#include "client/media/ScreenImageAssembler.h"
#include "client/media/ScreenPicture.h"
#include "client/media/ScreenSource.h"

#include "XDesktopTest.h"
#include "common/TestUtil.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

using namespace zam::media;

using MediaX11 = XDesktopTest;

TEST_F(MediaX11, ViewerReceivesTheChangedRectangleOfAPatternWindow)
{
    EXPECT_TRUE(RemoteControlUnavailableReason(x.display).isEmpty());
    TX11ScreenSource source(x.display);
    TScreenChangeTracker tracker(source);
    // The first poll has no earlier picture to compare with, so it reports a size change covering
    // the whole screen. It must come before the window is drawn, to serve as the baseline.
    ASSERT_EQ(tracker.Poll(), TScreenChangeTracker::SizeChanged);
    EXPECT_EQ(tracker.ChangedRect(), QRect(0, 0, 640, 480));
    EXPECT_TRUE(source.UsesSharedMemory());
    EXPECT_EQ(tracker.Poll(), TScreenChangeTracker::Unchanged);

    const QRect where(100, 80, 120, 90);
    patternWindow(where);
    ASSERT_EQ(tracker.Poll(), TScreenChangeTracker::AreaChanged);
    ASSERT_EQ(tracker.ChangedRect(), where);

    // Sharing side: the area as an 8-bit picture in chunks; viewing side: assembled and unpacked.
    const QByteArray packed = ScreenPicture::PackArea(tracker.Screen(), tracker.ChangedRect());
    const auto chunks = TScreenImageAssembler::Split(packed);
    TScreenImageAssembler viewer;
    viewer.AddHeader({int16_t(where.x()), int16_t(where.y()), int16_t(where.width()), int16_t(where.height()),
                      int16_t(chunks.size())});
    // With the header already in, the picture completes on the last chunk, so only the final
    // result is checked.
    TScreenImageAssembler::Result result{};
    for (size_t i = 0; i < chunks.size(); ++i)
        result = viewer.AddChunk(int(i), chunks[i]);
    ASSERT_EQ(result, TScreenImageAssembler::Result::Image);
    EXPECT_EQ(viewer.Area(), where);
    const QImage &img = viewer.Image();
    // Coordinates are relative to the area: (5, 5) here is (105, 85) on the screen. The points
    // fall in the four quarters of the 120x90 pattern, and their colours must survive the 8-bit
    // packing exactly.
    EXPECT_EQ(img.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(65, 5), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(5, 50), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(119, 89), qRgb(255, 255, 255));
}

TEST_F(MediaX11, ReplayedRecordsMoveThePointerClickAndType)
{
    const QRect where(200, 150, 100, 100);
    const Window w = patternWindow(where);
    TXTestInputReplayer replayer(x.display);

    ReplayInputRecord(RemoteInputRecord::Mouse(RemoteInputRecord::MouseMove, 321, 234), replayer);
    // The replayer speaks over a connection of its own, which the server may serve after this one's query.
    EXPECT_TRUE(zamtest::waitFor([&] { return pointer() == QPoint(321, 234); }))
        << pointer().x() << "," << pointer().y();

    // Button messages act where the pointer is, whatever their own coordinates say.
    ReplayInputRecord(RemoteInputRecord::Mouse(RemoteInputRecord::MouseMove, 250, 170), replayer);
    ReplayInputRecord(RemoteInputRecord::Mouse(RemoteInputRecord::LButtonDown, 5, 5), replayer);
    ReplayInputRecord(RemoteInputRecord::Mouse(RemoteInputRecord::LButtonUp, 5, 5), replayer);
    XEvent ev;
    ASSERT_TRUE(waitForEvent(w, ButtonPress, &ev));
    EXPECT_EQ(ev.xbutton.button, 1u);
    // (250, 170) lies inside the window, which spans 200 to 299 and 150 to 249. Had the record's
    // own (5, 5) been used, the window would have received no press.
    EXPECT_EQ(QPoint(ev.xbutton.x_root, ev.xbutton.y_root), QPoint(250, 170));
    ASSERT_TRUE(waitForEvent(w, ButtonRelease));

    XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
    // Key events go to the focused window. The sync makes the server handle the focus change
    // before the replayer sends keys over its separate connection.
    XSync(dpy, False);
    ReplayInputRecord(RemoteInputRecord::Key(RemoteInputRecord::KeyDown, 'Q'), replayer);
    ReplayInputRecord(RemoteInputRecord::Key(RemoteInputRecord::KeyUp, 'Q'), replayer);
    ASSERT_TRUE(waitForEvent(w, KeyPress, &ev));
    // Index 0 asks for the unshifted symbol, so virtual key 'Q' is expected as lower-case q.
    EXPECT_EQ(XLookupKeysym(&ev.xkey, 0), KeySym(XK_q));
}

TEST(MediaX11Availability, WithoutXOrOnWaylandRemoteControlIsUnavailable)
{
    EXPECT_FALSE(RemoteControlUnavailableReason(QStringLiteral(":987")).isEmpty());
    const QByteArray saved = qgetenv("XDG_SESSION_TYPE");
    qputenv("XDG_SESSION_TYPE", "wayland");
    EXPECT_FALSE(RemoteControlUnavailableReason().isEmpty());
    // qgetenv gives an empty array for an unset variable and for an empty one, so both end up
    // unset.
    if (saved.isEmpty())
        qunsetenv("XDG_SESSION_TYPE");
    else
        qputenv("XDG_SESSION_TYPE", saved);
    EXPECT_THROW(TXTestInputReplayer(QStringLiteral(":987")), std::runtime_error);
}

TEST(InputReplay, VirtualKeyTable)
{
    // Letters map to lower-case keysyms: 'A' is 0x41, XK_a is 0x61. A result of 0 means that the
    // code has no keysym, as for 0x07 and 0xFF.
    const struct
    {
        uint32_t vk;
        unsigned long sym;
    } cases[] = {{'A', XK_a},        {'Z', XK_z},     {'0', XK_0},       {0x0D, XK_Return}, {0x70, XK_F1},
                 {0x7B, XK_F12},     {0x25, XK_Left}, {0x2E, XK_Delete}, {0x60, XK_KP_0},   {0xBE, XK_period},
                 {0x10, XK_Shift_L}, {0x07, 0},       {0xFF, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(KeysymOfVirtualKey(c.vk), c.sym) << c.vk;
}
