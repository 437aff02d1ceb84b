#include "app/chat/FaceRequests.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>

namespace zam::app {

bool IsFaceCode(const QString &md5)
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    return re.match(md5).hasMatch();
}

std::optional<QString> FindRequestedFaceFile(const InputConfigFile &faces, const std::vector<TFace> &received,
                                             const QString &md5,
                                             const std::function<QString(const QString &)> &findFaceFile)
{
    if (!IsFaceCode(md5))
        return std::nullopt;
    for (const auto &face : faces.FaceList) {
        if (face->MD5Code.compare(md5, Qt::CaseInsensitive) == 0)
            return face->FileName;
    }
    for (const TFace &face : received) {
        if (face.MD5Code.compare(md5, Qt::CaseInsensitive) == 0)
            return face.FileName;
    }
    const QString found = findFaceFile ? findFaceFile(md5) : QString();
    if (!found.isEmpty() && QFileInfo(found).isFile())
        return found;
    return std::nullopt;
}

QString GetFileExtIconFile(const QString &fileName, const QString &folder)
{
    QString ext = QFileInfo(fileName).suffix();
    // Only letters, digits and a few marks of an extension name the picture file.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_+-]"));
    ext.remove(unsafe);
    const QString iconFile = QDir(folder).filePath(ext + QStringLiteral(".BMP"));
    if (QFileInfo::exists(iconFile))
        return iconFile;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + ext, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull() && qApp)
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    if (icon.isNull())
        return {};
    QImage image(16, 16, QImage::Format_RGB888);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        icon.paint(&p, image.rect());
    }
    QDir().mkpath(folder);
    return image.save(iconFile, "BMP") ? iconFile : QString();
}

} // namespace zam::app
