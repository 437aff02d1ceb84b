#pragma once

#include "app/chat/media/MediaMission.h"
#include "app/chat/media/MediaPorts.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class QImage;
class QPoint;

namespace zam {
class IAudioMixer;
}

namespace zam::app::chatmedia {

class TMediaSessionArea;
class TRemoteControlViewer;

// Voice, video and remote assistance of one chat window with its contact: at most one mission of each kind, the
// window's session area and the remote-control viewer. The chat window makes one, places Area(), and passes on
// the client's media events for its contact (On… methods) and the clicks on media links (DispatchLink).
//
// The missions' link operations call the client, which raises its events on this side within the call; the handlers
// below may therefore free a mission while one of its operations runs, so the dispatcher reads the mission field
// again after every call.
class TChatMediaSessions : public QObject
{
    Q_OBJECT

public:
    TChatMediaSessions(IMediaWindow &window, IMediaPage &page, IMediaCallPort &calls, const QString &loginName,
                       const QString &pictureFolder, QObject *parent = nullptr,
                       std::function<std::unique_ptr<IAudioMixer>()> mixers = {});
    ~TChatMediaSessions() override;

    // The largest remote screen the viewer takes: 8192 pixels a side, and as many pixels as 8192 x 4320.
    static constexpr int MaxScreenSide = 8192;
    static constexpr qint64 MaxScreenPixels = qint64(8192) * 4320;

    TMediaSessionArea *Area() const { return m_area; }
    TMediaMission *Mission(MediaKind kind) const { return slot(kind).get(); }
    TRemoteControlViewer *Viewer() const { return m_viewer; }
    // The window's video command: off for three seconds after the contact stopped a video session.
    bool VideoCommandEnabled() const { return m_videoCommandEnabled; }

    // ---- the client's events for this window's contact ----
    void OnGettedRequest(MediaKind kind);
    void OnSendedRequest(MediaKind kind);
    void OnGettedCancel(MediaKind kind);
    void OnGettedResponse(MediaKind kind, bool accepted);
    void OnGettedConnected(MediaKind kind);
    void OnGettedStop(MediaKind kind, bool isStopper);
    void OnScreenSize(int width, int height);
    void OnScreenImage(int left, int top, int width, int height, const QPoint &cursor, const QImage &image);
    void OnCursorPos(const QPoint &pos);
    // Sent and received offer alike.
    void OnControlRequest();
    void OnControlResponse(bool accepted);
    void OnBeControlResponse(bool accepted);
    void OnControlCancelled();
    void OnWaveInVolume(int volume);
    void OnWaveOutVolume(int volume);
    void OnCapturedVideoImage(const QImage &image);
    void OnReceivedVideoImage(const QImage &image);

    // How long our invitation waits for an answer, and an accepted session for its link, before it ends by itself
    // (an invitation with its cancel, a session with its stop, as the user's own click would).
    void SetTimeouts(int answerMs, int connectMs);

    // A click on a link of the chat view: true when it is a media link (its navigation is then cancelled, whether
    // or not it still names a live mission).
    bool DispatchLink(const QString &href);

    // ---- the window's commands ----
    void SetControl();               // offer control of this desktop ("申请控制")
    void ReleaseControl();           // take control back, or give it up ("释放控制")
    void Disconnect(MediaKind kind); // the stop button of a running session
    // The chat window's own keys while the viewer is docked in it.
    bool SendInput(const media::RemoteInputRecord &record);

signals:
    void VideoCommandEnabledChanged(bool enabled);

private:
    std::unique_ptr<TMediaMission> &slot(MediaKind kind);
    const std::unique_ptr<TMediaMission> &slot(MediaKind kind) const;
    std::unique_ptr<TMediaMission> make(MediaKind kind, bool isRequester);
    // Runs a panel step; a broken panel is logged and never stops a session.
    template <typename F> bool step(const char *what, F &&f);
    void setVideoCommandEnabled(bool enabled);
    void stopOwn(MediaKind kind);
    void takeDownViewer();
    // Puts the controls of an ended session of the kind back (the viewer too, on the viewer's side).
    void putBack(MediaKind kind, const TMediaMission *ended, bool shown);
    void setControlState(bool controlled);
    void noteDevices(MediaKind kind);
    void watch(MediaKind kind, int ms);
    void unwatch(MediaKind kind);
    void timedOut(MediaKind kind);

    IMediaWindow &m_window;
    IMediaPage &m_page;
    IMediaCallPort &m_calls;
    QString m_loginName;
    std::unique_ptr<TMediaMission> m_audio, m_video, m_remote;
    QPointer<TMediaSessionArea> m_area;
    QPointer<TRemoteControlViewer> m_viewer;
    bool m_levelsBound = false;
    bool m_framesBound = false;
    bool m_videoCommandEnabled = true;
    QTimer m_reEnableVideo;
    QString m_audioNotice, m_videoNotice;
    QTimer m_waits[3];
    int m_answerMs = 60000;
    int m_connectMs = 30000;
};

} // namespace zam::app::chatmedia
