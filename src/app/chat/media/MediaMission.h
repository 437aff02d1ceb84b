#pragma once

#include "app/chat/media/MediaPorts.h"

#include <QString>

#include <cstdint>

namespace zam::app::chatmedia {

// The chat window's side of one voice, video or remote-assistance session with its contact: the negotiation state,
// the panel it draws into the chat view and rewrites as the session moves on, and the calls its links make. The
// window owns it; it never frees itself.
//
// Link operations only call the client; what the user sees next comes from the event the client raises (on this side
// too, within the call), which the window's handlers turn into a panel step and, at an end, into freeing the mission.
// So nothing of the mission is read after the call.
class TMediaMission
{
public:
    enum class State {
        InvitationSent,
        InvitationReceived,
        Accepted,
        AwaitingConfirmation, // remote assistance, the sharer: asked to confirm once more
        Running,
        Ended,
    };
    // Control of the sharer's desktop, remote assistance while running.
    enum class Control { None, Offered, Answered, Granted };

    TMediaMission(MediaKind kind, IMediaWindow &window, IMediaPage &page, IMediaCallPort &calls,
                  const QString &loginName, bool isRequester);
    TMediaMission(const TMediaMission &) = delete;
    TMediaMission &operator=(const TMediaMission &) = delete;

    MediaKind Kind() const { return m_kind; }
    bool IsRequester() const { return m_isRequester; }
    bool Started() const { return m_started; }
    State state() const { return m_state; }
    Control control() const { return m_control; }
    const QString &ID() const { return m_id; }
    const QString &ImageElementID() const { return m_imageId; }
    const QString &ActionElementID() const { return m_actionId; }
    const QString &ControlElementID() const { return m_controlId; }

    // The link prefix ("AH", "VH", "RC") and the kind's word in the texts.
    static QString LinkPrefix(MediaKind kind);
    static QString KindWord(MediaKind kind);

    // Link operations.
    void Cancel();
    void Accept();
    void Refuse();
    void Stop();
    // Remote assistance.
    void StartSendScreen();
    void RefuseSendScreen(); // the sharer's second "no": the panels show it, then the session stops
    void RequestControl();
    void AcceptControl();
    void RefuseControl();
    void AcceptBeControlled();
    void RefuseBeControlled();
    void CancelControl();
    // The viewer's input: passed on only while the sharer's grant stands; dropped otherwise.
    bool SendInput(const media::RemoteInputRecord &record);

    // Panel steps (the window's handlers call them). Each throws MissingElement when an element it must change is not
    // in the page; what it did before stays.
    void ShowAccepted();
    void ShowConnected();
    void ShowDeclined();
    void ShowCancelled();
    void ShowStopped(bool isStopper);
    void ShowSendConfirm();
    void ShowSendStarted();
    void ShowSendRefused();
    void ShowControlRequest();
    void ShowControlResponse(bool accepted);
    void ShowBeControlResponse(bool accepted);
    void ShowControlCancelled();
    // Our invitation had no answer in time, or the accepted session never got its link: said before it ends.
    void ShowTimedOut();

private:
    void showRequest();
    QString name() const;
    QString picture(bool closed) const;
    QString panelTail() const;
    QString statusTail() const;
    QString statusLine(bool red, bool closedPicture, const QString &text) const;
    QString link(const QString &op, const QString &title, const QString &text) const;
    QString stopLink() const;
    QString tableStart() const;
    static QString tableEnd();
    void setText(const QString &id, const QString &html);
    void freeze(const QString &id, const QString &suffix = {});
    bool freezeIfThere(const QString &id, const QString &suffix = {});
    void closePicture(const QString &id);
    void newControlElement();
    void startCounter();
    QString lengthSeconds() const;

    MediaKind m_kind;
    IMediaWindow &m_window;
    IMediaPage &m_page;
    IMediaCallPort &m_calls;
    QString m_loginName;
    bool m_isRequester;
    bool m_started = false;
    State m_state;
    Control m_control = Control::None;
    QString m_id, m_imageId, m_actionId, m_controlId;
    uint32_t m_startTick = 0;
    bool m_sendRefused = false;
};

} // namespace zam::app::chatmedia
