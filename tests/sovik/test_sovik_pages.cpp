// Walks the wizard's pages with fake devices: what each page starts and stops, where the wizard skips, and what it
// writes for the main program.
#include "SovikFixture.h"

#include "client/settings/ClientSettings.h"
#include "sovik/LevelMeter.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>

using zam::sovik::TSovikForm;
using Kind = TSovikForm::MessageKind;

namespace {

// The exact bytes expected after finishing, for one index per kind of device; -1 stands for a list
// that had no device. Each arg() fills the lowest marker left, so the order of the calls matters.
// The text is plain ASCII, which reads the same in the declared encoding.
QByteArray deviceFile(int video, int mic, int speaker)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<Soviks>\r\n"
                          "\t<VideoDevice DeviceID=\"%1\"/>\r\n\t<MicDevice DeviceID=\"%2\"/>\r\n"
                          "\t<SpeakerDevice DeviceID=\"%3\"/>\r\n</Soviks>\r\n")
        .arg(video)
        .arg(mic)
        .arg(speaker)
        .toLatin1();
}

} // namespace

// The choices are camera 1, microphone 1 and speaker 2, none of them the preselected 0, so a
// choice that gets lost between pages shows. Microphone and speaker differ, so swapping them would
// show as well.
TEST_F(SovikFixture, WalksAllPagesStartingAndStoppingEachDevice)
{
    TSovikForm &f = open();
    EXPECT_EQ(f.PageIndex(), TSovikForm::First);
    EXPECT_FALSE(button("BTPrev")->isEnabled());
    EXPECT_TRUE(button("BTNext")->isEnabled());

    next();
    EXPECT_EQ(f.PageIndex(), TSovikForm::SelCamera);
    EXPECT_TRUE(button("BTPrev")->isEnabled());
    ASSERT_EQ(list("CBCamera")->count(), 2);
    EXPECT_EQ(list("CBCamera")->currentIndex(), 0);
    list("CBCamera")->setCurrentIndex(1);

    next();
    EXPECT_EQ(f.PageIndex(), TSovikForm::SetCamera);
    EXPECT_TRUE(devices.previewRunning);
    EXPECT_EQ(devices.previewCamera, 1);

    next();
    EXPECT_EQ(f.PageIndex(), TSovikForm::AudioSetAttension);
    EXPECT_FALSE(devices.previewRunning);
    EXPECT_TRUE(devices.cameraOpen) << "the camera stays connected";

    next();
    EXPECT_EQ(f.PageIndex(), TSovikForm::SelAudioDevice);
    // Inputs and outputs are separate lists, each as the provider orders them (default first).
    EXPECT_EQ(list("CBMic")->count(), 2);
    EXPECT_EQ(list("CBSpeaker")->count(), 3);
    EXPECT_EQ(list("CBMic")->itemText(0), QString::fromUtf8("内置麦克风"));
    EXPECT_EQ(list("CBSpeaker")->currentIndex(), 0);
    list("CBMic")->setCurrentIndex(1);
    list("CBSpeaker")->setCurrentIndex(2);

    next();
    EXPECT_EQ(f.PageIndex(), TSovikForm::TestSpeaker);
    // The slider works in percent of the device volume: the fake's initial 0.8 reads 80, and
    // setting 50 arrives as 0.5.
    EXPECT_EQ(widget<QSlider>("MMMixerSlider1")->value(), 80);
    widget<QSlider>("MMMixerSlider1")->setValue(50);
    EXPECT_DOUBLE_EQ(devices.speakerVolume, 0.5);
    button("BTTestSpeaker")->click();
    EXPECT_TRUE(devices.playing);
    EXPECT_EQ(devices.soundSpeaker, 2);

    next();
    EXPECT_EQ(f.PageIndex(), TSovikForm::TestMic);
    EXPECT_FALSE(devices.playing) << "leaving the speaker page stops the test sound";
    EXPECT_TRUE(devices.looping);
    EXPECT_EQ(devices.loopMic, 1);
    EXPECT_EQ(devices.loopSpeaker, 2);
    EXPECT_EQ(button("BTNext")->text(), f.Texts().NextStr);
    // The bounds below fit a 35 decibel scale: 0.5 is about -6 dB, or 0.83 of the way up, and 0.02
    // is about -34 dB, or 0.03. A meter showing plain amplitude would stand at 0.5 and fail the
    // first check.
    devices.hear(0.5, 0.02);
    auto *meter = widget<zam::sovik::LevelMeter>("MMLevel");
    EXPECT_GT(meter->ShownLeft(), 0.8);
    EXPECT_LT(meter->ShownRight(), 0.1);

    next();
    EXPECT_EQ(f.PageIndex(), TSovikForm::Competed);
    EXPECT_FALSE(devices.looping) << "the microphone and its loop-back stop together";
    EXPECT_TRUE(button("BTNext")->isEnabled()) << "the last page's Next is the finish button";
    EXPECT_EQ(button("BTNext")->text(), QString::fromUtf8("完成"));

    prev();
    EXPECT_EQ(f.PageIndex(), TSovikForm::TestMic);
    EXPECT_EQ(button("BTNext")->text(), f.Texts().NextStr);
    EXPECT_TRUE(devices.looping);

    // The whole log is compared, so a doubled start or an extra stop fails even where the flags
    // look right. The second "loopback 1 2" comes from stepping back off the last page.
    EXPECT_EQ(devices.log, QStringList({"preview 1", "stop preview", "sound 2", "stop sound", "loopback 1 2",
                                        "stop loopback", "loopback 1 2"}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(SovikFixture, CameraPagesBackAndForth)
{
    TSovikForm &f = open();
    next();
    list("CBCamera")->setCurrentIndex(1);
    // Two clicks pass through the preview page, so the preview has run once and stopped before the
    // way back begins.
    next(2);
    ASSERT_EQ(f.PageIndex(), TSovikForm::AudioSetAttension);
    prev();
    EXPECT_EQ(f.PageIndex(), TSovikForm::SetCamera);
    EXPECT_TRUE(devices.previewRunning) << "the preview starts again";
    prev();
    EXPECT_EQ(f.PageIndex(), TSovikForm::SelCamera);
    EXPECT_FALSE(devices.previewRunning);
    // Entering the selection page refills its list, so the earlier choice of entry 1 is given up
    // and a user who steps back has to choose again.
    EXPECT_EQ(list("CBCamera")->currentIndex(), 0) << "the list is filled again with the first camera chosen";
}

TEST_F(SovikFixture, WithoutCameraSkipsTheCameraPagesBothWays)
{
    devices.cameras.clear();
    TSovikForm &f = open();
    // One click goes from page 0 to page 3: the selection page finds an empty list, reports it and
    // moves on past the preview page.
    next();
    EXPECT_EQ(f.PageIndex(), TSovikForm::AudioSetAttension);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, Kind::Information);
    EXPECT_EQ(messages[0].caption, f.Texts().HintStr);
    EXPECT_EQ(messages[0].text, f.Texts().NoVideoDevice);
    EXPECT_FALSE(messages[0].text.isEmpty());
    prev();
    EXPECT_EQ(f.PageIndex(), TSovikForm::First);
    EXPECT_FALSE(button("BTPrev")->isEnabled());
    // Five clicks are enough for seven pages here, as the first one jumps to page 3 and the other
    // four visit 4, 5, 6 and 7.
    next(5);
    ASSERT_EQ(f.PageIndex(), TSovikForm::Competed);
    next();
    EXPECT_FALSE(f.isVisible());
    // The camera is written as -1, while the sound devices keep the preselected first entry.
    EXPECT_EQ(zamtest::readFile(writtenFile()), deviceFile(-1, 0, 0));
    EXPECT_TRUE(devices.log.filter("preview").isEmpty());
}

TEST_F(SovikFixture, CameraUnpluggedBetweenVisitsIsNotKept)
{
    TSovikForm &f = open();
    next(3);
    ASSERT_EQ(f.PageIndex(), TSovikForm::AudioSetAttension);
    devices.cameras.clear();
    // The first step back still reaches the preview page, because the list filled on the earlier
    // visit has entries; the fake then refuses index 0, as it is outside the now empty list. The
    // second step back refills the list, finds nothing and moves on to page 3. From there Prev
    // goes straight to the first page, since the list is now empty.
    prev();
    prev();
    ASSERT_EQ(f.PageIndex(), TSovikForm::AudioSetAttension) << "page 1 found nothing and moved on to page 3";
    EXPECT_EQ(list("CBCamera")->count(), 0);
    prev();
    EXPECT_EQ(f.PageIndex(), TSovikForm::First);
}

TEST_F(SovikFixture, WithoutAudioDevicesGoesToTheLastPage)
{
    devices.microphones.clear();
    devices.speakers.clear();
    TSovikForm &f = open();
    // The fourth click enters the sound device page, which finds both lists empty, reports it once
    // and goes on to the last page.
    next(4);
    EXPECT_EQ(f.PageIndex(), TSovikForm::Competed);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, f.Texts().NoAudioDevice);
    EXPECT_EQ(messages[0].caption, f.Texts().HintStr);
    EXPECT_TRUE(button("BTNext")->isEnabled());
    EXPECT_EQ(button("BTNext")->text(), f.Texts().OKStr);
    // Stepping back does not retrace the jump: it lands on page 6, just before the last. The fake
    // would accept a loop-back with index -1, so the check on looping shows that the form itself
    // holds back.
    prev();
    EXPECT_EQ(f.PageIndex(), TSovikForm::TestMic);
    EXPECT_FALSE(devices.looping) << "no microphone, nothing to start";
    EXPECT_EQ(messages.size(), 1u);
    // The first click returns to the last page and the second one finishes. The camera was present
    // and stays at 0; both sound indexes are -1.
    next();
    next();
    EXPECT_EQ(zamtest::readFile(writtenFile()), deviceFile(0, -1, -1));
}

// The caption has to follow the playing state, also when the sound is ended by leaving the page
// and not by the button. The speaker page is left backwards here; the walk through all pages
// leaves it forwards.
TEST_F(SovikFixture, SpeakerTestButtonTogglesAndStopsWhenLeavingEitherWay)
{
    TSovikForm &f = open();
    next(5);
    ASSERT_EQ(f.PageIndex(), TSovikForm::TestSpeaker);
    QPushButton *test = button("BTTestSpeaker");
    const QString idle = test->text();
    test->click();
    EXPECT_TRUE(devices.playing);
    EXPECT_EQ(test->text(), f.Texts().StopStr);
    test->click();
    EXPECT_FALSE(devices.playing);
    EXPECT_EQ(test->text(), f.Texts().TestSpeaker);
    test->click();
    EXPECT_TRUE(devices.playing) << "plays again on the third click";
    prev();
    EXPECT_FALSE(devices.playing);
    EXPECT_EQ(test->text(), f.Texts().TestSpeaker);
    EXPECT_FALSE(idle.isEmpty());
}

TEST_F(SovikFixture, SpeakerTestTogglesEvenWhenBothCaptionsReadAlike)
{
    // A language file that gives the two captions one text must not lock the test sound on or off.
    const QString lang = tmp.path() + "/Same.ini";
    ASSERT_TRUE(zamtest::writeFile(lang, "[TSovikForm]\r\nStopStr=Test\r\nTestSpeaker=Test\r\n"));
    TSovikForm &f = open(lang);
    next(5);
    ASSERT_EQ(f.PageIndex(), TSovikForm::TestSpeaker);
    // A form that chose its action by comparing the caption would take the same branch at each
    // click, and so fail at the first or second round. Four clicks cover two full cycles of start
    // and stop.
    for (bool expected : {true, false, true, false}) {
        button("BTTestSpeaker")->click();
        EXPECT_EQ(devices.playing, expected);
    }
}

// With devices in all three lists no page is skipped, so the page number is also the number of
// clicks needed to reach it. Each round opens a new form on the same fake devices, so a device
// left running would carry over into the next round.
TEST_F(SovikFixture, CancelOnAnyPageWritesNothingAndStopsDevices)
{
    for (int page = TSovikForm::First; page <= TSovikForm::LastPage; ++page) {
        TSovikForm &f = open();
        f.show();
        next(page);
        ASSERT_EQ(f.PageIndex(), page);
        // The preview and the loop-back start when their page is entered, but the test sound needs
        // its button. Without this click the check for stopped devices would prove nothing on the
        // speaker page.
        if (page == TSovikForm::TestSpeaker)
            button("BTTestSpeaker")->click();
        button("BTCancel")->click();
        EXPECT_FALSE(f.isVisible());
        EXPECT_FALSE(f.Saved());
        EXPECT_FALSE(devices.playing || devices.looping || devices.previewRunning) << page;
        EXPECT_FALSE(QFile::exists(writtenFile())) << page;
        EXPECT_EQ(zamtest::readFile(assets + "/XML/Soviks.XML"), seed());
    }
}

TEST_F(SovikFixture, FinishWritesTheFileTheMainProgramReads)
{
    // The first three numbers are the entries chosen in the lists, the last three what the main
    // program's settings must read back. The values differ between the two cases, so a leftover
    // from the first round cannot pass for the second.
    struct Case
    {
        int camera, mic, speaker;
        int readVideo, readMic, readSpeaker;
    } cases[] = {
        {1, 0, 2, 1, 0, 2},
        {0, 1, 1, 0, 1, 1},
    };
    for (const Case &c : cases) {
        // An existing choice file takes precedence over the seed, so it is removed to make each
        // round start from the seed.
        QFile::remove(writtenFile());
        TSovikForm &f = open();
        f.show();
        next();
        list("CBCamera")->setCurrentIndex(c.camera);
        // Three clicks lead from page 1 to the sound device page, and the next three on to the
        // last page. The choices have to be made while their page is showing, because entering it
        // fills the lists anew.
        next(3);
        list("CBMic")->setCurrentIndex(c.mic);
        list("CBSpeaker")->setCurrentIndex(c.speaker);
        next(3);
        ASSERT_EQ(f.PageIndex(), TSovikForm::Competed);
        next();
        EXPECT_TRUE(f.Saved());
        EXPECT_FALSE(f.isVisible());
        // Byte for byte the installation's form: declaration, tab indents, CR LF.
        EXPECT_EQ(zamtest::readFile(writtenFile()), deviceFile(c.camera, c.mic, c.speaker));
        zam::settings::TZamtrelClientSettings settings;
        // Writer and reader must agree on the path, or the indexes below would come from some
        // other file.
        EXPECT_EQ(zam::settings::TZamtrelClientSettings::DeviceSettingsFile(), writtenFile());
        settings.LoadDeviceSettings();
        EXPECT_EQ(settings.VideoDeviceIndex(), c.readVideo);
        EXPECT_EQ(settings.MicDeviceIndex(), c.readMic);
        EXPECT_EQ(settings.SpeakerDeviceIndex(), c.readSpeaker);
    }
    EXPECT_EQ(zamtest::readFile(assets + "/XML/Soviks.XML"), seed()) << "the installed seed stays as shipped";
}

TEST_F(SovikFixture, FinishKeepsTheRestOfAnEarlierChoiceFile)
{
    // The writable copy wins over the seed; what the wizard does not own stays, a missing element is added.
    ASSERT_TRUE(zamtest::writeFile(writtenFile(), "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<Soviks>\r\n"
                                                  "\t<VideoDevice DeviceID=\"5\" Name=\"x\"/>\r\n"
                                                  "\t<SpeakerDevice DeviceID=\"4\"/>\r\n</Soviks>\r\n"));
    open();
    // Seven clicks reach the last page with the preselected entries, and the eighth finishes. The
    // video index goes from 5 to 0 with its Name attribute kept, the speaker goes from 4 to 0, and
    // the absent microphone element is added at the end, behind the speaker.
    next(7);
    next();
    EXPECT_EQ(zamtest::readFile(writtenFile()),
              QByteArray("<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<Soviks>\r\n"
                         "\t<VideoDevice DeviceID=\"0\" Name=\"x\"/>\r\n\t<SpeakerDevice DeviceID=\"0\"/>\r\n"
                         "\t<MicDevice DeviceID=\"0\"/>\r\n</Soviks>\r\n"));
}

TEST_F(SovikFixture, FinishWithoutAReadableDeviceFileStaysOnTheLastPage)
{
    // An empty entry marks the round in which the seed is deleted; the other round puts a file in
    // its place that breaks off inside a tag. No choice file exists in either round, so the form
    // has nothing else to fall back on.
    for (const QByteArray &content : {QByteArray(), QByteArray("<Soviks><VideoDevice")}) {
        if (content.isEmpty())
            QFile::remove(assets + "/XML/Soviks.XML");
        else
            ASSERT_TRUE(zamtest::writeFile(assets + "/XML/Soviks.XML", content));
        // The list belongs to the fixture and open() does not empty it, so the first round's error
        // would spoil the count of the second.
        messages.clear();
        TSovikForm &f = open();
        f.show();
        // The eighth click is the attempt to finish. It has to fail without closing the window, so
        // that the user can still see the page and cancel.
        next(8);
        EXPECT_EQ(f.PageIndex(), TSovikForm::Competed);
        EXPECT_TRUE(f.isVisible());
        EXPECT_FALSE(f.Saved());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, Kind::Error);
        EXPECT_TRUE(messages[0].text.contains("Soviks.XML")) << messages[0].text.toStdString();
        EXPECT_FALSE(QFile::exists(writtenFile()));
        button("BTCancel")->click();
        EXPECT_FALSE(f.isVisible());
    }
}

