#pragma once

#include "client/media/XvidCodec.h"

#include <QByteArray>
#include <QImage>

#include <cmath>
#include <cstdint>

// Pictures of the video tests, and how close a received one is to what was filmed.

// A moving test picture in the call's BGR form (rows bottom to top): a gradient with a square that travels.
inline QByteArray movingPicture(int frame)
{
    QByteArray bgr(zam::media::VideoFormat::FrameBytes, Qt::Uninitialized);
    auto *p = reinterpret_cast<uint8_t *>(bgr.data());
    const int sx = (frame * 6) % 260, sy = 60 + (frame * 3) % 120;
    for (int y = 0; y < zam::media::VideoFormat::Height; ++y)
        for (int x = 0; x < zam::media::VideoFormat::Width; ++x) {
            uint8_t *px = p + (y * zam::media::VideoFormat::Width + x) * 3;
            const bool square = x >= sx && x < sx + 50 && y >= sy && y < sy + 50;
            px[0] = square ? 30 : uint8_t((x + y) / 3);
            px[1] = square ? 200 : uint8_t(x * 255 / zam::media::VideoFormat::Width);
            px[2] = square ? 240 : uint8_t(y * 255 / zam::media::VideoFormat::Height);
        }
    return bgr;
}

inline double psnr(const QImage &a, const QImage &b)
{
    double se = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const double dr = qRed(p) - qRed(q), dg = qGreen(p) - qGreen(q), db = qBlue(p) - qBlue(q);
            se += dr * dr + dg * dg + db * db;
        }
    const double mse = se / (3.0 * a.width() * a.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A picture in the call's form as the user sees it.
inline QImage asImage(const QByteArray &bgr)
{
    return zam::media::VideoFormat::ToImage(bgr);
}
