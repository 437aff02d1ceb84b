/*
 * Reads, scales, writes and names the picture files of faces. All decoding goes through
 * ReadPicture, which yields a null image on failure, and the scaling and writing functions pass
 * that null on as a null image, false or empty bytes instead of failing in another way. Both file
 * writers share writeImage and flatten transparency first. The name functions work on text alone,
 * while the Shown functions also look at the disk.
 */
#include "app/chat/faces/FacePictures.h"

#include "base/Digests.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace zam::app::faces {

namespace {

// "F:/p/AB.JPG" with "_SmallBMP" gives "F:/p/AB_SmallBMP.BMP"; a name without an extension gets
// the suffix and ".BMP" appended.
QString companionName(const QString &faceFile, const QString &suffix)
{
    const QString ext = ExtensionOf(faceFile);
    if (ext.isEmpty())
        return faceFile + suffix + QStringLiteral(".BMP");
    QString name = faceFile;
    name.replace(ext, suffix + QStringLiteral(".BMP"), Qt::CaseSensitive);
    return name;
}

// QSaveFile writes to a temporary file and replaces the target only in commit, so a failure keeps
// an earlier file intact. A negative quality leaves the codec's default.
bool writeImage(const QImage &image, const QString &file, const char *format, int quality)
{
    if (image.isNull())
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&out, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image)) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

// Bitmaps and JPEGs have no transparency: transparent pixels become white, as they look on the chat page.
QImage flattened(const QImage &image)
{
    // A null image has no alpha channel and comes back null from the conversion, which writeImage
    // then refuses.
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    return out;
}

} // namespace

QString ExtensionOf(const QString &file)
{
    // Looking at the file name alone keeps a dot in a folder name from counting: "F:/a.b/pic" has
    // no extension, "x.tar.gz" has ".gz".
    const QString name = QFileInfo(file).fileName();
    const int dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

QString SmallCompanionName(const QString &faceFile)
{
    return companionName(faceFile, QStringLiteral("_SmallBMP"));
}

QString PreviewCompanionName(const QString &faceFile)
{
    return companionName(faceFile, QStringLiteral("_PreviewBMP"));
}

QString ShownSmallPicture(const QString &faceFile)
{
    const QString small = SmallCompanionName(faceFile);
    return QFileInfo::exists(small) ? small : faceFile;
}

QString ShownPreviewPicture(const QString &faceFile)
{
    const QString preview = PreviewCompanionName(faceFile);
    return QFileInfo::exists(preview) ? preview : faceFile;
}

QImage ReadPicture(const QString &file)
{
    QImageReader reader(file);
    // The content decides, not the name: a GIF saved as .JPG is still read, a text file named .PNG is not.
    reader.setDecideFormatFromContent(true);
    // Applies the orientation stored in the file, so a photo taken sideways is turned upright.
    reader.setAutoTransform(true);
    // A hostile file may announce a huge canvas; nothing a face or a chat picture needs is that large.
    const QSize size = reader.size();
    // The limit is 67108864 pixels: 8192 x 8192 passes, 8192 x 8193 does not. The qint64 cast
    // keeps the product from overflowing int. When the codec cannot tell the size beforehand, the
    // read goes ahead.
    if (size.isValid() && qint64(size.width()) * size.height() > 64LL * 1024 * 1024)
        return {};
    return reader.read();
}

bool IsReadablePicture(const QString &file)
{
    return !ReadPicture(file).isNull();
}

QImage MakeSmallPicture(const QString &file)
{
    const QImage image = ReadPicture(file);
    if (image.isNull())
        return {};
    return image.scaled(SmallFaceSize, SmallFaceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage MakePreviewPicture(const QString &file)
{
    const QImage image = ReadPicture(file);
    if (image.isNull())
        return {};
    // A 60 x 40 picture is returned unchanged, while 184 x 92 is scaled to 92 x 46.
    if (image.width() <= PreviewFaceSize && image.height() <= PreviewFaceSize)
        return image;
    return image.scaled(PreviewFaceSize, PreviewFaceSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

bool WriteBmp(const QImage &image, const QString &file)
{
    return writeImage(flattened(image), file, "bmp", -1);
}

bool WriteJpeg(const QImage &image, const QString &file, int quality)
{
    return writeImage(flattened(image), file, "jpeg", quality);
}

// The in-memory counterpart of WriteJpeg. A failed write returns empty bytes even if the encoder
// had already put some into the buffer, so callers need to test only for empty.
QByteArray JpegBytes(const QImage &image, int quality)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(flattened(image)))
        return {};
    return bytes;
}

// Names stored pictures and finds those already stored, so a change to this text form would stop
// existing files from being recognised.
QString FileMD5Hex(const QString &file)
{
    return MD5DigestToHex(MD5OfFile(file));
}

} // namespace zam::app::faces
