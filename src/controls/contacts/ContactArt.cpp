/*
 * Paints the heads, icons and scroll bar pieces of the contact views with QPainter, lets picture
 * files replace the painted versions, and hands the result to a view. Everything travels in a map
 * keyed by file name: the drawing functions fill it, LoadContactPictures overrides entries from
 * disk, and ApplyContactLook finds them again by the same strings. A key spelled differently at
 * the two ends gives a null image and no error. Nothing is cached here, so each ApplyContactLook
 * call draws and reads the whole set again.
 */
#include "controls/contacts/ContactArt.h"

#include "base/Paths.h"
#include "controls/contacts/ContacterListView.h"
#include "controls/contacts/ContacterTreeView.h"
#include "gfx/SkinColor.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>

namespace zam {

namespace {

// QImage leaves new pixels uninitialised, so the fill must come before painting. With the
// transparent default, whatever an icon does not cover shows the row beneath it.
QImage canvas(int w, int h, QColor fill = Qt::transparent)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

// A person: head and shoulders on a soft background.
QImage drawHead(int size, bool offline)
{
    QImage img = canvas(size, size, offline ? QColor(0xE4, 0xE4, 0xE4) : QColor(0xDD, 0xEE, 0xFB));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Shapes are placed as fractions of the size, so one drawing serves heads from 16 to 48
    // pixels.
    const double s = size;
    const QColor body = offline ? QColor(0x9A, 0x9A, 0x9A) : QColor(0x3A, 0x7B, 0xC8);
    const QColor face = offline ? QColor(0xC8, 0xC8, 0xC8) : QColor(0xF6, 0xD2, 0xA8);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    // The shoulders run past the bottom edge on purpose of the shape: 0.62 + 0.70 = 1.32 of the
    // size, and the canvas clips the ellipse to its upper part.
    p.drawEllipse(QRectF(s * 0.12, s * 0.62, s * 0.76, s * 0.70));
    p.setBrush(face);
    p.drawEllipse(QRectF(s * 0.30, s * 0.16, s * 0.40, s * 0.44));
    p.setBrush(offline ? QColor(0x70, 0x70, 0x70) : QColor(0x4A, 0x32, 0x20));
    // Chord angles count in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse.
    // It is painted after the face to cover the top of it.
    p.drawChord(QRectF(s * 0.28, s * 0.12, s * 0.44, s * 0.36), 0, 180 * 16);
    return img;
}

// Any kind other than "Leave" and "Busy" gets the last form, so a misspelled name yields the Mute
// icon instead of an error.
QImage drawStateIcon(int size, const QString &kind)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the one-pixel outline inside the image: at size 9 the rectangle
    // runs from 0.5 to 8.5 and the pen covers 0 to 9.
    const QRectF r(0.5, 0.5, size - 1, size - 1);
    p.setPen(QPen(Qt::white, 1));
    if (kind == QLatin1String("Leave")) {
        p.setBrush(QColor(0xF0, 0xA0, 0x20));
        p.drawEllipse(r);
        p.setPen(QPen(Qt::white, 1.2));
        p.drawLine(QPointF(size / 2.0, size * 0.22), QPointF(size / 2.0, size / 2.0));
        p.drawLine(QPointF(size / 2.0, size / 2.0), QPointF(size * 0.75, size / 2.0));
    } else if (kind == QLatin1String("Busy")) {
        p.setBrush(QColor(0xD8, 0x30, 0x30));
        p.drawEllipse(r);
        p.setPen(QPen(Qt::white, 1.4));
        p.drawLine(QPointF(size * 0.25, size / 2.0), QPointF(size * 0.75, size / 2.0));
    } else {
        p.setBrush(QColor(0x90, 0x40, 0xC0));
        p.drawEllipse(r);
        p.setPen(QPen(Qt::white, 1.2));
        p.drawLine(QPointF(size * 0.28, size * 0.28), QPointF(size * 0.72, size * 0.72));
    }
    return img;
}

// Only the star in the last branch follows size. The other kinds use fixed coordinates for a 16
// pixel canvas and would be cut off on a smaller one.
QImage drawButtonIcon(const QString &kind, int size = 16)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x2E, 0x5E, 0x9E);
    p.setPen(QPen(ink, 1.2));
    if (kind == QLatin1String("Camera")) {
        p.setBrush(QColor(0x6A, 0x9E, 0xDA));
        p.drawRoundedRect(QRectF(1.5, 4.5, 9, 7), 1.5, 1.5);
        QPolygonF lens{QPointF(10.5, 8), QPointF(14.5, 5), QPointF(14.5, 11)};
        p.drawPolygon(lens);
    } else if (kind == QLatin1String("Telephone")) {
        p.setBrush(QColor(0x4C, 0xA8, 0x5A));
        p.drawRoundedRect(QRectF(1.5, 3.5, 13, 4), 2, 2);
        p.drawRect(QRectF(4.5, 7.5, 7, 6));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(6.5, 9, 3, 3));
    } else if (kind == QLatin1String("Mobile")) {
        p.setBrush(QColor(0x50, 0x50, 0x58));
        p.drawRoundedRect(QRectF(4.5, 1.5, 7, 13), 1.5, 1.5);
        // fillRect ignores the current pen, so the screen gets no outline of its own.
        p.fillRect(QRectF(6, 3.5, 4, 7), QColor(0x9C, 0xD0, 0xF4));
    } else if (kind == QLatin1String("Email")) {
        p.setBrush(QColor(0xF4, 0xE2, 0x9C));
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.drawPolyline(QPolygonF{QPointF(1.5, 3.5), QPointF(8, 9), QPointF(14.5, 3.5)});
    } else if (kind == QLatin1String("SMS")) {
        p.setBrush(QColor(0xFF, 0xFF, 0xFF));
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(1.5, 2.5, 13, 8.5), 3, 3);
        // The tail starts at y = 11, the bottom edge of the bubble (2.5 + 8.5), so that
        // simplified() can merge both into one outline.
        bubble.moveTo(4, 11);
        bubble.lineTo(4, 14.5);
        bubble.lineTo(7.5, 11);
        p.drawPath(bubble.simplified());
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QRectF(4.5 + i * 3, 6, 1.6, 1.6));
    } else if (kind == QLatin1String("AddFriend")) {
        p.setBrush(QColor(0x3A, 0x7B, 0xC8));
        p.drawEllipse(QRectF(2.5, 2, 6, 6));
        p.drawChord(QRectF(0.5, 8.5, 10, 9), 0, 180 * 16);
        p.setPen(QPen(QColor(0x20, 0x9A, 0x30), 2));
        p.drawLine(QPointF(12, 4), QPointF(12, 10));
        p.drawLine(QPointF(9, 7), QPointF(15, 7));
    } else { // NewSNS: a small star
        p.setBrush(QColor(0xFF, 0x90, 0x10));
        QPolygonF star;
        // Ten corners, 36 degrees apart, alternate between the outer and the inner radius,
        // starting at the top. The sine is subtracted because y grows downwards. At size 12 the
        // radii are 5.76 and 2.64, and the first corner lies at (6, 0.24).
        for (int i = 0; i < 10; ++i) {
            const double a = M_PI / 2 + i * M_PI / 5;
            const double rad = (i % 2 ? 0.22 : 0.48) * size;
            star << QPointF(size / 2.0 + rad * std::cos(a), size / 2.0 - rad * std::sin(a));
        }
        p.drawPolygon(star);
    }
    return img;
}

