// Voice and video calls between two real clients through the messaging fake, made with the program's media calls.
#include "MediaEndToEnd.h"
#include "VideoPictures.h"

#include "base/TickClock.h"
#include "client/media/AudioTransmitter.h"
#include "client/media/RemoteControlTransmitter.h"
#include "client/media/VideoTransmitter.h"

#include <cmath>
#include <numbers>

using zamtest::waitFor;

namespace {

// A pure 440 Hz sine at 8000 samples a second, peaking at 9000 so it fits well inside int16_t. The
// phase starts at zero on each call; a block of 1600 samples holds 88 whole periods (1600 * 440 /
// 8000), so blocks of that size join without a click. The count must not be negative, because it
// is cast to size_t.
std::vector<int16_t> tone(int samples)
{
    std::vector<int16_t> out(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        out[size_t(i)] = int16_t(9000 * std::sin(2 * std::numbers::pi * 440 * i / 8000.0));
    return out;
}

} // namespace

TEST_F(MediaEndToEnd, VoiceCallThroughTheServer)
{
    a.media->RequestAudioTransmite("bob");
    // The request crosses the server asynchronously, so Bob can accept only after his client has
    // reported it.
    ASSERT_TRUE(waitFor([&] { return b.events.contains("request:alice"); }));
    b.media->AcceptAudioTransmite("alice");
    // Each client reports the connection on its own, so both events are awaited before the devices
    // are looked at.
    ASSERT_TRUE(waitFor([&] { return a.events.contains("connected:bob") && b.events.contains("connected:alice"); }));
    EXPECT_TRUE(a.devices->audio->inputOpen);
    EXPECT_TRUE(b.devices->audio->outputOpen);

    // 4800 samples are three blocks of 1600, or 0.6 seconds of sound; the level checks below
    // expect one level per block on each side.
    a.devices->Speak(tone(3 * 1600));
    ASSERT_TRUE(waitFor([&] { return b.devices->audio->played.size() >= 3 * 1600; }));
    EXPECT_EQ(a.inLevels.size(), 3u);
    EXPECT_EQ(b.outLevels.size(), 3u);
    // Levels are on a different scale from raw samples: a tone peaking at 9000 must still read
    // above 20000 after the codec.
    EXPECT_GT(b.outLevels.back(), 20000);

    // The called side hangs up here, so the end of the call has to travel back to the caller
    // before the devices of both are checked.
    b.media->StopAudioTransmite("alice");
    ASSERT_TRUE(waitFor([&] { return a.events.contains("stop:bob"); }));
    EXPECT_FALSE(a.devices->audio->inputOpen || a.devices->audio->outputOpen);
    EXPECT_FALSE(b.devices->audio->inputOpen || b.devices->audio->outputOpen);
    // Exact counts, so a frame sent twice fails the test just as a lost one does.
    EXPECT_EQ(relayed('G'), 1);
    EXPECT_EQ(relayed('H'), 1);
    EXPECT_EQ(relayed('K'), 1);
    EXPECT_EQ(relayed('J'), 1);
}

TEST_F(MediaEndToEnd, VideoCallBothWaysThroughTheServer)
{
    a.media->RequestVideoTransmite("bob");
    ASSERT_TRUE(waitFor([&] { return b.events.contains("video:alice"); }));
    EXPECT_FALSE(b.devices->camera->running) << "no camera before the call is connected";
    b.media->AcceptVideoTransmite("alice");
    // FindVideo gives null while there is no such call, so it is tested before Connected is read.
    ASSERT_TRUE(waitFor([&] {
        return a.events.contains("video-connected:bob") && b.media->FindVideo("alice") &&
               b.media->FindVideo("alice")->Connected;
    }));
    // The last field is the answer: 1 for accepted, while a refused caller gets 0.
    EXPECT_TRUE(a.events.contains("video-answer:bob:1"));
    ASSERT_TRUE(waitFor([&] { return a.devices->camera->running && b.devices->camera->running; }));

    // Alice films a moving picture; each picture leaves when the one before was acknowledged.
    std::vector<QByteArray> filmed;
    // One picture at a time: picture f is filmed, then the loop waits until Bob holds more than f.
    // This keeps the two lists in step, so index i below means the same picture in both.
    for (int f = 0; f < 8; ++f) {
        filmed.push_back(movingPicture(f));
        a.devices->Film(filmed.back());
        ASSERT_TRUE(waitFor([&] { return int(b.videoReceived.size()) > f; })) << "picture " << f;
    }
    EXPECT_EQ(a.videoCaptured, 8);
    // The codec is lossy, so pictures are compared by signal-to-noise ratio instead of equality.
    // With the usual peak of 255, 26 dB allows a root mean square error of about 12.8 levels.
    for (size_t i = 0; i < filmed.size(); ++i)
        EXPECT_GT(psnr(b.videoReceived[i], asImage(filmed[i])), 26.0) << "picture " << i;

    // And Bob's camera reaches Alice.
    b.devices->Film(movingPicture(20));
    ASSERT_TRUE(waitFor([&] { return !a.videoReceived.empty(); }));
    EXPECT_GT(psnr(a.videoReceived[0], asImage(movingPicture(20))), 26.0);

    a.media->StopVideoTransmite("bob");
    ASSERT_TRUE(waitFor([&] { return b.events.contains("video-stop:alice"); }));
    EXPECT_FALSE(a.devices->camera->running);
    EXPECT_FALSE(b.devices->camera->running);
    EXPECT_EQ(a.media->VideoCount(), 0);
    EXPECT_EQ(b.media->VideoCount(), 0);
    EXPECT_EQ(relayed('M'), 1);
    EXPECT_EQ(relayed('N'), 1);
    EXPECT_EQ(relayed('Q'), 2) << "each side announces its link once";
    EXPECT_EQ(relayed('P'), 1);
}

// The same clients on a protocol clock that the test drives, so a call of many seconds runs in a moment.
class MediaOnDrivenClock : public MediaEndToEnd
{
protected:
    void SetUp() override
    {
        // The clock goes in before the base fixture is set up, so whatever is created there reads
        // driven time from its first tick.
        clock = std::make_shared<zam::ManualTickClock>(5000, true);
        zam::setTickClock(clock);
        MediaEndToEnd::SetUp();
    }
    void TearDown() override
    {
        // The reverse order of SetUp: the fixture is taken down while its clock is still
        // installed, then the process-wide clock returns to system time, or later tests would run
        // on one that nobody advances.
        MediaEndToEnd::TearDown();
        zam::setTickClock(std::make_shared<zam::SystemTickClock>());
    }
    // Shared with the global clock setting; the test keeps this pointer to call advance.
    std::shared_ptr<zam::ManualTickClock> clock;
};

TEST_F(MediaOnDrivenClock, AVideoCallOnTheServerRelayCarriesEveryPictureOfTenSecondsBothWays)
{
    // No direct link between the two: every chunk and every acknowledgement goes through the server.
    ASSERT_TRUE(fake.command({{"cmd", "chat_config"}, {"refuse_direct", true}}).value("ok").toBool());
    // Direct links are refused before the call is requested, so the call has no chance to set one
    // up first.
    a.media->RequestVideoTransmite("bob");
    ASSERT_TRUE(waitFor([&] { return b.events.contains("video:alice"); }));
    b.media->AcceptVideoTransmite("alice");
    ASSERT_TRUE(waitFor([&] {
        return a.events.contains("video-connected:bob") && b.events.contains("video-connected:alice") &&
               a.devices->camera->running && b.devices->camera->running;
    }));
    // On the relay the window keeps to the small pictures.
    EXPECT_EQ(a.videoLinks, QStringList{"bob:0:0"});
    // Comparing the whole list also requires that each side reported its link exactly once.
    EXPECT_EQ(b.videoLinks, QStringList{"alice:0:0"});

    // Ten pictures a second for ten seconds from each camera.
    constexpr int Pictures = 10 * 10;
    // Bob's pictures run backwards, from 100 down to 1, while Alice's run from 0 to 99. Apart from
    // f = 50 the two film different pictures in the same round. A hundred rounds of 100 ticks
    // advance the clock by 10000.
    for (int f = 0; f < Pictures; ++f) {
        a.devices->Film(movingPicture(f));
        b.devices->Film(movingPicture(Pictures - f));
        // Time moves on only after both pictures have arrived, so driven time does not run ahead
        // of the real transfer.
        ASSERT_TRUE(waitFor([&] { return int(b.videoReceived.size()) > f && int(a.videoReceived.size()) > f; }))
            << "picture " << f << ": bob has " << b.videoReceived.size() << ", alice " << a.videoReceived.size();
        // The next picture a tenth of a second later; the clients' housekeeping sees the time as it goes.
        clock->advance(100);
    }
    // The waits above guarantee at least 100 received pictures on each side, so these indexes stay
    // in range.
    for (int f = 0; f < Pictures; ++f) {
        EXPECT_GT(psnr(b.videoReceived[size_t(f)], asImage(movingPicture(f))), 26.0) << "picture " << f;
        EXPECT_GT(psnr(a.videoReceived[size_t(f)], asImage(movingPicture(Pictures - f))), 26.0) << "picture " << f;
    }
    // A lower bound of 200, one for each picture sent; a picture cut into several chunks may add
    // more.
    EXPECT_GE(relayed('S'), 2 * Pictures) << "every chunk was acknowledged through the server";
    EXPECT_TRUE(a.media->FindVideo("bob") && a.media->FindVideo("bob")->Connected) << "the call outlived the session";
    a.media->StopVideoTransmite("bob");
    ASSERT_TRUE(waitFor([&] { return b.events.contains("video-stop:alice"); }));
}

TEST_F(MediaEndToEnd, AcceptingAVideoCallRefusesAThirdUsersPendingRequest)
{
    // Carol asks first, so her request is already pending when Alice's arrives and is accepted.
    login(c, "carol");
    c.media->RequestVideoTransmite("bob");
    ASSERT_TRUE(waitFor([&] { return b.events.contains("video:carol"); }));
    a.media->RequestVideoTransmite("bob");
    ASSERT_TRUE(waitFor([&] { return b.events.contains("video:alice"); }));
    b.media->AcceptVideoTransmite("alice");
    ASSERT_TRUE(waitFor([&] { return c.events.contains("video-answer:bob:0"); }));
    EXPECT_EQ(c.media->VideoCount(), 0);
    EXPECT_EQ(b.media->VideoCount(), 1);
    // Carol's refusal and Alice's connection reach different clients, so neither wait implies the
    // other.
    ASSERT_TRUE(waitFor([&] { return a.events.contains("video-connected:bob"); }));
}

TEST_F(MediaEndToEnd, CallsNeedALoginAndAnsweringNoCallDoesNothing)
{
    // With no call under that name these must return quietly, neither throwing nor leaving an
    // entry behind.
    a.media->CancelAudioTransmite("nobody");
    a.media->StopVideoTransmite("nobody");
    a.media->AcceptRemoteControlTransmite("nobody");
    EXPECT_EQ(a.media->AudioCount() + a.media->VideoCount() + a.media->RemoteCount(), 0);

    a.client->Logout();
    for (auto request : {&zam::app::TShellMedia::RequestAudioTransmite, &zam::app::TShellMedia::RequestVideoTransmite,
                         &zam::app::TShellMedia::RequestRemoteControlTransmite}) {
        try {
            (a.media.get()->*request)("bob");
            // ADD_FAILURE records the failure and lets the loop go on to the remaining request
            // kinds, where FAIL would leave the test.
            ADD_FAILURE() << "a request without login";
        } catch (const std::exception &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("必须先登录"));
        }
    }
}

