/*
 * Drives the wizard from button clicks and device signals. Next, Back and the speaker test run
 * inside guarded, and page changes go through GoToPage, which switches Notebook1 before ShowPage
 * reads the index. Where a neighbouring page may have left a device running, page entry stops it
 * first and only then fills lists or starts its own device. The lists filled on the way supply the
 * positions that SaveDeviceChoice writes at the end. Closing the window stops the devices in
 * closeEvent, and the destructor does so again.
 */
#include "sovik/SovikForm.h"

#include "base/Exception.h"
#include "sovik/DeviceChoiceFile.h"
#include "sovik/LevelMeter.h"
#include "sovik/MediaDevices.h"
#include "sovik/SovikLogging.h"
#include "sovik/VideoPreview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>

namespace zam::sovik {

namespace {

// The default m_report; SetMessageReport replaces it.
void showMessageBox(QWidget *owner, TSovikForm::MessageKind kind, const QString &caption, const QString &text)
{
    QMessageBox box(kind == TSovikForm::MessageKind::Error ? QMessageBox::Critical : QMessageBox::Information, caption,
                    text, QMessageBox::Ok, owner);
    // Blocks until the user answers, so a page that reports a missing device moves on only after
    // the box is closed.
    box.exec();
}

void fillList(QComboBox *box, const QList<MediaDevice> &devices)
{
    box->clear();
    for (const MediaDevice &d : devices)
        box->addItem(d.name, d.id);
    // Index -1 means "nothing to choose". Refilling puts the choice back on the first entry, so an
    // earlier pick is lost when its page is entered again by Next or Back.
    box->setCurrentIndex(devices.isEmpty() ? -1 : 0);
}

// Stop-and-close steps of a page entry pass over any error: the device is going away anyway.
template <typename F> void quietly(F &&step)
{
    try {
        step();
    } catch (const std::exception &e) {
        qCInfo(lcSovik) << "stopping a device failed:" << e.what();
    }
}

} // namespace

TSovikForm::TSovikForm(IMediaDevices &devices, const QString &languageFile, QWidget *parent)
    : TZamtrelSkinForm(parent)
    , m_devices(devices)
    , m_languageApplier(this, TZamtrelMultiLanguage::Mode::SettingsProgram)
    , m_report(showMessageBox)
{
    // The form belongs to its creator (SovikMain keeps it on the stack), so closing must not
    // delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    SetSizeable(false);
    QFont f(QString::fromUtf8("宋体"));
    f.setPointSize(9);
    setFont(f);
    // Creates the widgets that the connections below and FormCreate use, so it has to come before
    // both.
    buildControls();

    connect(BTNext, &QPushButton::clicked, this, &TSovikForm::BTNextClick);
    connect(BTPrev, &QPushButton::clicked, this, &TSovikForm::BTPrevClick);
    connect(BTCancel, &QPushButton::clicked, this, &TSovikForm::BTCancelClick);
    connect(BTTestSpeaker, &QPushButton::clicked, this, &TSovikForm::BTTestSpeakerClick);
    connect(&m_devices, &IMediaDevices::TestSoundStarted, this, &TSovikForm::MMWaveOutStart);
    connect(&m_devices, &IMediaDevices::TestSoundStopped, this, &TSovikForm::MMWaveOutStop);
    connect(&m_devices, &IMediaDevices::InputLevel, this, &TSovikForm::MMWaveInBufferReady);
    connect(&m_devices, &IMediaDevices::Failed, this,
            [this](const QString &text) { report(MessageKind::Error, QApplication::applicationDisplayName(), text); });
    // The slider counts in percent, the device in fractions: 35 becomes 0.35. ShowPage's setValue
    // arrives here too when it changes the slider, so a device volume of 0.333 is written back as
    // 0.33.
    connect(MMMixerSlider1, &QSlider::valueChanged, this, [this](int v) { m_devices.SetSpeakerVolume(v / 100.0); });
    connect(MMMixerSlider2, &QSlider::valueChanged, this, [this](int v) { m_devices.SetMicrophoneVolume(v / 100.0); });

    FormCreate(languageFile);

    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    // ShowPage does not run for this first page; buildControls has already set the buttons to suit
    // it.
    Notebook1->setCurrentIndex(First);
}

TSovikForm::~TSovikForm()
{
    // Uses m_devices, so the devices object must outlive the form.
    stopAllDevices();
}

void TSovikForm::FormCreate(const QString &languageFile)
{
    // A missing or broken language file leaves the built-in texts.
    try {
        m_languageApplier.LoadLanguage(languageFile);
    } catch (const std::exception &e) {
        qCWarning(lcSovik) << "language file not applied:" << e.what();
    }
    // Read after the applier has run, so the window title set below comes from these texts.
    m_texts = SovikTexts::Load(languageFile, TZamtrelMultiLanguage::SectionOf(this));
    // Replaces the name SovikMain set; the error boxes use it as their caption.
    QApplication::setApplicationDisplayName(m_texts.ApplicationTitle);
    setWindowTitle(m_texts.Caption);
}

int TSovikForm::PageIndex() const
{
    return Notebook1->currentIndex();
}

void TSovikForm::report(MessageKind kind, const QString &caption, const QString &text)
{
    // An empty MessageReport drops the message.
    if (m_report)
        m_report(this, kind, caption, text);
}

void TSovikForm::guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const Exception &e) {
        // Exception hands over its text as a QString, while what() below gives bytes in the local
        // encoding.
        report(MessageKind::Error, QApplication::applicationDisplayName(), e.message());
    } catch (const std::exception &e) {
        report(MessageKind::Error, QApplication::applicationDisplayName(), QString::fromLocal8Bit(e.what()));
    }
}

