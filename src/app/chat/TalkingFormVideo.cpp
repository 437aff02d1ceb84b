/*
 * Adds photo, size and camera items to the menus of the two video boxes, and runs the voice menu
 * that switches the microphone and speaker of calls. The video items start hidden and are shown or
 * hidden as their menu opens. The call's media area appears later than the commands, so joining it
 * is tried from a zero timer and again at each menu opening until it succeeds. Chosen sizes are
 * kept per window and put on the call's views again when their content changes; the two voice
 * switches are shared by the whole program and passed on to the open chat windows.
 */
#include "app/chat/CameraSettingsDialog.h"
#include "app/chat/ChatCommands.h"
#include "app/chat/ChatLogging.h"
#include "app/chat/ChatPickers.h"
#include "app/chat/TalkingForm.h"
#include "app/chat/TalkingFormCommands.h"
#include "app/chat/TalkingFormHost.h"
#include "app/chat/TalkingFormMedia.h"
#include "app/chat/media/ChatMediaSessions.h"
#include "app/chat/media/MediaSessionArea.h"
#include "app/chat/media/RemoteControlViewer.h"
#include "client/media/CameraControls.h"
#include "controls/richedit/ZamtrelRichEdit.h"

#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QDate>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

// The video sizes of the side boxes and of a call's video, the photo and the camera's settings, and the voice menu
// of the microphone and speaker buttons.
namespace zam::app {

namespace {

// The microphone and the speaker of every voice call of the program: one switch each, as the user left it.
bool g_microphoneOn = true;
bool g_speakerOn = true;

// Indexed by the size number 0 to 2, small to big. The caption and name arrays below follow the
// same order, so a change here must be made there too.
const QSize VideoSizes[] = {{160, 120}, {240, 180}, {320, 240}};

// Gives the call area of a window, or null while its media, sessions or area do not exist yet.
// Callers test for null. The form is an argument because the voice switches also reach the areas
// of other windows.
chatmedia::TMediaSessionArea *sessionArea(const TTalkingForm &form)
{
    TTalkingFormMedia *media = form.Media();
    chatmedia::TChatMediaSessions *sessions = media ? media->Sessions() : nullptr;
    return sessions ? sessions->Area() : nullptr;
}

// The four pictures of the voice buttons: microphone and speaker, each on and off (a red stroke across).
QIcon audioIcon(bool microphone, bool on)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.2));
    if (microphone) {
        p.setBrush(QColor(0x60, 0x60, 0x60));
        p.drawRoundedRect(QRectF(5.5, 1.5, 5, 8), 2.5, 2.5);
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Starting at 180 degrees and turning 180 more passes through the bottom, which draws the
        // cup under the microphone.
        p.drawArc(QRectF(3.5, 4.5, 9, 8), 180 * 16, 180 * 16);
        p.drawLine(QPointF(8, 12.5), QPointF(8, 14.5));
        p.drawLine(QPointF(5.5, 14.5), QPointF(10.5, 14.5));
    } else {
        QPainterPath body;
        body.moveTo(2, 6);
        body.lineTo(5, 6);
        body.lineTo(9, 2.5);
        body.lineTo(9, 13.5);
        body.lineTo(5, 10);
        body.lineTo(2, 10);
        body.closeSubpath();
        p.setBrush(QColor(0x60, 0x60, 0x60));
        p.drawPath(body);
        p.setBrush(Qt::NoBrush);
        // From -60 degrees over 120 degrees the arc is centred on three o'clock, so the two sound
        // waves open to the right of the speaker.
        p.drawArc(QRectF(7, 5, 5, 6), -60 * 16, 120 * 16);
        p.drawArc(QRectF(6, 3, 8, 10), -60 * 16, 120 * 16);
    }
    // Drawn last, so that the stroke lies over the picture.
    if (!on) {
        p.setPen(QPen(QColor(0xD0, 0x10, 0x10), 2));
        p.drawLine(QPointF(2, 14), QPointF(14, 2));
    }
    return QIcon(pixmap);
}

} // namespace

// --- Video items of the side boxes' menus ---

