// The session area and the remote-control viewer as widgets, offscreen, with screenshots.

#include "ChatMediaKit.h"

#include "controls/trackbar/RemoteControlImage.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

using chatmedia::TMediaSessionArea;

namespace {

// Drives the session area and the remote-control viewer with button clicks and synthetic mouse and
// key events, then checks the signals they emit, their texts and their visibility, saving pictures
// on the way. Every test gets a fresh fixture, whose temporary folder is filled with pictures
// before the test body runs. The last test works one level higher: it feeds session events and
// link clicks to the sessions object and checks the page that comes out.
class MediaWindows : public ::testing::Test
{
protected:
    void SetUp() override { MakePictures(dir.path()); }
    QTemporaryDir dir;
};

// The point is in the widget's own coordinates. sendEvent delivers before it returns, so a signal
// spy can be read on the next line.
void send(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton b = Qt::NoButton)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), b, b, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

TEST_F(MediaWindows, TheSessionAreaShowsOnlyThePartsOfRunningSessions)
{
    QWidget chat;
    auto *layout = new QVBoxLayout(&chat);
    // Declared after chat, so it is destroyed first and takes itself out of its parent; the other
    // order would have chat delete a stack object.
    TMediaSessionArea area(dir.path(), nullptr, NoMixer);
    layout->addWidget(&area);
    chat.resize(260, 520);
    // A child counts as visible only when its parents are shown, so without this the check below
    // would pass for any area.
    chat.show();
    EXPECT_FALSE(area.isVisible()) << "nothing running: the chat window's column stays empty";

    area.ShowVoice();
    area.SetMicrophoneLevel(40000);
    area.SetSpeakerLevel(20000);
    area.ShowVideo(true);
    QImage frame(320, 240, QImage::Format_RGB32);
    frame.fill(QColor(30, 120, 200));
    area.ShowYourVideo(frame);
    area.ShowRemoteControl();
    area.SetControlState("未被控制。");
    area.SetDeviceNotice("没有可用的麦克风，对方听不到您的声音。");
    EXPECT_TRUE(area.isVisible());
    chat.grab().save(ArtifactPath("session_area_all_parts"));
    EXPECT_EQ(area.findChild<QPushButton *>("btSetControl")->text(), "申请控制");
    EXPECT_EQ(area.findChild<QPushButton *>("btReleaseControl")->text(), "释放控制");
    EXPECT_EQ(area.findChild<QPushButton *>("btClose")->text(), "断开连接");

    QSignalSpy mic(&area, &TMediaSessionArea::MicrophoneSwitched);
    area.MicrophoneButton()->click();
    // Fatal on failure, because the next line reads the first emission. Its argument is false: the
    // button starts switched on and one click turns it off.
    ASSERT_EQ(mic.count(), 1);
    EXPECT_FALSE(mic.at(0).at(0).toBool());

    // The parts are ended one by one and the notice is cleared as well; only then is the whole
    // area expected to disappear.
    area.HideVoice();
    area.HideVideo();
    area.HideRemoteControl();
    area.SetDeviceNotice({});
    EXPECT_FALSE(area.isVisible());
}

