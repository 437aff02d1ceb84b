#include "controls/trackbar/ZamtrelVolumeControls.h"

#include "base/Exception.h"
#include "base/Logging.h"
#include "controls/buttons/ButtonState.h"

namespace zam {

TZamtrelMasterVolumeControl::TZamtrelMasterVolumeControl(QWidget *parent, std::unique_ptr<IAudioMixer> mixer)
    : TZamtrelTrackBar(parent)
    , m_mixer(mixer ? std::move(mixer) : CreateSystemMixer())
{
    SetMinValue(0);
    SetMaxValue(65535);
    refresh();
    m_mixer->OnMixerChange = [this] { refresh(); };
}

TZamtrelMasterVolumeControl::~TZamtrelMasterVolumeControl()
{
    m_mixer->OnMixerChange = nullptr;
}

QString TZamtrelMasterVolumeControl::CopyRight() const
{
    return ControlCopyRight("master volume control");
}

void TZamtrelMasterVolumeControl::refresh()
{
    // The value read from the mixer is shown, never written back.
    OnChange = nullptr;
    try {
        SetPosition(int(GetMasterVolume(*m_mixer)));
    } catch (const Exception &e) {
        qCWarning(lcMedia) << "master volume:" << e.message();
    }
    OnChange = [this](QObject *) { write(); };
}

void TZamtrelMasterVolumeControl::write()
{
    try {
        SetMasterVolume(*m_mixer, static_cast<unsigned short>(qBound(0, Position(), 65535)));
    } catch (const Exception &) {
        // A volume that cannot be set leaves the mixer as it is; the next report moves the thumb back.
    }
}

TZamtrelMicrophoneVolumeControl::TZamtrelMicrophoneVolumeControl(QWidget *parent,
                                                                 std::unique_ptr<IAudioMixer> mixer)
    : TZamtrelTrackBar(parent)
    , m_mixer(mixer ? std::move(mixer) : CreateSystemMixer())
{
    SetMinValue(0);
    SetMaxValue(65535);
    refresh();
    m_mixer->OnMixerChange = [this] { refresh(); };
}

TZamtrelMicrophoneVolumeControl::~TZamtrelMicrophoneVolumeControl()
{
    m_mixer->OnMixerChange = nullptr;
}

QString TZamtrelMicrophoneVolumeControl::CopyRight() const
{
    return ControlCopyRight("microphone volume control");
}

void TZamtrelMicrophoneVolumeControl::refresh()
{
    OnChange = nullptr;
    if (const std::optional<MixerVolume> v = m_mixer->GetVolume(MixerLine::Recording)) {
        m_muted = v->Muted;
        if (v->Left >= 0 && v->Right >= 0)
            SetPosition((v->Left + v->Right) / 2);
        else if (v->Left >= 0 || v->Right >= 0)
            SetPosition(qMax(v->Left, v->Right));
    }
    OnChange = [this](QObject *) { write(); };
}

void TZamtrelMicrophoneVolumeControl::write()
{
    // Both channels get the thumb's value; the mute state is written back as it was read.
    const int value = qBound(0, Position(), 65535);
    m_mixer->SetVolume(MixerLine::Recording, MixerVolume{value, value, m_muted});
}

} // namespace zam