void TTalkingFormCommands::buildVideoItems()
{
    // Without both menus nothing below is built, and that includes the voice menu and the joining
    // of the media area.
    if (!m_yourMenu || !m_myMenu)
        return;
    // Builds one size submenu and puts it before the given item, or at the end when that is null.
    // your chooses whether its items resize the contact's picture or the own one.
    const auto sizeMenu = [this](QMenu *menu, QAction *before, const QString &name, const QString &caption,
                                 const QString &prefix, bool your) {
        auto *sizes = new QMenu(caption, menu);
        sizes->setObjectName(name);
        // The group is exclusive, so ticking one size unticks the other two, also when
        // SetYourVideoSize or SetMyVideoSize sets the tick.
        auto *group = new QActionGroup(sizes);
        static const char *const captions[] = {"小(160*120)", "中(240*180)", "大(320*240)"};
        static const char *const names[] = {"SmallSize", "MiddleSize", "BigSize"};
        // Big first, as the menu lists them.
        for (int size = 2; size >= 0; --size) {
            QAction *a = sizes->addAction(QString::fromUtf8(captions[size]), this, [this, your, size] {
                // The menu closes first, then the page takes its new size.
                QTimer::singleShot(0, this,
                                   [this, your, size] { your ? SetYourVideoSize(size) : SetMyVideoSize(size); });
            });
            // The prefix and size name together make the name the setters look up: "miYourVideo"
            // and "BigSize" give "miYourVideoBigSize".
            a->setObjectName(prefix + QLatin1String(names[size]));
            a->setCheckable(true);
            a->setChecked(size == 0);
            group->addAction(a);
            m_actions.insert(a->objectName(), a);
        }
        QAction *item = menu->insertMenu(before, sizes);
        item->setObjectName(name);
        // Hidden until refreshVideoItems finds a picture to resize.
        item->setVisible(false);
        m_actions.insert(name, item);
        return item;
    };
    // Builds the item that saves the current picture of one box as a BMP file. It too starts
    // hidden and is shown by refreshVideoItems.
    const auto photo = [this](QMenu *menu, QAction *before, const QString &name, bool your) {
        auto *a = new QAction(QStringLiteral("拍照(&S)..."), menu);
        a->setObjectName(name);
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, your] {
            const QLabel *area = nullptr;
            // While a call shows video its picture is in the area's view; otherwise, or when that
            // view has no picture yet, the side box's own picture is used.
            if (chatmedia::TMediaSessionArea *session = sessionArea(m_form); session && session->VideoShown())
                area = your ? session->YourVideo() : session->MyVideo();
            // The picture is held by value from here on, so the photo shows the moment of the
            // click and not a later one, however long choosing the file takes.
            const QPixmap picture = area && !area->pixmap().isNull() ? area->pixmap()
                                    : your                           ? m_yourVideo->pixmap()
                                                                     : m_myVideo->pixmap();
            if (picture.isNull())
                return;
            const QString suggested =
                QStringLiteral("照片_%1.BMP").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
            // Choosing a file can keep a dialog open while the window is closed. The guard is
            // tested before the object is used again.
            const QPointer<TTalkingFormCommands> self(this);
            const QString file = ChooseSaveFile ? ChooseSaveFile(suggested, false) : QString();
            if (!self || file.isEmpty())
                return;
            // The BMP is made in memory first, so WriteWholeFile gets the finished bytes in one
            // call and its error text can be shown to the user.
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            picture.toImage().save(&buffer, "BMP");
            if (const auto error = WriteWholeFile(file, bytes))
                inform(*error);
        });
        menu->insertAction(before, a);
        m_actions.insert(name, a);
    };

    // The contact's box: photo, floating window, size, then the end of the call.
    photo(m_yourMenu, m_showVideoForm, QStringLiteral("miSaveYourVideoImageAs"), true);
    // Looked up after the photo item went in, as that moved the positions. With the floating
    // window item at position 1 this gives the item at 2, and the size menu goes between them. If
    // nothing follows, value() gives null and the menu goes to the end.
    QAction *afterFloating = m_yourMenu->actions().value(m_yourMenu->actions().indexOf(m_showVideoForm) + 1);
    sizeMenu(m_yourMenu, afterFloating, QStringLiteral("miYourVideoSize"), QStringLiteral("查看视频图像大小"),
             QStringLiteral("miYourVideo"), true);

    // The own box: photo, size, the camera's settings, the end of the call.
    photo(m_myMenu, nullptr, QStringLiteral("miSaveMyVideoImageAs"), false);
    // A null position appends, so in the own box the order of these calls is the order of the
    // items.
    sizeMenu(m_myMenu, nullptr, QStringLiteral("miMyVideoSize"), QStringLiteral("我的视频图像大小"),
             QStringLiteral("miMyVideo"), false);
    QAction *settings = m_myMenu->addAction(QStringLiteral("画质调节(&T)..."), this, [this] { ShowCameraSettings(); });
    settings->setObjectName(QStringLiteral("miVideoSet"));
    settings->setVisible(false);
    m_actions.insert(settings->objectName(), settings);

    connect(m_yourMenu, &QMenu::aboutToShow, this, [this] { refreshVideoItems(); });
    connect(m_myMenu, &QMenu::aboutToShow, this, [this] { refreshVideoItems(); });
    buildAudioMenu();
    // The media of the window are made after its commands: their area is joined once the window stands.
    QTimer::singleShot(0, this, [this] { bindSessionArea(); });
}

