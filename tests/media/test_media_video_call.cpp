/*
 * Runs video calls between clients joined by one RelayWorld and checks what each side shows,
 * reports and films. VideoClient turns the host's event callbacks into lists and counters, and
 * VideoCall::connect brings two clients to a call that both report as connected. The tests then
 * film pictures, send hand-made frames or end the call. Whatever crosses the relay is awaited with
 * pump: act, pump until a recorded effect appears, then assert.
 */
#include "MediaTestClient.h"
#include "VideoPictures.h"

#include "client/media/MediaCodes.h"
#include "client/media/MediaFrames.h"
#include "client/media/VideoTransmitter.h"
#include "client/media/XvidCodec.h"

#include <gtest/gtest.h>

#include <QtEndian>

using namespace zam::media;

namespace {

// The callbacks capture this, so an object must stay where it was built; a copy would leave them
// writing to the old one. Entries start with "video:" so that a test can filter the inherited
// lists by kind of call.
struct VideoClient : Client
{
    VideoClient(RelayWorld &world, const QString &login)
        : Client(world, login)
    {
        auto &e = host.events;
        e.OnGettedVideoTransmiteRequest = [this](QObject *, const QString &n) { requests << "video:" + n; };
        e.OnGettedVideoTransmiteResponse = [this](QObject *, const QString &n, bool a) {
            responses << "video:" + n + (a ? ":yes" : ":no");
        };
        e.OnGettedVideoTransmiteConnectted = [this](QObject *, const QString &n, bool, bool) {
            connected << "video:" + n;
        };
        // The flag splits one event into two log entries: false gives "video:bob:stop", true gives
        // "video:bob:stopped". A cancel has its own event and suffix.
        e.OnGettedStopVideoTransmite = [this](QObject *, const QString &n, bool s) {
            ends << "video:" + n + (s ? ":stopped" : ":stop");
        };
        e.OnGettedCancelVideoTransmite = [this](QObject *, const QString &n) { ends << "video:" + n + ":cancel"; };
        e.OnReceivedVideoImage = [this](QObject *, const QString &, const QImage &img) { received.push_back(img); };
        e.OnCapturedVideoImage = [this](QObject *, const QString &, const QImage &) { ++captured; };
    }
    std::vector<QImage> received;
    int captured = 0;
};

class VideoCall : public ::testing::Test
{
public:
    // The two sides name each other by login. Acceptance waits until the request has reached the
    // other side, since there is nothing to accept before that. The function returns void because
    // ASSERT_TRUE requires it.
    void connect(VideoClient &from, VideoClient &to)
    {
        from.calls.RequestVideoTransmite(to.host.login);
        pump([&] { return !to.requests.filter("video").isEmpty(); });
        to.calls.AcceptVideoTransmite(from.host.login);
        // Each FindVideo is tested before Connected is read, because a side may have no entry yet
        // while the pump runs.
        pump([&] {
            return from.calls.FindVideo(to.host.login) && from.calls.FindVideo(to.host.login)->Connected &&
                   to.calls.FindVideo(from.host.login) && to.calls.FindVideo(from.host.login)->Connected;
        });
        ASSERT_TRUE(from.calls.FindVideo(to.host.login)->Connected);
        ASSERT_TRUE(to.calls.FindVideo(from.host.login)->Connected);
    }

    // Declared before the clients, which take a reference to it, so it is built first and
    // destroyed last.
    RelayWorld world;
    VideoClient alice{world, "alice"}, bob{world, "bob"}, carol{world, "carol"};
};

} // namespace

TEST_F(VideoCall, MovingPicturesArriveBothWaysAndStopClosesTheCameras)
{
    connect(alice, bob);
    EXPECT_TRUE(alice.devices.camera->running);
    EXPECT_TRUE(bob.devices.camera->running);
    EXPECT_NE(alice.calls.FindVideo("bob")->BoxId(), 0u);

    std::vector<QByteArray> sent;
    for (int f = 0; f < 12; ++f) {
        sent.push_back(movingPicture(f));
        alice.devices.Film(sent.back());
        // One picture in flight: the next leaves when every chunk of this one was acknowledged.
        pump([&] { return int(bob.received.size()) > f; });
    }
    // Fatal on a mismatch, because the loop below uses one index for both vectors. The codec is
    // lossy, so pictures are compared by psnr and not for equality.
    ASSERT_EQ(bob.received.size(), sent.size());
    EXPECT_EQ(alice.captured, 12);
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_GT(psnr(bob.received[i], asImage(sent[i])), 26.0) << "picture " << i;

    bob.devices.Film(movingPicture(3));
    pump([&] { return !alice.received.empty(); });
    ASSERT_EQ(alice.received.size(), 1u);

    alice.calls.StopVideoTransmite("bob");
    pump([&] { return !bob.ends.isEmpty(); });
    EXPECT_EQ(bob.ends, QStringList{"video:alice:stop"});
    // Bob made no stop call himself: the notice from Alice has to release his camera and remove
    // his entry as well.
    EXPECT_FALSE(alice.devices.camera->running);
    EXPECT_FALSE(bob.devices.camera->running);
    EXPECT_EQ(bob.calls.VideoCount(), 0);
}

