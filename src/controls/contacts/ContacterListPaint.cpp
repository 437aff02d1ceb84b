// Drawing and geometry of the contact list's rows.
#include "controls/contacts/ContacterListView.h"

#include "gfx/SkinColor.h"

#include <QPaintEvent>
#include <QPainter>

namespace zam {

namespace {
constexpr TColor Grey = 0x00808080;
// The low byte of a TColor is red, so this is pure red and not blue.
constexpr TColor Red = 0x000000FF;

// One possible icon button of a row. The arrays in LayoutRow list these in placing order, and step
// is how far x moves for the slot: after placing in the big style, before placing in the other
// styles.
struct ButtonSlot
{
    RowPart part;
    bool has;
    bool shown; // the view's Show...Button
    int step;
};

QRect iconHitRect(int x, int y)
{
    // The icon is 16 x 16; its button reaches two pixels beyond on each side.
    return QRect(x - 2, y - 2, 20, 20);
}

QImage iconOf(const ContactViewBase &v, RowPart part)
{
    switch (part) {
    case RowPart::Camera:
        return v.CameraIcon;
    case RowPart::Tel:
        return v.TelephoneIcon;
    case RowPart::Mobile:
        return v.MobilePhoneIcon;
    case RowPart::Email:
        return v.EmailIcon;
    case RowPart::SMS:
        return v.SMSIcon;
    case RowPart::AddFriend:
        return v.AddFriendIcon;
    default:
        return {};
    }
}
} // namespace

// The rectangles are relative to the row's top left corner, so callers shift either them or the
// pointer by the row's position. Buttons the contact lacks keep a null rectangle.
RowRects TZamtrelContacterListView::LayoutRow(const TZamtrelContacterListItem &item, const ContactRecord &rec,
                                              int width, bool onlySwitchedOn) const
{
    Q_UNUSED(item);
    RowRects r;
    const int R = width;
    const int H = ItemHeight();
    const bool small = m_style == lsSmallHeadImage || m_style == lsNoHeadImage;
    const bool online = IsOnlineLike(rec.LoginState);
    r.HeadImageRect = small ? QRect(3, 4, 20, 20) : QRect(3, 4, 28, 28);
    // The camera is a button only for contacts that are on line.
    const bool hasCamera = rec.HasCamera && online;
    if (m_style == lsBigHeadImage) {
        r.CaptionRect = QRect(35, 0, std::max(0, R - 3 - 35), 35);
        const ButtonSlot order[] = {{RowPart::SMS, rec.HasSMS, ShowSMSButton, 24},
                                    {RowPart::Email, rec.HasEmail, ShowEmailButton, 24},
                                    {RowPart::Mobile, rec.HasMobilePhone, ShowMobileButton, 24},
                                    {RowPart::Tel, rec.HasTelephone, ShowTelButton, 24},
                                    {RowPart::Camera, hasCamera, ShowCameraButton, 24},
                                    {RowPart::AddFriend, rec.HasAddFriend, ShowAddFriendButton, 24}};
        // The big style packs its buttons from the left on a line under the caption, and a missing
        // or switched-off one leaves no gap. With just Email and Tel shown, their icons are at x
        // 39 and 63.
        int x = 39;
        for (const ButtonSlot &s : order) {
            if (!s.has || !s.shown)
                continue;
            r.rectOf(s.part) = iconHitRect(x, 39);
            x += s.step;
        }
    } else {
        const int top = small ? 6 : 9;
        const ButtonSlot order[] = {{RowPart::Camera, hasCamera, ShowCameraButton, 24},
                                    {RowPart::Tel, rec.HasTelephone, ShowTelButton, 24},
                                    {RowPart::Mobile, rec.HasMobilePhone, ShowMobileButton, 24},
                                    {RowPart::Email, rec.HasEmail, ShowEmailButton, 24},
                                    {RowPart::SMS, rec.HasSMS, ShowSMSButton, small ? 23 : 24},
                                    {RowPart::AddFriend, rec.HasAddFriend, ShowAddFriendButton, small ? 23 : 28}};
        // The other styles place from the right edge. In a small row 200 wide with Tel and SMS,
        // the icons go to x 176 and 153; clip falls to 152 and then 148, so the caption starts at
        // 27 and is 121 wide.
        int x = R;
        int clip = R;
        for (const ButtonSlot &s : order) {
            if (!s.has)
                continue;
            x -= s.step;
            r.rectOf(s.part) = iconHitRect(x, top);
            // AddFriend moves x but not clip, so the caption's width does not depend on that
            // button.
            if (s.part != RowPart::AddFriend)
                clip -= 24;
        }
        clip -= 4;
        const int textLeft = small ? 27 : 35;
        r.CaptionRect = QRect(textLeft, 0, std::max(0, clip - textLeft), H);
    }
    // In the one-line styles an icon stays visible when its button is switched off, but it is not a button.
    const std::pair<RowPart, bool> switches[] = {
        {RowPart::Camera, ShowCameraButton}, {RowPart::Tel, ShowTelButton}, {RowPart::Mobile, ShowMobileButton},
        {RowPart::Email, ShowEmailButton},   {RowPart::SMS, ShowSMSButton}, {RowPart::AddFriend, ShowAddFriendButton}};
    // Done after the placing, so in the one-line styles a switched-off icon still holds its slot
    // and the other buttons stay where their icons are drawn.
    for (const auto &[part, shown] : switches)
        if (!shown && onlySwitchedOn)
            r.rectOf(part) = QRect();
    return r;
}

void TZamtrelContacterListView::paintEvent(QPaintEvent *e)
{
    QPainter p(viewport());
    p.setFont(font());
    const int h = ItemHeight();
    const int top = GetTopIndex();
    const int count = int(m_rows.size());
    const QRect dirty = e->rect();
    // Just the rows touched by the dirty area are painted. With top row 3, rows 40 high and a
    // dirty area from y 85 to 130, these are rows 5 and 6. An empty list gives last = -1 and the
    // loop does not run.
    const int first = std::max(top, top + dirty.top() / h);
    const int last = std::min(count - 1, top + dirty.bottom() / h);
    for (int i = first; i <= last; ++i)
        PaintRow(p, i, ItemRect(i));
    // The space under the last row, or the whole viewport when there are no rows. The rectangle
    // may reach past the bottom edge, where the painter clips it.
    const int below = (count - top) * h;
    if (below < viewport()->height())
        p.fillRect(QRect(0, std::max(0, below), viewport()->width(), viewport()->height()), Qt::white);
}

void TZamtrelContacterListView::PaintRow(QPainter &p, int index, const QRect &area)
{
    TZamtrelContacterListItem &item = *m_rows[size_t(index)];
    // Filled before the record is read, so the row of a user who is gone turns blank instead of
    // keeping its old pixels.
    p.fillRect(area, Qt::white);
    ContactRecord rec;
    if (!item.Record(rec)) {
        item.DrawnText.clear();
        return; // the user is gone: nothing to show
    }
    const RowRects rects = LayoutRow(item, rec, area.width());
    const int L = area.left(), T = area.top(), R = area.left() + area.width();
    const bool small = m_style == lsSmallHeadImage || m_style == lsNoHeadImage;
    const bool big = m_style == lsBigHeadImage;
    const bool online = IsOnlineLike(rec.LoginState);
    p.save();
    p.setClipRect(area);
    DrawRowFrames(p, area, item.Selected, item.Hot);

    // Head image.
    const QImage own = m_style == lsNoHeadImage ? QImage() : rec.HeadPicture;
    const QImage &fallback = small ? DefaultPictureSmall : DefaultPictureMiddle;
    const QImage &offlineFallback = small ? DefaultPictureSmallOffline : DefaultPictureMiddleOffline;
    const QImage head = HeadImageFor(own, fallback, offlineFallback, !online);
    // The flash offset shifts the picture alone; its frame and the state icon stay put. When
    // drawImage is false an empty image is passed for the picture.
    int dx = 0, dy = 0;
    const bool drawImage = FlashImageOffset(item.FlashFrame, item.FlashBlink, dx, dy);
    const QRect frameBox = rects.HeadImageRect.translated(L, T);
    const int imgSize = small ? 16 : 24;
    const QRect imageBox(L + 5 + dx, T + 6 + dy, imgSize, imgSize);
    const bool showsOwn = !own.isNull() && (!small || item.ShowDetails == 1);
    DrawHeadBox(p, frameBox, imageBox, drawImage ? head : QImage(), item.Selected || item.Hot || showsOwn,
                HeadImageBorderColor);
    // The pressed look needs the left button down and the pointer still inside. Both sides of that
    // test are in viewport coordinates, since frameBox has been translated.
    if (item.HotPart == RowPart::HeadImage && ShowHeadImageButton)
        DrawButtonFrame(p, frameBox, m_leftDown && frameBox.contains(m_lastPointer));
    const QImage icon = StateIcon(rec.LoginState, !small);
    if (!icon.isNull()) {
        // QRect::right() is left + width - 1, hence the + 1 to align the icon with the box's
        // corner. In the 24 pixel box at L + 5, an icon 10 pixels wide starts at L + 19.
        const QRect box(L + 5, T + 6, imgSize, imgSize);
        p.drawImage(QPoint(box.right() + 1 - icon.width(), box.bottom() + 1 - icon.height()), icon);
    }

    // Texts.
    const QFontMetrics fm(p.fontMetrics());
    const TColor captionColor = item.CaptionColor != CaptionFlash::NoFlashColor ? item.CaptionColor
                                : online                                        ? TColor(0)
                                                                                : Grey;
    const QString stateText = StateText(rec);
    const int textRight = big ? R - 3 : L + rects.CaptionRect.right() + 1;
    // Cuts long texts at textRight. setClipRect replaces the previous clip, so the full row has to
    // be set again before the icons are drawn.
    p.setClipRect(QRect(L, T, textRight - L, area.height()));
    int x = L + (small ? 27 : 35);
    const int y = T + (big ? 5 : small ? 8 : 12);
    // Draws one piece of text and moves x past it, so the pieces join up in call order. y is the
    // top of the text while drawText wants the baseline, hence the ascent.
    auto run = [&](const QString &text, TColor color) {
        if (text.isEmpty())
            return;
        p.setPen(TColorToQColor(color));
        p.drawText(QPoint(x, y + fm.ascent()), text);
        x += fm.horizontalAdvance(text);
        item.DrawnText += text;
    };
    item.DrawnText.clear();
    run(CaptionText(item.LoginName, rec.Caption.trimmed(), !big), captionColor);
    if (big && m_captionStyle == csDisplayNameAndLoginName)
        run(QLatin1Char('<') + item.LoginName + QLatin1Char('>'), Red);
    run(stateText, Grey);
    const QString sub = rec.SubCaption.trimmed();
    if (big) {
        if (!sub.isEmpty()) {
            p.setPen(TColorToQColor(Grey));
            p.drawText(QPoint(L + 35, T + 22 + fm.ascent()), sub);
            item.DrawnText += sub;
        }
    } else if (!sub.isEmpty()) {
        run(QStringLiteral(" - ") + sub, Grey);
    }
    p.setClipRect(area);

    // Icon buttons: drawn where the row has them (the big style only where they are buttons).
    const bool hasCamera = rec.HasCamera && online;
    const std::pair<RowPart, bool> buttons[] = {
        {RowPart::Camera, hasCamera},   {RowPart::Tel, rec.HasTelephone}, {RowPart::Mobile, rec.HasMobilePhone},
        {RowPart::Email, rec.HasEmail}, {RowPart::SMS, rec.HasSMS},       {RowPart::AddFriend, rec.HasAddFriend}};
    // Switched-off buttons keep their icon in the one-line styles.
    const RowRects drawn = big ? rects : LayoutRow(item, rec, area.width(), false);
    for (const auto &[part, has] : buttons) {
        const QRect hit = drawn.rectOf(part);
        if (!has || hit.isNull())
            continue;
        const QRect at = hit.translated(L, T);
        // The offset undoes the two pixel margin added by iconHitRect.
        p.drawImage(at.topLeft() + QPoint(2, 2), iconOf(*this, part));
        if (item.HotPart == part && !rects.rectOf(part).isNull())
            DrawButtonFrame(p, at, m_leftDown && at.contains(m_lastPointer));
    }
    p.restore();
}

} // namespace zam
