/*
 * Holds one voice, video or remote-assistance session from invitation to end and shows it as
 * panels in the chat page. The constructor draws the invitation; after that the Show methods move
 * the state on, rewrite or freeze the panels, and count usage. The operations such as Cancel,
 * Accept and Stop mostly just pass a step to the call port and leave the state to the Show
 * methods. Panels are found again by element ids built from the mission's own id, which also ends
 * its links. Steps that need an element throw MissingElement when the page does not have it; steps
 * for panels that may be absent ignore that.
 */
#include "app/chat/media/MediaMission.h"

#include "app/chat/media/MediaLogging.h"
#include "base/TickClock.h"

#include <QUrl>

namespace zam::app::chatmedia {

namespace {

// Mission and control-panel ids are tick counts; two made within the same millisecond still get ids of their own.
QString nextTickId()
{
    // Shared by missions and control panels, so an id is not used twice between them. Three calls
    // at tick 5000 give 5000, 5001 and 5002; if the tick count falls back after a wrap, the ids go
    // on from the last one.
    static uint32_t last = 0;
    uint32_t now = zam::GetTickCount();
    if (now <= last)
        now = last + 1;
    last = now;
    return QString::number(now);
}

const QString kRed = QStringLiteral("<font color=\"#990000\">%1</font>");

} // namespace

// The prefix opens each link of a mission, so a click can be matched to its kind. Remote control
// leaves the switch and takes the last return, which gives the function a value on every path.
QString TMediaMission::LinkPrefix(MediaKind kind)
{
    switch (kind) {
    case MediaKind::Audio:
        return QStringLiteral("AH");
    case MediaKind::Video:
        return QStringLiteral("VH");
    case MediaKind::RemoteControl:
        break;
    }
    return QStringLiteral("RC");
}

QString TMediaMission::KindWord(MediaKind kind)
{
    switch (kind) {
    case MediaKind::Audio:
        return QStringLiteral("音频对话");
    case MediaKind::Video:
        return QStringLiteral("视频对话");
    case MediaKind::RemoteControl:
        break;
    }
    return QStringLiteral("远程协助");
}

// The panel is appended from within the constructor, so making a mission already changes the page.
// m_id must be set before that, because the element ids and the links are built from it.
TMediaMission::TMediaMission(MediaKind kind, IMediaWindow &window, IMediaPage &page, IMediaCallPort &calls,
                             const QString &loginName, bool isRequester)
    : m_kind(kind)
    , m_window(window)
    , m_page(page)
    , m_calls(calls)
    , m_loginName(loginName)
    , m_isRequester(isRequester)
    , m_state(isRequester ? State::InvitationSent : State::InvitationReceived)
    , m_id(nextTickId())
{
    showRequest();
}

// ---- texts ----

QString TMediaMission::name() const
{
    // Asked from the window each time and put into the panels as it is, so the window must deliver
    // text that is ready for HTML.
    return m_window.ContactNameHtml();
}

QString TMediaMission::picture(bool closed) const
{
    // Both tables are indexed by the number of the kind, so their order must stay that of
    // MediaKind: audio, video, remote control. A new kind needs an entry in each.
    static const char *const open[] = {"Images/Audio.gif", "Images/Video.gif", "Images/RemoteControl.ico"};
    static const char *const shut[] = {"Images/AudioClose.gif", "Images/VideoClose.gif",
                                       "Images/RemoteControlClose.gif"};
    const int k = int(m_kind);
    QString folder = m_window.PictureFolder();
    if (!folder.endsWith('/'))
        folder += '/';
    return QUrl::fromLocalFile(folder + QLatin1String(closed ? shut[k] : open[k])).toString();
}

QString TMediaMission::panelTail() const
{
    // Starts with the quotation mark that closes the src attribute, so it must directly follow
    // picture(). The voice and video icons are held to 12 by 12 in a panel; status lines leave the
    // size free.
    return m_kind == MediaKind::RemoteControl ? QStringLiteral("\" align=\"absmiddle\"> ")
                                              : QStringLiteral("\" align=\"texttop\" width=\"12\" height=\"12\"> ");
}

QString TMediaMission::statusTail() const
{
    return m_kind == MediaKind::RemoteControl ? QStringLiteral("\" align=\"absmiddle\"> ")
                                              : QStringLiteral("\" align=\"texttop\"> ");
}

QString TMediaMission::statusLine(bool red, bool closedPicture, const QString &text) const
{
    // The text is inserted as HTML, so callers may pass a contact name with markup.
    return (red ? QStringLiteral("<div style=\"color:#990000\"><img src=\"")
                : QStringLiteral("<div style=\"color:#888888\"><img src=\"")) +
           picture(closedPicture) + statusTail() + text + QStringLiteral("</div>");
}

QString TMediaMission::link(const QString &op, const QString &title, const QString &text) const
{
    // For a voice mission with id 5000 and the operation Stop the target is AHStop_5000. The id
    // lets a click on an old panel be told from one on the current mission.
    return QStringLiteral("<a href=\"") + LinkPrefix(m_kind) + op + '_' + m_id + QStringLiteral("\" title=\"") + title +
           QStringLiteral("\">") + text + QStringLiteral("</a>");
}

QString TMediaMission::stopLink() const
{
    return link(QStringLiteral("Stop"), QStringLiteral("结束") + KindWord(m_kind), QStringLiteral("结束"));
}

QString TMediaMission::tableStart() const
{
    return QStringLiteral("<table width=\"100%\" style=\"font-size:9pt;border:0px; padding:2px; color:#000000; "
                          "margin-top:2px;margin-bottom:5px;\"><tr><td>");
}

QString TMediaMission::tableEnd()
{
    return QStringLiteral("<hr width=\"68\" noshade size=\"1px\" color=\"#ABABAB\" align=\"left\"></td></tr></table>");
}

// ---- element updates ----

void TMediaMission::setText(const QString &id, const QString &html)
{
    // A missing element ends the calling step by exception, so whatever the caller still has to do
    // after this line is skipped. Callers therefore set the state first.
    if (!m_page.SetInnerHtml(id, html))
        throw MissingElement(id);
}

bool TMediaMission::freezeIfThere(const QString &id, const QString &suffix)
{
    // Returns false when the page did not freeze the element; callers use it for panels that exist
    // only in some sessions.
    return m_page.FreezeElement(id, suffix);
}

void TMediaMission::freeze(const QString &id, const QString &suffix)
{
    if (!freezeIfThere(id, suffix))
        throw MissingElement(id);
}

void TMediaMission::closePicture(const QString &id)
{
    if (!m_page.SetImageSource(id, picture(true)))
        throw MissingElement(id);
}

void TMediaMission::newControlElement()
{
    // Each offer of control gets its own element, for example Action5000_Control_5042, because the
    // panels of earlier offers stay in the page and must not be hit by later updates.
    m_actionId = QStringLiteral("Action") + m_id;
    m_controlId = m_actionId + QStringLiteral("_Control_") + nextTickId();
}

void TMediaMission::startCounter()
{
    m_startTick = zam::GetTickCount();
    // The times are counted separately for the sharer, who sent the invitation, and the viewer,
    // who received it. Voice and video are counted in ShowAccepted instead.
    if (m_kind == MediaKind::RemoteControl)
        m_window.CountUsage(m_isRequester ? QStringLiteral("Inc_Log_SendRemoteControlTimes")
                                          : QStringLiteral("Inc_Log_RecvRemoteControlTimes"),
                            QString());
}

QString TMediaMission::lengthSeconds() const
{
    // A session that ended before it ran (remote assistance stopped before the screen came) lasted nothing.
    if (m_startTick == 0)
        return QStringLiteral("0");
    // The unsigned 32-bit difference stays right when the tick count wraps: start 4294967000 and
    // now 704 give 1000 ms, so 1 second. Parts of a second are cut off, so 1999 ms also counts as
    // 1.
    return QString::number(uint32_t(zam::GetTickCount() - m_startTick) / 1000);
}

// ---- panel steps ----

void TMediaMission::showRequest()
{
    // With id 5000 these are Image_5000 and Action5000. Later steps swap the picture through the
    // first and replace or freeze the text through the second, so the html below must carry
    // exactly these ids.
    m_imageId = QStringLiteral("Image_") + m_id;
    m_actionId = QStringLiteral("Action") + m_id;
    const QString k = KindWord(m_kind);
    QString html = tableStart() + QStringLiteral("<img id=\"") + m_imageId + QStringLiteral("\" src=\"") +
                   picture(false) + panelTail() + QStringLiteral("<span id=\"") + m_actionId + QStringLiteral("\" >");
    if (m_isRequester)
        html += QStringLiteral("您已邀请 ") + name() + QStringLiteral(" 开始") + k + QStringLiteral("，请等待回应或 ") +
                link(QStringLiteral("Cancel"), QStringLiteral("取消") + k + QStringLiteral("邀请"),
                     QStringLiteral("取消")) +
                QStringLiteral(" 该邀请。");
    else
        html += name() + QStringLiteral(" 邀请您开始") + k + QStringLiteral("，您可以选择 ") +
                link(QStringLiteral("Accept"), QStringLiteral("接受") + k + QStringLiteral("邀请"),
                     QStringLiteral("接受")) +
                QStringLiteral(" 或 ") +
                link(QStringLiteral("Decline"), QStringLiteral("拒绝") + k + QStringLiteral("邀请"),
                     QStringLiteral("拒绝")) +
                QStringLiteral(" 该邀请。");
    html += QStringLiteral("</span>") + tableEnd();
    m_page.AppendHtml(html);
}

void TMediaMission::ShowAccepted()
{
    // State and start time are set before the page is touched, so they hold even if the panel is
    // gone and setText throws.
    m_started = true;
    m_state = State::Accepted;
    // Voice and video are timed from acceptance, so their length includes the time taken to
    // connect. Remote assistance waits for startCounter.
    if (m_kind != MediaKind::RemoteControl)
        m_startTick = zam::GetTickCount();
    const QString k = KindWord(m_kind);
    setText(m_actionId, QStringLiteral("正在与 ") + name() + QStringLiteral(" 建立") + k + QStringLiteral("连接... ") +
                            stopLink() + QStringLiteral(" 。"));
    if (m_kind == MediaKind::Video)
        m_window.CountUsage(QStringLiteral("Inc_Log_VideoTimes"), QStringLiteral("1"));
    else if (m_kind == MediaKind::Audio)
        m_window.CountUsage(QStringLiteral("Inc_Log_AudioTimes"), QStringLiteral("1"));
    // Only the inviting side gets a line about the answer; the other side gave it.
    if (m_isRequester)
        m_page.AppendHtml(
            statusLine(false, false, name() + QStringLiteral(" 接受了您的") + k + QStringLiteral("邀请。")));
    m_window.DrawAttention();
}

void TMediaMission::ShowConnected()
{
    m_started = true;
    m_state = State::Running;
    // Counted before the panel is rewritten, so a missing panel does not lose the count. Voice and
    // video keep the start time taken at acceptance.
    if (m_kind == MediaKind::RemoteControl)
        startCounter();
    setText(m_actionId, QStringLiteral("正在与 ") + name() + QStringLiteral(" 进行") + KindWord(m_kind) +
                            QStringLiteral("... ") + stopLink() + QStringLiteral(" 。"));
}

void TMediaMission::ShowDeclined()
{
    // The suffix and the extra red line depend on the side: the inviter reads that the contact
    // declined, while the side that declined sees only its own panel marked.
    m_state = State::Ended;
    closePicture(m_imageId);
    freeze(m_actionId, kRed.arg(m_isRequester ? QStringLiteral("（已被拒绝）") : QStringLiteral("（已拒绝）")));
    if (m_isRequester)
        m_page.AppendHtml(statusLine(
            true, true, name() + QStringLiteral(" 拒绝了您的") + KindWord(m_kind) + QStringLiteral("邀请。")));
    m_window.DrawAttention();
}

void TMediaMission::ShowCancelled()
{
    m_state = State::Ended;
    closePicture(m_imageId);
    freeze(m_actionId, kRed.arg(QStringLiteral("（已取消）")));
    // The reverse of a refusal: here the inviter acted, so the line goes to the invited side.
    if (!m_isRequester)
        m_page.AppendHtml(statusLine(
            true, true, name() + QStringLiteral(" 取消了对您") + KindWord(m_kind) + QStringLiteral("邀请。")));
    m_window.DrawAttention();
}

void TMediaMission::ShowStopped(bool isStopper)
{
    m_state = State::Ended;
    // Ending the session also ends control, so SendInput refuses from here on even before the
    // panels are updated.
    m_control = Control::None;
    if (!isStopper)
        m_page.AppendHtml(
            statusLine(false, true, name() + QStringLiteral(" 结束了本次") + KindWord(m_kind) + QStringLiteral("。")));
    const QString ended = kRed.arg(QStringLiteral("（已结束）"));
    // A session the sharer declined at its confirmation already shows the refusal in red on both panels; the stop that
    // follows adds nothing to them.
    if (!m_sendRefused)
        freeze(m_actionId, ended);
    if (m_kind == MediaKind::RemoteControl && !m_sendRefused) {
        // The confirmation panel exists only where ShowSendConfirm ran, and the control panel only
        // after an offer, so neither may be required here.
        freezeIfThere(m_actionId + QStringLiteral("_Send"), ended);
        if (!m_controlId.isEmpty())
            freezeIfThere(m_controlId, ended);
    }
    switch (m_kind) {
    case MediaKind::RemoteControl:
        m_window.CountUsage(isStopper ? QStringLiteral("Inc_Log_SendRemoteControlLength")
                                      : QStringLiteral("Inc_Log_RecvRemoteControlLength"),
                            lengthSeconds());
        break;
    case MediaKind::Video:
        m_window.CountUsage(QStringLiteral("Inc_Log_VideoLength"), lengthSeconds());
        break;
    case MediaKind::Audio:
        m_window.CountUsage(QStringLiteral("Inc_Log_AudioLength"), lengthSeconds());
        break;
    }
    m_window.DrawAttention();
}

// ---- remote assistance: the sharer's confirmation ----

void TMediaMission::ShowSendConfirm()
{
    // Only the side that shares its desktop confirms a second time; for the viewer and for voice
    // or video the call does nothing.
    if (!m_isRequester || m_kind != MediaKind::RemoteControl)
        return;
    // StartSendScreen accepts no other state, so without this line the sharer's click would have
    // no effect.
    m_state = State::AwaitingConfirmation;
    // A second panel with the suffix _Send on both ids, such as Action5000_Send, so that it can be
    // changed apart from the invitation panel above it.
    m_page.AppendHtml(tableStart() + QStringLiteral("<img id=\"") + m_imageId + QStringLiteral("_Send\" src=\"") +
                      picture(false) + QStringLiteral("\" align=\"absmiddle\"> ") + QStringLiteral("<span id=\"") +
                      m_actionId + QStringLiteral("_Send\" >") + name() +
                      QStringLiteral(" 已接受您的远程协助邀请，请再次确认 ") +
                      link(QStringLiteral("SendAccept"), QStringLiteral("接受远程协助"), QStringLiteral("接受")) +
                      QStringLiteral(" 或 ") +
                      link(QStringLiteral("SendDecline"), QStringLiteral("拒绝远程协助"), QStringLiteral("拒绝")) +
                      QStringLiteral(" 该邀请。") + QStringLiteral("</span>") + tableEnd());
}

void TMediaMission::ShowSendStarted()
{
    m_started = true;
    m_state = State::Running;
    setText(m_actionId, QStringLiteral("正在与 ") + name() + QStringLiteral(" 进行远程协助... ") + stopLink() +
                            QStringLiteral(" 。"));
    // Needs the panel made by ShowSendConfirm and throws without it. Freezing takes the spent
    // accept and decline choice out of use.
    freeze(m_actionId + QStringLiteral("_Send"));
    if (m_isRequester)
        m_page.AppendHtml(statusLine(false, false, name() + QStringLiteral(" 正在查看您的桌面。")));
    // The clock starts when the screen does, so the wait for the sharer's confirmation is not part
    // of the length.
    startCounter();
    m_window.DrawAttention();
}

void TMediaMission::ShowSendRefused()
{
    const QString refused = kRed.arg(QStringLiteral("（已拒绝）"));
    // Set first, so that the stop that follows leaves the panels alone even if one of the steps
    // below throws. The state is not changed here; ShowStopped sets it to Ended.
    m_sendRefused = true;
    closePicture(m_imageId);
    freeze(m_actionId, refused);
    closePicture(m_imageId + QStringLiteral("_Send"));
    freeze(m_actionId + QStringLiteral("_Send"), refused);
    m_window.DrawAttention();
}

// ---- remote assistance: control hand-over ----

void TMediaMission::ShowControlRequest()
{
    QString html = tableStart() + QStringLiteral("<img id=\"") + m_imageId + QStringLiteral("_Control\" src=\"") +
                   picture(false) + QStringLiteral("\" align=\"absmiddle\"> ");
    // Replaces the text of the previous offer, links included, so that it can no longer be
    // answered. It must come before newControlElement, which overwrites the id; whether the
    // element was still there does not matter.
    if (!m_controlId.isEmpty())
        m_page.SetInnerHtml(m_controlId, QStringLiteral("控制已取消"));
    newControlElement();
    html += QStringLiteral("<span id=\"") + m_controlId + QStringLiteral("\" >");
    if (m_isRequester)
        html += QStringLiteral("您已邀请 ") + name() + QStringLiteral(" 对您进行控制，请等待回应或 ") +
                link(QStringLiteral("ControlCancel"), QStringLiteral("取消控制邀请"), QStringLiteral("取消")) +
                QStringLiteral(" 该邀请。");
    else
        html += name() + QStringLiteral(" 邀请您进行控制，您可以选择 ") +
                link(QStringLiteral("ControlAccept"), QStringLiteral("接受控制"), QStringLiteral("接受")) +
                QStringLiteral(" 或 ") +
                link(QStringLiteral("ControlDecline"), QStringLiteral("拒绝控制"), QStringLiteral("拒绝")) +
                QStringLiteral(" 该邀请。");
    html += QStringLiteral("</span>") + tableEnd();
    m_control = Control::Offered;
    m_page.AppendHtml(html);
}

void TMediaMission::ShowControlResponse(bool accepted)
{
    if (!m_controlId.isEmpty())
        freezeIfThere(m_controlId);
    // Answered is not yet Granted: an accepted offer still waits for the sharer's confirmation,
    // and until then SendInput sends nothing.
    m_control = accepted ? Control::Answered : Control::None;
    if (accepted && m_isRequester) {
        // The sharer gets a new panel with its own id for the second question, since the panel of
        // the offer has just been frozen.
        newControlElement();
        m_page.AppendHtml(tableStart() + QStringLiteral("<img id=\"") + m_imageId +
                          QStringLiteral("_Control\" src=\"") + picture(false) +
                          QStringLiteral("\" align=\"absmiddle\"> ") + QStringLiteral("<span id=\"") + m_controlId +
                          QStringLiteral("\" >") + name() + QStringLiteral(" 已接受您的控制邀请，请再次确认 ") +
                          link(QStringLiteral("ControlReAccept"), QStringLiteral("接受控制"), QStringLiteral("接受")) +
                          QStringLiteral(" 或 ") +
                          link(QStringLiteral("ControlReDecline"), QStringLiteral("拒绝控制"), QStringLiteral("拒绝")) +
                          QStringLiteral(" 控制。") + QStringLiteral("</span>") + tableEnd());
    } else if (accepted) {
        // The viewer has nothing to click at this point, so a plain line without an id is enough.
        m_page.AppendHtml(QStringLiteral("<div style=\"color:#888888\"><img src=\"") + picture(true) +
                          QStringLiteral("\" align=\"absmiddle\"> 已接受控制邀请，请等待对方确认。</div>"));
    } else {
        freeze(m_controlId, m_isRequester ? QStringLiteral("（已被拒绝）") : QStringLiteral("（已拒绝）"));
        if (m_isRequester)
            m_page.AppendHtml(QStringLiteral("<div style=\"color:#990000\"><img src=\"") + picture(true) +
                              QStringLiteral("\" align=\"absmiddle\">") + name() +
                              QStringLiteral(" 拒绝了您的控制邀请。</div>"));
    }
}

void TMediaMission::ShowBeControlResponse(bool accepted)
{
    if (!m_controlId.isEmpty())
        freezeIfThere(m_controlId);
    // This is the step that opens the way for SendInput. A refusal puts control back to None, and
    // a new offer can start over.
    m_control = accepted ? Control::Granted : Control::None;
    m_page.AppendHtml(QStringLiteral("<div style=\"color:#888888\"><img src=\"") + picture(false) +
                      (accepted ? QStringLiteral("\" align=\"absmiddle\"> 控制已接受。</div>")
                                : QStringLiteral("\" align=\"absmiddle\"> 控制已取消。</div>")));
}

void TMediaMission::ShowControlCancelled()
{
    // Cleared before the page is updated, so no more input is sent whatever happens to the panel.
    // The text is replaced only if the element is still there.
    m_control = Control::None;
    if (!m_controlId.isEmpty())
        m_page.SetInnerHtml(m_controlId, QStringLiteral("控制已取消"));
    m_page.AppendHtml(QStringLiteral("<div style=\"color:#990000\"><img src=\"") + picture(true) +
                      QStringLiteral("\" align=\"absmiddle\"> 控制已取消或已释放。</div>"));
    m_window.DrawAttention();
}

void TMediaMission::ShowTimedOut()
{
    const QString k = KindWord(m_kind);
    // The text depends on the state, so this must run before the mission is cancelled or stopped:
    // InvitationSent means nobody answered, anything else that the link did not come about. It
    // adds a line and changes neither state nor panels.
    m_page.AppendHtml(
        statusLine(true, true,
                   m_state == State::InvitationSent
                       ? name() + QStringLiteral(" 没有回应您的") + k + QStringLiteral("邀请。")
                       : QStringLiteral("无法与 ") + name() + QStringLiteral(" 建立") + k + QStringLiteral("连接。")));
}

// ---- operations ----

void TMediaMission::Cancel()
{
    // The client may raise its event inside this call and the mission may be freed by it, so the
    // call comes last and no member is used afterwards. The same holds for the operations below.
    m_calls.Call(m_kind, MediaCall::Cancel, m_loginName);
}
void TMediaMission::Accept()
{
    m_calls.Call(m_kind, MediaCall::Accept, m_loginName);
}
void TMediaMission::Refuse()
{
    m_calls.Call(m_kind, MediaCall::Refuse, m_loginName);
}
void TMediaMission::Stop()
{
    m_calls.Call(m_kind, MediaCall::Stop, m_loginName);
}

void TMediaMission::StartSendScreen()
{
    // Only the sharer's own confirmation starts the screen, and only once.
    if (m_kind != MediaKind::RemoteControl || !m_isRequester || m_state != State::AwaitingConfirmation)
        return;
    // Comes before the call for two reasons: it sets Running, so a second click fails the test
    // above, and the mission may no longer exist once the call returns.
    ShowSendStarted();
    m_calls.Call(m_kind, MediaCall::StartSendScreen, m_loginName);
}

void TMediaMission::RefuseSendScreen()
{
    if (m_kind != MediaKind::RemoteControl || !m_isRequester)
        return;
    // The session stops even when the panels could not show the refusal.
    try {
        ShowSendRefused();
    } catch (const MissingElement &e) {
        qCWarning(lcChatMedia) << e.what();
    }
    // By now the refusal is marked, so the ShowStopped that results leaves the red text as it is.
    // This must stay the last statement, as the mission may be gone after it.
    Stop();
}

void TMediaMission::RequestControl()
{
    // Control is offered by the sharer only, on a running session.
    if (m_kind == MediaKind::RemoteControl && m_isRequester && m_state == State::Running)
        m_calls.Call(m_kind, MediaCall::RequestControl, m_loginName);
}

void TMediaMission::AcceptControl()
{
    m_calls.Call(m_kind, MediaCall::AcceptControl, m_loginName);
}
void TMediaMission::RefuseControl()
{
    m_calls.Call(m_kind, MediaCall::RefuseControl, m_loginName);
}
void TMediaMission::AcceptBeControlled()
{
    m_calls.Call(m_kind, MediaCall::AcceptBeControlled, m_loginName);
}
void TMediaMission::RefuseBeControlled()
{
    m_calls.Call(m_kind, MediaCall::RefuseBeControlled, m_loginName);
}
void TMediaMission::CancelControl()
{
    m_calls.Call(m_kind, MediaCall::CancelControl, m_loginName);
}

bool TMediaMission::SendInput(const media::RemoteInputRecord &record)
{
    // Input goes out only from the viewer of a running session whose control is Granted; with
    // Answered, for instance, it is refused. All four conditions are tested here, so callers may
    // pass keys and mouse moves without checking first.
    if (m_kind != MediaKind::RemoteControl || m_isRequester || m_state != State::Running ||
        m_control != Control::Granted) {
        qCDebug(lcChatMedia) << "input for" << m_loginName << "not sent: control is not granted";
        return false;
    }
    m_calls.SendInput(m_loginName, record);
    // True means the record was handed to the port, not that it reached the contact.
    return true;
}

} // namespace zam::app::chatmedia