// --- buttons -------------------------------------------------------------------------------------------------------

void TSovikForm::BTNextClick()
{
    guarded([this] {
        // On the last page this button finishes the wizard. If saving throws, guarded reports it
        // and close is not reached, so the window stays open.
        if (PageIndex() == LastPage) {
            SaveDeviceChoice();
            close();
            return;
        }
        GoToPage(PageIndex() + 1);
    });
}

void TSovikForm::BTPrevClick()
{
    guarded([this] {
        // Without a camera the camera pages were skipped on the way here; skip them back too.
        if (PageIndex() == AudioSetAttension && CBCamera->count() == 0)
            GoToPage(First);
        else if (PageIndex() > First)
            GoToPage(PageIndex() - 1);
    });
}

void TSovikForm::BTCancelClick()
{
    close();
}

void TSovikForm::closeEvent(QCloseEvent *event)
{
    // Nothing keeps playing or recording behind a closed window.
    stopAllDevices();
    TZamtrelSkinForm::closeEvent(event);
}

void TSovikForm::BTTestSpeakerClick()
{
    // The player's own state says whether it plays: the two captions may read alike in a language file.
    guarded([this] {
        if (m_devices.TestSoundPlaying())
            m_devices.StopTestSound();
        else
            m_devices.StartTestSound(CBSpeaker->currentIndex());
    });
}

void TSovikForm::MMWaveOutStart()
{
    // The caption follows the player's signals and not the click, so it also fits a sound that
    // ends by itself or fails to start.
    BTTestSpeaker->setText(m_texts.StopStr);
}

void TSovikForm::MMWaveOutStop()
{
    BTTestSpeaker->setText(m_texts.TestSpeaker);
}

void TSovikForm::MMWaveInBufferReady(double left, double right)
{
    MMLevel->SetLevel(left, right);
}

// --- pages ---------------------------------------------------------------------------------------------------------

void TSovikForm::GoToPage(int index)
{
    // Must come first: ShowPage takes the page from Notebook1. If a device then fails to start,
    // the wizard is already on the new page.
    Notebook1->setCurrentIndex(index);
    ShowPage();
}

