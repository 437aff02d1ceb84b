#pragma once

#include "controls/trackbar/AudioMixer.h"
#include "controls/trackbar/ZamtrelTrackBar.h"

#include <memory>

namespace zam {

// The playback master volume on a track bar: the thumb follows the mixer, and moving it writes the mixer. A change
// made elsewhere moves the thumb without being written back.
class TZamtrelMasterVolumeControl : public TZamtrelTrackBar
{
    Q_OBJECT

public:
    // Without a mixer the desktop's is used.
    explicit TZamtrelMasterVolumeControl(QWidget *parent = nullptr, std::unique_ptr<IAudioMixer> mixer = {});
    ~TZamtrelMasterVolumeControl() override;
    QString CopyRight() const;
    IAudioMixer &Mixer() const { return *m_mixer; }

private:
    void refresh();
    void write();

    std::unique_ptr<IAudioMixer> m_mixer;
};

// The recording (microphone) volume on a track bar: the thumb shows the mean of the line's two channels; moving it
// sets both channels and keeps the line's mute state as it was.
class TZamtrelMicrophoneVolumeControl : public TZamtrelTrackBar
{
    Q_OBJECT

public:
    explicit TZamtrelMicrophoneVolumeControl(QWidget *parent = nullptr, std::unique_ptr<IAudioMixer> mixer = {});
    ~TZamtrelMicrophoneVolumeControl() override;
    QString CopyRight() const;
    IAudioMixer &Mixer() const { return *m_mixer; }
    // The line's mute state as last read: -1 without a mute control, else 0 or 1.
    int Muted() const { return m_muted; }

private:
    void refresh();
    void write();

    std::unique_ptr<IAudioMixer> m_mixer;
    int m_muted = -1;
};

} // namespace zam
