#pragma once

#include "controls/skin/SkinData.h"

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

namespace zam {

// The program's own skins, drawn in code: the shipped skin folders are written from here by the skin generator
// tool, and the default skin is drawn from here when its folder is missing or broken, so a window can always open.
struct SkinArtwork
{
    QString name;
    QByteArray config;            // the "SkinConfig.XML" text
    QMap<QString, QImage> images; // file name -> bitmap
};

// The skins the program ships: "Vista" (the default) and "Graphite".
QStringList BuiltInSkinNames();

// Draws one of BuiltInSkinNames(); an unknown name gives the default.
SkinArtwork DrawBuiltInSkin(const QString &name);

// Writes the configuration and the bitmaps (24-bit BMP) into folder; false when a file cannot be written.
bool WriteSkinFolder(const SkinArtwork &art, const QString &folder);

// The default skin as the form uses it when no skin folder can be loaded.
const TSkinData &BuiltInDefaultSkin();

} // namespace zam
