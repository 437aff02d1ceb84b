#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QToolButton;
class QImage;

namespace zam {
class TZamtrelTrackBar;
class IAudioMixer;
} // namespace zam

namespace zam::app::chatmedia {

// The part of the chat window that belongs to running sessions: the contact's and the own video, the speaker and
// microphone buttons with their level meters, the remote-assistance panel of the sharer (request and release of
// control, disconnect, the control state), and a line that says which device a call goes on without. The chat
// window places it; the sessions show and hide its parts.
class TMediaSessionArea : public QWidget
{
    Q_OBJECT

public:
    // `mixers` makes the level controls' mixers; empty: the desktop's.
    explicit TMediaSessionArea(const QString &pictureFolder, QWidget *parent = nullptr,
                               std::function<std::unique_ptr<IAudioMixer>()> mixers = {});
    ~TMediaSessionArea() override;

    // Video.
    void ShowVideo(bool ownCamera);
    void HideVideo();
    // Whether this side films: its own view is shown only then.
    void SetOwnCamera(bool present);
    bool VideoShown() const;
    void ShowYourVideo(const QImage &image);
    void ShowMyVideo(const QImage &image);
    // Voice.
    void ShowVoice();
    void HideVoice();
    bool VoiceShown() const;
    void SetMicrophoneLevel(int volume);
    void SetSpeakerLevel(int volume);
    // Remote assistance, the sharer's panel.
    void ShowRemoteControl();
    void HideRemoteControl();
    bool RemoteControlShown() const;
    void SetControlState(const QString &text);
    QString ControlState() const;
    // The devices a call goes on without; an empty text clears it.
    void SetDeviceNotice(const QString &text);
    QString DeviceNotice() const;

    // Whether any session part or notice is shown (the chat window hides the area's column without).
    bool HasContent() const;

    QToolButton *MicrophoneButton() const { return m_mic; }
    QToolButton *SpeakerButton() const { return m_spk; }
    QPushButton *SetControlButton() const { return m_setControl; }
    QPushButton *ReleaseControlButton() const { return m_release; }
    QPushButton *DisconnectButton() const { return m_close; }
    QPushButton *StopVideoButton() const { return m_stopVideo; }
    QLabel *YourVideo() const { return m_yourVideo; }
    QLabel *MyVideo() const { return m_myVideo; }

signals:
    void ContentChanged(bool hasContent);
    void MicrophoneSwitched(bool on);
    void SpeakerSwitched(bool on);
    void SetControlClicked();
    void ReleaseControlClicked();
    void DisconnectClicked();
    void StopVideoClicked();

private:
    void refreshVisibility();

    QString m_folder;
    QWidget *m_video;
    QLabel *m_yourVideo;
    QLabel *m_myVideo;
    QPushButton *m_stopVideo;
    QWidget *m_voice;
    QToolButton *m_spk;
    QToolButton *m_mic;
    TZamtrelTrackBar *m_masterVolume;
    TZamtrelTrackBar *m_micVolume;
    QWidget *m_remote;
    QPushButton *m_setControl;
    QPushButton *m_release;
    QPushButton *m_close;
    QLabel *m_rcState;
    QLabel *m_notice;
};

} // namespace zam::app::chatmedia
