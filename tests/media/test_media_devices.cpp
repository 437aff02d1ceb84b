#include "client/media/AudioDevices.h"
#include "client/media/CameraDevice.h"
#include "client/media/DeviceChoice.h"
#include "client/media/XvidCodec.h"

#include <gtest/gtest.h>

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cstring>

using namespace zam::media;

// The desktop devices, wherever the tests run: with no sound card or camera they refuse to open, and say so, rather
// than fail later; opened or not, closing is always safe.
TEST(MediaDevices, QtDevicesOpenOrRefuseCleanly)
{
    TQtMediaDevices devices;
    auto in = devices.MakeAudioInput();
    auto out = devices.MakeAudioOutput();
    EXPECT_EQ(in->Open(), in->IsOpen());
    EXPECT_EQ(out->Open(), out->IsOpen());
    out->Play(std::vector<int16_t>(1600, 0));
    out->Flush();
    in->Close();
    in->Close();
    out->Close();
    EXPECT_FALSE(in->IsOpen());
    EXPECT_FALSE(out->IsOpen());

    auto camera = devices.MakeCamera();
    const bool started = camera->Start();
    if (!started) {
        EXPECT_FALSE(camera->IsRunning());
    }
    camera->Stop();
    camera->Stop();
}

TEST(MediaDevices, CameraPicturesBecomeTheCallsPicture)
{
    // A 640 × 480 camera picture, left half red, right half blue.
    QVideoFrame frame(QVideoFrameFormat(QSize(640, 480), QVideoFrameFormat::Format_BGRA8888));
    ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly));
    for (int y = 0; y < 480; ++y) {
        auto *row = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
        for (int x = 0; x < 640; ++x) {
            const uint8_t px[4] = {uint8_t(x < 320 ? 0 : 255), 0, uint8_t(x < 320 ? 255 : 0), 255};
            std::memcpy(row + x * 4, px, 4);
        }
    }
    frame.unmap();
    const QByteArray bgr = TQtCamera::ToCallPicture(frame);
    ASSERT_EQ(bgr.size(), VideoFormat::FrameBytes);
    const auto at = [&](int x, int y) {
        return reinterpret_cast<const uint8_t *>(bgr.constData()) + y * VideoFormat::Stride + x * 3;
    };
    EXPECT_EQ(at(10, 100)[2], 255); // red
    EXPECT_EQ(at(10, 100)[0], 0);
    EXPECT_EQ(at(300, 100)[0], 255); // blue
    EXPECT_EQ(at(300, 100)[2], 0);
    EXPECT_TRUE(TQtCamera::ToCallPicture(QVideoFrame()).isEmpty());
}

namespace {

bool reddish(const uint8_t *bgr)
{
    return bgr[2] > 200 && bgr[1] < 60 && bgr[0] < 60;
}
bool bluish(const uint8_t *bgr)
{
    return bgr[0] > 200 && bgr[1] < 60 && bgr[2] < 60;
}
bool reddish(QRgb p)
{
    const uint8_t bgr[3] = {uint8_t(qBlue(p)), uint8_t(qGreen(p)), uint8_t(qRed(p))};
    return reddish(bgr);
}
bool bluish(QRgb p)
{
    const uint8_t bgr[3] = {uint8_t(qBlue(p)), uint8_t(qGreen(p)), uint8_t(qRed(p))};
    return bluish(bgr);
}

} // namespace