// Runs each time one of the two menus is about to open, and sets which video items show. It first
// tries to join the area, in case the area was not there when the timer tried.
void TTalkingFormCommands::refreshVideoItems()
{
    bindSessionArea();
    chatmedia::TMediaSessionArea *area = sessionArea(m_form);
    // A call with video shows the items of both boxes. Without one, each box goes by its own
    // started flag.
    const bool call = area && area->VideoShown();
    const bool your = call || m_yourVideoStarted;
    const bool mine = call || m_myVideoStarted;
    Action(QStringLiteral("miSaveYourVideoImageAs"))->setVisible(your);
    Action(QStringLiteral("miYourVideoSize"))->setVisible(your);
    Action(QStringLiteral("miSaveMyVideoImageAs"))->setVisible(mine);
    Action(QStringLiteral("miMyVideoSize"))->setVisible(mine);
    Action(QStringLiteral("miVideoSet"))->setVisible(mine);
}

// The width the side panel needs for a call's video, with 20 pixels added; 0 means no call video
// is shown. Views 320 and 160 wide give 340. A hidden own picture counts as 0, so a contact's view
// of 240 alone gives 260.
int TTalkingFormCommands::sessionVideoNeed() const
{
    chatmedia::TMediaSessionArea *area = sessionArea(m_form);
    if (!area || !area->VideoShown())
        return 0;
    // The area's views keep their own size until the user chose one.
    return std::max(area->YourVideo()->width(), area->MyVideo()->isVisible() ? area->MyVideo()->width() : 0) + 20;
}

// Joins the commands to the call's media area once. Until the area exists it returns without a
// trace, so it can be called again; after that m_areaBound keeps the menu items and connections
// from being added twice.
void TTalkingFormCommands::bindSessionArea()
{
    if (m_areaBound)
        return;
    chatmedia::TMediaSessionArea *area = sessionArea(m_form);
    if (!area)
        return;
    m_areaBound = true;
    // The end of the video call stands in both boxes' menus.
    if (QAction *stop = m_form.Media()->StopVideoAction()) {
        m_myMenu->addAction(stop);
        // Placed right behind the size menu, which must already be in the contact's menu. Both
        // menus hold the same action, so its visible and enabled state is the same in both.
        m_yourMenu->insertAction(
            m_yourMenu->actions().value(m_yourMenu->actions().indexOf(Action(QStringLiteral("miYourVideoSize"))) + 1),
            stop);
    }
    // The voice buttons open the voice menu instead of switching by themselves.
    const QPointer<chatmedia::TMediaSessionArea> guard(area);
    for (const bool microphone : {true, false}) {
        QToolButton *button = microphone ? area->MicrophoneButton() : area->SpeakerButton();
        // Not checkable, so a click leaves the button's look alone; the icon changes when
        // SetMicrophoneOn or SetSpeakerOn sets it.
        button->setCheckable(false);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setToolTip(QStringLiteral("音频对话选项"));
        button->setIcon(audioIcon(microphone, microphone ? g_microphoneOn : g_speakerOn));
        connect(button, &QToolButton::clicked, this, [this, button, microphone] {
            // The items are shown and enabled for the clicked button before the menu opens, as
            // both buttons share one menu.
            PrepareAudioMenu(microphone);
            m_audioMenu->popup(button->mapToGlobal(QPoint(0, button->height() + 1)));
            // Where its items stand, for the end-to-end runs.
            QTimer::singleShot(0, m_audioMenu, [menu = m_audioMenu] {
                for (QAction *a : menu->actions())
                    if (a->isVisible() && !a->isSeparator()) {
                        const QRect r = menu->actionGeometry(a).translated(menu->mapToGlobal(QPoint(0, 0)));
                        qCDebug(lcChat).noquote() << QStringLiteral("voice menu item \"%1\" at %2,%3 %4x%5")
                                                         .arg(a->objectName())
                                                         .arg(r.x())
                                                         .arg(r.y())
                                                         .arg(r.width())
                                                         .arg(r.height());
                    }
            });
        });
    }
    // Runs when the area's content changes, for instance as a call begins. It passes on the voice
    // switches, then the chosen picture sizes, and fits the side width last, when the views have
    // their new sizes.
    connect(area, &chatmedia::TMediaSessionArea::ContentChanged, this, [this, guard] {
        if (!guard)
            return;
        // A new voice call opens its devices switched on: the program's switches hold for it too.
        if (guard->VoiceShown()) {
            // The area's own signals are emitted, so whatever listens to its buttons gets the
            // program's switch as if the user had set it. A device that is off also has its level
            // put to 0.
            emit guard->MicrophoneSwitched(g_microphoneOn);
            emit guard->SpeakerSwitched(g_speakerOn);
            if (!g_microphoneOn)
                guard->SetMicrophoneLevel(0);
            if (!g_speakerOn)
                guard->SetSpeakerLevel(0);
        }
        if (guard->VideoShown()) {
            // Size 0 leaves the view as the area made it. Sizes 1 and 2 are set again here, so
            // that they hold for a call that starts after the choice.
            if (m_yourSize > 0)
                guard->YourVideo()->setFixedSize(VideoSizes[m_yourSize]);
            if (m_mySize > 0)
                guard->MyVideo()->setFixedSize(VideoSizes[m_mySize]);
        }
        updateSideWidth();
    });
}

