// The volume controls against a mixer: they show its values, write the thumb's value, show changes made
// elsewhere without writing them back, and live without a mixer.
#include "FakeAudioMixer.h"

#include "controls/trackbar/ZamtrelVolumeControls.h"

#include "base/Exception.h"
#include "common/TestUtil.h"

#include <gtest/gtest.h>

using namespace zam;

TEST(MasterVolume, ShowsWritesAndFollowsTheMixer)
{
    auto owned = std::make_unique<FakeAudioMixer>();
    // The control takes ownership of the mixer below. Moving the unique_ptr leaves the object
    // where it is, so this reference stays valid as long as the control lives.
    FakeAudioMixer &mixer = *owned;
    TZamtrelMasterVolumeControl control(nullptr, std::move(owned));
    EXPECT_EQ(control.Position(), 30000);
    // Showing the mixer's value at construction must not count as a change by the user.
    EXPECT_TRUE(mixer.Writes.isEmpty());

    control.SetPosition(40000);
    ASSERT_EQ(mixer.Writes.size(), 1);
    EXPECT_EQ(mixer.Writes[0].first, MixerLine::Playback);
    // Both channels get the thumb's value. The -1 for mute means "leave as it is": the fake
    // applies only fields that are 0 or more.
    EXPECT_EQ(mixer.Writes[0].second, (MixerVolume{40000, 40000, -1}));

    mixer.ChangeElsewhere(MixerLine::Playback, {12345, 12345, 0});
    // ChangeElsewhere calls OnMixerChange directly, so the new position can be checked without
    // waiting.
    EXPECT_EQ(control.Position(), 12345);
    EXPECT_EQ(mixer.Writes.size(), 1); // not written back

    mixer.FailWrites = true;
    EXPECT_NO_THROW(control.SetPosition(100));
    // The thumb stays where it was put although the write failed and the mixer still holds 12345.
    EXPECT_EQ(control.Position(), 100);
}

TEST(MasterVolume, NoMixerShowsZeroAndWritesFailSilently)
{
    auto owned = std::make_unique<FakeAudioMixer>();
    owned->Available = false;
    FakeAudioMixer &mixer = *owned;
    TZamtrelMasterVolumeControl control(nullptr, std::move(owned));
    EXPECT_EQ(control.Position(), 0);
    EXPECT_NO_THROW(control.SetPosition(500));
    // Reading an unavailable mixer gives 0, while writing to it raises. A mixer that is available
    // but fails to read raises too, as the next test shows.
    EXPECT_EQ(GetMasterVolume(mixer), 0u);
    EXPECT_THROW(SetMasterVolume(mixer, 5), Exception);
}

TEST(MasterVolume, RoutinesRaiseTheirTexts)
{
    FakeAudioMixer mixer;
    mixer.FailReads = true;
    try {
        GetMasterVolume(mixer);
        // Reached only when the call above did not throw.
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "GetControlDetails Error");
    }
    mixer.FailWrites = true;
    try {
        SetMasterVolume(mixer, 1);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "SetControlDetails Error");
    }
}

TEST(MicrophoneVolume, MeanOfChannelsAndMuteWrittenBackUnchanged)
{
    auto owned = std::make_unique<FakeAudioMixer>();
    FakeAudioMixer &mixer = *owned;
    TZamtrelMicrophoneVolumeControl control(nullptr, std::move(owned));
    EXPECT_EQ(control.Position(), 30000); // (20000 + 40000) / 2
    EXPECT_EQ(control.Muted(), 1);
    control.SetPosition(50000);
    ASSERT_EQ(mixer.Writes.size(), 1);
    EXPECT_EQ(mixer.Writes[0].first, MixerLine::Recording);
    // Unlike the master control, which sends -1, this one sends back the mute value it read, here
    // 1.
    EXPECT_EQ(mixer.Writes[0].second, (MixerVolume{50000, 50000, 1}));

    struct Case
    {
        MixerVolume line;
        int position;
    };
    // A channel of -1 is absent and stays out of the mean: {7000, -1} gives 7000, not half of it.
    const Case cases[] = {{{1000, 3000, 0}, 2000}, {{7000, -1, -1}, 7000}, {{-1, 9000, -1}, 9000}};
    for (const Case &c : cases) {
        mixer.ChangeElsewhere(MixerLine::Recording, c.line);
        EXPECT_EQ(control.Position(), c.position);
        EXPECT_EQ(control.Muted(), c.line.Muted);
    }
    // Still the one write from SetPosition: none of the three outside changes was echoed.
    EXPECT_EQ(mixer.Writes.size(), 1);
}

TEST(SystemMixer, WithoutSoundServerItIsUnavailableAndHarmless)
{
    // A server address where nothing listens: the mixer says so at once instead of hanging or starting one.
    const QByteArray old = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/zamtrel-test-pulse");
    {
        // The inner scope destroys the mixer and the control before the environment variable is
        // restored.
        auto mixer = CreateSystemMixer();
        EXPECT_FALSE(mixer->IsAvailable());
        EXPECT_FALSE(mixer->GetVolume(MixerLine::Playback).has_value());
        EXPECT_FALSE(mixer->SetVolume(MixerLine::Recording, {1, 1, -1}));
        EXPECT_EQ(GetMasterVolume(*mixer), 0u);
        TZamtrelMasterVolumeControl control;
        EXPECT_EQ(control.Position(), 0);
    }
    // qgetenv returns an empty array for an unset variable, so an empty old value means removing
    // it again.
    if (old.isEmpty())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", old);
}
