/*
 * Ties a track bar to a mixer line in both directions. A mixer report runs refresh, which asks the
 * derived class's readLine for a value and moves the thumb; a move by the user fires OnChange,
 * which passes the position to writeLine. Since refresh reassigns OnChange on each run, that
 * callback belongs to this class, and a handler set by an owner would be lost.
 */
#include "controls/trackbar/ZamtrelVolumeControls.h"

#include "base/Exception.h"
#include "base/Logging.h"
#include "controls/buttons/ButtonState.h"

namespace zam {

MixerTrackBar::MixerTrackBar(QWidget *parent, std::unique_ptr<IAudioMixer> mixer)
    : TZamtrelTrackBar(parent)
    , m_mixer(mixer ? std::move(mixer) : CreateSystemMixer())
{
    SetMinValue(0);
    SetMaxValue(65535);
}

MixerTrackBar::~MixerTrackBar()
{
    // The callback holds this object's pointer, and the derived readLine is already gone at this
    // point, so it is cut before the mixer itself is destroyed.
    m_mixer->OnMixerChange = nullptr;
}

// Runs from the derived constructors because readLine is still pure virtual while the base
// constructor runs.
void MixerTrackBar::startFollowing()
{
    refresh();
    m_mixer->OnMixerChange = [this] { refresh(); };
}

void MixerTrackBar::refresh()
{
    // The value read from the mixer is shown, never written back.
    OnChange = nullptr;
    if (const std::optional<int> value = readLine())
        SetPosition(*value);
    // Set again even when nothing could be read, so that later thumb moves still reach the mixer.
    OnChange = [this](QObject *) { writeLine(qBound(0, Position(), 65535)); };
}

TZamtrelMasterVolumeControl::TZamtrelMasterVolumeControl(QWidget *parent, std::unique_ptr<IAudioMixer> mixer)
    : MixerTrackBar(parent, std::move(mixer))
{
    startFollowing();
}

QString TZamtrelMasterVolumeControl::CopyRight() const
{
    return ControlCopyRight("master volume control");
}

std::optional<int> TZamtrelMasterVolumeControl::readLine()
{
    try {
        return int(GetMasterVolume(Mixer()));
    } catch (const Exception &e) {
        qCWarning(lcMedia) << "master volume:" << e.message();
        return std::nullopt;
    }
}

void TZamtrelMasterVolumeControl::writeLine(int value)
{
    try {
        SetMasterVolume(Mixer(), static_cast<unsigned short>(value));
    } catch (const Exception &) {
        // The next report of the mixer moves the thumb back to what the mixer has.
    }
}

TZamtrelMicrophoneVolumeControl::TZamtrelMicrophoneVolumeControl(QWidget *parent, std::unique_ptr<IAudioMixer> mixer)
    : MixerTrackBar(parent, std::move(mixer))
{
    startFollowing();
}

QString TZamtrelMicrophoneVolumeControl::CopyRight() const
{
    return ControlCopyRight("microphone volume control");
}

std::optional<int> TZamtrelMicrophoneVolumeControl::readLine()
{
    const std::optional<MixerVolume> v = Mixer().GetVolume(MixerLine::Recording);
    if (!v)
        return std::nullopt;
    m_muted = v->Muted;
    // A negative channel counts as having no value: 20000 and 30000 show 25000, while 20000 and -1
    // show 20000 through the qMax below.
    if (v->Left >= 0 && v->Right >= 0)
        return (v->Left + v->Right) / 2;
    if (v->Left >= 0 || v->Right >= 0)
        return qMax(v->Left, v->Right);
    return std::nullopt;
}

void TZamtrelMicrophoneVolumeControl::writeLine(int value)
{
    // Both channels get the thumb's value; the mute state goes back as it was read.
    Mixer().SetVolume(MixerLine::Recording, MixerVolume{value, value, m_muted});
}

} // namespace zam
