#include "MediaTestClient.h"

#include "base/Exception.h"
#include "client/media/AudioTransmitter.h"
#include "client/media/GsmCodec.h"
#include "client/media/MediaCalls.h"
#include "client/media/MediaCodes.h"
#include "client/media/MediaFrames.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <numbers>

using namespace zam::media;

namespace {

class AudioCall : public ::testing::Test
{
protected:
    // Alice calls Bob and Bob answers; both sides connected.
    void connect(Client &from, Client &to)
    {
        from.calls.RequestAudioTransmite(to.host.login);
        pump([&] { return !to.requests.isEmpty(); });
        ASSERT_EQ(to.requests.value(0), from.host.login);
        to.calls.AcceptAudioTransmite(from.host.login);
        pump([&] { return !from.connected.isEmpty(); });
        ASSERT_TRUE(from.calls.FindAudio(to.host.login) && from.calls.FindAudio(to.host.login)->Connected);
        ASSERT_TRUE(to.calls.FindAudio(from.host.login)->Connected);
    }

public:
    RelayWorld world;
    Client alice{world, "alice"}, bob{world, "bob"}, carol{world, "carol"};
};

} // namespace

TEST_F(AudioCall, OfferAcceptVoiceBothWaysLevelsAndStopClosesTheDevices)
{
    connect(alice, bob);
    EXPECT_EQ(alice.responses, QStringList{"bob:yes"});
    EXPECT_EQ(bob.responses, QStringList{"alice:yes"});
    EXPECT_TRUE(alice.devices.audio->inputOpen && alice.devices.audio->outputOpen);
    EXPECT_TRUE(bob.devices.audio->inputOpen && bob.devices.audio->outputOpen);
    // A direct box carries the voice.
    EXPECT_NE(alice.calls.FindAudio("bob")->BoxId(), 0u);

    // One second of tone from Alice, in pieces as a device delivers them.
    const auto voice = tone(TGsmCodec::SampleRate);
    for (size_t at = 0; at < voice.size(); at += 500)
        alice.devices.Speak({voice.begin() + long(at), voice.begin() + long(std::min(at + 500, voice.size()))});
    pump([&] { return bob.devices.audio->played.size() >= 6400; });
    EXPECT_EQ(bob.devices.audio->played.size(), 5u * 1600); // whole 200 ms frames only
    EXPECT_GT(alice.host.boxFramesSent, 0);
    ASSERT_EQ(alice.inLevels.size(), 5u);
    ASSERT_EQ(bob.outLevels.size(), 5u);
    EXPECT_GT(alice.inLevels[2], 20000);
    EXPECT_GT(bob.outLevels[2], 20000);
    EXPECT_LT(std::abs(bob.outLevels[2] - alice.inLevels[2]), alice.inLevels[2] / 3);

    // And back: Bob speaks, Alice hears.
    bob.devices.Speak(tone(1600));
    pump([&] { return !alice.devices.audio->played.empty(); });
    EXPECT_EQ(alice.devices.audio->played.size(), 1600u);

    // A muted microphone sends nothing and reports no level.
    alice.calls.FindAudio("bob")->MicEnabled = false;
    alice.devices.Speak(tone(3200));
    pump({}, 50);
    EXPECT_EQ(alice.inLevels.size(), 5u);

    bob.calls.StopAudioTransmite("alice");
    pump([&] { return !alice.ends.isEmpty(); });
    EXPECT_EQ(alice.ends, QStringList{"bob:stop"});
    EXPECT_EQ(bob.ends, QStringList{"alice:stopped"});
    EXPECT_TRUE(alice.devicesClosed());
    EXPECT_TRUE(bob.devicesClosed());
    EXPECT_EQ(alice.calls.AudioCount(), 0);
    EXPECT_EQ(bob.host.Transmitters().Count(), 0);
    EXPECT_FALSE(bob.host.closedBoxes.empty());
}

TEST_F(AudioCall, WithoutADirectLinkVoiceGoesThroughTheRelay)
{
    world.directLinks = false;
    connect(alice, bob);
    alice.devices.Speak(tone(1600));
    pump([&] { return !bob.devices.audio->played.empty(); });
    EXPECT_EQ(bob.devices.audio->played.size(), 1600u);
    EXPECT_EQ(alice.host.boxFramesSent, 0);
}

