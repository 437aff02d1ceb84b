#pragma once

// Voice, video and remote assistance of the main program. The protocol client cannot hold its media calls itself
// (its core links no media), so the shell makes them beside the client and the chat windows call them here, with
// the names and rules the client would have: the requests need a logged-in client ("必须先登录"); answering,
// cancelling or stopping a call that does not exist does nothing; accepting a call ends the others of its kind.
// Their outcomes arrive as the client's own events.
//
// Made right after the client and freed before it; it registers the media frame codes in the client's command table
// for its whole life, and its calls live in the client's transmitter registry (a lost link or a logout ends them).

#include "client/media/ClientMediaHost.h"
#include "client/media/DeviceChoice.h"
#include "client/media/MediaCalls.h"

#include <memory>

class TZamtrelClient;

namespace zam::media {
class IMediaDevices;
}

namespace zam::app {

namespace detail {
// What the calls are made over; a base of its own so that it exists before the calls and outlives them.
struct ShellMediaParts
{
    ShellMediaParts(TZamtrelClient &client, std::unique_ptr<media::IMediaDevices> devices);
    ~ShellMediaParts();
    media::TClientMediaHost host;
    std::unique_ptr<media::IMediaDevices> devices;
};
} // namespace detail

class TShellMedia : private detail::ShellMediaParts, public media::TMediaCalls
{
public:
    // The desktop's devices: the microphone, speaker and camera chosen in the audio/video settings program (read
    // again at every call), the X server's screen and input.
    explicit TShellMedia(TZamtrelClient &client);
    // Devices of the caller's (tests).
    TShellMedia(TZamtrelClient &client, std::unique_ptr<media::IMediaDevices> devices);
    ~TShellMedia();

    media::IMediaDevices &Devices() { return *devices; }

    // The device choice as the client's settings hold it now (the device file is read again).
    static media::DeviceChoice ChosenDevices(TZamtrelClient &client);
};

} // namespace zam::app
