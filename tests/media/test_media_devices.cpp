#include "client/media/AudioDevices.h"
#include "client/media/CameraDevice.h"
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
