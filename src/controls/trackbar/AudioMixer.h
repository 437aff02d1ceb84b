#pragma once

#include <functional>
#include <memory>
#include <optional>

// The sound card's mixer as the volume controls need it: the volume of the playback line (the master volume) and
// of the recording line (the microphone), each with its left and right channel and its mute state, and a report
// when someone else changes them. The desktop's mixer is reached through PulseAudio (PipeWire answers it on
// Debian's desktop); tests give the controls a fake.
namespace zam {

enum class MixerLine { Playback, Recording };

// Channel values 0..65535; -1 where the line has no such channel or no mute control.
struct MixerVolume
{
    int Left = -1;
    int Right = -1;
    int Muted = -1;
    friend bool operator==(const MixerVolume &, const MixerVolume &) = default;
};

class IAudioMixer
{
public:
    virtual ~IAudioMixer() = default;
    // False when there is no mixer (no sound server): reads give nothing, writes fail.
    virtual bool IsAvailable() const = 0;
    virtual std::optional<MixerVolume> GetVolume(MixerLine line) = 0;
    // Channels given as -1 keep their value; Muted -1 leaves the mute state alone. False on failure.
    virtual bool SetVolume(MixerLine line, const MixerVolume &volume) = 0;

    // Called on the main thread after the mixer changed (by us or by anyone else).
    std::function<void()> OnMixerChange;
};

// The desktop's mixer; a mixer that is not available when no sound server answers.
std::unique_ptr<IAudioMixer> CreateSystemMixer();

// The master volume (left channel of the playback line): 0 without a mixer. Raises zam::Exception
// "GetControlDetails Error" when a mixer is there but cannot be read.
unsigned GetMasterVolume(IAudioMixer &mixer);
// Both channels of the playback line; raises "SetControlDetails Error" when the write fails.
void SetMasterVolume(IAudioMixer &mixer, unsigned short Value);

} // namespace zam
