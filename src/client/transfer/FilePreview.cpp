#include "client/transfer/FilePreview.h"

#include "base/Logging.h"
#include "client/core/PartHost.h"
#include "client/settings/UserContext.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>

namespace zam::transfer {

namespace {

QString previewPath(IZamtrelPartHost &host, const QString &fileKey)
{
    // Only a key of 32 hex digits names a file here; anything else would be a path of someone else's choosing.
    static const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
    const auto context = host.UserContextPtr();
    if (!context || !hex32.match(fileKey).hasMatch())
        return {};
    return context->FileExtImagesPath() + fileKey + QStringLiteral(".JPG");
}

bool saveAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// A picture smaller than the preview keeps its size; a larger one is fitted into 32 x 32 on white, keeping its
// aspect.
QImage fitted(const QImage &picture)
{
    if (picture.width() < PreviewSize && picture.height() < PreviewSize)
        return picture.convertToFormat(QImage::Format_RGB32);
    QImage result(PreviewSize, PreviewSize, QImage::Format_RGB32);
    result.fill(Qt::white);
    const QImage scaled = picture.scaled(PreviewSize, PreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter p(&result);
    p.drawImage((PreviewSize - scaled.width()) / 2, (PreviewSize - scaled.height()) / 2, scaled);
    return result;
}

} // namespace

QString MakePreview(IZamtrelPartHost &host, const QString &fileName, const QString &fileKey)
{
    static const QStringList kinds = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
                                      QStringLiteral("bmp")};
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (!kinds.contains(suffix))
        return {};
    const QString path = previewPath(host, fileKey);
    if (path.isEmpty())
        return {};
    QImageReader reader(fileName);
    // A large photo is decoded at a small size straight away (cheap for JPEG), not in full.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > 2 * PreviewSize || size.height() > 2 * PreviewSize))
        reader.setScaledSize(size.scaled(2 * PreviewSize, 2 * PreviewSize, Qt::KeepAspectRatio));
    const QImage picture = reader.read();
    if (picture.isNull()) {
        qCInfo(lcTransfer) << "no preview of" << fileName << ":" << reader.errorString();
        return {};
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (!buffer.open(QIODevice::WriteOnly) || !fitted(picture).save(&buffer, "JPEG") || !saveAtomically(path, jpeg))
        return {};
    return path;
}

QString StorePreview(IZamtrelPartHost &host, const QString &fileKey, const QByteArray &jpeg)
{
    const QString path = previewPath(host, fileKey);
    if (path.isEmpty())
        return {};
    // What is not a small picture is not kept, and its size is known before anything is decoded. What is kept is
    // the small picture shown, made here: none of the peer's bytes (trailing data, metadata) reach the disk.
    QByteArray bytes = jpeg;
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > 4 * PreviewSize || size.height() > 4 * PreviewSize)
        return {};
    const QImage picture = reader.read();
    if (picture.isNull())
        return {};
    QByteArray small;
    QBuffer out(&small);
    if (!out.open(QIODevice::WriteOnly) || !fitted(picture).save(&out, "JPEG"))
        return {};
    return saveAtomically(path, small) ? path : QString();
}

} // namespace zam::transfer