// On the wire a picture is what a peer's bitmap of height +240 holds: rows bottom to top, handed to the codec as they
// lie. A peer decodes into such a bitmap and shows it; it films into one and encodes it. The codec here runs with the
// peer's settings (BGR, stride 960), so it stands for the peer's side.
TEST(MediaDevices, PicturesTravelBottomRowFirstAsPeersBitmapsHoldThem)
{
    // Our camera films red above blue.
    QVideoFrame frame(QVideoFrameFormat(QSize(640, 480), QVideoFrameFormat::Format_BGRA8888));
    ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly));
    for (int y = 0; y < 480; ++y) {
        auto *row = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
        for (int x = 0; x < 640; ++x) {
            const uint8_t px[4] = {uint8_t(y < 240 ? 0 : 255), 0, uint8_t(y < 240 ? 255 : 0), 255};
            std::memcpy(row + x * 4, px, 4);
        }
    }
    frame.unmap();
    const QByteArray filmed = TQtCamera::ToCallPicture(frame);
    TXvidEncoder ourEncoder;
    const QByteArray sent =
        ourEncoder.Encode(reinterpret_cast<const uint8_t *>(filmed.constData()), int(filmed.size()), 10);
    ASSERT_FALSE(sent.isEmpty());
    TXvidDecoder peerDecoder;
    QByteArray peerBitmap;
    ASSERT_TRUE(peerDecoder.Decode(sent, peerBitmap));
    const auto row = [](const QByteArray &bitmap, int y) {
        return reinterpret_cast<const uint8_t *>(bitmap.constData()) + y * VideoFormat::Stride + 160 * 3;
    };
    EXPECT_TRUE(bluish(row(peerBitmap, 10))) << "the bitmap's first rows are the bottom of the picture";
    EXPECT_TRUE(reddish(row(peerBitmap, 230))) << "its last rows are the top";

    // The peer films red above blue too: its bitmap holds blue first.
    QByteArray peerFilm(VideoFormat::FrameBytes, Qt::Uninitialized);
    for (int y = 0; y < VideoFormat::Height; ++y)
        for (int x = 0; x < VideoFormat::Width; ++x) {
            auto *px = reinterpret_cast<uint8_t *>(peerFilm.data()) + y * VideoFormat::Stride + x * 3;
            px[0] = y < 120 ? 255 : 0;
            px[1] = 0;
            px[2] = y < 120 ? 0 : 255;
        }
    TXvidEncoder peerEncoder;
    const QByteArray received =
        peerEncoder.Encode(reinterpret_cast<const uint8_t *>(peerFilm.constData()), int(peerFilm.size()), 10);
    TXvidDecoder ourDecoder;
    QByteArray decoded;
    ASSERT_TRUE(ourDecoder.Decode(received, decoded));
    const QImage shown = VideoFormat::ToImage(decoded);
    ASSERT_EQ(shown.size(), QSize(VideoFormat::Width, VideoFormat::Height));
    EXPECT_TRUE(reddish(shown.pixel(160, 10))) << "we show the peer's picture upright";
    EXPECT_TRUE(bluish(shown.pixel(160, 230)));
    EXPECT_TRUE(VideoFormat::ToImage(decoded.left(100)).isNull());
}

namespace {
// A device as the device lists give them: null when there is none, compared by identity.
struct Dev
{
    QString id;
    bool isNull() const { return id.isEmpty(); }
    bool operator==(const Dev &) const = default;
};
} // namespace

// A saved position counts in the settings program's order: the system's default first, then the others as the
// system lists them.
TEST(MediaDevices, SavedPositionsCountWithTheDefaultDeviceFirst)
{
    const QList<Dev> listed{{"hdmi"}, {"usb"}, {"builtin"}, {"bluetooth"}};
    const Dev def{"builtin"};
    struct Case
    {
        int position;
        QString expected;
    };
    for (const Case &c : {Case{0, "builtin"}, Case{1, "hdmi"}, Case{2, "usb"}, Case{3, "bluetooth"},
                          // Unplugged since it was chosen, or no choice at all: the default device.
                          Case{4, "builtin"}, Case{-1, "builtin"}})
        EXPECT_EQ(PickDevice(listed, def, c.position).id, c.expected) << c.position;
    // Without a default device the system's order stands.
    EXPECT_EQ(PickDevice(listed, Dev{}, 0).id, "hdmi");
    EXPECT_TRUE(PickDevice(QList<Dev>{}, Dev{}, 0).isNull());
}

// The desktop devices ask for the user's choice each time a call opens them.
TEST(MediaDevices, TheChoiceIsReadAgainForEveryDevice)
{
    int asked = 0;
    TQtMediaDevices devices([&] {
        ++asked;
        return DeviceChoice{99, 99, 99};
    });
    auto in = devices.MakeAudioInput();
    auto out = devices.MakeAudioOutput();
    auto camera = devices.MakeCamera();
    EXPECT_EQ(asked, 3);
    // A position past the list falls back to the default device (or none here), never out of bounds.
    EXPECT_EQ(in->Open(), in->IsOpen());
    in->Close();
}
