#pragma once

#include "controls/language/ZamtrelMultiLanguage.h"
#include "controls/skin/ZamtrelSkinForm.h"
#include "sovik/SovikTexts.h"

#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;

namespace zam::sovik {

class IMediaDevices;
class LevelMeter;
class VideoPreview;

// The audio/video settings wizard: eight pages that let the user pick and try a camera, a microphone and a speaker,
// and that write the chosen list positions into the device file when the user finishes.
//
// - The page index of Notebook1 is the wizard's whole state; every page change runs ShowPage, which enables the
//   buttons and starts or stops the devices that page uses (the camera runs only on SetCamera, the test sound only on
//   TestSpeaker, the microphone and its loop-back only on TestMic).
// - Devices come from an IMediaDevices; a device error ends the handler that met it, shows its text and leaves the
//   wizard on the page it moved to.
// - Widgets carry the object names the language file uses ("Label1.Caption" in the section TSovikForm).
class TSovikForm : public TZamtrelSkinForm
{
    Q_OBJECT

public:
    enum Page { First, SelCamera, SetCamera, AudioSetAttension, SelAudioDevice, TestSpeaker, TestMic, Competed };
    static constexpr int LastPage = Competed;
    static constexpr QSize ClientSize{504, 327};

    // How messages reach the user: the information boxes of the pages and the error report of the handlers. Tests
    // record them instead of showing modal boxes.
    enum class MessageKind { Information, Error };
    using MessageReport =
        std::function<void(QWidget *owner, MessageKind kind, const QString &caption, const QString &text)>;

    // languageFile: the language INI the main program passed (may be empty or missing).
    TSovikForm(IMediaDevices &devices, const QString &languageFile, QWidget *parent = nullptr);
    ~TSovikForm() override;

    void SetMessageReport(MessageReport report) { m_report = std::move(report); }
    const SovikTexts &Texts() const { return m_texts; }
    int PageIndex() const;
    // True once the choice was written (the window then closes).
    bool Saved() const { return m_saved; }

    void BTNextClick();
    void BTPrevClick();
    void BTCancelClick();
    void BTTestSpeakerClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate(const QString &languageFile);
    void buildControls();
    QWidget *buildPage(int index);
    void MMWaveOutStart();
    void MMWaveOutStop();
    void MMWaveInBufferReady(double left, double right);

    void GoToPage(int index);
    void ShowPage();
    void SaveDeviceChoice();
    void fillCameras();
    bool fillAudioDevices();
    void stopAllDevices();
    // Runs a handler; an error is reported and ends it.
    void guarded(const std::function<void()> &handler);
    void report(MessageKind kind, const QString &caption, const QString &text);

    IMediaDevices &m_devices;
    TZamtrelMultiLanguage m_languageApplier;
    SovikTexts m_texts;
    MessageReport m_report;
    bool m_saved = false;

    QWidget *m_client = nullptr;
    QLabel *Image1 = nullptr;
    QStackedWidget *Notebook1 = nullptr;
    QPushButton *BTPrev = nullptr;
    QPushButton *BTNext = nullptr;
    QPushButton *BTCancel = nullptr;
    QComboBox *CBCamera = nullptr;
    VideoPreview *VideoCap = nullptr;
    QComboBox *CBMic = nullptr;
    QComboBox *CBSpeaker = nullptr;
    QPushButton *BTTestSpeaker = nullptr;
    QSlider *MMMixerSlider1 = nullptr;
    QSlider *MMMixerSlider2 = nullptr;
    LevelMeter *MMLevel = nullptr;
};

} // namespace zam::sovik
