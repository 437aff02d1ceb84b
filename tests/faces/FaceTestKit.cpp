/*
 * Draws small striped pictures to disk for the face tests and names the folder, made on demand,
 * that their screenshots go into.
 */
#include "FaceTestKit.h"

#include <QDir>
#include <QImageWriter>
#include <QPainter>

namespace zam::test {

QString WritePicture(const QString &path, int w, int h, QColor colour, const char *format)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(colour.darker(200));
    for (int i = 0; i < std::max(w, h); i += 5)
        p.drawLine(0, i, i, 0);
    p.end();
    QImageWriter writer(path, format);
    writer.write(image);
    return path;
}

QString FacesArtifacts()
{
    // Without ZAM_BUILD_DIR in the environment the artefacts land in the system's temporary
    // directory.
    QString root = QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR"));
    if (root.isEmpty())
        root = QDir::tempPath();
    const QString dir = root + QStringLiteral("/artifacts/faces");
    QDir().mkpath(dir);
    return dir;
}

} // namespace zam::test
