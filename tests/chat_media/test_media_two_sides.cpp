// Two users, each with a chat window's media sessions over the client's media calls and the relay of the media
// tests: a voice call, a video call and remote assistance as the users click through them, and the frames a viewer
// may not send.

#include "../media/FakeMediaDevices.h"
#include "../media/RelayMediaHost.h"
#include "ChatMediaKit.h"

#include "app/chat/media/MediaCallsPort.h"
#include "client/media/AudioTransmitter.h"
#include "client/media/MediaCalls.h"
#include "client/media/MediaCodes.h"
#include "client/media/MediaFrames.h"
#include "client/media/RemoteControlTransmitter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>

#include <cmath>
#include <numbers>

using namespace zam::media;

namespace {

// Runs the event loop until the condition holds or the time is up, and does not say which, so
// callers check the outcome themselves. The condition is evaluated before each round, which lets a
// caller also do work in it, such as feeding sound or pictures again and again.
void pump(const std::function<bool()> &until, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !until())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The shared desktop of a test: a fixed picture, and what was replayed on it.
class PictureScreen : public IScreenSource
{
public:
    // Red covers x from 60 to 359 and y from 40 to 199 on dark blue. The viewer's test looks at
    // the point (100, 100), which lies inside it, so a screen that has not been painted yet cannot
    // pass for the picture.
    QImage Grab() override
    {
        QImage img(640, 480, QImage::Format_RGB32);
        img.fill(QColor(0, 0, 128));
        for (int y = 40; y < 200; ++y)
            for (int x = 60; x < 360; ++x)
                img.setPixel(x, y, qRgb(255, 0, 0));
        return img;
    }
};

class RecordingReplayer : public IInputReplayer
{
public:
    // The list is shared because the replayer is handed over to the code under test and may be
    // gone when the test reads what was replayed.
    explicit RecordingReplayer(std::shared_ptr<QStringList> out)
        : m_out(std::move(out))
    {
    }
    void MoveTo(int x, int y) override { *m_out << QString("move %1,%2").arg(x).arg(y); }
    void Press(Button b, bool down) override { *m_out << QString("button %1 %2").arg(int(b)).arg(down); }
    void Key(uint32_t vk, bool down) override { *m_out << QString("key %1 %2").arg(vk).arg(down); }

private:
    std::shared_ptr<QStringList> m_out;
};

// Stands for a machine without a usable microphone: an input object exists, but opening it fails.
// The call has to cope with that failure rather than with a null pointer.
class NoMicrophone : public IAudioInput
{
public:
    bool Open() override { return false; }
    void Close() override {}
    bool IsOpen() const override { return false; }
};

// Adds a desktop to share and a record of replayed input to the fake devices. Replayers made from
// it write into the same list, so a test sees the input whichever of them received it.
class DeskDevices : public FakeMediaDevices
{
public:
    std::shared_ptr<QStringList> replayed = std::make_shared<QStringList>();
    bool microphoneMissing = false;
    std::unique_ptr<IScreenSource> MakeScreenSource(QString *) override { return std::make_unique<PictureScreen>(); }
    std::unique_ptr<IInputReplayer> MakeInputReplayer(QString *) override
    {
        return std::make_unique<RecordingReplayer>(replayed);
    }
    std::unique_ptr<IAudioInput> MakeAudioInput() override
    {
        // Looked at when an input is made, so a test must set the flag before the call reaches
        // that point.
        if (microphoneMissing)
            return std::make_unique<NoMicrophone>();
        return FakeMediaDevices::MakeAudioInput();
    }
};

// One user with a chat window open on the other.
struct User
{
    // Builds one side from the relay up to the page. The members are initialised in the order in
    // which they are declared below, and that order is needed: the calls use the host and the
    // devices, the port wraps the calls, the sessions use the port, page and window, and the
    // bridge joins the host's events to the finished sessions.
    User(RelayWorld &world, const QString &login, const QString &contact, const QString &contactName)
        : host(world, login)
        , calls(host, devices, [] { return true; })
        , port(calls)
        , sessions(window, page, port, contact, pictures.path(), nullptr, NoMixer)
        , bridge(host.events, sessions, contact)
    {
        MakePictures(pictures.path());
        window.folder = pictures.path();
        window.name = contactName;
        sessions.Area()->resize(260, 420);
    }
    QString link(MediaKind k, const QString &op)
    {
        return TMediaMission::LinkPrefix(k) + op + "_" + sessions.Mission(k)->ID();
    }
    // Tests for the mission first, because link() would follow a null pointer without one. A click
    // on a session that has ended therefore gives false, which the tests assert on.
    bool click(MediaKind k, const QString &op) { return sessions.Mission(k) && sessions.DispatchLink(link(k, op)); }
    void shoot(const QString &name) { RenderPage(page.html, pictures.path()).save(ArtifactPath(name)); }