QImage drawBranch(bool expanded)
{
    QImage img = canvas(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xB0, 0x80, 0x20), 1));
    p.setBrush(QColor(0xF2, 0xC8, 0x5A));
    p.drawRect(QRectF(1.5, 3.5, 13, 10));
    p.drawRect(QRectF(1.5, 2.5, 5, 2));
    // The open state paints a lighter, slanted front over the same closed folder, so both pictures
    // line up when a branch toggles.
    if (expanded) {
        p.setBrush(QColor(0xFB, 0xE2, 0x96));
        p.drawPolygon(QPolygonF{QPointF(3.5, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5)});
    }
    return img;
}

// Antialiasing stays off and the coordinates are whole numbers, which keeps the lines sharp. A
// rectangle of 8 with a one-pixel pen covers pixels 0 to 8, the full 9 pixel canvas.
QImage drawExpandButton(bool opened)
{
    QImage img = canvas(9, 9, Qt::white);
    QPainter p(&img);
    p.setPen(QColor(0x91, 0x91, 0x91));
    p.drawRect(0, 0, 8, 8);
    p.setPen(Qt::black);
    p.drawLine(2, 4, 6, 4);
    // The horizontal bar is already there, so the vertical one turns the minus of an opened branch
    // into the plus of a closed one.
    if (!opened)
        p.drawLine(4, 2, 4, 6);
    return img;
}