void TSovikForm::ShowPage()
{
    const int page = PageIndex();
    BTPrev->setEnabled(page > First);
    // Turns the button off on Competed; that page's case below turns it on again as the finish
    // button.
    BTNext->setEnabled(page < LastPage);
    switch (page) {
    case First:
        break;
    case SelCamera:
        // Coming back from SetCamera, the preview is still running and has to end before the list
        // is refilled.
        if (m_devices.CameraOpen())
            quietly([this] { m_devices.StopPreview(); });
        // Otherwise the old camera's last picture would show on SetCamera until the new one
        // delivers a frame.
        VideoCap->Clear();
        fillCameras();
        if (CBCamera->count() == 0) {
            report(MessageKind::Information, m_texts.HintStr, m_texts.NoVideoDevice);
            // Changes the page from inside ShowPage. The nested call sets up buttons and devices
            // for the new page, so code after it must not go on with the old value of page.
            GoToPage(AudioSetAttension);
        }
        break;
    case SetCamera:
        m_devices.StartPreview(CBCamera->currentIndex(), VideoCap->videoSink());
        break;
    case AudioSetAttension:
        if (m_devices.CameraOpen())
            quietly([this] { m_devices.StopPreview(); });
        break;
    case SelAudioDevice:
        quietly([this] { m_devices.StopTestSound(); });
        // False only when both lists are empty; with just a microphone or just a speaker the
        // wizard goes on.
        if (!fillAudioDevices()) {
            report(MessageKind::Information, m_texts.HintStr, m_texts.NoAudioDevice);
            GoToPage(Competed);
        }
        break;
    case TestSpeaker:
        // Coming back from TestMic, the loop-back may still be running.
        quietly([this] { m_devices.StopLoopback(); });
        MMMixerSlider1->setValue(qRound(m_devices.SpeakerVolume() * 100));
        break;
    case TestMic:
        quietly([this] { m_devices.StopTestSound(); });
        // Competed changed this caption to OKStr, so it is put back when the user returns from
        // there.
        BTNext->setText(m_texts.NextStr);
        MMMixerSlider2->setValue(qRound(m_devices.MicrophoneVolume() * 100));
        MMLevel->Reset();
        // With no microphone listed there is nothing to hear; the empty list already told the user.
        if (CBMic->currentIndex() >= 0)
            m_devices.StartLoopback(CBMic->currentIndex(), CBSpeaker->currentIndex());
        break;
    case Competed:
        quietly([this] { m_devices.StopLoopback(); });
        MMLevel->Reset();
        BTNext->setText(m_texts.OKStr);
        // Undoes the general rule above, since the user finishes with this button.
        BTNext->setEnabled(true);
        break;
    default:
        break;
    }
}

void TSovikForm::fillCameras()
{
    // A camera unplugged since the last visit must not stay selectable (nor be saved).
    fillList(CBCamera, m_devices.Cameras());
}

bool TSovikForm::fillAudioDevices()
{
    fillList(CBMic, m_devices.Microphones());
    fillList(CBSpeaker, m_devices.Speakers());
    return CBMic->count() > 0 || CBSpeaker->count() > 0;
}

void TSovikForm::stopAllDevices()
{
    // Each stop has its own quietly, so a failure in one does not keep the others from running.
    quietly([this] { m_devices.StopLoopback(); });
    quietly([this] { m_devices.StopTestSound(); });
    quietly([this] { m_devices.StopPreview(); });
}

void TSovikForm::SaveDeviceChoice()
{
    // List positions in the order camera, microphone, speaker. Both selection pages lie on the way
    // to Competed, so the lists are filled by now; an empty one gives -1.
    sovik::SaveDeviceChoice({CBCamera->currentIndex(), CBMic->currentIndex(), CBSpeaker->currentIndex()});
    // Reached only when the write did not throw.
    m_saved = true;
}

} // namespace zam::sovik
