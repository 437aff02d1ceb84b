#pragma once

// What the media missions and sessions need of the chat window and of the client's media calls. The chat window
// implements IMediaPage over its chat view and IMediaWindow over itself; TMediaCallsPort (MediaCallsPort.h) passes
// the calls on to the client's media calls.

#include "client/media/RemoteInputRecord.h"

#include <QString>

#include <stdexcept>

class QImage;
class QWidget;

namespace zam::app::chatmedia {

enum class MediaKind { Audio, Video, RemoteControl };

// An element update that found no element of its id. Missions throw it; the session handlers catch it, so a broken
// panel never stops a session.
struct MissingElement : std::runtime_error
{
    explicit MissingElement(const QString &id)
        : std::runtime_error(("no element " + id).toStdString())
    {
    }
};

// The chat view's page, by element id. The page may run these later, in order (the chat view queues scripts): no
// operation reads the page back. An operation returns false only when the page knows the element is not there;
// a page that cannot tell answers true.
class IMediaPage
{
public:
    virtual ~IMediaPage() = default;
    // Appended at the end of the page, which then scrolls to the bottom.
    virtual void AppendHtml(const QString &html) = 0;
    virtual bool SetInnerHtml(const QString &id, const QString &html) = 0;
    // Freezing keeps an element's words and drops its links: its content becomes its own text (as text, so nothing
    // in it turns into markup), followed by `suffixHtml`.
    virtual bool FreezeElement(const QString &id, const QString &suffixHtml) = 0;
    virtual bool SetImageSource(const QString &id, const QString &src) = 0;
};

// The chat window around the sessions.
class IMediaWindow
{
public:
    virtual ~IMediaWindow() = default;
    // The contact's display text as HTML (its caption, else its login name; escaped and linkified as the view does).
    virtual QString ContactNameHtml() const = 0;
    // The folder the panel pictures are under (holding "Images").
    virtual QString PictureFolder() const = 0;
    // Flashes the window's task-bar entry and plays the message sound, when the window is not in front.
    virtual void DrawAttention() = 0;
    // A usage counter of the server (its named procedure with one argument).
    virtual void CountUsage(const QString &procedure, const QString &argument) = 0;
    // Docks the remote-control viewer into the window's right-hand panel (nullptr: takes it out again). False when
    // the window cannot hold it; the viewer then stays a window of its own.
    virtual bool DockViewer(QWidget *viewer) = 0;
};

// One operation of a session on the client's media calls, for the window's contact.
enum class MediaCall {
    Cancel,
    Accept,
    Refuse,
    Stop,
    StartSendScreen,
    RequestControl,
    AcceptControl,
    RefuseControl,
    AcceptBeControlled,
    RefuseBeControlled,
    CancelControl,
};

// What the state of a call's devices is now, for the session area to say.
struct MediaDeviceState
{
    bool microphone = false; // open
    bool speaker = false;
    bool camera = false; // running
};

class IMediaCallPort
{
public:
    virtual ~IMediaCallPort() = default;
    // The client raises the matching event on this side within some of these calls (answers, cancels, stops): a
    // caller touches nothing of a mission after the call.
    virtual void Call(MediaKind kind, MediaCall call, const QString &loginName) = 0;
    virtual void SendInput(const QString &loginName, const media::RemoteInputRecord &record) = 0;
    virtual MediaDeviceState Devices(MediaKind kind, const QString &loginName) const = 0;
    virtual void SetMicrophoneOn(const QString &loginName, bool on) = 0;
    virtual void SetSpeakerOn(const QString &loginName, bool on) = 0;
};

} // namespace zam::app::chatmedia