QImage drawCheck(bool checked)
{
    QImage img = canvas(13, 13, Qt::white);
    QPainter p(&img);
    p.setPen(QColor(0x1C, 0x51, 0x80));
    p.drawRect(0, 0, 12, 12);
    if (checked) {
        // Antialiasing is switched on only after the box is drawn: the box keeps crisp edges and
        // just the slanted tick is smoothed.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x21, 0xA1, 0x21), 2));
        p.drawPolyline(QPolygonF{QPointF(3, 6.5), QPointF(5.5, 9), QPointF(10, 3.5)});
    }
    return img;
}

// Colours of one scroll bar state. The return statements in scrollLook fill the fields by
// position, so reordering them here swaps colours without a compile error.
struct ScrollLook
{
    QColor track, thumb, thumbEdge, arrow;
};

// state runs from 0 to 2 and gives a shade of 0, 14 or 28. The thumb is darkened by factors of
// 100, 114 and 128 and the track by half the step, 100, 107 and 114. Edge and arrow colours are
// the same in every state.
ScrollLook scrollLook(const QString &skin, int state)
{
    // Normal, hover, down: each a little darker.
    const int shade = state * 14;
    if (skin == QLatin1String("Graphite"))
        return {QColor(0xE6, 0xE6, 0xE6).darker(100 + shade / 2), QColor(0xB4, 0xB8, 0xBE).darker(100 + shade),
                QColor(0x80, 0x84, 0x8A), QColor(0x50, 0x54, 0x5A)};
    // Every skin name other than "Graphite" ends up here, unknown ones included.
    return {QColor(0xEE, 0xF3, 0xFA).darker(100 + shade / 2), QColor(0xB8, 0xD4, 0xF2).darker(100 + shade),
            QColor(0x6E, 0x9C, 0xD0), QColor(0x2E, 0x5E, 0x9E)};
}

QImage scrollArrow(const ScrollLook &look, bool up)
{
    QImage img = canvas(16, 17, look.track);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(look.thumbEdge);
    p.setBrush(look.thumb);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 14), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(look.arrow);
    // The two triangles mirror each other about the middle of the 17 pixel height: 5.5 becomes
    // 11.5 and 10.5 becomes 6.5.
    if (up)
        p.drawPolygon(QPolygonF{QPointF(8, 5.5), QPointF(11.5, 10.5), QPointF(4.5, 10.5)});
    else
        p.drawPolygon(QPolygonF{QPointF(8, 11.5), QPointF(11.5, 6.5), QPointF(4.5, 6.5)});
    return img;
}

QImage thumbPiece(const ScrollLook &look, int part)
{
    // part 0 top cap, 1 middle (stretched), 2 bottom cap.
    const int h = part == 1 ? 8 : 4;
    QImage img = canvas(16, h, look.track);
    QPainter p(&img);
    p.setPen(look.thumbEdge);
    // The fill covers columns 2 to 13 and the edges sit in columns 1 and 14, which leaves one
    // column of track on either side.
    p.fillRect(QRect(2, 0, 12, h), look.thumb);
    // The caps stop one pixel short at their outer end, which rounds the corner. The middle piece
    // draws its edges over the full height, so it can be stretched and still meets both caps
    // without a gap.
    p.drawLine(1, part == 0 ? 1 : 0, 1, part == 2 ? h - 2 : h - 1);
    p.drawLine(14, part == 0 ? 1 : 0, 14, part == 2 ? h - 2 : h - 1);
    if (part == 0)
        p.drawLine(2, 0, 13, 0);
    if (part == 2)
        p.drawLine(2, h - 1, 13, h - 1);
    return img;
}

// The index is the piece number used throughout: 0 and 1 are the arrows, 2 to 4 the thumb parts, 5
// the track. applyCommon stores pieces under the same numbers up to PieceCount, so the order and
// length of this table must agree with ScrollBarPictures.
const char *const pieceNames[] = {"ScrollTopButton",       "ScrollBottomButton",    "ScrollBarButtonTop",
                                  "ScrollBarButtonMiddle", "ScrollBarButtonBottom", "ScrollBackground"};
const char *const stateNames[] = {"Normal", "Hover", "Down"};

// Piece 3 in state 1 gives "ScrollBarButtonMiddlePictureHover.png". Neither index is checked, so
// callers must stay within the two tables.
QString pictureFile(int piece, int state)
{
    return QString::fromLatin1("%1Picture%2.png")
        .arg(QLatin1String(pieceNames[piece]), QLatin1String(stateNames[state]));
}