TEST_F(MediaEndToEnd, AGrantFrameFromTheViewerGrantsNothing)
{
    a.media->RequestRemoteControlTransmite("bob");
    ASSERT_TRUE(waitFor([&] { return b.events.contains("rc:alice"); }));
    b.media->AcceptRemoteControlTransmite("alice");
    ASSERT_TRUE(waitFor([&] { return a.media->FindRemote("bob") && a.media->FindRemote("bob")->Connected; }));
    // Bob's client sends the be-controlled answer itself, as a hostile viewer would.
    b.media->FindRemote("alice")->SendBeControlResponse(true);
    // The event does reach Alice, which shows that the frame was delivered and handled; without
    // this wait the checks below could pass merely because nothing had arrived yet.
    ASSERT_TRUE(waitFor([&] { return a.events.contains("grant:bob:1"); }));
    EXPECT_FALSE(a.media->FindRemote("bob")->ControlGranted());
    EXPECT_FALSE(b.media->FindRemote("alice")->ControlGranted());
    EXPECT_EQ(relayed(225), 1);
}

TEST_F(MediaEndToEnd, TheDevicesAreTheOnesChosenInTheSettingsProgram)
{
    ASSERT_TRUE(zamtest::writeFile(data + "/XML/Soviks.XML", "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n"
                                                             "<Soviks><VideoDevice DeviceID=\"2\"/>"
                                                             "<MicDevice DeviceID=\"1\"/>"
                                                             "<SpeakerDevice DeviceID=\"3\"/></Soviks>\n"));
    auto chosen = zam::app::TShellMedia::ChosenDevices(*a.client);
    EXPECT_EQ(chosen.camera, 2);
    EXPECT_EQ(chosen.microphone, 1);
    EXPECT_EQ(chosen.speaker, 3);
    // A change in the settings program counts from the next call on.
    ASSERT_TRUE(zamtest::writeFile(data + "/XML/Soviks.XML", "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n"
                                                             "<Soviks><VideoDevice DeviceID=\"0\"/>"
                                                             "<MicDevice DeviceID=\"4\"/>"
                                                             "<SpeakerDevice DeviceID=\"-7\"/></Soviks>\n"));
    // ChosenDevices reads the file again on each call. A negative position such as -7 comes back
    // as 0.
    chosen = zam::app::TShellMedia::ChosenDevices(*a.client);
    EXPECT_EQ(chosen.microphone, 4);
    EXPECT_EQ(chosen.speaker, 0);
}

