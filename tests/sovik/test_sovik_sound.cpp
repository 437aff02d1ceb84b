// The wizard's sound on a real sound server: a private PulseAudio with a null sink as the speaker and a source
// remapped from the sink's monitor as the microphone, so what the speaker plays the microphone hears.
#include "common/TestUtil.h"

#include "base/Exception.h"
#include "sovik/QtMediaDevices.h"
#include "sovik/SovikForm.h"

#include <QPushButton>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using zam::sovik::QtMediaDevices;

namespace {

// googletest builds a new fixture for each test, so each test starts a server of its own in its
// own temporary directory. A fatal failure in SetUp keeps the test body from running, but TearDown
// still follows.
class SoundServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once. The server is then still NotRunning, so TearDown
        // has nothing to stop.
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty())
            GTEST_SKIP() << "no pulseaudio";
        socket = dir.path() + "/native";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Home, runtime and state directories all lie in the temporary directory, which keeps this
        // server apart from a PulseAudio the user already runs.
        env.insert("HOME", dir.path());
        env.insert("XDG_RUNTIME_DIR", dir.path());
        env.insert("PULSE_RUNTIME_PATH", dir.path() + "/pulse");
        env.insert("PULSE_STATE_PATH", dir.path() + "/state");
        server.setProcessEnvironment(env);
        server.setProcessChannelMode(QProcess::MergedChannels);
        // With -n no default script is loaded, so the modules named here are the only ones. The
        // sink comes before the remapped source because the source's master is the sink's monitor.
        // Staying in the foreground keeps the server a child that terminate() reaches, and
        // anonymous access admits clients that run under another HOME and have no matching cookie.
        server.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                    "--disable-shm=yes", "--load=module-null-sink sink_name=zamspeaker",
                                    "--load=module-remap-source "
                                    "master=zamspeaker.monitor source_name=zammic",
                                    "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket});
        ASSERT_TRUE(server.waitForStarted(5000));
        ASSERT_TRUE(zamtest::waitFor([&] { return QFile::exists(socket); }, 15000)) << server.readAll().constData();
        // Qt's sound engine connects once, on first use, and never retries: the server must answer before that.
        ASSERT_TRUE(zamtest::waitFor([&] { return serverAnswers(); }, 20000)) << server.readAll().constData();
        // This changes the test process itself and must come before the first QtMediaDevices. The
        // pactl helpers set the variable for their child processes on their own, since
        // serverAnswers() runs before this line.
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        // Each poll asks a fresh QtMediaDevices. The tests use device positions right away, so the
        // list has to be filled before their bodies start.
        ASSERT_TRUE(zamtest::waitFor([] { return !QtMediaDevices().Microphones().isEmpty(); }, 15000));
    }

    void TearDown() override
    {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished(5000);
        }
    }

    bool serverAnswers()
    {
        QProcess pactl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", "unix:" + socket);
        pactl.setProcessEnvironment(env);
        pactl.start("pactl", {"info"});
        // A pactl that cannot start, hangs for five seconds, crashes or is refused counts as no
        // answer, and the caller's waitFor asks again.
        return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
    }

    // Streams the server has open, as "sink-inputs" or "source-outputs".
    int streams(const char *kind)
    {
        QProcess pactl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", "unix:" + socket);
        pactl.setProcessEnvironment(env);
        pactl.start("pactl", {"list", "short", kind});
        pactl.waitForFinished(5000);
        // The output ends in a newline, so splitting leaves an empty last piece: "a\nb\n" gives
        // three pieces and counts 2. No output counts 0.
        const QList<QByteArray> lines = pactl.readAllStandardOutput().split('\n');
        return int(std::count_if(lines.begin(), lines.end(), [](const QByteArray &l) { return !l.isEmpty(); }));
    }

    // Declared before the process so that it is destroyed after it: the directory goes away once
    // the server no longer uses it.
    QTemporaryDir dir;
    QString socket;
    QProcess server;
};

} // namespace

TEST_F(SoundServer, ListsInputsAndOutputsSeparately)
{
    QtMediaDevices devices;
    const auto mics = devices.Microphones();
    const auto speakers = devices.Speakers();
    ASSERT_EQ(speakers.size(), 1);
    EXPECT_EQ(speakers[0].id, "zamspeaker");
    EXPECT_TRUE(speakers[0].isDefault);
    ASSERT_FALSE(mics.isEmpty());
    EXPECT_TRUE(mics[0].isDefault) << "the default input comes first";
    // The comparison is with the whole id, so the sink's monitor, zamspeaker.monitor, may be
    // listed here without failing the test.
    for (const auto &m : mics)
        EXPECT_NE(m.id, "zamspeaker") << "an output is not listed as an input";
}