// Filled by position in skinColours, so the field order matters here too.
struct SkinColours
{
    TColor border, inner, back, headBorder, headBack;
};

SkinColours skinColours(const QString &skin)
{
    if (skin == QLatin1String("Graphite"))
        return {0x00908880, 0x00F4F4F4, 0x00E2DEDA, 0x00A8A8A8, 0x00FFFFFF};
    return {0x00D8A060, 0x00FFF8F0, 0x00FBE8D2, 0x00D0B8A0, 0x00FFFFFF};
}

// Overwrites the colours and pictures with fresh ones, which drops a tint that ChangeSkinColor put
// on them before. A skin colour therefore has to be applied after this.
void applyCommon(ContactViewBase &v, const QMap<QString, QImage> &pics, const QString &skin)
{
    const SkinColours c = skinColours(skin);
    v.SelectedItemBorderColor = c.border;
    v.SelectedItemBorderInnerColor = c.inner;
    v.SelectedItemBackColor = c.back;
    v.HeadImageBorderColor = c.headBorder;
    v.HeadImageBackColor = c.headBack;
    v.LeavePicture = pics.value("Leave9.png");
    v.BusyPicture = pics.value("Busy9.png");
    v.MutePicture = pics.value("Mute9.png");
    v.LeavePictureBig = pics.value("Leave11.png");
    v.BusyPictureBig = pics.value("Busy11.png");
    v.MutePictureBig = pics.value("Mute11.png");
    v.CameraIcon = pics.value("Camera.png");
    v.TelephoneIcon = pics.value("Telephone.png");
    v.MobilePhoneIcon = pics.value("Mobile.png");
    v.EmailIcon = pics.value("Email.png");
    v.SMSIcon = pics.value("SMS.png");
    v.AddFriendIcon = pics.value("AddFriend.png");
    for (int piece = 0; piece < ScrollBarPictures::PieceCount; ++piece)
        for (int state = 0; state < 3; ++state)
            v.ScrollPictures.Pictures[piece][state] = pics.value(pictureFile(piece, state));
    v.ScrollPictures.Grip = pics.value("ScrollBarButtonPicture.png");
    // Must stay last: the refresh makes the scroll bar drop its loaded pictures and repaints the
    // rows with what was assigned above.
    v.RefreshView();
}

} // namespace

QMap<QString, QImage> DrawContactPictures()
{
    QMap<QString, QImage> m;
    // Only the first entry names std::pair. It fixes the element type, and the bare braces after
    // it convert to that type.
    for (const auto &[name, size] : {std::pair{"Big", 44}, {"Middle", 24}, {"Small", 16}}) {
        m.insert(QString::fromLatin1("Head%1.png").arg(QLatin1String(name)), drawHead(size, false));
        m.insert(QString::fromLatin1("Head%1Offline.png").arg(QLatin1String(name)), drawHead(size, true));
    }
    for (const char *kind : {"Leave", "Busy", "Mute"}) {
        m.insert(QLatin1String(kind) + QLatin1String("9.png"), drawStateIcon(9, QLatin1String(kind)));
        m.insert(QLatin1String(kind) + QLatin1String("11.png"), drawStateIcon(11, QLatin1String(kind)));
    }
    for (const char *kind : {"Camera", "Telephone", "Mobile", "Email", "SMS", "AddFriend"})
        m.insert(QString::fromLatin1("%1.png").arg(QLatin1String(kind)), drawButtonIcon(QLatin1String(kind)));
    // Drawn at 12 pixels, which works because the star is the kind that scales.
    m.insert("NewSNS.png", drawButtonIcon("NewSNS", 12));
    m.insert("BranchExpanded.png", drawBranch(true));
    m.insert("BranchCollapsed.png", drawBranch(false));
    m.insert("BranchOpenedButton.png", drawExpandButton(true));
    m.insert("BranchClosedButton.png", drawExpandButton(false));
    m.insert("CheckTrue.png", drawCheck(true));
    m.insert("CheckFalse.png", drawCheck(false));
    return m;
}

