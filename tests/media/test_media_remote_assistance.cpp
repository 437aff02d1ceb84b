#include "MediaTestClient.h"

#include "XDesktopTest.h"
#include "base/Exception.h"
#include "client/media/MediaCodes.h"
#include "client/media/MediaFrames.h"
#include "client/media/RemoteControlTransmitter.h"

#include <gtest/gtest.h>

#include <QThread>

#include <X11/Xlib.h>

using namespace zam::media;

namespace {

// Alice shares the desktop of a private X server with Bob; the test's own X connection plays Alice's user.
class RemoteAssistance : public XDesktopTest
{
protected:
    void SetUp() override
    {
        XDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        alice.devices.display = x.display;
        alice.watchRemote();
        bob.watchRemote();
    }
    void connect()
    {
        alice.calls.RequestRemoteControlTransmite("bob");
        pump([&] { return !bob.requests.isEmpty(); });
        ASSERT_EQ(bob.requests, QStringList{"rc:alice"});
        bob.calls.AcceptRemoteControlTransmite("alice");
        pump([&] { return !alice.connected.isEmpty(); });
        ASSERT_TRUE(alice.calls.FindRemote("bob") && alice.calls.FindRemote("bob")->Connected);
    }

    bool pointerAt(QPoint p)
    {
        pump([&] { return pointer() == p; });
        return pointer() == p;
    }

    RelayWorld world;
    Client alice{world, "alice"}, bob{world, "bob"}, carol{world, "carol"};
};

} // namespace

TEST_F(RemoteAssistance, ViewerGetsTheScreenThenTheChangedRectangleOfAWindow)
{
    connect();
    alice.calls.StartSendRemoteControlScreen("bob");
    pump([&] { return !bob.images.empty(); });
    EXPECT_EQ(bob.screenSize, QSize(640, 480));
    ASSERT_EQ(bob.images.size(), 1u);
    EXPECT_EQ(bob.images[0].area, QRect(0, 0, 640, 480));

    const QRect where(100, 80, 120, 90);
    patternWindow(where);
    pump([&] { return bob.images.size() >= 2; });
    ASSERT_GE(bob.images.size(), 2u);
    EXPECT_EQ(bob.images[1].area, where);
    EXPECT_EQ(bob.images[1].image.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_GT(alice.host.boxFramesSent, 2);

    bob.calls.StopRemoteControlTransmite("alice");
    pump([&] { return !alice.ends.isEmpty(); });
    EXPECT_EQ(alice.ends, QStringList{"rc:bob:stop"});
    EXPECT_EQ(alice.calls.RemoteCount(), 0);
    EXPECT_EQ(bob.calls.RemoteCount(), 0);
}

TEST_F(RemoteAssistance, OnlyTheSharingUsersOwnGrantLetsTheViewerControl)
{
    connect();
    const QPoint start = pointer();

    // Bob claims he was granted control, and sends input at once, on the box and through the relay. Then he asks for
    // control as he should: the relay hands Alice every frame in order, so when his request is there, the forged
    // frames before it were handled.
    QStringList controlRequests;
    alice.host.events.OnGettedRemoteControlTransmiteControlRequest = [&](QObject *, const QString &n) {
        controlRequests << n;
    };
    bob.host.SendServerFrame(MediaFrame(code::RcBeControlResponse, "alice", U8(1)));
    const auto move = RemoteInputRecord::Mouse(RemoteInputRecord::MouseMove, 50, 60);
    bob.host.SendBoxFrame(bob.calls.FindRemote("alice")->BoxId(),
                          MediaFrame(code::RcInputEvent, "alice", move.ToPayload()));
    bob.host.SendServerFrame(MediaFrame(code::RcInputEvent, "alice", move.ToPayload()));
    bob.calls.SendRemoteControlInput("alice", move); // the viewer's own transmitter holds it back too
    bob.calls.RequestControlRemoteControlTransmite("alice");
    pump([&] { return !controlRequests.isEmpty(); });
    ASSERT_EQ(controlRequests, QStringList{"bob"});
    EXPECT_FALSE(alice.calls.FindRemote("bob")->ControlGranted());
    EXPECT_EQ(pointer(), start);

    // Alice's user allows it.
    alice.calls.AcceptBeControlled("bob");
    pump([&] { return !bob.grants.isEmpty(); });
    EXPECT_EQ(bob.grants, QStringList{"alice:yes"});
    EXPECT_TRUE(alice.calls.FindRemote("bob")->ControlGranted());
    EXPECT_TRUE(bob.calls.FindRemote("alice")->MayControl());

    bob.calls.SendRemoteControlInput("alice", RemoteInputRecord::Mouse(RemoteInputRecord::MouseMove, 321, 234));
    EXPECT_TRUE(pointerAt(QPoint(321, 234)));

    // A click lands on the window under the pointer.
    const Window w = patternWindow(QRect(400, 300, 60, 60));
    bob.calls.SendRemoteControlInput("alice", RemoteInputRecord::Mouse(RemoteInputRecord::MouseMove, 420, 320));
    bob.calls.SendRemoteControlInput("alice", RemoteInputRecord::Mouse(RemoteInputRecord::LButtonDown, 420, 320));
    bob.calls.SendRemoteControlInput("alice", RemoteInputRecord::Mouse(RemoteInputRecord::LButtonUp, 420, 320));
    EXPECT_TRUE(pointerAt(QPoint(420, 320)));
    XEvent ev;
    ASSERT_TRUE(waitForEvent(w, ButtonPress, &ev));
    EXPECT_EQ(QPoint(ev.xbutton.x_root, ev.xbutton.y_root), QPoint(420, 320));

    // Someone else's input is not replayed, not even relayed under a call of Alice's.
    carol.host.SendServerFrame(MediaFrame(code::RcInputEvent, "alice",
                                          RemoteInputRecord::Mouse(RemoteInputRecord::MouseMove, 5, 5).ToPayload()));
    pump({}, 100);
    EXPECT_EQ(pointer(), QPoint(420, 320));

    // Alice takes control back: Bob's input stops counting.
    alice.calls.CancelControlRemoteControlTransmite("bob");
    pump([&] { return !bob.calls.FindRemote("alice")->MayControl(); });
    EXPECT_FALSE(alice.calls.FindRemote("bob")->ControlGranted());
    bob.host.SendServerFrame(MediaFrame(code::RcInputEvent, "alice",
                                        RemoteInputRecord::Mouse(RemoteInputRecord::MouseMove, 7, 7).ToPayload()));
    pump({}, 100);
    EXPECT_EQ(pointer(), QPoint(420, 320));
}

TEST_F(RemoteAssistance, ViewerCannotBeMadeToShareAndADesktopWithoutXSaysSo)
{
    connect();
    // The viewer's screen never goes out, whoever asks.
    bob.devices.display = x.display;
    bob.calls.StartSendRemoteControlScreen("alice");
    EXPECT_FALSE(bob.calls.FindRemote("alice")->Sharing());
    // A grant on the viewing side grants nothing either.
    bob.calls.AcceptBeControlled("alice");
    EXPECT_FALSE(bob.calls.FindRemote("alice")->ControlGranted());

    alice.devices.display.clear();
    try {
        alice.calls.StartSendRemoteControlScreen("bob");
        FAIL() << "no error";
    } catch (const zam::Exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("no X display"));
    }
}