TEST_F(SovikFixture, DeviceErrorIsReportedAndTheWizardStaysOnItsPage)
{
    devices.failPreview = true;
    TSovikForm &f = open();
    next(2);
    // The failure happens while the preview page is being entered, and the form stays on that page
    // instead of falling back to the selection. Both buttons remain usable, and the next click
    // moves on as usual.
    EXPECT_EQ(f.PageIndex(), TSovikForm::SetCamera);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, Kind::Error);
    EXPECT_EQ(messages[0].text, QString::fromUtf8("无法打开摄像机：测试"));
    EXPECT_TRUE(button("BTPrev")->isEnabled());
    EXPECT_TRUE(button("BTNext")->isEnabled());
    next();
    EXPECT_EQ(f.PageIndex(), TSovikForm::AudioSetAttension);
}

TEST_F(SovikFixture, LanguageFileSetsTitleCaptionAndControlTexts)
{
    const QString lang = tmp.path() + "/English.ini";
    // The doubled backslashes put \s and \n into the file as two characters each; the form turns
    // them into a space and a line break, so "Audio\sand video" becomes "Audio and video". Keys of
    // the form Name.Caption reach the widget with that object name, as its text or its group
    // title, and Name.Hint becomes the tooltip.
    ASSERT_TRUE(zamtest::writeFile(lang, "[Font]\r\nName=DejaVu Sans\r\nSize=10\r\n"
                                         "[TSovikForm]\r\nApplicationTitle=A/V wizard\r\nCaption=Audio\\sand video\r\n"
                                         "Label1.Caption=Line one\\nline two\r\nBTCancel.Caption=Cancel\r\n"
                                         "GroupBox1.Caption=Volume\r\nNextStr=Next >\r\nOKStr=Finish\r\n"
                                         "Image1.Hint=Devices\r\n"));
    TSovikForm &f = open(lang);
    EXPECT_EQ(f.windowTitle(), "Audio and video");
    EXPECT_EQ(QApplication::applicationDisplayName(), "A/V wizard");
    EXPECT_EQ(widget<QLabel>("Label1")->text(), "Line one\nline two");
    EXPECT_EQ(button("BTCancel")->text(), "Cancel");
    EXPECT_EQ(widget<QGroupBox>("GroupBox1")->title(), "Volume");
    EXPECT_EQ(widget<QLabel>("Image1")->toolTip(), "Devices");
    EXPECT_EQ(button("BTCancel")->font().family(), "DejaVu Sans");
    EXPECT_EQ(f.font().pointSize(), 10);
    // Keys the file lacks keep the built-in texts.
    EXPECT_EQ(widget<QLabel>("Label2")->text(), QString::fromUtf8("继续之前："));
    EXPECT_EQ(f.Texts().HintStr, QString::fromUtf8("提示"));
    // Six clicks reach the microphone page, the last one where the button still carries the Next
    // text; the seventh changes it to the finish text.
    next(6);
    EXPECT_EQ(button("BTNext")->text(), "Next >");
    next();
    EXPECT_EQ(button("BTNext")->text(), "Finish");
}

