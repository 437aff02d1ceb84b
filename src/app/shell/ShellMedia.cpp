/*
 * Builds the media calls on top of the client: the base part takes the host and the devices first,
 * then the calls are constructed over both. The lambdas hold the client by reference, so it must
 * outlive this object.
 */
#include "app/shell/ShellMedia.h"

#include "client/core/ZamtrelClient.h"
#include "client/media/AudioDevices.h"
#include "client/settings/ClientSettings.h"

namespace zam::app {

namespace detail {

ShellMediaParts::ShellMediaParts(TZamtrelClient &client, std::unique_ptr<media::IMediaDevices> d)
    : host(client)
    , devices(std::move(d))
{
}

ShellMediaParts::~ShellMediaParts() = default;

} // namespace detail

TShellMedia::TShellMedia(TZamtrelClient &client)
    : TShellMedia(client, std::make_unique<media::TQtMediaDevices>([&client] { return ChosenDevices(client); }))
{
}

TShellMedia::TShellMedia(TZamtrelClient &client, std::unique_ptr<media::IMediaDevices> d)
    : detail::ShellMediaParts(client, std::move(d))
    , media::TMediaCalls(host, *devices, [&client] { return client.Online(); })
{
}

TShellMedia::~TShellMedia() = default;

media::DeviceChoice TShellMedia::ChosenDevices(TZamtrelClient &client)
{
    auto &settings = client.Settings();
    // Reloads first, so the three indexes reflect a choice saved since the last read.
    settings.LoadDeviceSettings();
    return {settings.MicDeviceIndex(), settings.SpeakerDeviceIndex(), settings.VideoDeviceIndex()};
}

} // namespace zam::app