    QTemporaryDir pictures;
    RelayMediaHost host;
    DeskDevices devices;
    TMediaCalls calls;
    chatmedia::TMediaCallsPort port;
    TextPage page;
    RecordingWindow window;
    TChatMediaSessions sessions;
    MediaBridge bridge;
};

// Both users live in one relay world, declared first because their hosts are built on it. Each is
// the other's contact, so Alice's page speaks of 鲍勃 and Bob's of 爱丽丝. What one side does reaches
// the other through the relay, so a test acts on one user, pumps, and then looks at the other.
class TwoSides : public ::testing::Test
{
protected:
    RelayWorld world;
    User alice{world, "alice", "bob", "鲍勃"};
    User bob{world, "bob", "alice", "爱丽丝"};
};

// What the media area logged while a test ran.
struct LogCatcher
{
    LogCatcher()
    {
        lines().clear();
        previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { lines() << m; });
    }
    ~LogCatcher() { qInstallMessageHandler(previous); }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    QtMessageHandler previous;
};

// Hands a mouse move straight to the widget, without the real pointer. The event is handled before
// the function returns, so whatever the widget sends has been sent by then.
void moveOver(QWidget *w, QPoint p)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

// Walks through the whole of remote assistance with Alice as sharer and Bob as viewer: invitation,
// confirmation, screen, control offered, granted, taken back, and the end. At the stages in
// between, input is tried that Alice's side must not replay, and the list of replayed input shows
// that it did not.
TEST_F(TwoSides, RemoteAssistanceIsConfirmedHandedOverAndTakenBack)
{
    alice.calls.RequestRemoteControlTransmite("bob");
    pump([&] { return bob.sessions.Mission(MediaKind::RemoteControl) != nullptr; });
    ASSERT_TRUE(alice.sessions.Mission(MediaKind::RemoteControl));
    ASSERT_TRUE(bob.click(MediaKind::RemoteControl, "Accept"));
    pump([&] { return alice.page.html.contains("再次确认"); });
    ASSERT_TRUE(alice.page.html.contains("鲍勃 已接受您的远程协助邀请，请再次确认"));
    alice.shoot("rc_sharer_confirm");
    EXPECT_EQ(bob.sessions.Viewer(), nullptr) << "no screen before the sharer confirms";

    ASSERT_TRUE(alice.click(MediaKind::RemoteControl, "SendAccept"));
    EXPECT_TRUE(alice.sessions.Area()->RemoteControlShown());
    // The viewer and its size depend on messages from the other side, so both are awaited, and the
    // pointer is taken only afterwards.
    pump([&] { return bob.sessions.Viewer() && bob.sessions.Viewer()->ScreenSize() == QSize(640, 480); });
    TRemoteControlViewer *viewer = bob.sessions.Viewer();
    ASSERT_TRUE(viewer);
    // The size is known before the picture has to be there, so the colour is awaited separately.
    // It must match exactly, 255, 0, 0, not merely look reddish.
    auto red = [&] { return viewer->Screen()->Picture().pixel(100, 100) == qRgb(255, 0, 0); };
    pump(red);
    EXPECT_TRUE(red()) << std::hex << viewer->Screen()->Picture().pixel(100, 100);
    EXPECT_EQ(viewer->StateText(), "未被控制。");
    viewer->grab().save(ArtifactPath("rc_viewer_not_controlled"));

    // Before any grant: the viewer sends nothing of its own, and frames sent anyway, on the box and through the
    // server, are dropped and logged by the sharer.
    {
        LogCatcher log;
        moveOver(viewer->Screen(), QPoint(30, 40));
        EXPECT_FALSE(bob.sessions.SendInput(RemoteInputRecord::Mouse(RemoteInputRecord::MouseMove, 5, 6)));
        const auto forged = RemoteInputRecord::Mouse(RemoteInputRecord::MouseMove, 50, 60).ToPayload();
        // Goes round Bob's own sessions, which refuse to send, and puts the frame on the wire
        // directly. This way the check on Alice's side is tested by itself, over both routes.
        bob.host.SendBoxFrame(bob.calls.FindRemote("alice")->BoxId(), MediaFrame(code::RcInputEvent, "alice", forged));
        bob.host.SendServerFrame(MediaFrame(code::RcInputEvent, "alice", forged));
        bob.host.SendServerFrame(MediaFrame(code::RcBeControlResponse, "alice", U8(1))); // "I was granted"
        pump([&] { return LogCatcher::lines().join('\n').contains("dropped: control of this desktop is not granted"); },
             5000);
        EXPECT_TRUE(LogCatcher::lines().join('\n').contains("dropped: control of this desktop is not granted"));
    }
    // Then a legitimate step on the same path: the offer reaches Bob after the forged frames.
    alice.sessions.Area()->SetControlButton()->click();
    pump([&] { return bob.page.html.contains("爱丽丝 邀请您进行控制"); });
    EXPECT_TRUE(alice.devices.replayed->isEmpty()) << alice.devices.replayed->join(';').toStdString();
    // The grant is kept on the sharer's side, so Bob's frame claiming that he was granted control
    // must leave it unset.
    EXPECT_FALSE(alice.calls.FindRemote("bob")->ControlGranted());

    // Bob takes the offer up; Alice confirms; Bob's input is replayed.
    ASSERT_TRUE(bob.click(MediaKind::RemoteControl, "ControlAccept"));
    pump([&] { return alice.page.html.contains("鲍勃 已接受您的控制邀请，请再次确认"); });
    alice.shoot("rc_sharer_control_confirm");
    // Taking up the offer gives Bob nothing yet; his viewer changes only when Alice's confirmation
    // arrives.
    EXPECT_FALSE(viewer->Controlled());
    ASSERT_TRUE(alice.click(MediaKind::RemoteControl, "ControlReAccept"));
    EXPECT_EQ(alice.sessions.Area()->ControlState(), "控制中。");
    // Alice's own state changed within the click, but Bob learns of it through the relay, hence
    // the wait here and none above.
    pump([&] { return viewer->Controlled(); });
    EXPECT_EQ(viewer->StateText(), "控制中。");
    moveOver(viewer->Screen(), QPoint(120, 130));
    pump([&] { return alice.devices.replayed->contains("move 120,130"); });
    // The entire list is compared: the move to 120,130 arrives with its coordinates unchanged, and
    // neither the earlier move at 30,40 nor the forged 50,60 is in it.
    EXPECT_EQ(*alice.devices.replayed, QStringList{"move 120,130"});
    viewer->grab().save(ArtifactPath("rc_viewer_controlled"));
    alice.sessions.Area()->grab().save(ArtifactPath("rc_sharer_area_controlled"));

    // Alice takes control back with her window's button: Bob's viewer stops sending, his frames are dropped.
    alice.sessions.Area()->ReleaseControlButton()->click();
    // Withdrawn on Alice's side at once, before Bob has heard of it. Input still under way from
    // him is then judged by her state and not by his.
    EXPECT_FALSE(alice.calls.FindRemote("bob")->ControlGranted());
    pump([&] { return !viewer->Controlled(); });
    EXPECT_EQ(viewer->StateText(), "未被控制。");
    bob.host.SendBoxFrame(bob.calls.FindRemote("alice")->BoxId(),
                          MediaFrame(code::RcInputEvent, "alice",
                                     RemoteInputRecord::Mouse(RemoteInputRecord::MouseMove, 7, 7).ToPayload()));
    moveOver(viewer->Screen(), QPoint(8, 8));
    alice.sessions.Area()->SetControlButton()->click(); // a legitimate frame after them
    // Bob's page also keeps the text of the first offer, so the new one is recognised by a live
    // link, which the answered offer no longer has.
    pump([&] { return bob.page.Links().join(' ').contains("RCControlAccept_"); });
    ASSERT_TRUE(bob.page.Links().join(' ').contains("RCControlAccept_"));
    EXPECT_EQ(*alice.devices.replayed, QStringList{"move 120,130"});
    EXPECT_TRUE(alice.page.html.contains("控制已取消或已释放。"));
    EXPECT_TRUE(bob.page.html.contains("控制已取消或已释放。"));
    bob.shoot("rc_viewer_page");
    alice.shoot("rc_sharer_page");

    // Bob closes the viewer with its disconnect button: the session ends on both sides.
    viewer->CloseButton()->click();
    EXPECT_EQ(bob.sessions.Mission(MediaKind::RemoteControl), nullptr);
    EXPECT_EQ(bob.sessions.Viewer(), nullptr);
    pump([&] { return alice.sessions.Mission(MediaKind::RemoteControl) == nullptr; });
    EXPECT_TRUE(alice.page.html.contains("鲍勃 结束了本次远程协助。"));
    EXPECT_FALSE(alice.sessions.Area()->RemoteControlShown());
    EXPECT_EQ(alice.window.counters.first(), "Inc_Log_SendRemoteControlTimes()");
    EXPECT_TRUE(alice.window.counters.last().startsWith("Inc_Log_RecvRemoteControlLength("));
}

