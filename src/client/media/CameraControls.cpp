/*
 * Lists and changes a camera's picture settings through Video4Linux ioctls. OpenCameraControls
 * chooses the camera, opens its device file and gives the descriptor to a TV4l2CameraControls,
 * which keeps it open for its lifetime. Controls asks the driver afresh on each call, and the ids
 * it returns are the ones Set takes.
 */
#include "client/media/CameraControls.h"

#include "client/media/DeviceChoice.h"

#include <QCameraDevice>
#include <QMediaDevices>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zam::media {

namespace {

// Repeats a call that a signal interrupted (EINTR). Other failures come back as a negative result
// with errno still set.
int xioctl(int fd, unsigned long request, void *arg)
{
    int r;
    do
        r = ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

class TV4l2CameraControls : public ICameraControls
{
public:
    // Takes over the descriptor, which the destructor closes; the caller must not close it.
    TV4l2CameraControls(int fd, QString name)
        : m_fd(fd)
        , m_name(std::move(name))
    {
    }
    ~TV4l2CameraControls() override { ::close(m_fd); }

    QString DeviceName() const override { return m_name; }

    std::vector<TCameraControl> Controls() override
    {
        std::vector<TCameraControl> out;
        v4l2_queryctrl query{};
        // With this flag the driver returns the first control whose id is above the given one.
        // Starting from a bare flag therefore begins at the lowest id, and the loop ends when the
        // query fails because none is left.
        query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
        while (xioctl(m_fd, VIDIOC_QUERYCTRL, &query) == 0) {
            // The driver has written the found control's id into the query. It is saved clean, and
            // the flag is put back before the skips below; without it the next query would ask for
            // the same control again.
            const uint32_t id = query.id;
            query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
            if (query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_INACTIVE))
                continue;
            TCameraControl c;
            switch (query.type) {
            case V4L2_CTRL_TYPE_INTEGER:
                c.Type = TCameraControl::Kind::Integer;
                break;
            case V4L2_CTRL_TYPE_BOOLEAN:
                c.Type = TCameraControl::Kind::Boolean;
                break;
            case V4L2_CTRL_TYPE_MENU:
                c.Type = TCameraControl::Kind::Menu;
                break;
            default:
                continue; // buttons, strings and class headings are not settings of the picture
            }
            c.Id = id;
            // The name is a fixed-size array, so strnlen keeps the read inside it even without a
            // terminating zero.
            c.Name = QString::fromUtf8(reinterpret_cast<const char *>(query.name),
                                       int(strnlen(reinterpret_cast<const char *>(query.name), sizeof query.name)));
            c.Minimum = query.minimum;
            c.Maximum = query.maximum;
            // A step of 0 or less becomes 1, so users of the step can count on a positive one.
            c.Step = query.step > 0 ? query.step : 1;
            c.Default = query.default_value;
            v4l2_control value{};
            value.id = id;
            // A control whose current value cannot be read is still listed, showing its default.
            c.Value = xioctl(m_fd, VIDIOC_G_CTRL, &value) == 0 ? value.value : c.Default;
            // An index the driver refuses adds an empty text, so positions stay aligned with
            // values: with Minimum 1 and Maximum 3, value 2 is at index 1 even if value 1 was
            // refused. No more than 64 entries are read, so the list can be shorter than the
            // range.
            if (c.Type == TCameraControl::Kind::Menu)
                for (int i = c.Minimum; i <= c.Maximum && i - c.Minimum < 64; ++i) {
                    v4l2_querymenu item{};
                    item.id = id;
                    item.index = uint32_t(i);
                    c.Entries << (xioctl(m_fd, VIDIOC_QUERYMENU, &item) == 0
                                      ? QString::fromUtf8(reinterpret_cast<const char *>(item.name))
                                      : QString());
                }
            out.push_back(std::move(c));
        }
        return out;
    }

    bool Set(uint32_t id, int value) override
    {
        v4l2_control c{};
        c.id = id;
        c.value = value;
        // Success means the driver took the request; it may have adjusted the value to one it
        // supports, which Controls then shows.
        return xioctl(m_fd, VIDIOC_S_CTRL, &c) == 0;
    }

private:
    int m_fd;
    QString m_name;
};

} // namespace

std::unique_ptr<ICameraControls> OpenCameraControls(int position, QString *whyNot)
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty()) {
        if (whyNot)
            *whyNot = QStringLiteral("没有可用的摄像头");
        return nullptr;
    }
    QCameraDevice device = PickDevice(cameras, QMediaDevices::defaultVideoInput(), position);
    // The first pick is null when the position is not in the list and the system names no default.
    // Position 0 of a list that is not empty then gives its first camera.
    if (device.isNull())
        device = PickDevice(cameras, QMediaDevices::defaultVideoInput(), 0);
    // The Linux back ends name a camera by its device file.
    const QString path = QString::fromLocal8Bit(device.id());
    if (!path.startsWith(QLatin1String("/dev/"))) {
        if (whyNot)
            *whyNot = QStringLiteral("无法打开摄像头 %1 的设置").arg(device.description());
        return nullptr;
    }
    // O_NONBLOCK keeps the open from waiting on the device, and O_CLOEXEC keeps the descriptor out
    // of programs started from this process.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (whyNot)
            *whyNot = QStringLiteral("无法打开摄像头 %1：%2")
                          .arg(device.description(), QString::fromLocal8Bit(strerror(errno)));
        return nullptr;
    }
    return std::make_unique<TV4l2CameraControls>(fd, device.description());
}

} // namespace zam::media
