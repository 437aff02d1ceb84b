#pragma once

#include "controls/trackbar/AudioMixer.h"
#include "controls/trackbar/ZamtrelTrackBar.h"

#include <memory>

namespace zam {

// A track bar bound to one mixer line: the thumb follows the mixer, and moving it writes the mixer. A change made
// elsewhere moves the thumb without being written back.
class MixerTrackBar : public TZamtrelTrackBar
{
    Q_OBJECT

public:
    ~MixerTrackBar() override;
    IAudioMixer &Mixer() const { return *m_mixer; }

protected:
    // Without a mixer the desktop's is used.
    MixerTrackBar(QWidget *parent, std::unique_ptr<IAudioMixer> mixer);
    // Call at the end of the derived constructor: reads the line and starts following it.
    void startFollowing();
    // The value to show, or nothing to keep the thumb where it is.
    virtual std::optional<int> readLine() = 0;
    // Writes the thumb's value; failures leave the mixer as it is.
    virtual void writeLine(int value) = 0;

private:
    void refresh();

    std::unique_ptr<IAudioMixer> m_mixer;
};

// The playback master volume.
class TZamtrelMasterVolumeControl : public MixerTrackBar
{
    Q_OBJECT

public:
    explicit TZamtrelMasterVolumeControl(QWidget *parent = nullptr, std::unique_ptr<IAudioMixer> mixer = {});
    QString CopyRight() const;

protected:
    std::optional<int> readLine() override;
    void writeLine(int value) override;
};

// The recording (microphone) volume: the thumb shows the mean of the line's two channels; moving it sets both
// channels and keeps the line's mute state as it was.
class TZamtrelMicrophoneVolumeControl : public MixerTrackBar
{
    Q_OBJECT

public:
    explicit TZamtrelMicrophoneVolumeControl(QWidget *parent = nullptr, std::unique_ptr<IAudioMixer> mixer = {});
    QString CopyRight() const;
    // The line's mute state as last read: -1 without a mute control, else 0 or 1.
    int Muted() const { return m_muted; }

protected:
    std::optional<int> readLine() override;
    void writeLine(int value) override;

private:
    int m_muted = -1;
};

} // namespace zam
