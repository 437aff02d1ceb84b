/*
 * Turns a screen area into an 8-bit bottom-up BMP and back, with a zlib-packed form in between for
 * the wire. ToBmp8 reduces each pixel to three bits of red, three of green and two of blue, and
 * Pack puts the BMP's length before the compressed stream. Unpack reverses the packing and checks
 * the result against the width and height its caller expects; BmpSize gives both directions the
 * same size rule.
 */
#include "client/media/ScreenPicture.h"

#include <QtEndian>

#include <zlib.h>

#include <array>
#include <cstring>

namespace zam::media::ScreenPicture {

namespace {

int rowBytes(int width)
{
    // BMP rows are padded to a multiple of four bytes: width 5 gives (5 + 3) & ~3 = 8.
    return (width + 3) & ~3;
}

const std::array<QRgb, 256> &palette()
{
    static const std::array<QRgb, 256> table = [] {
        std::array<QRgb, 256> t{};
        for (int i = 0; i < 256; ++i) {
            // The index is the colour itself, with bits RRRGGGBB: 0xF1 holds r 7, g 4, b 1, which
            // scale to 255, 145, 85.
            const int r = (i >> 5) & 7, g = (i >> 2) & 7, b = i & 3;
            t[i] = qRgb(r * 255 / 7, g * 255 / 7, b * 255 / 3);
        }
        return t;
    }();
    return table;
}

template <typename T> void put(QByteArray &out, int offset, T value)
{
    qToLittleEndian(value, out.data() + offset);
}

template <typename T> T get(const QByteArray &in, int offset)
{
    return qFromLittleEndian<T>(in.constData() + offset);
}

} // namespace

qint64 BmpSize(int width, int height)
{
    // Zero marks a size that cannot be used. The 0x7FFF limit also keeps stride * h within an int,
    // at most 32768 * 32767.
    if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF)
        return 0;
    return PixelOffset + qint64(rowBytes(width)) * height;
}

QByteArray ToBmp8(const QImage &screen, const QRect &area)
{
    // An area wholly off the screen leaves an empty rectangle, so BmpSize gives 0 and the result
    // is empty.
    const QRect rect = area.intersected(screen.rect());
    const qint64 size = BmpSize(rect.width(), rect.height());
    if (size == 0)
        return {};
    QImage source = screen;
    // The loop below reads pixels as QRgb, so other formats are converted to 32 bits first.
    if (source.format() != QImage::Format_RGB32 && source.format() != QImage::Format_ARGB32)
        source = source.convertToFormat(QImage::Format_RGB32);
    const int w = rect.width(), h = rect.height(), stride = rowBytes(w);
    QByteArray bmp(size, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    put<quint32>(bmp, 2, quint32(size));
    put<quint32>(bmp, 10, quint32(PixelOffset));
    put<quint32>(bmp, 14, quint32(InfoHeaderBytes));
    put<qint32>(bmp, 18, w);
    put<qint32>(bmp, 22, h); // positive: rows bottom-up
    put<quint16>(bmp, 26, 1);
    put<quint16>(bmp, 28, 8);
    put<quint32>(bmp, 30, 0); // BI_RGB
    put<quint32>(bmp, 34, quint32(stride * h));
    put<quint32>(bmp, 46, 256);
    const auto &pal = palette();
    for (int i = 0; i < 256; ++i) {
        const int at = FileHeaderBytes + InfoHeaderBytes + 4 * i;
        bmp[at] = char(qBlue(pal[i]));
        bmp[at + 1] = char(qGreen(pal[i]));
        bmp[at + 2] = char(qRed(pal[i]));
    }
    auto *pixels = reinterpret_cast<uchar *>(bmp.data()) + PixelOffset;
    for (int y = 0; y < h; ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(source.constScanLine(rect.top() + y)) + rect.left();
        uchar *dst = pixels + qint64(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            const QRgb c = src[x];
            // Inverse of palette(): the top bits of each channel move into RRRGGGBB. 0xFF8040
            // gives 0xE0 | 0x10 | 0x01 = 0xF1; alpha is masked away.
            dst[x] = uchar(((c >> 16) & 0xE0) | ((c >> 11) & 0x1C) | ((c >> 6) & 0x03));
        }
    }
    return bmp;
}

QByteArray Pack(const QByteArray &bmp)
{
    // Holds the room available going in and the length used coming out, which sets the final size.
    uLongf bound = compressBound(uLong(bmp.size()));
    QByteArray out(4 + qsizetype(bound), Qt::Uninitialized);
    put<quint32>(out, 0, quint32(bmp.size()));
    if (compress2(reinterpret_cast<Bytef *>(out.data() + 4), &bound, reinterpret_cast<const Bytef *>(bmp.constData()),
                  uLong(bmp.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    out.resize(4 + qsizetype(bound));
    return out;
}

std::optional<QImage> Unpack(const QByteArray &packed, int width, int height)
{
    const qint64 expected = BmpSize(width, height);
    if (expected == 0 || packed.size() < 4)
        return std::nullopt;
    const quint32 declared = get<quint32>(packed, 0);
    if (declared != expected)
        return std::nullopt;
    // Allocated only after the length field has matched the size computed from width and height.
    QByteArray bmp(qsizetype(expected), Qt::Uninitialized);
    uLongf outLen = uLongf(expected);
    uLong inLen = uLong(packed.size() - 4);
    // uncompress2 stops at the end of our buffer: a stream that inflates to more is refused, not copied.
    if (uncompress2(reinterpret_cast<Bytef *>(bmp.data()), &outLen,
                    reinterpret_cast<const Bytef *>(packed.constData() + 4), &inLen) != Z_OK ||
        outLen != uLongf(expected))
        return std::nullopt;
    if (bmp[0] != 'B' || bmp[1] != 'M' || get<quint32>(bmp, 10) != quint32(PixelOffset) ||
        get<quint32>(bmp, 14) != quint32(InfoHeaderBytes) || get<qint32>(bmp, 18) != width ||
        get<qint32>(bmp, 22) != height || get<quint16>(bmp, 28) != 8 || get<quint32>(bmp, 30) != 0)
        return std::nullopt;
    QImage image(width, height, QImage::Format_Indexed8);
    QList<QRgb> colours(256);
    for (int i = 0; i < 256; ++i) {
        // The colours come from the received table, stored blue first, not from palette().
        const auto *p = reinterpret_cast<const uchar *>(bmp.constData()) + FileHeaderBytes + InfoHeaderBytes + 4 * i;
        colours[i] = qRgb(p[2], p[1], p[0]);
    }
    image.setColorTable(colours);
    const int stride = rowBytes(width);
    const auto *pixels = reinterpret_cast<const uchar *>(bmp.constData()) + PixelOffset;
    // Rows are stored bottom-up, hence height - 1 - y; only width bytes are copied, which leaves
    // the padding out.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), pixels + qint64(height - 1 - y) * stride, size_t(width));
    return image;
}

} // namespace zam::media::ScreenPicture
