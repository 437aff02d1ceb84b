/*
 * Turns a skin's XML text and the bitmaps it names into a TSkinData, and finds skin folders by
 * name. LoadSkinConfig reads the file and hands its text to ParseSkinConfig with a loader bound to
 * that folder; the parser knows nothing of the disk, so other picture sources work too. Parsing
 * runs in a fixed order: groups, bitmaps, sizes derived from them, plain settings, then the size
 * checks. Any failure raises an Exception, so a caller gets either a complete skin or none.
 */
#include "controls/skin/SkinData.h"

#include "base/Exception.h"
#include "base/Paths.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

namespace zam {

namespace {

// The literals here are UTF-8 bytes. This is a plain conversion, not Qt's translation lookup.
QString tr(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Looks at direct children only and takes the first match, so a repeated key counts once and its
// later copies are ignored.
QDomElement childByName(const QDomElement &group, const QString &key)
{
    const QDomElement e = group.firstChildElement(key);
    if (e.isNull())
        throw Exception(tr("界面配置文件缺少设置项：") + key);
    return e;
}

// Checks only that the text is a number; ranges are checked at the end of ParseSkinConfig, once
// the bitmap sizes are known too.
int readInt(const QDomElement &group, const QString &key)
{
    const QString text = childByName(group, key).text();
    qint32 v = 0;
    if (!StrToInt(text, &v))
        throw Exception(tr("界面配置文件中的数值无效：") + key + QLatin1String(" = ") + text);
    return v;
}

// Unlike readInt, an absent key and an unreadable number both give the fallback without an error.
TColor readColor(const QDomElement &group, const QString &key, TColor fallback)
{
    const QDomElement e = group.firstChildElement(key);
    qint32 v = 0;
    if (e.isNull() || !StrToInt(e.text(), &v))
        return fallback;
    return TColor(quint32(v));
}

// The flag sits in the Value attribute, not in the element's text. "True", " false " and numbers
// are accepted: Value="2" gives true, Value="0" false, and "maybe" raises.
bool readFlag(const QDomElement &group, const QString &key)
{
    const QDomElement e = childByName(group, key);
    if (!e.hasAttribute(QStringLiteral("Value")))
        throw Exception(tr("界面配置文件缺少属性 Value：") + key);
    const QString text = e.attribute(QStringLiteral("Value")).trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    qint32 v = 0;
    if (StrToInt(text, &v))
        return v != 0;
    throw Exception(tr("界面配置文件中的逻辑值无效：") + key + QLatin1String(" = ") + text);
}

// An empty file name is refused without asking the loader, and the message then shows the key, as
// there is no name to show. The result has one pixel layout without alpha, so transparency rests
// on the key colour alone.
QImage readBitmap(const QDomElement &group, const QString &key,
                  const std::function<QImage(const QString &)> &loadBitmap)
{
    const QString name = childByName(group, key).text().trimmed();
    QImage img = name.isEmpty() ? QImage() : loadBitmap(name);
    if (img.isNull() || img.width() == 0 || img.height() == 0)
        throw Exception(tr("无法读取界面图片：") + (name.isEmpty() ? key : name));
    return img.convertToFormat(QImage::Format_RGB32);
}

void requireSize(bool ok, const QString &what)
{
    if (!ok)
        throw Exception(tr("界面图片的尺寸不符合要求：") + what);
}

} // namespace

TSkinData ParseSkinConfig(const QByteArray &xml, const std::function<QImage(const QString &)> &loadBitmap)
{
    QDomDocument doc;
    QString error;
    int line = 0;
    if (!doc.setContent(xml, &error, &line))
        throw Exception(tr("界面配置文件格式错误（第 %1 行）：%2").arg(line).arg(error));
    // The groups are taken by position; their names mean nothing.
    QDomElement groups[5];
    QDomElement g = doc.documentElement().firstChildElement();
    // Elements after the fifth are ignored. A file with three groups stops at i = 3 and reports
    // group 4 as missing.
    for (int i = 0; i < 5; ++i) {
        if (g.isNull())
            throw Exception(tr("界面配置文件缺少第 %1 组设置").arg(i + 1));
        groups[i] = g;
        g = g.nextSiblingElement();
    }

    TSkinData s;
    const QDomElement &g1 = groups[0];
    s.BmpIcon = readBitmap(g1, QStringLiteral("BmpIcon"), loadBitmap);
    s.BmpLeft = readBitmap(g1, QStringLiteral("BmpLeft"), loadBitmap);
    s.BmpCaption = readBitmap(g1, QStringLiteral("BmpCaption"), loadBitmap);
    s.BmpRight = readBitmap(g1, QStringLiteral("BmpRight"), loadBitmap);
    s.BmpBottom = readBitmap(g1, QStringLiteral("BmpBottom"), loadBitmap);
    s.BmpMin = readBitmap(g1, QStringLiteral("BmpMin"), loadBitmap);
    s.BmpRestore = readBitmap(g1, QStringLiteral("BmpRestore"), loadBitmap);
    s.BmpMax = readBitmap(g1, QStringLiteral("BmpMax"), loadBitmap);
    s.BmpClose = readBitmap(g1, QStringLiteral("BmpClose"), loadBitmap);

    // Side bitmaps hold the active and inactive looks next to each other, caption and bottom
    // bitmaps one above the other. A BmpLeft 16 pixels wide gives LeftWidth 8 and a region from
    // columns 0 to 7; a BmpCaption 60 high gives CaptionHeight 30. The regions are deep copies, so
    // recolouring the bitmaps later leaves their key colour intact.
    s.RegionLeft = s.BmpLeft.copy(0, 0, s.BmpLeft.width() / 2, s.BmpLeft.height());
    s.RegionCaption = s.BmpCaption.copy(0, 0, s.BmpCaption.width(), s.BmpCaption.height() / 2);
    s.RegionRight = s.BmpRight.copy(0, 0, s.BmpRight.width() / 2, s.BmpRight.height());
    s.RegionBottom = s.BmpBottom.copy(0, 0, s.BmpBottom.width(), s.BmpBottom.height() / 2);
    s.LeftWidth = s.BmpLeft.width() / 2;
    s.CaptionHeight = s.BmpCaption.height() / 2;
    s.RightWidth = s.BmpRight.width() / 2;
    s.BottomHeight = s.BmpBottom.height() / 2;
    // A button strip is six frames in a row: normal, pressed and hover, then the same three for
    // the inactive look. A strip 240 wide gives 40 per frame; one narrower than six pixels gives 0
    // and is refused below.
    s.MinBtnWidth = s.BmpMin.width() / 6;
    s.MinBtnHeight = s.BmpMin.height();
    s.MaxBtnWidth = s.BmpMax.width() / 6;
    s.MaxBtnHeight = s.BmpMax.height();
    s.CloseBtnWidth = s.BmpClose.width() / 6;
    s.CloseBtnHeight = s.BmpClose.height();

    const QDomElement &g2 = groups[1];
    s.CaptionActiveColor = readColor(g2, QStringLiteral("CaptionActiveColor"), clActiveCaption);
    s.CaptionDeActiveColor = readColor(g2, QStringLiteral("CaptionDeActiveColor"), clInactiveCaption);
    s.TextColor = readColor(g2, QStringLiteral("TextColor"), clWindowText);
    s.FormColor = readColor(g2, QStringLiteral("FormColor"), clBtnFace);
    s.TransparentColor = readColor(g2, QStringLiteral("TransparentColor"), 0x00FF00FFu);

    const QDomElement &g3 = groups[2];
    s.CaptionFont = childByName(g3, QStringLiteral("CaptionFont")).text();
    s.CaptionFontSize = readInt(g3, QStringLiteral("CaptionFontSize"));

    const QDomElement &g4 = groups[3];
    s.ImageIconLeft = readInt(g4, QStringLiteral("ImageIconLeft"));
    s.ImageIconTop = readInt(g4, QStringLiteral("ImageIconTop"));
    s.CaptionTextLeft = readInt(g4, QStringLiteral("CaptionTextLeft"));
    s.CaptionTop = readInt(g4, QStringLiteral("CaptionTop"));
    s.LeftCaptionWidth = readInt(g4, QStringLiteral("LeftCaptionWidth"));
    s.RightCaptionWidth = readInt(g4, QStringLiteral("RightCaptionWidth"));
    s.LeftBottomWidth = readInt(g4, QStringLiteral("LeftBottomWidth"));
    s.RightBottomWidth = readInt(g4, QStringLiteral("RightBottomWidth"));
    s.AllowChangeSkinColor = readFlag(g4, QStringLiteral("AllowChangeSkinColor"));
    s.AllowChangeFormColor = readFlag(g4, QStringLiteral("AllowChangeFormColor"));
    s.AllowDeactivateSkin = readFlag(g4, QStringLiteral("AllowDeactivateSkin"));

    const QDomElement &g5 = groups[4];
    // Needs CaptionTop from group 4, so that group is read first. With CaptionTop 4, a CloseBtnTop
    // of 2 in the file becomes 6. The right distances are kept as read, since they count from the
    // window's right edge.
    s.CloseBtnTop = readInt(g5, QStringLiteral("CloseBtnTop")) + s.CaptionTop;
    s.CloseBtnRight = readInt(g5, QStringLiteral("CloseBtnRight"));
    s.MaxAndRestoreBtnTop = readInt(g5, QStringLiteral("MaxAndRestoreBtnTop")) + s.CaptionTop;
    s.MaxAndRestoreBtnRight = readInt(g5, QStringLiteral("MaxAndRestoreBtnRight"));
    s.MinBtnTop = readInt(g5, QStringLiteral("MinBtnTop")) + s.CaptionTop;
    s.MinBtnRight = readInt(g5, QStringLiteral("MinBtnRight"));

    // Pictures too small for the pieces the frame copies out of them would paint garbage: refuse the skin.
    requireSize(s.BmpLeft.height() >= s.CaptionHeight + 1 + s.BottomHeight, QStringLiteral("BmpLeft"));
    // A side bitmap is used in three slices. With CaptionHeight 30 and BottomHeight 8 it needs 39
    // rows: 0 to 29 beside the title bar, row 30 to stretch down the edge, and the last eight for
    // the corner.
    requireSize(s.BmpRight.height() >= s.CaptionHeight + 1 + s.BottomHeight, QStringLiteral("BmpRight"));
    // Strictly wider, so at least one column is left between the end pieces to stretch: ends of 50
    // and 100 need a width of 151.
    requireSize(s.LeftCaptionWidth >= 0 && s.RightCaptionWidth >= 0 &&
                    s.BmpCaption.width() > s.LeftCaptionWidth + s.RightCaptionWidth,
                QStringLiteral("BmpCaption"));
    requireSize(s.LeftBottomWidth >= 0 && s.RightBottomWidth >= 0 &&
                    s.BmpBottom.width() > s.LeftBottomWidth + s.RightBottomWidth,
                QStringLiteral("BmpBottom"));
    // The restore strip is cut with the maximize button's frame size, so it must be at least as
    // large as that strip.
    requireSize(s.MinBtnWidth > 0 && s.MaxBtnWidth > 0 && s.CloseBtnWidth > 0 &&
                    s.BmpRestore.width() >= s.BmpMax.width() && s.BmpRestore.height() >= s.MaxBtnHeight,
                QStringLiteral("BmpMin / BmpMax / BmpRestore / BmpClose"));
    // Keeps at least one row of the title bar's middle inside the window shape, which starts at
    // CaptionTop.
    requireSize(s.CaptionTop >= 0 && s.CaptionTop < s.CaptionHeight, QStringLiteral("CaptionTop"));
    requireSize(s.CaptionFontSize > 0 && s.CaptionFontSize < 200, QStringLiteral("CaptionFontSize"));
    return s;
}

// An empty folder, which is what SkinFolder returns for an unusable name, ends in the same error
// as a missing or unopenable file.
TSkinData LoadSkinConfig(const QString &skinFolder)
{
    const QString configPath =
        skinFolder.isEmpty() ? QString() : paths::resolveUnder(skinFolder, QString::fromLatin1(SkinConfigFileName));
    QFile file(configPath);
    if (configPath.isEmpty() || !QFileInfo(configPath).isFile() || !file.open(QIODevice::ReadOnly))
        throw Exception(tr("没有找到指定的界面配置文件"));
    const QByteArray xml = file.readAll();
    return ParseSkinConfig(xml, [&](const QString &name) {
        // Names come from the file: resolved inside the skin folder only.
        const QString path = paths::resolveUnder(skinFolder, name);
        // Stays null when the name does not resolve or the picture cannot be decoded; readBitmap
        // then raises with the file name.
        QImage img;
        if (!path.isEmpty() && QFileInfo(path).isFile())
            img.load(path);
        return img;
    });
}

// The name must be a single path component, because a separator or a dot name would point outside
// the skins folder. " Vista " is trimmed and becomes "Skins\Vista" under the asset root.
QString SkinFolder(const QString &skinName)
{
    const QString name = skinName.trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return paths::assetPath(QString::fromLatin1(SkinsFolderName) + QLatin1Char('\\') + name);
}

// "VistaMainForm" gives "Vista". A name that is just "MainForm" gives an empty string, for which
// SkinFolder has no folder.
QString SkinNameWithoutMainForm(const QString &mainSkinName)
{
    QString name = mainSkinName;
    name.remove(QStringLiteral("MainForm"), Qt::CaseInsensitive);
    return name;
}

} // namespace zam
