/*
 * Reads and writes the master volume through whichever mixer the caller passes in, turning a
 * failed read or write into an exception.
 */
#include "controls/trackbar/AudioMixer.h"

#include "base/Exception.h"

namespace zam {

unsigned GetMasterVolume(IAudioMixer &mixer)
{
    if (!mixer.IsAvailable())
        return 0;
    const std::optional<MixerVolume> v = mixer.GetVolume(MixerLine::Playback);
    if (!v)
        throw Exception(QStringLiteral("GetControlDetails Error"));
    // Falls back to the right channel; with both at -1 the result is 0.
    return unsigned(qMax(0, v->Left >= 0 ? v->Left : v->Right));
}

void SetMasterVolume(IAudioMixer &mixer, unsigned short Value)
{
    if (!mixer.SetVolume(MixerLine::Playback, MixerVolume{Value, Value, -1}))
        throw Exception(QStringLiteral("SetControlDetails Error"));
}

} // namespace zam