TEST_F(AudioCall, VoiceAndAnswersFromAnyoneButThePeerAreIgnored)
{
    const QByteArray block = TGsmCodec().Encode(tone(1600).data(), 1600);
    // Every check below follows the refused frames with a legitimate one on the same relay to Bob, which hands frames
    // over in order: once the legitimate one shows, the refused ones were handled before it.
    // No call at all: Carol's voice plays nowhere.
    carol.host.SendServerFrame(MediaFrame(code::AudioData, "bob", block));
    alice.calls.RequestAudioTransmite("bob");
    pump([&] { return !bob.requests.isEmpty(); });
    ASSERT_EQ(bob.requests, QStringList{"alice"});
    EXPECT_TRUE(bob.devices.audio->played.empty());
    EXPECT_TRUE(bob.outLevels.empty());
    bob.calls.AcceptAudioTransmite("alice");
    pump([&] { return !alice.connected.isEmpty(); });
    ASSERT_TRUE(bob.calls.FindAudio("alice") && bob.calls.FindAudio("alice")->Connected);

    const size_t before = bob.devices.audio->played.size();
    // Carol pushes voice, a connection notice and an acceptance at Bob's call with Alice; then Alice's own voice.
    carol.host.SendServerFrame(MediaFrame(code::AudioData, "bob", block));
    carol.host.SendServerFrame(MediaFrame(code::AudioResponse, "bob", U8(1)));
    carol.host.SendServerFrame(MediaFrame(code::AudioConnected, "bob", U32(500)));
    alice.host.SendServerFrame(MediaFrame(code::AudioData, "bob", block));
    pump([&] { return bob.devices.audio->played.size() >= before + 1600; });
    EXPECT_EQ(bob.devices.audio->played.size(), before + 1600) << "only Alice's voice plays";
    EXPECT_EQ(bob.calls.AudioCount(), 1);
    EXPECT_TRUE(bob.responses.filter("carol").isEmpty());
    EXPECT_TRUE(bob.connected.filter("carol").isEmpty()) << "Carol's connection notice reaches no call";

    // A peer's voice frame of the wrong size is not decoded; the whole one after it is.
    alice.host.SendServerFrame(MediaFrame(code::AudioData, "bob", block.left(100)));
    alice.host.SendServerFrame(MediaFrame(code::AudioData, "bob", block));
    pump([&] { return bob.devices.audio->played.size() >= before + 3200; });
    EXPECT_EQ(bob.devices.audio->played.size(), before + 3200);
}

TEST_F(AudioCall, AcceptingOneCallEndsTheOthersOfItsKind)
{
    alice.calls.RequestAudioTransmite("bob");
    carol.calls.RequestAudioTransmite("bob");
    pump([&] { return bob.requests.size() == 2; });
    bob.calls.AcceptAudioTransmite("alice");
    pump([&] { return !carol.responses.isEmpty() && !alice.connected.isEmpty(); });
    EXPECT_EQ(carol.responses, QStringList{"bob:no"});
    EXPECT_EQ(carol.calls.AudioCount(), 0);
    EXPECT_EQ(bob.calls.AudioCount(), 1);
    EXPECT_TRUE(bob.calls.FindAudio("ALICE")); // names compare without case

    // Alice, in a call with Bob, also asked Carol; Bob's acceptance... Alice's own new call is accepted by Carol:
    // the running call with Bob ends with a stop.
    alice.calls.RequestAudioTransmite("carol");
    pump([&] { return !carol.requests.isEmpty(); });
    carol.calls.AcceptAudioTransmite("alice");
    pump([&] { return !bob.ends.isEmpty(); });
    EXPECT_EQ(bob.ends, QStringList{"alice:stop"});
    EXPECT_TRUE(bob.devicesClosed());
    EXPECT_EQ(alice.calls.AudioCount(), 1);
    EXPECT_TRUE(alice.calls.FindAudio("carol"));
}

TEST_F(AudioCall, EveryEndOfACallClosesMicrophoneAndSpeaker)
{
    const struct
    {
        const char *what;
        std::function<void(AudioCall &)> end;
    } endings[] = {
        {"stop by the caller", [](AudioCall &t) { t.alice.calls.StopAudioTransmite("bob"); }},
        {"stop by the callee", [](AudioCall &t) { t.bob.calls.StopAudioTransmite("alice"); }},
        {"cancel by the caller", [](AudioCall &t) { t.alice.calls.CancelAudioTransmite("bob"); }},
        {"link lost on both",
         [](AudioCall &t) {
             t.alice.host.Transmitters().Clear();
             t.bob.host.Transmitters().Clear();
         }},
    };
    for (const auto &e : endings) {
        SCOPED_TRACE(e.what);
        connect(alice, bob);
        e.end(*this);
        pump([&] { return alice.devicesClosed() && bob.devicesClosed(); });
        EXPECT_TRUE(alice.devicesClosed());
        EXPECT_TRUE(bob.devicesClosed());
        alice.calls.StopAudioTransmite("bob");
        bob.calls.StopAudioTransmite("alice");
        pump({}, 30);
        alice.requests.clear();
        bob.requests.clear();
        alice.connected.clear();
        bob.connected.clear();
    }

    // A refused call never opened anything.
    alice.calls.RequestAudioTransmite("carol");
    pump([&] { return !carol.requests.isEmpty(); });
    carol.calls.RefuseAudioTransmite("alice");
    pump([&] { return !alice.responses.filter("carol").isEmpty(); });
    EXPECT_EQ(carol.devices.audio->opened, 0);
    EXPECT_EQ(alice.calls.FindAudio("carol"), nullptr);
}

TEST_F(AudioCall, RequestsNeedALoginAndEndingsOfNoCallDoNothing)
{
    alice.online = false;
    try {
        alice.calls.RequestAudioTransmite("bob");
        FAIL() << "no error";
    } catch (const zam::Exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("必须先登录"));
    }
    alice.calls.CancelAudioTransmite("nobody");
    alice.calls.StopAudioTransmite("nobody");
    alice.calls.RefuseAudioTransmite("nobody");
    alice.calls.AcceptAudioTransmite("nobody");
    EXPECT_EQ(alice.host.serverFramesSent, 0);

    // A blacklisted caller's request makes no call.
    bob.host.blacklist.insert("carol");
    carol.calls.RequestAudioTransmite("bob");
    pump({}, 50);
    EXPECT_TRUE(bob.requests.isEmpty());
    EXPECT_EQ(bob.calls.AudioCount(), 0);
}