// Covers when the audio devices are opened and what happens if one of them cannot be. During the
// invitation both sides keep input and output closed; after the answer Bob, without a microphone,
// is told so and still hears Alice.
TEST_F(TwoSides, AVoiceCallOpensNoDeviceBeforeTheAnswerAndGoesOnWithoutAMissingMicrophone)
{
    bob.devices.microphoneMissing = true;
    alice.calls.RequestAudioTransmite("bob");
    pump([&] { return bob.page.html.contains("爱丽丝 邀请您开始音频对话"); });
    EXPECT_FALSE(bob.devices.audio->inputOpen || bob.devices.audio->outputOpen);
    EXPECT_FALSE(alice.devices.audio->inputOpen || alice.devices.audio->outputOpen);
    bob.shoot("voice_invitation");

    ASSERT_TRUE(bob.click(MediaKind::Audio, "Accept"));
    pump([&] { return alice.sessions.Area()->VoiceShown() && bob.sessions.Area()->VoiceShown(); });
    EXPECT_TRUE(alice.sessions.Area()->VoiceShown());
    EXPECT_TRUE(bob.sessions.Area()->DeviceNotice().contains("没有可用的麦克风"));
    EXPECT_TRUE(alice.sessions.Area()->DeviceNotice().isEmpty());
    EXPECT_TRUE(bob.devices.audio->outputOpen) << "Bob still hears Alice";

    // Alice speaks; Bob's speaker plays it.
    std::vector<int16_t> tone(1600);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(9000 * std::sin(2 * std::numbers::pi * 440 * double(i) / 8000.0));
    // Speaks again in every round until something has been played, because one block may come too
    // early or be too short to get through to the speaker.
    pump([&] {
        alice.devices.Speak(tone);
        return !bob.devices.audio->played.empty();
    });
    EXPECT_FALSE(bob.devices.audio->played.empty());

    // Bob mutes his speaker with his button; then hangs up.
    bob.sessions.Area()->SpeakerButton()->click();
    // The button acts on Bob's own side of the call, so the flag can be read right after the
    // click.
    EXPECT_FALSE(bob.calls.FindAudio("alice")->SpeakerEnabled);
    bob.sessions.Area()->grab().save(ArtifactPath("voice_area_no_microphone"));
    alice.sessions.Area()->grab().save(ArtifactPath("voice_area"));
    ASSERT_TRUE(bob.click(MediaKind::Audio, "Stop"));
    EXPECT_FALSE(bob.sessions.Area()->VoiceShown());
    // Bob hung up, so his output is closed at once. Alice's input is checked further down, after
    // the stop has reached her.
    EXPECT_FALSE(bob.devices.audio->outputOpen);
    pump([&] { return alice.sessions.Mission(MediaKind::Audio) == nullptr; });
    EXPECT_TRUE(alice.page.html.contains("鲍勃 结束了本次音频对话。"));
    EXPECT_FALSE(alice.devices.audio->inputOpen);
    alice.shoot("voice_ended");
}

