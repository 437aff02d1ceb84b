/*
 * Lets media calls run between clients that meet on a shared RelayWorld instead of a server link.
 * Each client joins a relay host, fake devices and the call logic, and files what the host's
 * events report in lists. A test starts a call, turns the event loop with pump() until the
 * expected entry shows up, and can feed tone() to the fake microphone.
 */
#pragma once

#include "FakeMediaDevices.h"
#include "RelayMediaHost.h"

#include "client/media/MediaCalls.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRect>

#include <cmath>
#include <functional>
#include <numbers>

using zam::media::TMediaCalls;

// Runs the event loop until the condition holds or the time is up: generous, since a passing wait returns as soon as
// it holds and CI runs many tests at once; a wait for nothing to happen gives its own short time.
inline void pump(
    const std::function<bool()> &until = [] { return false; }, int ms = 15000)
{
    // The condition is tested before each pass, so one that already holds returns without handling
    // an event. Nothing tells the caller whether time ran out: the condition has to be checked
    // again afterwards.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !(until && until()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline std::vector<int16_t> tone(int samples)
{
    std::vector<int16_t> out(static_cast<size_t>(samples));
    // A 440 Hz sine at 8000 samples a second, so tone(160) lasts 20 ms. The peak of 9000 stays
    // well inside int16_t; sample 0 is 0 and sample 5 is 8889. The count must not be negative, as
    // it becomes a vector size.
    for (int i = 0; i < samples; ++i)
        out[size_t(i)] = int16_t(9000 * std::sin(2 * std::numbers::pi * 440 * i / 8000.0));
    return out;
}

// One client of the test: a host on the relay, its fake devices, its calls, and what its events reported.
struct Client
{
    // Members are built in declaration order, so host and devices exist before calls takes them,
    // and go after it. The callbacks hold this, so a Client must stay where it was built. online
    // is read through a lambda, so a later change by the test is seen by calls.
    Client(RelayWorld &world, const QString &login)
        : host(world, login)
        , calls(host, devices, [this] { return online; })
    {
        auto &e = host.events;
        e.OnGettedAudioTransmiteRequest = [this](QObject *, const QString &n) { requests << n; };
        e.OnGettedAudioTransmiteResponse = [this](QObject *, const QString &n, bool a) {
            responses << n + (a ? ":yes" : ":no");
        };
        e.OnGettedCancelAudioTransmite = [this](QObject *, const QString &n) { ends << n + ":cancel"; };
        e.OnGettedStopAudioTransmite = [this](QObject *, const QString &n, bool s) {
            ends << n + (s ? ":stopped" : ":stop");
        };
        e.OnGettedAudioTransmiteConnectted = [this](QObject *, const QString &n) { connected << n; };
        e.OnCalculatedWaveInVolume = [this](QObject *, const QString &, int v) { inLevels.push_back(v); };
        e.OnCalculatedWaveOutVolume = [this](QObject *, const QString &, int v) { outLevels.push_back(v); };
    }
    bool devicesClosed() const { return !devices.audio->inputOpen && !devices.audio->outputOpen; }

    bool online = true;
    RelayMediaHost host;
    FakeMediaDevices devices;
    TMediaCalls calls;
    QStringList requests, responses, ends, connected;
    std::vector<int> inLevels, outLevels;

    // Remote assistance.
    void watchRemote()
    {
        // Remote events go unrecorded until this is called. They share the audio call's lists, so
        // the rc: prefix keeps the two apart: a stop from bob reads rc:bob:stop here and bob:stop
        // there.
        auto &e = host.events;
        e.OnGettedRemoteControlTransmiteRequest = [this](QObject *, const QString &n) { requests << "rc:" + n; };
        e.OnGettedRemoteControlTransmiteConnectted = [this](QObject *, const QString &n) { connected << "rc:" + n; };
        e.OnGettedRemoteControlTransmiteScreenSize = [this](QObject *, const QString &, int w, int h) {
            screenSize = QSize(w, h);
        };
        e.OnGettedRemoteControlTransmiteScreenImage = [this](QObject *, const QString &, int l, int t, int w, int h,
                                                             const QPoint &, const QImage &img) {
            images.push_back({QRect(l, t, w, h), img.copy()});
        };
        e.OnGettedRemoteControlTransmiteBeControlResponse = [this](QObject *, const QString &n, bool a) {
            grants << n + (a ? ":yes" : ":no");
        };
        e.OnGettedStopRemoteControlTransmite = [this](QObject *, const QString &n, bool s) {
            ends << "rc:" + n + (s ? ":stopped" : ":stop");
        };
    }
    struct Picture
    {
        QRect area;
        QImage image;
    };
    std::vector<Picture> images;
    QSize screenSize;
    QStringList grants;
};