// Gives the contact's picture size 0, 1 or 2; other numbers are brought into that range, so 7
// becomes 2. The side box and a running call's view are both resized, and the number is kept for
// later calls.
void TTalkingFormCommands::SetYourVideoSize(int size)
{
    size = std::clamp(size, 0, 2);
    m_yourSize = size;
    static const char *const names[] = {"miYourVideoSmallSize", "miYourVideoMiddleSize", "miYourVideoBigSize"};
    // setChecked does not emit triggered, so ticking the item does not call this method again.
    Action(QLatin1String(names[size]))->setChecked(true);
    if (m_yourVideo)
        m_yourVideo->setFixedSize(VideoSizes[size]);
    if (chatmedia::TMediaSessionArea *area = sessionArea(m_form))
        area->YourVideo()->setFixedSize(VideoSizes[size]);
    qCInfo(lcChat) << "contact's video size" << VideoSizes[size];
    // If the video page is open it is shown again to take the new size; otherwise the side width
    // alone is fitted, provided the panel exists.
    if (YourPage() == 2)
        ShowYourPage(2);
    else if (m_sidePanel)
        updateSideWidth();
}

// The same for the own picture, with its own number, menu items and page, so the two pictures can
// differ in size.
void TTalkingFormCommands::SetMyVideoSize(int size)
{
    size = std::clamp(size, 0, 2);
    m_mySize = size;
    static const char *const names[] = {"miMyVideoSmallSize", "miMyVideoMiddleSize", "miMyVideoBigSize"};
    Action(QLatin1String(names[size]))->setChecked(true);
    if (m_myVideo)
        m_myVideo->setFixedSize(VideoSizes[size]);
    if (chatmedia::TMediaSessionArea *area = sessionArea(m_form))
        area->MyVideo()->setFixedSize(VideoSizes[size]);
    qCInfo(lcChat) << "own video size" << VideoSizes[size];
    if (MyPage() == 2)
        ShowMyPage(2);
    else if (m_sidePanel)
        updateSideWidth();
}

// Opens the settings of the camera the host names, or camera 0 when the host has no commands. If
// the camera cannot be opened the dialog still comes up, with no controls and with the reason in
// whyNot.
void TTalkingFormCommands::ShowCameraSettings()
{
    QString whyNot;
    const int camera = m_host.Commands() ? m_host.Commands()->CameraIndex() : 0;
    std::unique_ptr<media::ICameraControls> controls = media::OpenCameraControls(camera, &whyNot);
    // Logged before the dialog is made, because moving controls into it leaves the pointer here
    // empty.
    qCInfo(lcChat) << "camera settings of camera" << camera << (controls ? controls->DeviceName() : whyNot);
    // The dialog is a child of the window and goes with it if the window is destroyed meanwhile.
    // The guarded pointer is then null and the delete at the end does nothing.
    const QPointer<TCameraSettingsDialog> dialog = new TCameraSettingsDialog(std::move(controls), whyNot, &m_form);
    // When RunCameraSettings is set it takes the place of exec, and the dialog is deleted here in
    // both cases.
    if (RunCameraSettings)
        RunCameraSettings(dialog);
    else
        dialog->exec();
    delete dialog.data();
}

// --- The voice menu ---

bool TTalkingFormCommands::MicrophoneOn()
{
    return g_microphoneOn;
}

