/*
 * Builds the column of session controls beside the chat: pictures, voice switches with volume
 * bars, remote-control buttons and a device notice. Showing or hiding one of these parts sets that
 * part's own hidden flag, then the area works out from the flags whether it has anything to show,
 * adjusts its own visibility and tells its listeners. Clicks and switches are only passed on
 * through connections; no media call is made here. Pictures, levels and state texts are pushed in
 * from outside and do not open a part by themselves.
 */
#include "app/chat/media/MediaSessionArea.h"

#include "controls/trackbar/ZamtrelVolumeControls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zam::app::chatmedia {

namespace {

QLabel *videoView(QWidget *parent, const QString &name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    // The size must be fixed, since showScaled fits pictures to the label's current size. A
    // picture of another shape is centred and the dark background fills the rest.
    l->setFixedSize(176, 144); // the small size of a video view
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("background:#202020; color:#c0c0c0;"));
    l->setScaledContents(false);
    return l;
}

// Fits the picture inside the label and keeps its proportions: 640x480 in a 176x144 view becomes
// 176x132, leaving 6 pixels above and below. A null image changes nothing, so the text or picture
// already there stays.
void showScaled(QLabel *label, const QImage &image)
{
    if (image.isNull())
        return;
    label->setPixmap(QPixmap::fromImage(image.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

} // namespace

TMediaSessionArea::TMediaSessionArea(const QString &pictureFolder, QWidget *parent,
                                     std::function<std::unique_ptr<IAudioMixer>()> mixers)
    : QWidget(parent)
    , m_folder(pictureFolder)
{
    setObjectName(QStringLiteral("MediaSessionArea"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);

    m_video = new QWidget(this);
    m_video->setObjectName(QStringLiteral("pnlVideo"));
    auto *vl = new QVBoxLayout(m_video);
    vl->setContentsMargins(0, 0, 0, 0);
    m_yourVideo = videoView(m_video, QStringLiteral("ImgYourVideo"));
    m_myVideo = videoView(m_video, QStringLiteral("ImgMyVideo"));
    m_stopVideo = new QPushButton(QStringLiteral("停止视频"), m_video);
    m_stopVideo->setObjectName(QStringLiteral("actStopVideo"));
    vl->addWidget(m_yourVideo);
    vl->addWidget(m_myVideo);
    vl->addWidget(m_stopVideo);
    outer->addWidget(m_video);

    m_voice = new QWidget(this);
    m_voice->setObjectName(QStringLiteral("pnlVoice"));
    auto *al = new QVBoxLayout(m_voice);
    al->setContentsMargins(0, 0, 0, 0);
    // Takes the button by reference because it creates the button and stores it in the member; the
    // bar must exist already. The button is checked here, before toggled is connected, so the
    // initial state raises no switch signal.
    auto row = [&](QToolButton *&button, const QString &name, const QString &tip, TZamtrelTrackBar *bar) {
        auto *h = new QHBoxLayout;
        button = new QToolButton(m_voice);
        button->setObjectName(name);
        button->setCheckable(true);
        button->setChecked(true);
        button->setToolTip(tip);
        button->setText(tip);
        bar->setMinimumWidth(110);
        bar->setFixedHeight(18);
        bar->SetShowTrackBar(true);
        h->addWidget(button);
        h->addWidget(bar, 1);
        al->addLayout(h);
    };
    // Each volume control gets a mixer of its own from a separate factory call, or null when no
    // factory was given.
    m_masterVolume = new TZamtrelMasterVolumeControl(m_voice, mixers ? mixers() : nullptr);
    m_masterVolume->setObjectName(QStringLiteral("MasterVolume"));
    m_micVolume = new TZamtrelMicrophoneVolumeControl(m_voice, mixers ? mixers() : nullptr);
    m_micVolume->setObjectName(QStringLiteral("MicrophoneVolume"));
    row(m_spk, QStringLiteral("spbSpk"), QStringLiteral("扬声器"), m_masterVolume);
    row(m_mic, QStringLiteral("spbMic"), QStringLiteral("麦克风"), m_micVolume);
    connect(m_spk, &QToolButton::toggled, this, &TMediaSessionArea::SpeakerSwitched);
    connect(m_mic, &QToolButton::toggled, this, &TMediaSessionArea::MicrophoneSwitched);
    outer->addWidget(m_voice);

    m_remote = new QWidget(this);
    m_remote->setObjectName(QStringLiteral("pnlRemoteControl"));
    auto *rl = new QVBoxLayout(m_remote);
    rl->setContentsMargins(0, 0, 0, 0);
    // Two rows: three buttons side by side do not fit the side panel's column.
    auto *buttons = new QGridLayout;
    m_setControl = new QPushButton(QStringLiteral("申请控制"), m_remote);
    m_setControl->setObjectName(QStringLiteral("btSetControl"));
    m_release = new QPushButton(QStringLiteral("释放控制"), m_remote);
    m_release->setObjectName(QStringLiteral("btReleaseControl"));
    m_close = new QPushButton(QStringLiteral("断开连接"), m_remote);
    m_close->setObjectName(QStringLiteral("btClose"));
    buttons->addWidget(m_setControl, 0, 0);
    buttons->addWidget(m_release, 0, 1);
    buttons->addWidget(m_close, 1, 0, 1, 2);
    rl->addLayout(buttons);
    m_rcState = new QLabel(m_remote);
    m_rcState->setObjectName(QStringLiteral("lblRCState"));
    rl->addWidget(m_rcState);
    connect(m_setControl, &QPushButton::clicked, this, &TMediaSessionArea::SetControlClicked);
    connect(m_release, &QPushButton::clicked, this, &TMediaSessionArea::ReleaseControlClicked);
    connect(m_close, &QPushButton::clicked, this, &TMediaSessionArea::DisconnectClicked);
    connect(m_stopVideo, &QPushButton::clicked, this, &TMediaSessionArea::StopVideoClicked);
    outer->addWidget(m_remote);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("lblDeviceNotice"));
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("color:#990000;"));
    outer->addWidget(m_notice);
    outer->addStretch(1);

    // Hidden explicitly, because Qt would otherwise show these children together with the area
    // when it first appears.
    m_video->hide();
    m_voice->hide();
    m_remote->hide();
    m_notice->hide();
    refreshVisibility();
}

TMediaSessionArea::~TMediaSessionArea() = default;

void TMediaSessionArea::refreshVisibility()
{
    // Shown only where the chat window placed it: on its own it would open a window of its own.
    if (parentWidget() || !HasContent())
        setVisible(HasContent());
    // Raised on every refresh, even when the answer is the same: hiding voice while video is still
    // up reports true again. Listeners must accept repeats.
    emit ContentChanged(HasContent());
}

// Asks for each part's own hidden flag, not isVisible(), which is false while a parent is hidden;
// with that, a hidden area could never find a reason to show itself.
bool TMediaSessionArea::HasContent() const
{
    return !m_video->isHidden() || !m_voice->isHidden() || !m_remote->isHidden() || !m_notice->isHidden();
}

void TMediaSessionArea::ShowVideo(bool ownCamera)
{
    // The placeholder until the first picture; a missing picture file leaves the view dark.
    const QImage placeholder(m_folder + QStringLiteral("/Images/worldCam.jpg"));
    // Clearing first removes the last picture of an earlier session. The waiting text is set
    // before the placeholder because a pixmap replaces a label's text; if the file fails to load,
    // the text remains.
    m_yourVideo->clear();
    m_yourVideo->setText(QStringLiteral("等待对方视频..."));
    showScaled(m_yourVideo, placeholder);
    m_myVideo->clear();
    m_myVideo->setVisible(ownCamera);
    if (ownCamera)
        showScaled(m_myVideo, placeholder);
    m_video->show();
    refreshVisibility();
}

void TMediaSessionArea::HideVideo()
{
    m_video->hide();
    m_yourVideo->clear();
    m_myVideo->clear();
    refreshVisibility();
}

// Switches the own view during a session. The placeholder is loaded only when the view has no
// picture yet, so a live one is not overwritten. The own view does not count in HasContent, so no
// refresh is needed.
void TMediaSessionArea::SetOwnCamera(bool present)
{
    if (present && m_myVideo->pixmap().isNull())
        showScaled(m_myVideo, QImage(m_folder + QStringLiteral("/Images/worldCam.jpg")));
    m_myVideo->setVisible(present);
}

// True while the video part is switched on, even if the window around it is hidden or minimised.
bool TMediaSessionArea::VideoShown() const
{
    return !m_video->isHidden();
}
// Does not open the video part. A picture arriving after HideVideo lands in the hidden label and
// is cleared by the next ShowVideo.
void TMediaSessionArea::ShowYourVideo(const QImage &image)
{
    showScaled(m_yourVideo, image);
}
void TMediaSessionArea::ShowMyVideo(const QImage &image)
{
    showScaled(m_myVideo, image);
}

void TMediaSessionArea::ShowVoice()
{
    // Every call starts with both switches on. If one was left off, checking it raises its toggled
    // signal, so listeners hear "on" before the panel is shown.
    m_spk->setChecked(true);
    m_mic->setChecked(true);
    m_voice->show();
    refreshVisibility();
}

void TMediaSessionArea::HideVoice()
{
    m_voice->hide();
    refreshVisibility();
}

bool TMediaSessionArea::VoiceShown() const
{
    return !m_voice->isHidden();
}
void TMediaSessionArea::SetMicrophoneLevel(int volume)
{
    m_micVolume->SetPeakValue(volume);
}
void TMediaSessionArea::SetSpeakerLevel(int volume)
{
    m_masterVolume->SetPeakValue(volume);
}

// The state text is not reset here; the label keeps its last words until SetControlState is
// called.
void TMediaSessionArea::ShowRemoteControl()
{
    m_remote->show();
    refreshVisibility();
}

void TMediaSessionArea::HideRemoteControl()
{
    m_remote->hide();
    refreshVisibility();
}

bool TMediaSessionArea::RemoteControlShown() const
{
    return !m_remote->isHidden();
}
void TMediaSessionArea::SetControlState(const QString &text)
{
    m_rcState->setText(text);
}
QString TMediaSessionArea::ControlState() const
{
    return m_rcState->text();
}

// An empty text hides the notice. A non-empty one counts as content by itself, so it keeps a
// placed area open even with the other parts hidden.
void TMediaSessionArea::SetDeviceNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
    refreshVisibility();
}

QString TMediaSessionArea::DeviceNotice() const
{
    return m_notice->text();
}

} // namespace zam::app::chatmedia
