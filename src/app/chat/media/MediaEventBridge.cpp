/*
 * Connects the client's media events to the sessions object of the contact concerned. Each
 * listener takes the login name from the event, finds the chat window's sessions through the
 * lookup and calls one handler on it; when the lookup gives nullptr the event is dropped. A
 * received invitation is the one event that asks ForInvitation and so may open a window; the
 * others ask Existing. The listeners keep no session pointer between events, so a window may close
 * at any time without leaving a stale one behind. Registration results are collected in the
 * caller's tokens, which decide how long the listeners live.
 */
#include "app/chat/media/MediaEventBridge.h"

#include "app/chat/media/ChatMediaSessions.h"
#include "app/chat/media/MediaLogging.h"
#include "app/chat/media/MediaMission.h"
#include "app/chat/media/MediaSessionArea.h"
#include "app/chat/media/RemoteControlViewer.h"
#include "app/services/ClientEvents.h"
#include "client/core/ZamtrelClientEvents.h"

#include <QImage>
#include <QPoint>

#include <memory>

namespace zam::app::chatmedia {

namespace {

// The steps of a session as the log tells them (never its pictures or sound levels).
void note(MediaKind kind, const char *what, const QString &login)
{
    // KindWord gives the same Chinese word the chat panels use, and noquote keeps it and the login
    // free of quotation marks in the log line.
    qCInfo(lcChatMedia).noquote() << TMediaMission::KindWord(kind) << what << "with" << login;
}

} // namespace

void ListenMediaEvents(TClientEvents &events, MediaSessionsLookup lookup, zam::Registrations &tokens)
{
    using E = TZamtrelClientEvents;
    using K = MediaKind;
    // The listeners run long after this function has returned, so they cannot refer to its
    // parameter. They share one constant copy of the lookup, which lives as long as the last
    // listener that holds it.
    const auto look = std::make_shared<const MediaSessionsLookup>(std::move(lookup));
    // The events every kind has, on the kind's own event names.
    auto kindEvents = [&](K k, auto request, auto sended, auto cancel, auto response, auto stop) {
        // The inner listener captures look and k by value for that reason, while kindEvents itself
        // may capture by reference because it is used only inside this function. The invitation is
        // logged before the lookup, so the log shows it even when no window can be had for it.
        tokens += events.Listen(request, [look, k](QObject *, const QString &n) {
            note(k, "invitation received", n);
            if (TChatMediaSessions *s = look->ForInvitation(n))
                s->OnGettedRequest(k);
        });
        // Our own invitation goes through Existing, so if the contact's window has closed in the
        // meantime the event opens no new one.
        tokens += events.Listen(sended, [look, k](QObject *, const QString &n) {
            note(k, "invitation sent", n);
            if (TChatMediaSessions *s = look->Existing(n))
                s->OnSendedRequest(k);
        });
        tokens += events.Listen(cancel, [look, k](QObject *, const QString &n) {
            note(k, "invitation cancelled", n);
            if (TChatMediaSessions *s = look->Existing(n))
                s->OnGettedCancel(k);
        });
        // The accepted flag is passed on unchanged; the same event carries both answers, and the
        // handler has to tell them apart.
        tokens += events.Listen(response, [look, k](QObject *, const QString &n, bool accepted) {
            note(k, accepted ? "accepted" : "declined", n);
            if (TChatMediaSessions *s = look->Existing(n))
                s->OnGettedResponse(k, accepted);
        });
        // isStopper is true when this side ended the session and false when the contact did. The
        // handler needs it because the two cases are shown differently in the chat.
        tokens += events.Listen(stop, [look, k](QObject *, const QString &n, bool isStopper) {
            note(k, isStopper ? "ended here" : "ended by the contact", n);
            if (TChatMediaSessions *s = look->Existing(n))
                s->OnGettedStop(k, isStopper);
        });
    };
    // The five event pointers must be given in the order request, sent, cancel, response, stop.
    // Request, sent and cancel take the same arguments, so swapping two of them would still
    // compile and send the event to the wrong handler.
    kindEvents(K::Audio, &E::OnGettedAudioTransmiteRequest, &E::OnSendedAudioTransmiteRequest,
               &E::OnGettedCancelAudioTransmite, &E::OnGettedAudioTransmiteResponse, &E::OnGettedStopAudioTransmite);
    kindEvents(K::Video, &E::OnGettedVideoTransmiteRequest, &E::OnSendedVideoTransmiteRequest,
               &E::OnGettedCancelVideoTransmite, &E::OnGettedVideoTransmiteResponse, &E::OnGettedStopVideoTransmite);
    kindEvents(K::RemoteControl, &E::OnGettedRemoteControlTransmiteRequest, &E::OnSendedRemoteControlTransmiteRequest,
               &E::OnGettedCancelRemoteControlTransmite, &E::OnGettedRemoteControlTransmiteResponse,
               &E::OnGettedStopRemoteControlTransmite);

    // The connected events are registered one by one because their signatures differ: the video
    // event carries two more arguments than the other two, so a listener shared through kindEvents
    // would not fit it.
    tokens += events.Listen(&E::OnGettedAudioTransmiteConnectted, [look](QObject *, const QString &n) {
        note(K::Audio, "connected", n);
        if (TChatMediaSessions *s = look->Existing(n))
            s->OnGettedConnected(K::Audio);
    });
    // The video event's two size flags are not used.
    tokens += events.Listen(&E::OnGettedVideoTransmiteConnectted, [look](QObject *, const QString &n, bool, bool) {
        note(K::Video, "connected", n);
        if (TChatMediaSessions *s = look->Existing(n))
            s->OnGettedConnected(K::Video);
    });
    tokens += events.Listen(&E::OnGettedRemoteControlTransmiteConnectted, [look](QObject *, const QString &n) {
        note(K::RemoteControl, "connected", n);
        if (TChatMediaSessions *s = look->Existing(n))
            s->OnGettedConnected(K::RemoteControl);
    });

    // Remote assistance.
    tokens += events.Listen(&E::OnGettedRemoteControlTransmiteScreenSize,
                            [look](QObject *, const QString &n, int width, int height) {
                                // Screen size, screen pictures and cursor positions are passed on
                                // without a log line, unlike the control steps further down.
                                if (TChatMediaSessions *s = look->Existing(n))
                                    s->OnScreenSize(width, height);
                            });
    tokens += events.Listen(&E::OnGettedRemoteControlTransmiteScreenImage,
                            [look](QObject *, const QString &n, int left, int top, int width, int height,
                                   const QPoint &cursor, const QImage &image) {
                                if (TChatMediaSessions *s = look->Existing(n))
                                    s->OnScreenImage(left, top, width, height, cursor, image);
                            });
    tokens += events.Listen(&E::OnGettedRemoteControlTransmiteCursorPos,
                            [look](QObject *, const QString &n, const QPoint &pos) {
                                if (TChatMediaSessions *s = look->Existing(n))
                                    s->OnCursorPos(pos);
                            });
    // The sharer's own offer and the viewer's received one are drawn alike.
    for (auto offer :
         {&E::OnSendedRemoteControlTransmiteControlRequest, &E::OnGettedRemoteControlTransmiteControlRequest})
        tokens += events.Listen(offer, [look](QObject *, const QString &n) {
            // Both event pointers in the list must have the same type, or the loop's list could
            // not be deduced. Each gets its own registration, and the log line is the same for
            // either side.
            note(K::RemoteControl, "control offered", n);
            if (TChatMediaSessions *s = look->Existing(n))
                s->OnControlRequest();
        });
    tokens += events.Listen(&E::OnGettedRemoteControlTransmiteControlResponse,
                            [look](QObject *, const QString &n, bool accepted) {
                                // This is the answer to the offer of control. It does not hand
                                // over control yet; that takes the sharer's second confirmation,
                                // which arrives as the be-control response below.
                                note(K::RemoteControl, accepted ? "control offer taken" : "control offer declined", n);
                                if (TChatMediaSessions *s = look->Existing(n))
                                    s->OnControlResponse(accepted);
                            });
    tokens += events.Listen(&E::OnGettedRemoteControlTransmiteBeControlResponse,
                            [look](QObject *, const QString &n, bool accepted) {
                                note(K::RemoteControl, accepted ? "control granted" : "control not granted", n);
                                if (TChatMediaSessions *s = look->Existing(n))
                                    s->OnBeControlResponse(accepted);
                            });
    tokens += events.Listen(&E::OnCancelControlRemoteControlTransmite, [look](QObject *, const QString &n) {
        // The event does not say which side ended control, so the log line and the handler treat
        // both alike.
        note(K::RemoteControl, "control ended", n);
        if (TChatMediaSessions *s = look->Existing(n))
            s->OnControlCancelled();
    });

    // Sound levels and pictures.
    tokens += events.Listen(&E::OnCalculatedWaveInVolume, [look](QObject *, const QString &n, int volume) {
        // Levels and pictures can arrive many times a second, so this path stays short: one
        // lookup, one call.
        if (TChatMediaSessions *s = look->Existing(n))
            s->OnWaveInVolume(volume);
    });
    tokens += events.Listen(&E::OnCalculatedWaveOutVolume, [look](QObject *, const QString &n, int volume) {
        if (TChatMediaSessions *s = look->Existing(n))
            s->OnWaveOutVolume(volume);
    });
    tokens += events.Listen(&E::OnCapturedVideoImage, [look](QObject *, const QString &n, const QImage &image) {
        if (TChatMediaSessions *s = look->Existing(n))
            s->OnCapturedVideoImage(image);
    });
    tokens += events.Listen(&E::OnReceivedVideoImage, [look](QObject *, const QString &n, const QImage &image) {
        if (TChatMediaSessions *s = look->Existing(n))
            s->OnReceivedVideoImage(image);
    });
}

} // namespace zam::app::chatmedia
