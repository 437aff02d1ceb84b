#pragma once

// The picture files of a face: the picture named by its MD5 and two companions beside it, a 19 x 19 small picture for
// lists and grids and a preview fitted into 92 x 92. Reading and writing go through Qt's image codecs; a file is taken
// as a picture only when a codec decodes it, whatever its name says.

#include <QImage>
#include <QString>

namespace zam::app::faces {

inline constexpr int SmallFaceSize = 19;
inline constexpr int PreviewFaceSize = 92;
// The largest picture file a face may have (the add dialog says 500KB).
inline constexpr qint64 MaxFaceFileSize = 524288;
inline constexpr int JpegQuality = 90;

// The face file's name with every occurrence of its extension (case-sensitive) replaced by "_SmallBMP.BMP" or
// "_PreviewBMP.BMP".
QString SmallCompanionName(const QString &faceFile);
QString PreviewCompanionName(const QString &faceFile);
// What to show: the companion when it exists, else the face file itself.
QString ShownSmallPicture(const QString &faceFile);
QString ShownPreviewPicture(const QString &faceFile);

// The picture stretched to 19 x 19 (aspect not kept); null when it does not decode.
QImage MakeSmallPicture(const QString &file);
// The picture fitted into 92 x 92 keeping its aspect (never enlarged); null when it does not decode.
QImage MakePreviewPicture(const QString &file);

// The first frame of the file, null when no codec reads it. Never trusts the extension alone.
QImage ReadPicture(const QString &file);
// True when the file holds a picture a codec can read.
bool IsReadablePicture(const QString &file);

// Writes a bitmap companion through a temporary file, so a half-written companion never shows.
bool WriteBmp(const QImage &image, const QString &file);
// Writes a JPEG of the given quality the same way.
bool WriteJpeg(const QImage &image, const QString &file, int quality = JpegQuality);

// The JPEG of quality 90 as bytes; empty when it cannot be made.
QByteArray JpegBytes(const QImage &image, int quality = JpegQuality);

// The lowercase MD5 text of a file's bytes.
QString FileMD5Hex(const QString &file);
// The extension with its dot, as written (".JPG"), or empty.
QString ExtensionOf(const QString &file);

} // namespace zam::app::faces
