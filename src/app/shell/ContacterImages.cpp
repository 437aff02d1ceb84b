/*
 * Fills the fixed-index picture list of the contact dialogs from files, making the grey and the
 * away head from the one default head. Each file is read, converted and, except for the badge,
 * fitted to the list's size before it goes to its index.
 */
#include "app/shell/ContacterImages.h"

#include "app/shell/ShellLogging.h"
#include "gfx/SkinColor.h"

#include <QImageReader>
#include <QPainter>

namespace zam::app {

namespace {

constexpr int kSide = 16;

QImage readPicture(const QString &root, const QString &relative)
{
    const QString path = zam::paths::resolveUnder(root, relative);
    QImageReader reader(path);
    QImage img = path.isEmpty() ? QImage() : reader.read();
    if (img.isNull()) {
        qCWarning(lcShell) << "contact list picture not readable:" << relative << reader.errorString();
        return {};
    }
    // QPainter cannot draw on a palette image, which a bitmap file may well give, so the badge
    // needs this conversion.
    return img.convertToFormat(QImage::Format_ARGB32);
}

// The list holds 16 x 16 pictures; a larger or smaller file is fitted rather than refused.
QImage listPicture(const QString &root, const QString &relative)
{
    QImage img = readPicture(root, relative);
    if (!img.isNull() && img.size() != QSize(kSide, kSide))
        img = img.scaled(kSide, kSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return img;
}

} // namespace

void LoadContacterImageList(QList<QImage> &list, const QString &root)
{
    // Clearing before resizing makes each slot a null image, so no picture of an earlier load
    // remains where a file now fails.
    list.clear();
    list.resize(ciCount);

    const QImage head = listPicture(root, QStringLiteral("Images\\Small\\DefaultHeadImage_16.bmp"));
    if (!head.isNull()) {
        // QImage shares its pixels until one copy is written to, so greying this one leaves head
        // in colour.
        QImage grey = head;
        GrayscaleBitmap(grey);
        list[ciHeadOffline] = grey;
        list[ciHead] = head;
        // Without the badge the away entry still shows the head rather than nothing.
        QImage leave = head;
        // The badge is read without fitting, since stretching it to 16 x 16 would cover the head.
        // Drawn at (0, 8), a badge 8 pixels high fills rows 8 to 15.
        const QImage badge = readPicture(root, QStringLiteral("Images\\Small\\Leave.bmp"));
        if (!badge.isNull()) {
            QPainter p(&leave);
            p.drawImage(QPoint(0, 8), badge);
        }
        list[ciHeadLeave] = leave;
    }
    list[ciOpenFolder] = listPicture(root, QStringLiteral("Images\\OpenFolder.ico"));
    list[ciCloseFolder] = listPicture(root, QStringLiteral("Images\\CloseFolder.ico"));
    list[ciTeam] = listPicture(root, QStringLiteral("Images\\Small\\Team.bmp"));
    list[ciSystemMessage] = listPicture(root, QStringLiteral("Images\\SysMsg\\SystemMessage.bmp"));
    list[ciSearch] = listPicture(root, QStringLiteral("Images\\Search.bmp"));
    list[ciSMS] = listPicture(root, QStringLiteral("Images\\Small\\SMS.bmp"));
}

} // namespace zam::app
