#include "FakeMediaDevices.h"
#include "FakeServer.h"
#include "ProxyProcess.h"
#include "common/TestUtil.h"
#include "settings/SettingsFixture.h"

#include "client/core/ZamtrelClient.h"
#include "client/media/AudioTransmitter.h"
#include "client/media/ClientMediaHost.h"
#include "client/media/MediaCalls.h"
#include "client/media/RemoteControlTransmitter.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace zam;
using namespace zam::media;
using zamtest::FakeServer;
using zamtest::waitFor;

namespace {

// A real client logged in to the messaging fake, with the media calls on top and fake devices.
struct Side
{
    std::unique_ptr<TZamtrelClient> client;
    std::unique_ptr<TClientMediaHost> host;
    FakeMediaDevices devices;
    std::unique_ptr<TMediaCalls> calls;
    int friendLists = 0;
    QStringList events;
    std::vector<int> inLevels, outLevels;
};

std::vector<int16_t> tone(int samples)
{
    std::vector<int16_t> out(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        out[size_t(i)] = int16_t(9000 * std::sin(2 * std::numbers::pi * 440 * i / 8000.0));
    return out;
}

} // namespace

// Two real clients through the messaging fake: negotiation on the server link, the call's box for the stream.
class MediaEndToEnd : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        ASSERT_TRUE(fake.isRunning());
        for (const char *n : {"alice", "bob"})
            ASSERT_TRUE(fake.command({{"cmd", "add_user"}, {"login", n}, {"password", "pw"}}).value("ok").toBool());
        login(a, "alice");
        login(b, "bob");
    }
    void TearDown() override
    {
        for (Side *s : {&a, &b}) {
            s->calls.reset();
            s->host.reset();
            s->client.reset();
        }
        SettingsFixture::TearDown();
    }

    void login(Side &s, const QString &name)
    {
        auto settings = makeSettings();
        settings->LoadClientConfig();
        settings->SetLoginServerAddress("127.0.0.1");
        settings->SetLoginServerPort(fake.port());
        settings->SetMainListenPort(ProxyProcess::freePort());
        settings->SetUsePort80(false);
        settings->SetUsePort443(false);
        s.client = std::make_unique<TZamtrelClient>(std::move(settings), false);
        TZamtrelClient &c = *s.client;
        c.OnGettedFriendList = [&s](QObject *) { ++s.friendLists; };
        c.OnGettedAudioTransmiteRequest = [&s](QObject *, const QString &n) { s.events << "request:" + n; };
        c.OnGettedAudioTransmiteConnectted = [&s](QObject *, const QString &n) { s.events << "connected:" + n; };
        c.OnGettedStopAudioTransmite = [&s](QObject *, const QString &n, bool) { s.events << "stop:" + n; };
        c.OnGettedRemoteControlTransmiteRequest = [&s](QObject *, const QString &n) { s.events << "rc:" + n; };
        c.OnGettedRemoteControlTransmiteBeControlResponse = [&s](QObject *, const QString &n, bool g) {
            s.events << QString("grant:%1:%2").arg(n).arg(g);
        };
        c.OnCalculatedWaveInVolume = [&s](QObject *, const QString &, int v) { s.inLevels.push_back(v); };
        c.OnCalculatedWaveOutVolume = [&s](QObject *, const QString &, int v) { s.outLevels.push_back(v); };
        s.host = std::make_unique<TClientMediaHost>(c);
        s.calls = std::make_unique<TMediaCalls>(*s.host, s.devices, [&c] { return c.Online(); });
        c.Login(name, "pw", 1, {});
        ASSERT_TRUE(waitFor([&] { return s.friendLists > 0; }, 20000)) << fake.log().toStdString();
    }

    int relayed(int code)
    {
        int n = 0;
        for (const auto &v : fake.command({{"cmd", "media_relayed"}}).value("relayed").toArray())
            n += v.toObject().value("code").toInt() == code;
        return n;
    }

    FakeServer fake;
    Side a, b;
};

TEST_F(MediaEndToEnd, VoiceCallThroughTheServer)
{
    a.calls->RequestAudioTransmite("bob");
    ASSERT_TRUE(waitFor([&] { return b.events.contains("request:alice"); }));
    b.calls->AcceptAudioTransmite("alice");
    ASSERT_TRUE(waitFor([&] { return a.events.contains("connected:bob") && b.events.contains("connected:alice"); }));
    EXPECT_TRUE(a.devices.audio->inputOpen);
    EXPECT_TRUE(b.devices.audio->outputOpen);

    a.devices.Speak(tone(3 * 1600));
    ASSERT_TRUE(waitFor([&] { return b.devices.audio->played.size() >= 3 * 1600; }, 10000));
    EXPECT_EQ(a.inLevels.size(), 3u);
    EXPECT_EQ(b.outLevels.size(), 3u);
    EXPECT_GT(b.outLevels.back(), 20000);

    b.calls->StopAudioTransmite("alice");
    ASSERT_TRUE(waitFor([&] { return a.events.contains("stop:bob"); }));
    EXPECT_FALSE(a.devices.audio->inputOpen || a.devices.audio->outputOpen);
    EXPECT_FALSE(b.devices.audio->inputOpen || b.devices.audio->outputOpen);
    EXPECT_EQ(relayed('G'), 1);
    EXPECT_EQ(relayed('H'), 1);
    EXPECT_EQ(relayed('K'), 1);
    EXPECT_EQ(relayed('J'), 1);
}

TEST_F(MediaEndToEnd, AGrantFrameFromTheViewerGrantsNothing)
{
    a.calls->RequestRemoteControlTransmite("bob");
    ASSERT_TRUE(waitFor([&] { return b.events.contains("rc:alice"); }));
    b.calls->AcceptRemoteControlTransmite("alice");
    ASSERT_TRUE(waitFor([&] { return a.calls->FindRemote("bob") && a.calls->FindRemote("bob")->Connected; }));
    // Bob's client sends the be-controlled answer itself, as a hostile viewer would.
    b.calls->FindRemote("alice")->SendBeControlResponse(true);
    ASSERT_TRUE(waitFor([&] { return a.events.contains("grant:bob:1"); }));
    EXPECT_FALSE(a.calls->FindRemote("bob")->ControlGranted());
    EXPECT_FALSE(b.calls->FindRemote("alice")->ControlGranted());
    EXPECT_EQ(relayed(225), 1);
}
