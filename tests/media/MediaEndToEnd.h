/*
 * Logs alice and bob in to one fake server and turns their media callbacks into data a test can
 * check: strings in events, and images, levels, sizes and cursor positions in members of their
 * own. login() builds a side in a fixed order, settings, client, protocol parts, callbacks, media
 * calls and then the login itself, and waits for the friend list. TearDown takes each side apart
 * with the media calls first. Carol only gets an account: side c stays empty until a test logs it
 * in.
 */
#pragma once

// Two real clients logged in to the messaging fake, each with the program's own media calls (TShellMedia, the
// client's media methods) over fake devices: negotiation on the server link, the calls' boxes for the streams.

#include "FakeMediaDevices.h"
#include "FakeServer.h"
#include "ProxyProcess.h"
#include "common/TestUtil.h"
#include "settings/SettingsFixture.h"

#include "app/shell/ShellMedia.h"
#include "client/assembly/ProtocolParts.h"
#include "client/core/ZamtrelClient.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

// One user of the test: a real client, its media calls, its fake devices and what its events reported.
struct Side
{
    std::unique_ptr<TZamtrelClient> client;
    // Valid until media is reset, since it points into what media owns.
    FakeMediaDevices *devices = nullptr; // owned by media
    std::unique_ptr<zam::app::TShellMedia> media;
    // login() waits for this to leave zero, so it doubles as the sign that the login is complete.
    int friendLists = 0;
    QStringList events;
    QStringList videoLinks; // "peer:send big:receive big" of each video connected event
    std::vector<int> inLevels, outLevels;
    std::vector<QImage> videoReceived;
    int videoCaptured = 0;
    struct Picture
    {
        QRect area;
        QImage image;
    };
    std::vector<Picture> screens;
    QSize screenSize;
    std::vector<QPoint> cursors;
};

class MediaEndToEnd : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        ASSERT_TRUE(fake.isRunning());
        for (const char *n : {"alice", "bob", "carol"})
            ASSERT_TRUE(fake.command({{"cmd", "add_user"}, {"login", n}, {"password", "pw"}}).value("ok").toBool());
        login(a, "alice");
        login(b, "bob");
    }
    void TearDown() override
    {
        // Side c may never have logged in; resetting an empty pointer does nothing. media was
        // built on a reference to the client, so it goes first.
        for (Side *s : {&a, &b, &c}) {
            s->media.reset();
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
        // The clients run on one machine, so each needs a listening port of its own.
        settings->SetMainListenPort(ProxyProcess::freePort());
        settings->SetUsePort80(false);
        settings->SetUsePort443(false);
        s.client = std::make_unique<TZamtrelClient>(std::move(settings), false);
        // Assembled as the program assembles it: the protocol parts, then the media calls.
        TZamtrelProtocolParts::Attach(*s.client);
        watch(s);
        auto devices = std::make_unique<FakeMediaDevices>();
        // The raw pointer has to be taken before the move below, which leaves devices empty.
        s.devices = devices.get();
        s.media = std::make_unique<zam::app::TShellMedia>(*s.client, std::move(devices));
        s.client->Login(name, "pw", 1, {});
        ASSERT_TRUE(zamtest::waitFor([&] { return s.friendLists > 0; }, 20000)) << fake.log().toStdString();
    }

    static void watch(Side &s)
    {
        TZamtrelClient &c = *s.client;
        // note is copied into the callbacks, since they outlive this function. It refers to the
        // Side itself, which must therefore stay in place as long as its client can fire events.
        auto note = [&s](const QString &what) { s.events << what; };
        c.OnGettedFriendList = [&s](QObject *) { ++s.friendLists; };
        c.OnGettedAudioTransmiteRequest = [note](QObject *, const QString &n) { note("request:" + n); };
        c.OnGettedAudioTransmiteConnectted = [note](QObject *, const QString &n) { note("connected:" + n); };
        c.OnGettedStopAudioTransmite = [note](QObject *, const QString &n, bool) { note("stop:" + n); };
        c.OnCalculatedWaveInVolume = [&s](QObject *, const QString &, int v) { s.inLevels.push_back(v); };
        c.OnCalculatedWaveOutVolume = [&s](QObject *, const QString &, int v) { s.outLevels.push_back(v); };

        c.OnGettedVideoTransmiteRequest = [note](QObject *, const QString &n) { note("video:" + n); };
        c.OnGettedVideoTransmiteResponse = [note](QObject *, const QString &n, bool y) {
            note(QString("video-answer:%1:%2").arg(n).arg(y));
        };
        c.OnGettedVideoTransmiteConnectted = [note, &s](QObject *, const QString &n, bool sendBig, bool recvBig) {
            // A bool is written as 1 or 0: sending big to bob and receiving small from him gives
            // bob:1:0.
            s.videoLinks << QString("%1:%2:%3").arg(n).arg(sendBig).arg(recvBig);
            note("video-connected:" + n);
        };
        c.OnGettedStopVideoTransmite = [note](QObject *, const QString &n, bool) { note("video-stop:" + n); };
        c.OnReceivedVideoImage = [&s](QObject *, const QString &, const QImage &i) { s.videoReceived.push_back(i); };
        c.OnCapturedVideoImage = [&s](QObject *, const QString &, const QImage &) { ++s.videoCaptured; };

        c.OnGettedRemoteControlTransmiteRequest = [note](QObject *, const QString &n) { note("rc:" + n); };
        c.OnGettedRemoteControlTransmiteConnectted = [note](QObject *, const QString &n) { note("rc-connected:" + n); };
        c.OnGettedRemoteControlTransmiteControlRequest = [note](QObject *, const QString &n) {
            note("control-request:" + n);
        };
        c.OnGettedRemoteControlTransmiteControlResponse = [note](QObject *, const QString &n, bool y) {
            note(QString("control-answer:%1:%2").arg(n).arg(y));
        };
        c.OnGettedRemoteControlTransmiteBeControlResponse = [note](QObject *, const QString &n, bool g) {
            note(QString("grant:%1:%2").arg(n).arg(g));
        };
        c.OnGettedStopRemoteControlTransmite = [note](QObject *, const QString &n, bool) { note("rc-stop:" + n); };
        c.OnGettedRemoteControlTransmiteScreenSize = [&s](QObject *, const QString &, int w, int h) {
            s.screenSize = QSize(w, h);
        };
        c.OnGettedRemoteControlTransmiteScreenImage = [&s](QObject *, const QString &, int l, int t, int w, int h,
                                                           const QPoint &, const QImage &img) {
            // A QImage can borrow its pixels from an outside buffer, so a deep copy is kept for
            // checks made after the callback returns.
            s.screens.push_back({QRect(l, t, w, h), img.copy()});
        };
        c.OnGettedRemoteControlTransmiteCursorPos = [&s](QObject *, const QString &, const QPoint &p) {
            s.cursors.push_back(p);
        };
    }

    int relayed(int code)
    {
        // Each comparison adds 1 or 0: if the fake lists codes 5, 7 and 5, relayed(5) gives 2 and
        // relayed(6) gives 0.
        int n = 0;
        for (const auto &v : fake.command({{"cmd", "media_relayed"}}).value("relayed").toArray())
            n += v.toObject().value("code").toInt() == code;
        return n;
    }

    // Declared before the sides, so the server is destroyed after them.
    zamtest::FakeServer fake;
    Side a, b, c;
};
