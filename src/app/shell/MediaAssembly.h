#pragma once

// Voice, video and remote assistance in the running program: the chat windows get the client's media calls and the
// panels' pictures, and the client's media events reach the sessions of the contact's window through the event
// bridge (an invitation opens the window when there is none). Made after the chat windows and the media calls, and
// gone before them.

#include "app/chat/TalkingFormMedia.h"
#include "base/Registration.h"

namespace zam::media {
class TMediaCalls;
}

namespace zam::app {

class TChatWindows;
class TClientEvents;

namespace chatmedia {
class TChatMediaSessions;
}

class TMediaAssembly : public ITalkingFormMedia
{
public:
    TMediaAssembly(media::TMediaCalls &calls, TChatWindows &chats, TClientEvents &events);
    ~TMediaAssembly() override;
    TMediaAssembly(const TMediaAssembly &) = delete;
    TMediaAssembly &operator=(const TMediaAssembly &) = delete;

    media::TMediaCalls &Calls() override { return m_calls; }
    QString PictureFolder() const override;
    // A video call from outside the chat window (a contact row's camera): through the contact's window, opened when
    // there is none, so a second video session there is refused as the window's own command does; raises with a
    // text for the user when no window can be had.
    void RequestVideo(const QString &login);

private:
    chatmedia::TChatMediaSessions *invited(const QString &login);
    chatmedia::TChatMediaSessions *existing(const QString &login) const;

    media::TMediaCalls &m_calls;
    TChatWindows &m_chats;
    zam::Registrations m_tokens; // last; dropped first thing in the destructor
};

} // namespace zam::app