TEST_F(VideoCall, AcceptingOneCallRefusesAPendingRequestOfAThirdUserFirst)
{
    carol.calls.RequestVideoTransmite("bob");
    alice.calls.RequestVideoTransmite("bob");
    // Both requests must be pending before Bob accepts one, or there would be nobody to refuse.
    pump([&] { return bob.requests.size() == 2; });
    QStringList order;
    bob.host.events.OnGettedVideoTransmiteResponse = [&](QObject *, const QString &n, bool a) {
        // FindVideo is asked inside the callback to catch the state at that moment. Carol's
        // refusal is reported while her entry still exists (carol-left:1), Alice's acceptance once
        // it is gone (carol-left:0).
        order << QString("response:%1:%2").arg(n).arg(a) +
                     QString(" carol-left:%1").arg(bob.calls.FindVideo("carol") ? 1 : 0);
    };
    bob.calls.AcceptVideoTransmite("alice");
    // Compared without a pump: both callbacks have to run before AcceptVideoTransmite returns.
    const QStringList expected{"response:carol:0 carol-left:1", "response:alice:1 carol-left:0"};
    EXPECT_EQ(order, expected);
    pump([&] { return !carol.responses.isEmpty(); });
    EXPECT_EQ(carol.responses, QStringList{"video:bob:no"});
}

TEST_F(VideoCall, StreamFramesFromAnyoneButThePeerAndBeforeTheCallAreIgnored)
{
    TXvidEncoder encoder;
    const QByteArray picture = movingPicture(1);
    const QByteArray encoded =
        encoder.Encode(reinterpret_cast<const uint8_t *>(picture.constData()), int(picture.size()), 10);
    // Builds the wire form of one chunk: frame size as 16 bits little-endian, chunk count, chunk
    // index, frame number, then the data. The first chunk of a 5000-byte frame (0x1388) numbered 1
    // would start with 88 13 02 00 01.
    const auto chunkFrame = [&](const QString &to, int index) {
        const auto chunks = TVideoFrameSlots::Split(encoded, 1);
        const auto &c = chunks[size_t(index)];
        QByteArray fields(5, '\0');
        qToLittleEndian<uint16_t>(uint16_t(c.frameBytes), fields.data());
        fields[2] = char(c.chunkCount);
        fields[3] = char(c.index);
        fields[4] = char(c.frameNumber);
        return MediaFrame(code::VideoChunk, to, fields + c.bytes);
    };
    const int chunks = int(TVideoFrameSlots::Split(encoded, 1).size());

    // The relay hands frames to Bob in order and he handles each at once: a legitimate frame after the refused ones
    // shows they were handled when it shows.
    // Bob asked Alice for a call that is not connected yet: Alice's pictures are not shown. Her refusal follows them.
    bob.calls.RequestVideoTransmite("alice");
    pump([&] { return !alice.requests.isEmpty(); });
    for (int i = 0; i < chunks; ++i)
        alice.host.SendServerFrame(chunkFrame("bob", i));
    alice.calls.RefuseVideoTransmite("bob");
    pump([&] { return !bob.responses.isEmpty(); });
    ASSERT_EQ(bob.responses, QStringList{"video:alice:no"});
    EXPECT_TRUE(bob.received.empty());

    connect(alice, bob);
    // Carol sends a whole picture and a connection notice into Bob's call with Alice; then Alice the same picture,
    // which is shown, and alone.
    for (int i = 0; i < chunks; ++i)
        carol.host.SendServerFrame(chunkFrame("bob", i));
    carol.host.SendServerFrame(MediaFrame(code::VideoConnected, "bob", U32(1)));
    for (int i = 0; i < chunks; ++i)
        alice.host.SendServerFrame(chunkFrame("bob", i));
    pump([&] { return !bob.received.empty(); });
    EXPECT_EQ(bob.received.size(), 1u);
    // The notice from Carol must neither add a call nor raise the connected event.
    EXPECT_EQ(bob.calls.VideoCount(), 1);
    EXPECT_TRUE(bob.connected.filter("carol").isEmpty());
}

TEST_F(VideoCall, WithoutACameraThisSideOnlyWatches)
{
    // Set before connect, because the camera is already started by the time a call is connected.
    alice.devices.camera->present = false;
    connect(alice, bob);
    EXPECT_FALSE(alice.calls.FindVideo("bob")->Capturing());
    bob.devices.Film(movingPicture(5));
    pump([&] { return !alice.received.empty(); });
    EXPECT_EQ(alice.received.size(), 1u);
    bob.calls.CancelVideoTransmite("alice");
    pump([&] { return !alice.ends.isEmpty(); });
    EXPECT_FALSE(bob.devices.camera->running);
}

TEST_F(VideoCall, ClosingThePictureWindowLetsTheCameraGoAndTheCallGoesOn)
{
    auto window = std::make_unique<QObject>();
    // The owner is static and so shared by every client in the process, which is why one window
    // controls both cameras here.
    TVideoTransmitter::SetCaptureWindowOwner(window.get());
    EXPECT_EQ(TVideoTransmitter::CaptureWindowOwner(), window.get());
    connect(alice, bob);
    ASSERT_TRUE(alice.devices.camera->running);

    window.reset();
    // Destroying the object has to clear the stored owner. That also leaves no owner behind for
    // later tests.
    EXPECT_EQ(TVideoTransmitter::CaptureWindowOwner(), nullptr);
    EXPECT_FALSE(alice.devices.camera->running);
    EXPECT_FALSE(bob.devices.camera->running) << "both clients of this test share the one owner";
    EXPECT_TRUE(alice.calls.FindVideo("bob")->Connected);
    EXPECT_TRUE(bob.calls.FindVideo("alice")->Connected);
}
