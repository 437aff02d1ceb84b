#pragma once

#include "gfx/TColor.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

namespace zam {

// One skin as read from a skin folder's "SkinConfig.XML" and the bitmaps it names, with the sizes derived from them.
struct TSkinData
{
    // Group 1: the nine bitmaps.
    QImage BmpIcon, BmpLeft, BmpCaption, BmpRight, BmpBottom, BmpMin, BmpRestore, BmpMax, BmpClose;
    // The active column or half of the edge bitmaps, never recoloured: they cut the window's shape.
    QImage RegionLeft, RegionCaption, RegionRight, RegionBottom;

    // Group 2: colours, each with its default.
    TColor CaptionActiveColor = clActiveCaption;
    TColor CaptionDeActiveColor = clInactiveCaption;
    TColor TextColor = clWindowText;
    TColor FormColor = clBtnFace;
    TColor TransparentColor = 0x00FF00FFu;

    // Group 3.
    QString CaptionFont;
    int CaptionFontSize = 9;

    // Group 4.
    int ImageIconLeft = 0, ImageIconTop = 0, CaptionTextLeft = 0, CaptionTop = 0;
    int LeftCaptionWidth = 0, RightCaptionWidth = 0, LeftBottomWidth = 0, RightBottomWidth = 0;
    bool AllowChangeSkinColor = false, AllowChangeFormColor = false, AllowDeactivateSkin = false;

    // Group 5; the three tops have CaptionTop added.
    int CloseBtnTop = 0, CloseBtnRight = 0, MaxAndRestoreBtnTop = 0, MaxAndRestoreBtnRight = 0;
    int MinBtnTop = 0, MinBtnRight = 0;

    // Derived from the bitmaps.
    int LeftWidth = 0, CaptionHeight = 0, RightWidth = 0, BottomHeight = 0;
    int MinBtnWidth = 0, MinBtnHeight = 0, MaxBtnWidth = 0, MaxBtnHeight = 0, CloseBtnWidth = 0, CloseBtnHeight = 0;
};

// Where skins live and how their configuration file is called.
inline constexpr const char *SkinsFolderName = "Skins";
inline constexpr const char *SkinConfigFileName = "SkinConfig.XML";
inline constexpr const char *DefaultSkinName = "Vista";

// Reads a skin configuration; loadBitmap returns the picture of a file name given in the configuration (a null
// image when it cannot). Raises zam::Exception with a user-facing text on a missing key, bitmap or bad number;
// only the five colours fall back to their defaults.
TSkinData ParseSkinConfig(const QByteArray &xml, const std::function<QImage(const QString &)> &loadBitmap);

// The skin folder's "SkinConfig.XML" and its bitmaps (names resolved inside the folder, letter case ignored).
// Raises "没有找到指定的界面配置文件" when the configuration file is missing.
TSkinData LoadSkinConfig(const QString &skinFolder);

// The folder of a skin by name under the asset root; empty when the name cannot be a skin folder.
QString SkinFolder(const QString &skinName);

// The skin of the other windows: the main window's skin name with every "MainForm" removed, in any letter case.
QString SkinNameWithoutMainForm(const QString &mainSkinName);

} // namespace zam