// Bob has no camera and Alice has one, so one call shows both cases: a notice on his side and none
// on hers, and pictures that still travel from her to him.
TEST_F(TwoSides, AVideoCallShowsTheContactsPicturesAndSaysWhenThereIsNoCamera)
{
    bob.devices.camera->present = false;
    alice.calls.RequestVideoTransmite("bob");
    pump([&] { return bob.sessions.Mission(MediaKind::Video) != nullptr; });
    EXPECT_EQ(alice.devices.camera->started, 0);
    EXPECT_EQ(bob.devices.camera->started, 0);
    ASSERT_TRUE(bob.click(MediaKind::Video, "Accept"));
    pump([&] { return alice.sessions.Area()->VideoShown() && bob.page.html.contains("进行视频对话"); });
    // Awaited apart from the running panel, since the notice about the camera may come later than
    // the text that the call is on.
    pump([&] { return bob.sessions.Area()->DeviceNotice().contains("摄像头"); }, 5000);
    EXPECT_TRUE(bob.sessions.Area()->DeviceNotice().contains("没有可用的摄像头"));

    // Alice's camera films a test picture; Bob's window shows it.
    QByteArray bgr(320 * 240 * 3, char(0));
    for (int i = 0; i < 320 * 240; ++i) {
        bgr[i * 3] = char(200);
        bgr[i * 3 + 1] = char((i % 320) * 255 / 320);
        bgr[i * 3 + 2] = char(40);
    }
    int received = 0;
    // Counts the pictures arriving at Bob. The registration is kept in a variable declared after
    // the counter, so it is destroyed first and the handler cannot touch a counter that is gone.
    const zam::Registration counting = bob.bridge.events.Listen(
        &TZamtrelClientEvents::OnReceivedVideoImage, [&](QObject *, const QString &, const QImage &) { ++received; });
    pump([&] {
        alice.devices.Film(bgr);
        return received > 0;
    });
    ASSERT_GT(received, 0);
    EXPECT_TRUE(alice.sessions.Area()->DeviceNotice().isEmpty()) << "Alice's camera runs";
    // Asks whether the small picture would be visible within the area, which has an answer even
    // when the area itself is not on the screen.
    EXPECT_TRUE(alice.sessions.Area()->MyVideo()->isVisibleTo(alice.sessions.Area()));
    const QImage seen = bob.sessions.Area()->YourVideo()->pixmap().toImage();
    ASSERT_FALSE(seen.isNull());
    // The film has blue 200 everywhere. The limit of 150 leaves room for what coding and scaling
    // do to the colour.
    EXPECT_GT(qBlue(seen.pixel(seen.width() / 2, seen.height() / 2)), 150) << "the picture, not the placeholder";
    EXPECT_FALSE(bob.sessions.Area()->YourVideo()->pixmap().isNull());
    bob.sessions.Area()->grab().save(ArtifactPath("video_area_no_camera"));
    alice.sessions.Area()->grab().save(ArtifactPath("video_area"));
    bob.shoot("video_running");

    ASSERT_TRUE(alice.click(MediaKind::Video, "Stop"));
    // Alice stopped the call herself, so her command stays available, while Bob, who was stopped,
    // has to wait.
    EXPECT_TRUE(alice.sessions.VideoCommandEnabled());
    pump([&] { return bob.sessions.Mission(MediaKind::Video) == nullptr; });
    EXPECT_FALSE(bob.sessions.VideoCommandEnabled()) << "the contact stopped it: three seconds without the command";
    EXPECT_FALSE(bob.sessions.Area()->VideoShown());
    EXPECT_FALSE(alice.devices.camera->running);
}
