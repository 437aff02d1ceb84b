#pragma once

#include "gfx/TColor.h"

#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

namespace zam {

class ContactViewBase;
class TZamtrelContacterListView;
class TZamtrelContacterTreeView;

// The pictures of the contact views, drawn in code: the contact picture generator writes them into the asset folder
// ("ContactViews", shared pictures, and "ContactViews/<skin>", the scroll bar of each skin), and the views load
// them from there, falling back to drawing them when a file is missing.
inline constexpr const char *ContactArtFolder = "ContactViews";

// File name -> picture; skin-independent pictures.
QMap<QString, QImage> DrawContactPictures();
// The default head pictures the windows name by file (Images/Small/DefaultHeadImage_<size>.bmp: 24, 44 and 48),
// the same drawing as the views' own, opaque.
QMap<QString, QImage> DrawDefaultHeadBitmaps();
// File name -> picture; the scroll bar pictures of a shipped skin ("Vista" or "Graphite").
QMap<QString, QImage> DrawScrollPictures(const QString &skin);

// The shared and the skin's pictures from the asset folder, drawn where a file is missing.
QMap<QString, QImage> LoadContactPictures(const QString &skin);

// Writes pictures as PNG files into folder; false when one cannot be written.
bool WritePictures(const QMap<QString, QImage> &pictures, const QString &folder);

// Puts a skin's pictures and selection colours on a view.
void ApplyContactLook(TZamtrelContacterListView &view, const QString &skin);
void ApplyContactLook(TZamtrelContacterTreeView &view, const QString &skin);

} // namespace zam