TEST_F(SovikFixture, ShippedLanguageFileHasTheWizardTexts)
{
    TSovikForm &f = open();
    const zam::sovik::SovikTexts builtIn = zam::sovik::SovikTexts::BuiltIn();
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("音频视频调节向导"));
    // These texts come up in messages and on buttons, so an empty one would leave the user with a
    // blank box or button.
    for (const QString &t : {f.Texts().HintStr, f.Texts().NoVideoDevice, f.Texts().NoAudioDevice, f.Texts().NextStr,
                             f.Texts().OKStr, f.Texts().StopStr, f.Texts().TestSpeaker})
        EXPECT_FALSE(t.isEmpty());
    EXPECT_EQ(widget<QLabel>("Label19")->text(),
              QString::fromUtf8(
                  "“如果当我说话时指示进入黄色区域，说明麦克风调整得合适。如果不是，则需要我把麦克风移近一些。”"));
    EXPECT_EQ(f.Texts().OKStr, builtIn.OKStr);
}

TEST_F(SovikFixture, WithoutLanguageFileTheBuiltInTextsShow)
{
    // An empty path means no language file is read, so the texts come from the form's own
    // defaults. The &N in the button text is Qt's mark for the keyboard shortcut and is part of
    // what text() returns.
    TSovikForm &f = open(QString());
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("音频视频调节向导"));
    EXPECT_EQ(button("BTNext")->text(), QString::fromUtf8("下一步(&N)"));
    next(7);
    EXPECT_EQ(button("BTNext")->text(), QString::fromUtf8("完成"));
}

TEST_F(SovikFixture, WindowHasTheDesignedClientAreaAndStaysOnTop)
{
    TSovikForm &f = open();
    f.show();
    // Lets the pending show and layout events run, so that the geometry is settled before it is
    // measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(widget<QWidget>("ClientArea")->geometry(), f.contentsRect()) << "the pages fill the frame exactly";
    EXPECT_EQ(f.contentsRect().size(), TSovikForm::ClientSize);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(f.Sizeable());
    // One direct child per page, 0 to 7. The search is limited to direct children because the
    // controls inside the pages are widgets too and would be counted.
    EXPECT_EQ(widget<QWidget>("Notebook1")->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), 8);
}