TEST_F(SoundServer, TestSoundPlaysUntilStoppedAndTheMicrophoneHearsIt)
{
    QtMediaDevices devices;
    const auto mics = devices.Microphones();
    const auto found =
        std::find_if(mics.begin(), mics.end(), [](const zam::sovik::MediaDevice &d) { return d.id == "zammic"; });
    ASSERT_NE(found, mics.end());
    // Devices are passed by their position in the list, so the place where the id was found is the
    // argument StartLoopback needs.
    const int mic = int(found - mics.begin());
    int started = 0, stopped = 0;
    // The start values are the opposite of what the waits below look for, so neither wait can pass
    // before InputLevel has reported.
    double loudest = 0, last = 1;
    QObject::connect(&devices, &QtMediaDevices::TestSoundStarted, [&] { ++started; });
    QObject::connect(&devices, &QtMediaDevices::TestSoundStopped, [&] { ++stopped; });
    QObject::connect(&devices, &QtMediaDevices::InputLevel, [&](double l, double r) {
        loudest = std::max({loudest, l, r});
        last = std::max(l, r);
    });

    devices.StartLoopback(mic, -1); // listen only: the echo would feed itself
    ASSERT_TRUE(devices.LoopbackRunning());
    devices.StartTestSound(0);
    EXPECT_TRUE(devices.TestSoundPlaying());
    // Nothing runs the event loop between the call and this check, so the signal has to be emitted
    // inside StartTestSound. The same holds for the stop below.
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(zamtest::waitFor([&] { return loudest > 0.2; })) << "heard " << loudest;
    // It keeps playing past the end of one round of the tone.
    QTest::qWait(2000);
    EXPECT_TRUE(devices.TestSoundPlaying());
    EXPECT_EQ(stopped, 0);

    devices.StopTestSound();
    EXPECT_EQ(stopped, 1);
    // Sound already in the buffers can still arrive after the stop, so the level is polled until
    // it falls.
    EXPECT_TRUE(zamtest::waitFor([&] { return last < 0.01; })) << "still hearing " << last;
    devices.StopLoopback();
}

TEST_F(SoundServer, LoopbackPlayerStopsWithTheMicrophone)
{
    QtMediaDevices devices;
    // The remapped microphone itself records from the monitor.
    const int recorders = streams("source-outputs");
    devices.StartLoopback(0, 0);
    // Counts are relative to the baseline: with one recorder before the start, two are expected
    // now. Polling is needed because streams appear on the server some time after the call.
    EXPECT_TRUE(zamtest::waitFor(
        [&] { return streams("sink-inputs") == 1 && streams("source-outputs") == recorders + 1; }))
        << streams("sink-inputs") << " players, " << streams("source-outputs") << " recorders";
    devices.StopLoopback();
    EXPECT_FALSE(devices.LoopbackRunning());
    EXPECT_TRUE(
        zamtest::waitFor([&] { return streams("sink-inputs") == 0 && streams("source-outputs") == recorders; }))
        << streams("sink-inputs") << " players, " << streams("source-outputs") << " recorders left";
}

TEST_F(SoundServer, UnknownDevicesAreRefusedWithAText)
{
    QtMediaDevices devices;
    // One index lies below the range and one beyond it. As a speaker for the loopback -1 is
    // accepted, as used above, but as a microphone it must throw.
    for (int bad : {-1, 5}) {
        EXPECT_THROW(devices.StartTestSound(bad), zam::Exception);
        EXPECT_THROW(devices.StartLoopback(bad, 0), zam::Exception);
        EXPECT_THROW(devices.StartPreview(bad, nullptr), zam::Exception);
    }
    // A refused start must leave nothing half open behind it.
    EXPECT_FALSE(devices.TestSoundPlaying());
    EXPECT_FALSE(devices.LoopbackRunning());
    EXPECT_FALSE(devices.CameraOpen());
}

TEST_F(SoundServer, WizardOnTheRealDevices)
{
    QtMediaDevices devices;
    zam::sovik::TSovikForm form(devices, QString());
    QStringList messages;
    // Collecting the texts lets the last check prove that the whole walk produced exactly one
    // message, the one about the missing camera.
    form.SetMessageReport([&](QWidget *, zam::sovik::TSovikForm::MessageKind, const QString &, const QString &text) {
        messages << text;
    });
    auto *next = form.findChild<QPushButton *>("BTNext");
    auto *test = form.findChild<QPushButton *>("BTTestSpeaker");
    // No camera here: the camera pages are skipped with a message.
    next->click();
    ASSERT_EQ(form.PageIndex(), zam::sovik::TSovikForm::AudioSetAttension);
    next->click();
    next->click();
    ASSERT_EQ(form.PageIndex(), zam::sovik::TSovikForm::TestSpeaker);
    test->click();
    EXPECT_TRUE(devices.TestSoundPlaying());
    EXPECT_EQ(test->text(), form.Texts().StopStr);
    // Leaving the speaker page must stop the tone and give the button its first caption back, and
    // entering the microphone page starts the loopback. The next click leaves that page and must
    // end the loopback.
    next->click();
    EXPECT_FALSE(devices.TestSoundPlaying());
    EXPECT_EQ(test->text(), form.Texts().TestSpeaker);
    EXPECT_TRUE(devices.LoopbackRunning());
    next->click();
    EXPECT_FALSE(devices.LoopbackRunning());
    EXPECT_EQ(messages, QStringList{form.Texts().NoVideoDevice});
}