bool TTalkingFormCommands::SpeakerOn()
{
    return g_speakerOn;
}

// Builds the one menu shared by the microphone and speaker buttons. It holds the items for both
// devices; PrepareAudioMenu picks the fitting pair before each opening.
void TTalkingFormCommands::buildAudioMenu()
{
    m_audioMenu = new QMenu(&m_form);
    m_audioMenu->setObjectName(QStringLiteral("ppAudioSet"));
    // Each item carries the state it leads to, on or off, and its icon shows that state. A click
    // thus sets a fixed state and does not toggle.
    const auto item = [this](const char *name, const char *caption, bool microphone, bool on) {
        QAction *a =
            m_audioMenu->addAction(audioIcon(microphone, on), QString::fromUtf8(caption), this, [this, microphone, on] {
                if (microphone)
                    SetMicrophoneOn(on);
                else
                    SetSpeakerOn(on);
            });
        a->setObjectName(QLatin1String(name));
        m_actions.insert(a->objectName(), a);
    };
    item("miCloseSpeak", "停止接收语音数据(&S)", false, false);
    item("miOpenSpeak", "恢复接收语音数据(&O)", false, true);
    item("miCloseMic", "停止发送语音数据(&S)", true, false);
    item("miOpenMic", "恢复发送语音数据(&O)", true, true);
    m_audioMenu->addSeparator();
    // The sessions are looked up at the click, since the window's media are made after this menu.
    // Without an audio mission the item does nothing.
    QAction *stop = m_audioMenu->addAction(QStringLiteral("结束音频对话(&T)"), this, [this] {
        TTalkingFormMedia *media = m_form.Media();
        chatmedia::TChatMediaSessions *sessions = media ? media->Sessions() : nullptr;
        if (sessions && sessions->Mission(chatmedia::MediaKind::Audio))
            sessions->Disconnect(chatmedia::MediaKind::Audio);
    });
    stop->setObjectName(QStringLiteral("miStopAudioTransmite"));
    m_actions.insert(stop->objectName(), stop);
}

// Shows the two items of the clicked device and enables the one that would change something. With
// the microphone off, miOpenMic can be chosen and miCloseMic is grey, while both speaker items are
// hidden.
void TTalkingFormCommands::PrepareAudioMenu(bool microphone)
{
    Action(QStringLiteral("miOpenMic"))->setVisible(microphone);
    Action(QStringLiteral("miCloseMic"))->setVisible(microphone);
    Action(QStringLiteral("miOpenSpeak"))->setVisible(!microphone);
    Action(QStringLiteral("miCloseSpeak"))->setVisible(!microphone);
    Action(QStringLiteral("miOpenMic"))->setEnabled(!g_microphoneOn);
    Action(QStringLiteral("miCloseMic"))->setEnabled(g_microphoneOn);
    Action(QStringLiteral("miOpenSpeak"))->setEnabled(!g_speakerOn);
    Action(QStringLiteral("miCloseSpeak"))->setEnabled(g_speakerOn);
}

// Switches the microphone for the whole program. The shared value is set first; a window whose
// area does not exist yet reads it when it joins the area and when a voice call appears.
void TTalkingFormCommands::SetMicrophoneOn(bool on)
{
    g_microphoneOn = on;
    qCInfo(lcChat) << "microphone of voice calls" << (on ? "on" : "off");
    // Every window's call follows the one switch.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TTalkingForm *>(w); form && form->m_commandsUi)
            if (chatmedia::TMediaSessionArea *area = sessionArea(*form)) {
                // The icon is set by hand because the button no longer switches by itself. The
                // signal then tells the call, and the level goes to 0 so the display does not stay
                // at its last value.
                area->MicrophoneButton()->setIcon(audioIcon(true, on));
                emit area->MicrophoneSwitched(on);
                if (!on)
                    area->SetMicrophoneLevel(0);
            }
}

// The speaker's counterpart, working the same way with its own switch, button, signal and level.
void TTalkingFormCommands::SetSpeakerOn(bool on)
{
    g_speakerOn = on;
    qCInfo(lcChat) << "speaker of voice calls" << (on ? "on" : "off");
    // Walks the program's top-level widgets and takes the chat windows that have their commands;
    // those without a media area are passed over.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TTalkingForm *>(w); form && form->m_commandsUi)
            if (chatmedia::TMediaSessionArea *area = sessionArea(*form)) {
                area->SpeakerButton()->setIcon(audioIcon(false, on));
                emit area->SpeakerSwitched(on);
                if (!on)
                    area->SetSpeakerLevel(0);
            }
}

} // namespace zam::app
