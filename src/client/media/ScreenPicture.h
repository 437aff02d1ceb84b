#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <optional>

namespace zam::media {

// The picture of a changed screen area as it travels: an 8-bit Windows BMP file (file header, info header, a palette
// of 256 colours, rows bottom-up padded to four bytes), packed as a u32 LE length of the BMP followed by a zlib stream
// of it. Our palette is the fixed 3-3-2 colour cube, so turning a screen area into 8 bits is one table look-up per
// pixel and the receiver needs nothing but the file.
namespace ScreenPicture {

constexpr int FileHeaderBytes = 14;
constexpr int InfoHeaderBytes = 40;
constexpr int PaletteBytes = 256 * 4;
constexpr int PixelOffset = FileHeaderBytes + InfoHeaderBytes + PaletteBytes;

// Bytes of an 8-bit BMP of that size (0 when the size is empty or out of the 16-bit range of the wire).
qint64 BmpSize(int width, int height);

// The area `rect` of `screen` (any 32-bit RGB format) as an 8-bit BMP file.
QByteArray ToBmp8(const QImage &screen, const QRect &rect);
// u32 length + zlib stream (default level).
QByteArray Pack(const QByteArray &bmp);
// The whole way: area → BMP → packed.
inline QByteArray PackArea(const QImage &screen, const QRect &rect)
{
    return Pack(ToBmp8(screen, rect));
}

// Unpacks a received picture of the announced size. The announced length must be exactly the size of an 8-bit BMP of
// width × height and the stream must inflate to exactly that length, the header must describe that picture; anything
// else is refused before a byte is copied.
std::optional<QImage> Unpack(const QByteArray &packed, int width, int height);

} // namespace ScreenPicture

} // namespace zam::media
