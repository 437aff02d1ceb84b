/*
 * Turns a picture file into a small JPEG in the temporary folder in one pass: decode, scale, pick
 * an unused name, encode. The returned file is left on disk for the caller.
 */
#include "app/services/HeadImageJpeg.h"

#include "base/Exception.h"
#include "base/TickClock.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace zam::app {

QString MakeHeadImageJpeg(const QString &source)
{
    QImageReader reader(source);
    reader.setDecideFormatFromContent(true);
    const QImage picture = reader.read();
    if (picture.isNull())
        throw zam::Exception(QStringLiteral("无法读取图片文件：%1").arg(QFileInfo(source).fileName()));
    // RGB32 has no alpha channel, which JPEG could not store anyway.
    const QImage scaled =
        picture.convertToFormat(QImage::Format_RGB32).scaled(96, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A new name per upload, so an upload still reading the previous file is never overwritten.
    QString target;
    uint32_t unique = zam::GetTickCount();
    do {
        // The tick count is only a starting point: if TMP1200.JPG exists, TMP1201.JPG is tried
        // next.
        target = QDir(QDir::tempPath()).filePath(QStringLiteral("TMP%1.JPG").arg(unique++));
    } while (QFileInfo::exists(target));
    QImageWriter writer(target, "jpeg");
    writer.setQuality(80);
    if (!writer.write(scaled))
        throw zam::Exception(QStringLiteral("无法保存图片文件：%1").arg(writer.errorString()));
    return target;
}

} // namespace zam::app
