#pragma once

#include <QList>

#include <algorithm>
#include <functional>

namespace zam::media {

// The devices the user chose in the audio/video settings program, as positions in its lists. Those lists put the
// system's default device first and keep the others in the order the system reports them; a saved position is
// resolved against the same order here.
struct DeviceChoice
{
    int microphone = 0;
    int speaker = 0;
    int camera = 0;
};

// The choice as it stands now: read again each time a call opens its devices, so a change in the settings program
// takes effect with the next call.
using DeviceChoiceSource = std::function<DeviceChoice()>;

// The device at `position` of the default-first order of `devices`; `fallback` (the system's default) when the
// position is not in the list (a device unplugged since it was chosen).
template <typename T> T PickDevice(QList<T> devices, const T &fallback, int position)
{
    std::stable_partition(devices.begin(), devices.end(),
                          [&](const T &d) { return !fallback.isNull() && d == fallback; });
    return position >= 0 && position < devices.size() ? devices[position] : fallback;
}

} // namespace zam::media
