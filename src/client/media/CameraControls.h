#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace zam::media {

// One setting of a camera's driver (brightness, contrast, white balance...): an integer range, an on/off switch or a
// choice from a list.
struct TCameraControl
{
    enum class Kind { Integer, Boolean, Menu };
    uint32_t Id = 0;
    QString Name;
    Kind Type = Kind::Integer;
    int Minimum = 0;
    int Maximum = 0;
    int Step = 1;
    int Default = 0;
    int Value = 0;
    // Menu: the entries' texts by value (Minimum + index); an empty text is a value the driver skips.
    QStringList Entries;
};

// The settings a camera's driver offers, changed on the device itself: they hold for every program that films with
// it, a running call included, until the device is reset.
class ICameraControls
{
public:
    virtual ~ICameraControls() = default;
    virtual QString DeviceName() const = 0;
    virtual std::vector<TCameraControl> Controls() = 0;
    // False when the driver refused the value.
    virtual bool Set(uint32_t id, int value) = 0;
};

// The controls of the camera at `position` of the default-first list (DeviceChoice.h), of the first camera when that
// one is not there; nil with the reason when there is no camera or its device cannot be opened (Video4Linux).
std::unique_ptr<ICameraControls> OpenCameraControls(int position, QString *whyNot);

} // namespace zam::media