// Each state adds six pictures, and the grip, which has no states, makes the total 19.
QMap<QString, QImage> DrawScrollPictures(const QString &skin)
{
    QMap<QString, QImage> m;
    for (int state = 0; state < 3; ++state) {
        const ScrollLook look = scrollLook(skin, state);
        m.insert(pictureFile(0, state), scrollArrow(look, true));
        m.insert(pictureFile(1, state), scrollArrow(look, false));
        // Thumb parts 0 to 2 become pieces 2 to 4.
        for (int part = 0; part < 3; ++part)
            m.insert(pictureFile(2 + part, state), thumbPiece(look, part));
        m.insert(pictureFile(5, state), canvas(16, 16, look.track));
    }
    QImage grip = canvas(8, 6);
    QPainter p(&grip);
    p.setPen(scrollLook(skin, 0).thumbEdge);
    // Lines at y = 0, 2 and 4 leave the rows between them transparent, so the thumb shows through
    // the grip.
    for (int y = 0; y < 6; y += 2)
        p.drawLine(0, y, 7, y);
    // Painting has to end before the image goes into the map, because a QImage copied while a
    // painter is active on it is copied in full instead of shared.
    p.end();
    m.insert("ScrollBarButtonPicture.png", grip);
    return m;
}

QMap<QString, QImage> LoadContactPictures(const QString &skin)
{
    // Every picture is drawn first, so each name has an image before the disk is consulted. Only
    // these names are looked up, and other files in the folders are ignored.
    QMap<QString, QImage> pics = DrawContactPictures();
    pics.insert(DrawScrollPictures(skin));
    const QDir common(paths::assetRoot() + "/" + ContactArtFolder);
    const QDir own(common.filePath(skin));
    for (auto it = pics.begin(); it != pics.end(); ++it) {
        // The name prefix decides the folder, so scroll bar pictures must keep starting with
        // "Scroll" and shared ones must not.
        const bool skinPicture = it.key().startsWith(QLatin1String("Scroll"));
        const QImage file((skinPicture ? own : common).filePath(it.key()));
        // A missing or unreadable file loads as a null image, and the drawn picture then stays.
        // The size of a loaded file is not compared with the drawn one.
        if (!file.isNull())
            it.value() = file;
    }
    return pics;
}

QMap<QString, QImage> DrawDefaultHeadBitmaps()
{
    QMap<QString, QImage> m;
    for (int size : {24, 44, 48})
        m.insert(QString::fromLatin1("DefaultHeadImage_%1.bmp").arg(size),
                 drawHead(size, false).convertToFormat(QImage::Format_RGB32));
    return m;
}

bool WritePictures(const QMap<QString, QImage> &pictures, const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    // The format is passed explicitly, so the suffix of a key does not choose it. Writing stops at
    // the first failure, and files saved before that remain in the folder.
    for (auto it = pictures.begin(); it != pictures.end(); ++it)
        if (!it.value().save(QDir(folder).filePath(it.key()), "PNG"))
            return false;
    return true;
}

void ApplyContactLook(TZamtrelContacterListView &view, const QString &skin)
{
    const QMap<QString, QImage> pics = LoadContactPictures(skin);
    view.DefaultPictureBig = pics.value("HeadBig.png");
    view.DefaultPictureMiddle = pics.value("HeadMiddle.png");
    view.DefaultPictureSmall = pics.value("HeadSmall.png");
    view.DefaultPictureBigOffline = pics.value("HeadBigOffline.png");
    view.DefaultPictureMiddleOffline = pics.value("HeadMiddleOffline.png");
    view.DefaultPictureSmallOffline = pics.value("HeadSmallOffline.png");
    applyCommon(view, pics, skin);
}

// The tree takes only the 16 and 44 pixel heads, and its plain DefaultPicture is the small one.
// Pictures that the list lacks, such as branches and check boxes, are set before applyCommon
// triggers the refresh.
void ApplyContactLook(TZamtrelContacterTreeView &view, const QString &skin)
{
    const QMap<QString, QImage> pics = LoadContactPictures(skin);
    view.DefaultPicture = pics.value("HeadSmall.png");
    view.DefaultPictureOffline = pics.value("HeadSmallOffline.png");
    view.DefaultPictureBig = pics.value("HeadBig.png");
    view.DefaultPictureOfflineBig = pics.value("HeadBigOffline.png");
    view.NewSNSUpdateIcon = pics.value("NewSNS.png");
    view.CheckTruePicture = pics.value("CheckTrue.png");
    view.CheckFalsePicture = pics.value("CheckFalse.png");
    view.BranchExpandedPicture = pics.value("BranchExpanded.png");
    view.BranchCollapsedPicture = pics.value("BranchCollapsed.png");
    view.BranchOpenedButtonPicture = pics.value("BranchOpenedButton.png");
    view.BranchClosedButtonPicture = pics.value("BranchClosedButton.png");
    applyCommon(view, pics, skin);
}

} // namespace zam