// The demo's bot takes the calls a newcomer tries: a 440 Hz tone in a voice call, colour bars in a video call.
TEST_F(MediaEndToEnd, TheDemoBotAnswersWithATestToneAndATestPicture)
{
    ASSERT_TRUE(
        fake.command(
                {{"cmd", "demo"}, {"users", 3}, {"online", 0}, {"login", "demo"}, {"password", "pw"}, {"interval", 0}})
            .value("ok")
            .toBool());
    // The login comes after the demo command, which is given this account's name and password.
    login(c, "demo");

    c.media->RequestAudioTransmite("xiaozhu");
    // 3200 samples are 0.4 seconds of tone. The wait is given a longer limit of its own, and the
    // fake's log is printed if it runs out.
    ASSERT_TRUE(waitFor([&] { return c.devices->audio->played.size() >= 2 * 1600; }, 20000))
        << fake.log().toStdString();
    EXPECT_TRUE(c.events.contains("connected:xiaozhu"));
    ASSERT_FALSE(c.outLevels.empty());
    EXPECT_GT(c.outLevels.back(), 20000) << "a loud tone, not silence";
    c.media->StopAudioTransmite("xiaozhu");

    c.media->RequestVideoTransmite("xiaozhu");
    ASSERT_TRUE(waitFor([&] { return !c.videoReceived.empty(); }, 20000)) << fake.log().toStdString();
    const QImage bars = c.videoReceived.back();
    ASSERT_FALSE(bars.isNull());
    // Eight bars of equal width put their centres at odd sixteenths: in a picture 320 wide, x = 20
    // is the first bar, 60 the second and 300 the eighth. Sampling the centres keeps clear of the
    // colour bleeding that lossy coding causes at the edges.
    const QColor white = bars.pixelColor(bars.width() / 16, bars.height() / 2);
    const QColor yellow = bars.pixelColor(bars.width() * 3 / 16, bars.height() / 2);
    const QColor black = bars.pixelColor(bars.width() * 15 / 16, bars.height() / 2);
    EXPECT_GT(white.lightness(), 200);
    EXPECT_GT(yellow.red(), 200);
    EXPECT_GT(yellow.green(), 200);
    // Little blue beside strong red and green is what tells yellow from white.
    EXPECT_LT(yellow.blue(), 60);
    EXPECT_LT(black.lightness(), 50);
    c.media->StopVideoTransmite("xiaozhu");
    ASSERT_TRUE(waitFor([&] { return !c.media->FindVideo("xiaozhu"); }));
}
