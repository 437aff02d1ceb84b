#pragma once

#include "app/chat/media/MediaPorts.h"

#include <QObject>
#include <QPointer>
#include <QSize>

#include <memory>

class QAction;
class QFrame;

namespace zam::media {
class TMediaCalls;
}

namespace zam::app {

class ITalkingFormHost;
class TTalkingForm;

namespace chatmedia {
class TChatMediaSessions;
class TMediaCallsPort;
} // namespace chatmedia

// What the chat windows' voice, video and remote assistance need of the program: the client's media calls and the
// folder of the panels' pictures. The program gives one for all windows; without it a window has no media commands.
class ITalkingFormMedia
{
public:
    virtual ~ITalkingFormMedia() = default;
    virtual media::TMediaCalls &Calls() = 0;
    // The folder holding "Images" with the panels' pictures.
    virtual QString PictureFolder() const = 0;
};

// Voice, video and remote assistance of a one-to-one chat window: its tool-bar commands ("音频", "视频", "远程协助"),
// the sessions with the session area in the side panel, their panels and links in the chat view, and the viewer
// docked into the window. The window holds it for its whole life; going, it ends the sessions still running.
class TTalkingFormMedia : public QObject, public chatmedia::IMediaWindow, public chatmedia::IMediaPage
{
    Q_OBJECT

public:
    // Nothing for a team window, or when the program gives no media.
    static std::unique_ptr<TTalkingFormMedia> Make(TTalkingForm &form, ITalkingFormHost &host);
    TTalkingFormMedia(TTalkingForm &form, ITalkingFormHost &host, ITalkingFormMedia &media);
    ~TTalkingFormMedia() override;

    // The window's sessions; nil once the window is going (what the calls raise while it ends them shows nowhere).
    chatmedia::TChatMediaSessions *Sessions() const;

    // The commands: a session of the kind with the contact, refused while the window has one.
    void RequestSession(chatmedia::MediaKind kind);
    QAction *AudioAction() const { return m_actAudio; }
    QAction *VideoAction() const { return m_actVideo; }
    QAction *RemoteControlAction() const { return m_actRemote; }
    // "结束视频对话(&S)": shown while a video session runs.
    QAction *StopVideoAction() const { return m_actStopVideo; }

    // IMediaWindow
    QString ContactNameHtml() const override;
    QString PictureFolder() const override;
    void DrawAttention() override;
    void CountUsage(const QString &procedure, const QString &argument) override;
    bool DockViewer(QWidget *viewer) override;

    // IMediaPage: the chat view, whose operations wait for its page; the missions' links become the view's commands.
    void AppendHtml(const QString &html) override;
    bool SetInnerHtml(const QString &id, const QString &html) override;
    bool FreezeElement(const QString &id, const QString &suffixHtml) override;
    bool SetImageSource(const QString &id, const QString &src) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildCommands();
    void placeArea();
    void undock();
    void endAll();
    // The screen places of the media buttons, in the debug log (the end-to-end runs click them there).
    void logPlacesSoon();

    TTalkingForm &m_form;
    ITalkingFormHost &m_host;
    ITalkingFormMedia &m_media;
    std::unique_ptr<chatmedia::TMediaCallsPort> m_port;
    QPointer<chatmedia::TChatMediaSessions> m_sessions;
    bool m_going = false;
    bool m_placesPending = false;
    QAction *m_actAudio = nullptr;
    QAction *m_actVideo = nullptr;
    QAction *m_actRemote = nullptr;
    QAction *m_actStopVideo = nullptr;
    // The right-hand panel the viewer docks into, and the window's size before it did.
    QPointer<QFrame> m_rcPanel;
    QPointer<QWidget> m_docked;
    QSize m_sizeBeforeDock;
};

} // namespace zam::app