TEST_F(MediaWindows, TheViewerSendsNothingBeforeControlIsGrantedAndCentresASmallScreen)
{
    TRemoteControlViewer viewer;
    viewer.SetScreenSize(320, 200);
    QImage part(100, 60, QImage::Format_RGB32);
    part.fill(QColor(200, 80, 40));
    viewer.DrawArea(20, 30, part);
    viewer.resize(811, 665);
    viewer.Float();
    // Attached before any event is sent, so a count of zero covers the move, the press and the key
    // alike.
    QSignalSpy input(&viewer, &TRemoteControlViewer::Input);

    send(viewer.Screen(), QEvent::MouseMove, {10, 10});
    send(viewer.Screen(), QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(viewer.Screen(), &key);
    EXPECT_EQ(input.count(), 0);
    EXPECT_EQ(viewer.Screen()->cursor().shape(), Qt::ForbiddenCursor);
    EXPECT_EQ(viewer.StateText(), "未被控制。");

    viewer.SetControlled(true);
    send(viewer.Screen(), QEvent::MouseMove, {15, 25});
    // Exactly one record also shows that the three earlier events were dropped, not queued until
    // control was granted.
    ASSERT_EQ(input.count(), 1);
    const auto r = input.at(0).at(0).value<zam::media::RemoteInputRecord>();
    EXPECT_EQ(r.Msg, uint32_t(zam::media::RemoteInputRecord::MouseMove));
    // The row goes in the high 16 bits and the column in the low ones: (15, 25) gives 25 * 65536 +
    // 15 = 1638415.
    EXPECT_EQ(r.LParam, (25u << 16) | 15u);
    EXPECT_EQ(viewer.Screen()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(viewer.StateText(), "控制中。");

    // A screen smaller than the view sits in its middle.
    const QRect onView(viewer.Screen()->mapTo(&viewer, QPoint(0, 0)), viewer.Screen()->size());
    // Only the horizontal centre is checked, with 12 pixels of play: at a width of 811 the middle
    // is 405, so 393 to 417 passes.
    EXPECT_NEAR(onView.center().x(), viewer.width() / 2, 12);
    viewer.grab().save(ArtifactPath("viewer_floating_controlled"));

    viewer.SetControlled(false);
    // A new position, so the unchanged count cannot come from a repeated point being skipped.
    send(viewer.Screen(), QEvent::MouseMove, {16, 26});
    EXPECT_EQ(input.count(), 1);

    QSignalSpy release(&viewer, &TRemoteControlViewer::ReleaseClicked);
    viewer.ReleaseButton()->click();
    EXPECT_EQ(release.count(), 1);
}

TEST_F(MediaWindows, TheViewerDocksFloatsAndGoesFullScreen)
{
    QWidget chat;
    auto *layout = new QVBoxLayout(&chat);
    chat.resize(900, 600);
    chat.show();
    // On the heap because its parent changes during the test: the chat window owns it while
    // docked, nobody once it floats.
    auto *viewer = new TRemoteControlViewer;
    viewer->SetScreenSize(1280, 1024);
    QImage desk(1280, 1024, QImage::Format_RGB32);
    // A checkerboard of 80-pixel squares makes the scroll position visible in the screenshots:
    // (80, 0) sums to 1 and is blue, (80, 80) sums to 2 and is light grey.
    for (int y = 0; y < desk.height(); ++y)
        for (int x = 0; x < desk.width(); ++x)
            desk.setPixel(x, y, (x / 80 + y / 80) % 2 ? qRgb(0, 90, 160) : qRgb(230, 230, 230));
    viewer->DrawArea(0, 0, desk);
    layout->addWidget(viewer);
    // The test puts the viewer into the layout itself, then tells it so; the button now offers
    // floating.
    viewer->MarkDocked();
    EXPECT_EQ(viewer->DockButton()->text(), "浮动窗口");
    chat.grab().save(ArtifactPath("viewer_docked_large_screen"));

    viewer->DockButton()->click(); // docked -> floating
    EXPECT_EQ(viewer->placement(), TRemoteControlViewer::Placement::Floating);
    EXPECT_EQ(viewer->parentWidget(), nullptr);
    EXPECT_EQ(viewer->DockButton()->text(), "浮动停靠");

    viewer->FullScreenButton()->click();
    EXPECT_EQ(viewer->placement(), TRemoteControlViewer::Placement::FullScreen);
    EXPECT_TRUE(viewer->findChild<QWidget *>("pnlScreen")->isVisible());
    // A remote screen larger than the view starts at its top left corner.
    auto atTopLeft = [&] {
        return viewer->ScrollBox()->horizontalScrollBar()->value() == 0 &&
               viewer->ScrollBox()->verticalScrollBar()->value() == 0;
    };
    // Lets pending resize and layout events run first, as they can still change the scroll bars.
    QCoreApplication::processEvents();
    EXPECT_TRUE(atTopLeft());
    viewer->grab().save(ArtifactPath("viewer_full_screen"));
    viewer->ExitFullScreenButton()->click(); // full screen -> floating, not docked
    EXPECT_EQ(viewer->placement(), TRemoteControlViewer::Placement::Floating);
    EXPECT_FALSE(viewer->findChild<QWidget *>("pnlScreen")->isVisible());

    QSignalSpy closing(viewer, &TRemoteControlViewer::Closing);
    viewer->close(); // the window frame's close
    EXPECT_EQ(closing.count(), 1);
    // Closing was already announced once by close(); this way of closing must not announce it
    // again, so the count stays at 1.
    viewer->CloseQuietly();
    EXPECT_EQ(closing.count(), 1);
    // Without a parent since it was undocked, and still alive after closing, so the test has to
    // delete it.
    delete viewer;
}

TEST_F(MediaWindows, ThePanelsOfASessionAsTheChatViewShowsThem)
{
    TextPage page;
    RecordingWindow window;
    window.folder = dir.path();
    EchoPort port;
    TChatMediaSessions sessions(window, page, port, "bob", dir.path(), nullptr, NoMixer);
    // The sessions need the port when they are built and the port needs the sessions, so this
    // pointer can only be set afterwards.
    port.sessions = &sessions;
    sessions.OnGettedRequest(MediaKind::Audio);
    sessions.OnSendedRequest(MediaKind::Video);
    sessions.OnGettedRequest(MediaKind::RemoteControl);
    RenderPage(page.html, dir.path()).save(ArtifactPath("panels_invitations"));
    // A link is a command prefix followed by the mission's ID, so the ID is read while the mission
    // still exists. From here each panel ends differently: audio is accepted, connected and
    // stopped, video gets a negative response, remote control is declined by link.
    sessions.DispatchLink("AHAccept_" + sessions.Mission(MediaKind::Audio)->ID());
    sessions.OnGettedConnected(MediaKind::Audio);
    sessions.OnGettedResponse(MediaKind::Video, false);
    sessions.DispatchLink("RCDecline_" + sessions.Mission(MediaKind::RemoteControl)->ID());
    sessions.OnGettedStop(MediaKind::Audio, false);
    const QImage shot = RenderPage(page.html, dir.path());
    shot.save(ArtifactPath("panels_ended"));
    EXPECT_FALSE(shot.isNull());
    // Compared with an empty list, so one link left over in any of the three panels fails the
    // test.
    EXPECT_EQ(page.Links(), QStringList{}) << "every ended panel keeps its words without links";
}
