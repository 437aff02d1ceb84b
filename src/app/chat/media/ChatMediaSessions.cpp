/*
 * Runs the voice, video and remote assistance sessions with one contact, at most one mission of
 * each kind at a time. Call events reach the mission in the slot of their kind, which updates its
 * panel in the page, while the shared area and the viewer follow here. Clicks on panel links come
 * in through DispatchLink and become calls on the same missions. One timer for each kind limits
 * the wait for an answer and then for the link. Calls into a mission can lead back into these
 * handlers or end this object, so code that goes on after them checks first.
 */
#include "app/chat/media/ChatMediaSessions.h"

#include "app/chat/media/MediaLogging.h"
#include "app/chat/media/MediaSessionArea.h"
#include "app/chat/media/RemoteControlViewer.h"
#include "client/media/VideoTransmitter.h"

#include <QImage>
#include <QPoint>
#include <QRegularExpression>

namespace zam::app::chatmedia {

namespace {

const QString kNotControlled = QStringLiteral("未被控制。");
const QString kControlled = QStringLiteral("控制中。");

// The links of the missions: prefix + operation, then "_" and the mission's id.
enum class LinkOp {
    Cancel,
    Accept,
    Decline,
    Stop,
    SendAccept,
    SendDecline,
    ControlAccept,
    ControlDecline,
    ControlReAccept,
    ControlReDecline,
    ControlCancel,
};

struct LinkName
{
    const char *name;
    LinkOp op;
    // True for operations that exist only in remote assistance; DispatchLink does not recognise
    // them for the other kinds.
    bool remoteOnly;
};

// Names are compared whole and without regard to case, so "ControlAccept" is never taken for
// "Accept" and the order of the entries does not matter.
const LinkName kLinks[] = {
    {"Cancel", LinkOp::Cancel, false},
    {"Accept", LinkOp::Accept, false},
    {"Decline", LinkOp::Decline, false},
    {"Stop", LinkOp::Stop, false},
    {"SendAccept", LinkOp::SendAccept, true},
    {"SendDecline", LinkOp::SendDecline, true},
    {"ControlAccept", LinkOp::ControlAccept, true},
    {"ControlDecline", LinkOp::ControlDecline, true},
    {"ControlReAccept", LinkOp::ControlReAccept, true},
    {"ControlReDecline", LinkOp::ControlReDecline, true},
    {"ControlCancel", LinkOp::ControlCancel, true},
};

} // namespace

TChatMediaSessions::TChatMediaSessions(IMediaWindow &window, IMediaPage &page, IMediaCallPort &calls,
                                       const QString &loginName, const QString &pictureFolder, QObject *parent,
                                       std::function<std::unique_ptr<IAudioMixer>()> mixers)
    : QObject(parent)
    , m_window(window)
    , m_page(page)
    , m_calls(calls)
    , m_loginName(loginName)
    , m_area(new TMediaSessionArea(pictureFolder, nullptr, std::move(mixers)))
{
    // Started only by OnGettedStop, when that handler itself switched the video command off.
    m_reEnableVideo.setSingleShot(true);
    m_reEnableVideo.setInterval(3000);
    connect(&m_reEnableVideo, &QTimer::timeout, this, [this] { setVideoCommandEnabled(true); });

    for (MediaKind k : {MediaKind::Audio, MediaKind::Video, MediaKind::RemoteControl}) {
        // The kind is used as the index here and in watch and unwatch, so each MediaKind value
        // must stay a valid index of m_waits.
        m_waits[int(k)].setSingleShot(true);
        connect(&m_waits[int(k)], &QTimer::timeout, this, [this, k] { timedOut(k); });
    }
    connect(m_area, &TMediaSessionArea::MicrophoneSwitched, this,
            [this](bool on) { m_calls.SetMicrophoneOn(m_loginName, on); });
    connect(m_area, &TMediaSessionArea::SpeakerSwitched, this,
            [this](bool on) { m_calls.SetSpeakerOn(m_loginName, on); });
    connect(m_area, &TMediaSessionArea::SetControlClicked, this, &TChatMediaSessions::SetControl);
    connect(m_area, &TMediaSessionArea::ReleaseControlClicked, this, &TChatMediaSessions::ReleaseControl);
    connect(m_area, &TMediaSessionArea::DisconnectClicked, this, [this] { Disconnect(MediaKind::RemoteControl); });
    connect(m_area, &TMediaSessionArea::StopVideoClicked, this, [this] { Disconnect(MediaKind::Video); });
}

TChatMediaSessions::~TChatMediaSessions()
{
    // A viewer placed in a window belongs to its parent widget and is only closed here; one
    // without a parent has no other owner and is deleted.
    if (m_viewer) {
        m_viewer->CloseQuietly();
        if (!m_viewer->parentWidget())
            delete m_viewer.data();
    }
    // Placed in the chat window, the area goes with it; else it is ours.
    if (m_area && !m_area->parentWidget())
        delete m_area.data();
}

// Returns the owning pointer by reference, so callers can reset, replace or move out the mission
// through it.
std::unique_ptr<TMediaMission> &TChatMediaSessions::slot(MediaKind kind)
{
    return kind == MediaKind::Audio ? m_audio : kind == MediaKind::Video ? m_video : m_remote;
}

const std::unique_ptr<TMediaMission> &TChatMediaSessions::slot(MediaKind kind) const
{
    return kind == MediaKind::Audio ? m_audio : kind == MediaKind::Video ? m_video : m_remote;
}

std::unique_ptr<TMediaMission> TChatMediaSessions::make(MediaKind kind, bool isRequester)
{
    auto mission = std::make_unique<TMediaMission>(kind, m_window, m_page, m_calls, m_loginName, isRequester);
    if (kind == MediaKind::Video) {
        // A new video session starts without pictures of the last one.
        m_framesBound = false;
        m_area->HideVideo();
    }
    return mission;
}

// Runs one panel update and tells whether it worked. Only MissingElement is caught, so a page
// without the expected element does not keep the session's own state from moving on; other
// exceptions pass through.
template <typename F> bool TChatMediaSessions::step(const char *what, F &&f)
{
    try {
        f();
        return true;
    } catch (const MissingElement &e) {
        qCWarning(lcChatMedia) << what << "with" << m_loginName << "left its panel as it was:" << e.what();
    }
    return false;
}

void TChatMediaSessions::setVideoCommandEnabled(bool enabled)
{
    // The signal is sent only on a real change, so repeated calls are harmless to listeners.
    if (m_videoCommandEnabled == enabled)
        return;
    m_videoCommandEnabled = enabled;
    emit VideoCommandEnabledChanged(enabled);
}

// ---- the common handlers ----

void TChatMediaSessions::OnGettedRequest(MediaKind kind)
{
    auto &m = slot(kind);
    // The old mission leaves its slot before its panel is changed. What the panel says depends on
    // how far it got: a started session was stopped, an unanswered invitation of ours was
    // cancelled, and one of theirs was declined.
    if (m) {
        // A new invitation replaces the old session of its kind, which this side counts as having ended.
        std::unique_ptr<TMediaMission> old = std::move(m);
        const bool shown = step("ending the earlier session", [&] {
            if (old->Started())
                old->ShowStopped(true);
            else if (old->IsRequester())
                old->ShowCancelled();
            else
                old->ShowDeclined();
        });
        // Its controls go with it, as at a stop.
        if (old->Started())
            putBack(kind, old.get(), shown);
    }
    m = make(kind, false);
    // A wait left over from the replaced session must not run on against the new invitation, which
    // has no time limit here.
    unwatch(kind);
}

void TChatMediaSessions::OnSendedRequest(MediaKind kind)
{
    auto &m = slot(kind);
    m.reset();
    m = make(kind, true);
    // The invitation now waits for an answer; OnGettedResponse, OnGettedCancel or OnGettedStop
    // ends this wait, otherwise timedOut does.
    watch(kind, m_answerMs);
}

void TChatMediaSessions::SetTimeouts(int answerMs, int connectMs)
{
    // The new limits count for waits started from now on; a timer already running keeps its old
    // one.
    m_answerMs = answerMs;
    m_connectMs = connectMs;
}

void TChatMediaSessions::watch(MediaKind kind, int ms)
{
    // Starting a running timer restarts it, so the wait for the link replaces the wait for the
    // answer instead of adding to it.
    m_waits[int(kind)].start(ms);
}
void TChatMediaSessions::unwatch(MediaKind kind)
{
    m_waits[int(kind)].stop();
}

void TChatMediaSessions::timedOut(MediaKind kind)
{
    TMediaMission *m = slot(kind).get();
    if (!m)
        return;
    // The state is copied before the panel shows the time-out, so the choice between cancel and
    // stop below rests on the state in which the wait ran out.
    const auto state = m->state();
    if (state != TMediaMission::State::InvitationSent && state != TMediaMission::State::Accepted)
        return;
    qCInfo(lcChatMedia) << TMediaMission::KindWord(kind) << "with" << m_loginName
                        << (state == TMediaMission::State::InvitationSent ? "had no answer" : "got no link");
    step("time-out", [&] { m->ShowTimedOut(); });
    QPointer<TChatMediaSessions> alive(this);
    // An invitation without an answer is withdrawn; an accepted session that got no link is
    // stopped like one the user ends.
    if (state == TMediaMission::State::InvitationSent)
        m->Cancel();
    else
        stopOwn(kind);
    // The cancel or stop may have destroyed this object, and the slot may be empty by now;
    // resetting an empty slot does nothing.
    if (alive) {
        slot(kind).reset();
        unwatch(kind);
    }
}

void TChatMediaSessions::OnGettedCancel(MediaKind kind)
{
    auto &m = slot(kind);
    if (m)
        step("cancel", [&] { m->ShowCancelled(); });
    // The mission goes even when its panel could not be updated, so a broken page cannot keep a
    // cancelled session alive.
    m.reset();
    unwatch(kind);
}

void TChatMediaSessions::OnGettedResponse(MediaKind kind, bool accepted)
{
    auto &m = slot(kind);
    if (m) {
        if (!accepted) {
            step("refusal", [&] { m->ShowDeclined(); });
        } else {
            step("acceptance", [&] { m->ShowAccepted(); });
            if (kind == MediaKind::Video) {
                // The camera of this call lives as long as the window that shows it.
                media::TVideoTransmitter::SetCaptureWindowOwner(parent() ? parent() : this);
                // Pictures are let through from the acceptance on, before the connection is
                // reported.
                m_framesBound = true;
                m_area->ShowVideo(m_calls.Devices(MediaKind::Video, m_loginName).camera);
            } else if (kind == MediaKind::Audio) {
                // Level meters stay still until OnGettedConnected has shown the voice area.
                m_levelsBound = false;
            }
        }
    }
    if (!accepted) {
        m.reset();
        unwatch(kind);
    } else if (m && !(kind == MediaKind::RemoteControl && !m->IsRequester())) {
        // The viewer of remote assistance waits for the sharer's confirmation, which is the sharer's own to give.
        watch(kind, m_connectMs);
    }
}

void TChatMediaSessions::OnGettedConnected(MediaKind kind)
{
    auto &m = slot(kind);
    if (!m)
        return;
    // The link is there, so the connect limit no longer applies, whatever the panel does next.
    unwatch(kind);
    switch (kind) {
    case MediaKind::Video:
        step("video connected", [&] { m->ShowConnected(); });
        // The calling side starts its camera right after telling us it is connected: look once that is done.
        QTimer::singleShot(0, this, [this] {
            // The session may have ended before this turn of the loop, so the slot is looked at
            // again.
            if (m_video)
                noteDevices(MediaKind::Video);
        });
        break;
    case MediaKind::Audio:
        // The voice area and its levels appear only if the panel took the change; the device
        // notice is brought up to date either way.
        if (step("voice connected", [&] { m->ShowConnected(); })) {
            m_area->ShowVoice();
            m_levelsBound = true;
        }
        noteDevices(kind);
        break;
    case MediaKind::RemoteControl:
        // Being connected does not yet share the screen: the panel asks first, and the SendAccept
        // link starts the sending.
        step("remote assistance connected", [&] { m->ShowSendConfirm(); });
        break;
    }
}

void TChatMediaSessions::noteDevices(MediaKind kind)
{
    const MediaDeviceState d = m_calls.Devices(kind, m_loginName);
    if (kind == MediaKind::Audio) {
        QStringList missing;
        if (!d.microphone)
            missing << QStringLiteral("没有可用的麦克风，对方听不到您的声音。");
        if (!d.speaker)
            missing << QStringLiteral("没有可用的扬声器，您听不到对方的声音。");
        // Each kind keeps its own notice, because voice and video can run together and share one
        // line of the area. With no microphone and no camera the area shows two lines; when one
        // session ends, putBack clears only its part.
        m_audioNotice = missing.join('\n');
    } else if (kind == MediaKind::Video) {
        m_videoNotice = d.camera ? QString() : QStringLiteral("没有可用的摄像头，对方看不到您的图像。");
        m_area->SetOwnCamera(d.camera);
    }
    QStringList all;
    for (const QString &n : {m_audioNotice, m_videoNotice})
        if (!n.isEmpty())
            all << n;
    m_area->SetDeviceNotice(all.join('\n'));
}

void TChatMediaSessions::OnGettedStop(MediaKind kind, bool isStopper)
{
    bool disabledHere = false;
    // After our own stop the command is already off, because stopOwn switched it off first. Then
    // disabledHere stays false, no three-second hold starts, and stopOwn gives the command back
    // itself.
    if (kind == MediaKind::Video && m_videoCommandEnabled) {
        setVideoCommandEnabled(false);
        disabledHere = true;
    }
    auto &m = slot(kind);
    unwatch(kind);
    // Taking the mission out first leaves the slot empty during the clean-up, while the ended
    // mission stays alive for putBack to ask which side it was on.
    std::unique_ptr<TMediaMission> ended = std::move(m);
    bool shown = true;
    if (ended)
        shown = step("stop", [&] { ended->ShowStopped(isStopper); });

    // Also runs without a mission, so the area is cleared even if the stop finds the slot empty.
    putBack(kind, ended.get(), shown);
    ended.reset();
    if (disabledHere)
        m_reEnableVideo.start();
}

void TChatMediaSessions::putBack(MediaKind kind, const TMediaMission *ended, bool shown)
{
    switch (kind) {
    case MediaKind::Video:
        m_area->HideVideo();
        m_framesBound = false;
        m_videoNotice.clear();
        break;
    case MediaKind::Audio:
        // When the panel could not show the stop, the voice area is left as it was too.
        if (shown)
            m_area->HideVoice();
        m_audioNotice.clear();
        break;
    case MediaKind::RemoteControl:
        m_area->HideRemoteControl();
        // Only the side that was invited has a viewer; the sharer's side has just the controls in
        // the area.
        if (ended && !ended->IsRequester() && m_viewer)
            takeDownViewer();
        break;
    }
    // The pattern "." matches a text with at least one character, so empty notices drop out and
    // leave no blank line.
    if (kind != MediaKind::RemoteControl)
        m_area->SetDeviceNotice(QStringList{m_audioNotice, m_videoNotice}.filter(QRegularExpression(".")).join('\n'));
}

// ---- remote assistance ----

void TChatMediaSessions::OnScreenSize(int width, int height)
{
    auto &m = m_remote;
    if (!m)
        return;
    // The size comes from the peer: a screen we could not hold is refused before anything is allocated for it.
    if (width <= 0 || height <= 0 || width > MaxScreenSide || height > MaxScreenSide ||
        qint64(width) * height > MaxScreenPixels) {
        // The product of the sides is tested besides each side, in 64 bits so that it cannot
        // overflow an int. The session itself goes on; only this size is ignored.
        qCWarning(lcChatMedia) << "screen size" << width << "x" << height << "of" << m_loginName << "refused";
        return;
    }
    // Both sides show the connection, but the requester is the one who shares the screen and needs
    // no viewer.
    step("screen size", [&] { m->ShowConnected(); });
    if (m->IsRequester())
        return;
    // The first size creates the viewer, without control; later ones, as after a change of
    // resolution, only resize it and keep its place and control state.
    if (!m_viewer) {
        auto *viewer = new TRemoteControlViewer;
        m_viewer = viewer;
        viewer->SetScreenSize(width, height);
        viewer->SetControlled(false);
        connect(viewer, &TRemoteControlViewer::Input, this,
                [this](const media::RemoteInputRecord &r) { SendInput(r); });
        connect(viewer, &TRemoteControlViewer::ReleaseClicked, this, &TChatMediaSessions::ReleaseControl);
        connect(viewer, &TRemoteControlViewer::Closing, this, [this] {
            // The user closed the viewer: the session ends. The stop comes back within the call and takes the
            // viewer down while its close still runs; it is then only released later.
            if (m_remote)
                stopOwn(MediaKind::RemoteControl);
        });
        connect(viewer, &TRemoteControlViewer::DockClicked, this, [this] {
            if (m_viewer && m_window.DockViewer(m_viewer))
                m_viewer->MarkDocked();
        });
        // The window may refuse to take the viewer in; then it floats as a window of its own.
        if (m_window.DockViewer(viewer))
            viewer->MarkDocked();
        else
            viewer->Float();
    } else {
        m_viewer->SetScreenSize(width, height);
    }
}

void TChatMediaSessions::OnScreenImage(int left, int top, int, int, const QPoint &cursor, const QImage &image)
{
    // A picture that comes before the first accepted screen size has no viewer to be drawn in and
    // is dropped.
    if (!m_viewer || !m_remote || m_remote->IsRequester())
        return;
    m_viewer->DrawArea(left, top, image);
    m_viewer->SetCursorPos(cursor);
}

void TChatMediaSessions::OnCursorPos(const QPoint &pos)
{
    if (m_viewer)
        m_viewer->SetCursorPos(pos);
}

void TChatMediaSessions::takeDownViewer()
{
    // The caller must make sure that there is a viewer. The member is cleared first, so calls that
    // come back meanwhile find none, and the signals are cut before the close, so that Closing
    // cannot stop the session again.
    QPointer<TRemoteControlViewer> viewer = m_viewer;
    m_viewer = nullptr;
    m_window.DockViewer(nullptr);
    viewer->disconnect(this);
    viewer->CloseQuietly();
    // Released later: the take-down may run inside the viewer's own close.
    viewer->deleteLater();
}

void TChatMediaSessions::OnControlRequest()
{
    // Control takes three steps: an offer, an answer and a confirmation. The first two only change
    // the panel; setControlState is called on the confirmation and on the release.
    if (m_remote)
        step("control offer", [&] { m_remote->ShowControlRequest(); });
}

void TChatMediaSessions::OnControlResponse(bool accepted)
{
    if (m_remote)
        step("control answer", [&] { m_remote->ShowControlResponse(accepted); });
}

void TChatMediaSessions::OnBeControlResponse(bool accepted)
{
    if (!m_remote)
        return;
    step("control confirmation", [&] { m_remote->ShowBeControlResponse(accepted); });
    setControlState(accepted);
}

void TChatMediaSessions::OnControlCancelled()
{
    if (!m_remote)
        return;
    step("control release", [&] { m_remote->ShowControlCancelled(); });
    setControlState(false);
}

void TChatMediaSessions::setControlState(bool controlled)
{
    if (m_remote && !m_remote->IsRequester()) {
        // The viewer needs both the confirmation and a mission whose control is Granted. If
        // accepted is true but the mission did not reach that state, the viewer stays without
        // control.
        if (m_viewer)
            m_viewer->SetControlled(controlled && m_remote->control() == TMediaMission::Control::Granted);
    } else {
        m_area->SetControlState(controlled ? kControlled : kNotControlled);
    }
}

void TChatMediaSessions::SetControl()
{
    if (m_remote)
        m_remote->RequestControl();
}

void TChatMediaSessions::ReleaseControl()
{
    if (m_remote)
        m_remote->CancelControl();
}

bool TChatMediaSessions::SendInput(const media::RemoteInputRecord &record)
{
    // Without a session the input is dropped and the result is false; otherwise the mission
    // decides whether it may be sent.
    return m_remote && m_remote->SendInput(record);
}

// Stops a session from this side but does not itself empty the slot; timedOut, Disconnect and
// DispatchLink do that after it returns.
void TChatMediaSessions::stopOwn(MediaKind kind)
{
    if (!slot(kind))
        return;
    // Our own stop gives the video command back at once; only the contact's stop holds it three seconds.
    const bool video = kind == MediaKind::Video;
    // Must come before the mission's Stop: OnGettedStop sees the command already off and starts no
    // hold.
    if (video)
        setVideoCommandEnabled(false);
    QPointer<TChatMediaSessions> alive(this);
    slot(kind)->Stop();
    if (!alive)
        return;
    if (video)
        setVideoCommandEnabled(true);
}

void TChatMediaSessions::Disconnect(MediaKind kind)
{
    QPointer<TChatMediaSessions> alive(this);
    stopOwn(kind);
    if (alive) {
        // After a stop that already emptied the slot, this does nothing; otherwise it frees the
        // mission here.
        slot(kind).reset();
        unwatch(kind);
    }
}

// ---- levels and pictures ----

void TChatMediaSessions::OnWaveInVolume(int volume)
{
    if (m_levelsBound)
        m_area->SetMicrophoneLevel(volume);
}

void TChatMediaSessions::OnWaveOutVolume(int volume)
{
    if (m_levelsBound)
        m_area->SetSpeakerLevel(volume);
}

void TChatMediaSessions::OnCapturedVideoImage(const QImage &image)
{
    // Once putBack or a new video session has cleared the flag, a late frame cannot fill the
    // hidden pictures again.
    if (m_framesBound)
        m_area->ShowMyVideo(image);
}

void TChatMediaSessions::OnReceivedVideoImage(const QImage &image)
{
    if (m_framesBound)
        m_area->ShowYourVideo(image);
}

// ---- links ----

bool TChatMediaSessions::DispatchLink(const QString &href)
{
    // The view may hand the link over resolved against its page: the name is after the last "/".
    const QString link = href.mid(href.lastIndexOf('/') + 1);
    // The first "_" divides the name from the id, so an id may itself contain "_". For "VHStop_42"
    // the position is 6, the kind is Video, the operation "Stop" and the id "42". Below 2 there is
    // no room for a prefix.
    const int sep = link.indexOf('_');
    if (sep < 2)
        return false;
    const QString head = link.left(sep);
    const QString id = link.mid(sep + 1);
    static const std::pair<const char *, MediaKind> kinds[] = {
        {"AH", MediaKind::Audio}, {"VH", MediaKind::Video}, {"RC", MediaKind::RemoteControl}};
    for (const auto &[prefix, kind] : kinds) {
        if (!head.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            continue;
        const QString opName = head.mid(2);
        const LinkName *found = nullptr;
        for (const LinkName &l : kLinks)
            if (opName.compare(QLatin1String(l.name), Qt::CaseInsensitive) == 0 &&
                (!l.remoteOnly || kind == MediaKind::RemoteControl))
                found = &l;
        // False means the link is not one of these sessions' links, as with "AHSendAccept_42",
        // whose operation belongs to remote assistance alone. True means it was recognised, even
        // if nothing was done.
        if (!found)
            return false;
        TMediaMission *m = slot(kind).get();
        // A link of an older panel, or of a session already gone, does nothing.
        if (!m || m->ID().compare(id, Qt::CaseInsensitive) != 0)
            return true;
        QPointer<TChatMediaSessions> alive(this);
        // Set by operations that end the session. The mission is freed only after the switch,
        // since its own methods run inside it.
        bool freeAfter = false;
        switch (found->op) {
        case LinkOp::Cancel:
            m->Cancel();
            freeAfter = true;
            break;
        case LinkOp::Accept:
            m->Accept();
            break;
        case LinkOp::Decline:
            m->Refuse();
            freeAfter = true;
            break;
        case LinkOp::Stop:
            stopOwn(kind);
            freeAfter = true;
            break;
        case LinkOp::SendAccept:
            // The screen is sent only while the mission awaits the user's confirmation, so the
            // link has no effect in another state.
            if (m->state() == TMediaMission::State::AwaitingConfirmation) {
                m->StartSendScreen();
                // Starting may end the session or this object, so both are checked before the
                // sharer's controls appear, at first as not controlled.
                if (alive && m_remote) {
                    m_area->SetControlState(kNotControlled);
                    m_area->ShowRemoteControl();
                }
            }
            break;
        case LinkOp::SendDecline:
            if (m->state() == TMediaMission::State::AwaitingConfirmation) {
                m->RefuseSendScreen();
                freeAfter = true;
            }
            break;
        case LinkOp::ControlAccept:
            m->AcceptControl();
            break;
        case LinkOp::ControlDecline:
            m->RefuseControl();
            break;
        case LinkOp::ControlReAccept:
            // The grant itself: only the sharer gives it, and only to an offer the viewer took up.
            if (m->IsRequester() && m->control() == TMediaMission::Control::Answered)
                m->AcceptBeControlled();
            break;
        case LinkOp::ControlReDecline:
            m->RefuseBeControlled();
            break;
        case LinkOp::ControlCancel:
            m->CancelControl();
            break;
        }
        if (alive && freeAfter) {
            // The slot is looked up again instead of using m, because a stop may already have
            // removed that mission.
            slot(kind).reset();
            unwatch(kind);
        }
        return true;
    }
    return false;
}

} // namespace zam::app::chatmedia
