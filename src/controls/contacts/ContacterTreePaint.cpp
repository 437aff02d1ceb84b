// Drawing and geometry of the organisation tree's rows.
#include "controls/contacts/ContacterTreeView.h"

#include "gfx/SkinColor.h"

#include <QPaintEvent>
#include <QPainter>

namespace zam {

namespace {
constexpr TColor Grey = 0x00808080;

// Compares with the last entry only, so node must be in its parent's list, or in roots when it has
// no parent.
bool hasNextSibling(const TZamtrelNodeData *node, const std::vector<TZamtrelNodeData *> &roots)
{
    const auto &list = node->ParentBranch ? node->ParentBranch->Children : roots;
    return !list.empty() && list.back() != node;
}

// Adds 2 pixels around a 16-pixel icon: one at (100, 5) is hit from 98 to 117 across and 3 to 22
// down. PaintNode adds the 2 back when drawing.
QRect iconHit(int x, int y)
{
    return QRect(x - 2, y - 2, 20, 20);
}

} // namespace

// Painting and hit testing both take their rectangles from here, so they agree. Positions count
// from the node's top left corner, over both rows in the double form. An absent part keeps a null
// rectangle, and an employee without a record gets no rectangles at all.
RowRects TZamtrelContacterTreeView::LayoutNode(const TZamtrelNodeData *node, bool doubleForm, int width) const
{
    RowRects r;
    const int H = doubleForm ? 2 * ItemHeight : ItemHeight;
    const bool branch = node->IsBranch();
    const int level = node->Level();
    int x = level * Indent;
    // Without lines and branch pictures the rows move left. With Indent 20, an employee at level 1
    // starts at 12, while level 0 stays at 0.
    if (!ShowLine && !ShowBranchImage)
        x = std::max(0, x - (branch ? 5 : 8));
    if (branch) {
        const auto *b = static_cast<const TZamtrelBranch *>(node);
        // TotalCount gives the button to a branch whose members are not in Children yet, so it can
        // still be opened.
        if (b->HasChildren() || MustDrawButton || b->TotalCount > 0) {
            // PaintNode must choose the picture by the same condition, as the rectangle is sized
            // for it.
            const QImage &pic = b->Expanded && b->HasChildren() ? BranchOpenedButtonPicture : BranchClosedButtonPicture;
            const QSize s = pic.isNull() ? QSize(9, 9) : pic.size();
            const QRect picRect(x + (Indent - s.width()) / 2, (ItemHeight - s.height()) / 2, s.width(), s.height());
            r.ButtonRect = picRect.adjusted(-2, -2, 2, 2);
        }
    }
    x += ShowBranchImage ? 20 : 8;
    int imageX = x + 4;
    const bool rootBranch = branch && !node->ParentBranch;
    // A root branch has a box only with AllowSelAll.
    const bool check = ShowCheckBox && (!rootBranch || AllowSelAll);
    if (check) {
        const QSize s = CheckFalsePicture.isNull() ? QSize(13, 13) : CheckFalsePicture.size();
        const QRect box(x + 2, (ItemHeight - s.height()) / 2, s.width(), s.height());
        r.CheckRect = box.adjusted(-1, -1, 2, 2);
        // QRect::right() is the last pixel inside, so + 1 steps past the box and + 2 is the gap: a
        // 13-pixel box at 22 ends at 34 and the image starts at 37.
        imageX = box.right() + 1 + 2;
    }
    const int frame = doubleForm ? 48 : 20;
    if (!branch)
        r.HeadImageRect = QRect(imageX, doubleForm ? 2 : (ItemHeight - frame) / 2, frame, frame);
    // 20 + 28 is the 48-pixel frame of the double form, so in both forms the text starts 5 pixels
    // past the frame.
    int textX = imageX + 20 + (doubleForm ? 28 : 0) + 5 + (ShowCheckBox ? 1 : 0);
    if (branch) {
        const QFontMetrics fm(font());
        r.CaptionRect =
            QRect(textX, 0, fm.horizontalAdvance(BranchText(static_cast<const TZamtrelBranch *>(node))), ItemHeight);
        return r;
    }
    const auto *e = static_cast<const TZamtrelEmployee *>(node);
    ContactRecord rec;
    // Drops the check box rectangle set above too, so nothing of a vanished user can be hit.
    if (!e->Record(rec))
        return {};
    const QFontMetrics fm(font());
    QString line = CaptionText(e->LoginName, rec.Caption.trimmed(), true) + StateText(rec);
    // In the double form the subcaption has a line of its own and does not widen the caption.
    if (!doubleForm && !rec.SubCaption.trimmed().isEmpty())
        line += QStringLiteral(" - ") + rec.SubCaption.trimmed();
    int textRight = std::min(width - 7, textX + fm.horizontalAdvance(line));
    if (rec.HasNewSNSUpdate) {
        const int capEnd = textX + fm.horizontalAdvance(CaptionText(e->LoginName, rec.Caption.trimmed(), true));
        // Follows the caption itself, not the state text. The cap at width - 19 keeps the 12-pixel
        // icon within the 7-pixel right margin: at width 200 and a caption ending at 190, it sits
        // at 181 instead of 194.
        r.SNSRect = QRect(std::min(capEnd + 4, width - 19), (ItemHeight - 12) / 2, 12, 12).adjusted(-2, -2, 2, 2);
    }
    const bool online = IsOnlineLike(rec.LoginState);
    const std::pair<RowPart, bool> order[] = {{RowPart::Camera, rec.HasCamera && online},
                                              {RowPart::Tel, rec.HasTelephone},
                                              {RowPart::Mobile, rec.HasMobilePhone},
                                              {RowPart::Email, rec.HasEmail},
                                              {RowPart::SMS, rec.HasSMS},
                                              {RowPart::AddFriend, rec.HasAddFriend}};
    if (!doubleForm) {
        // Filled from the right edge inwards, without gaps for absent buttons: at width 300 with
        // camera, telephone and email, the icons start at 278, 254 and 230.
        int bx = width - 22;
        for (const auto &[part, has] : order) {
            if (!has)
                continue;
            r.rectOf(part) = iconHit(bx, (ItemHeight - 16) / 2);
            bx -= 24;
        }
    } else {
        int bx = textX + 2;
        // Filled from the left, so the list is walked backwards to keep the same visual order as
        // the one-line form, with the camera rightmost.
        for (int i = 5; i >= 0; --i) {
            if (!order[i].second)
                continue;
            r.rectOf(order[i].first) = iconHit(bx, ItemHeight + 5);
            bx += 24;
        }
    }
    // Texts stop short of the buttons beside them.
    if (!doubleForm)
        for (RowPart part :
             {RowPart::Camera, RowPart::Tel, RowPart::Mobile, RowPart::Email, RowPart::SMS, RowPart::AddFriend})
            if (!r.rectOf(part).isNull())
                textRight = std::min(textRight, r.rectOf(part).left() - 2);
    r.CaptionRect = QRect(textX, 0, std::max(0, textRight - textX), ItemHeight);
    // Applied after the layout, so a switched-off button still holds its slot: neighbours do not
    // move and the caption does not grow. Tel and the head image are absent from this table; the
    // input code tests their switches itself.
    const std::pair<RowPart, bool> switches[] = {
        {RowPart::Camera, ShowCameraButton},       {RowPart::Mobile, ShowMobileButton},
        {RowPart::Email, ShowEmailButton},         {RowPart::SMS, ShowSMSButton},
        {RowPart::AddFriend, ShowAddFriendButton}, {RowPart::SNS, ShowNewSNSButton}};
    for (const auto &[part, shown] : switches)
        if (!shown)
            r.rectOf(part) = QRect();
    Q_UNUSED(H);
    return r;
}

// For an attached row this gives the same rectangles as for the row above it, so points tested
// against them must be measured from the upper row.
RowRects TZamtrelContacterTreeView::NodeRects(int row) const
{
    const VisibleRow v = RowAt(row);
    if (!v.Node)
        return {};
    return LayoutNode(v.Node, !v.Node->IsBranch() && DoubleHeight(static_cast<TZamtrelEmployee *>(v.Node)),
                      viewport()->width());
}

void TZamtrelContacterTreeView::paintEvent(QPaintEvent *e)
{
    QPainter p(viewport());
    p.setFont(font());
    const int top = GetTopIndex();
    const int count = ExpandedItemCount();
    const QRect dirty = e->rect();
    // Limits the work to rows touching the dirty area: with ItemHeight 27, top 10 and dirty y from
    // 30 to 80, rows 11 and 12 are drawn.
    const int first = std::max(top, top + dirty.top() / ItemHeight);
    const int last = std::min(count - 1, top + dirty.bottom() / ItemHeight);
    const int W = viewport()->width();
    for (int i = first; i <= last; ++i) {
        const VisibleRow v = RowAt(i);
        const int y = (i - top) * ItemHeight;
        if (v.Attached) {
            // The lower half of the selected employee: drawn with its upper half unless that was drawn already.
            if (i != first)
                continue;
            // Here the upper half lies above the dirty area and is not visited by the loop, so the
            // node is drawn from one row higher.
            PaintNode(p, v.Node, QRect(0, y - ItemHeight, W, 2 * ItemHeight), true);
            continue;
        }
        // An employee is double height exactly when the row after it is attached. For the last row
        // this asks RowAt for a row past the end.
        const bool doubleForm = !v.Node->IsBranch() && RowAt(i + 1).Attached;
        PaintNode(p, v.Node, QRect(0, y, W, (doubleForm ? 2 : 1) * ItemHeight), doubleForm);
    }
    const int below = (count - top) * ItemHeight;
    if (below < viewport()->height())
        p.fillRect(QRect(0, std::max(0, below), W, viewport()->height()), Qt::white);
}

void TZamtrelContacterTreeView::PaintLines(QPainter &p, const TZamtrelNodeData *node, const QRect &area)
{
    QPen pen(QColor(0xA0, 0xA0, 0xA0));
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    // mid is the centre of the upper row also in the double form, level with the button, while B
    // is the bottom of the whole area.
    const int T = area.top(), B = area.top() + area.height(), mid = T + ItemHeight / 2;
    const int cx = node->Level() * Indent + Indent / 2;
    p.drawLine(cx, mid, cx + Indent / 2 + 1, mid);
    const bool first = (node->ParentBranch ? node->ParentBranch->Children : m_roots).front() == node;
    // The vertical line starts at mid only for the first root, which has nothing above it, and
    // ends at mid for a last sibling. A single root therefore gets just the horizontal stub.
    p.drawLine(cx, first && !node->ParentBranch ? mid : T, cx, hasNextSibling(node, m_roots) ? B : mid);
    // An ancestor with a later sibling needs its line carried through this row, or the line would
    // break between the two.
    for (const TZamtrelBranch *a = node->ParentBranch; a; a = a->ParentBranch)
        if (hasNextSibling(a, m_roots)) {
            const int ax = a->Level() * Indent + Indent / 2;
            p.drawLine(ax, T, ax, B);
        }
}

void TZamtrelContacterTreeView::PaintNode(QPainter &p, TZamtrelNodeData *node, const QRect &area, bool doubleForm)
{
    p.save();
    p.setClipRect(area.intersected(viewport()->rect()));
    // Filled before the record is read, so the row of a vanished user turns blank rather than
    // keeping its old picture.
    p.fillRect(area, Qt::white);
    const int L = area.left(), T = area.top(), W = area.width();
    const bool branch = node->IsBranch();
    auto *b = branch ? static_cast<TZamtrelBranch *>(node) : nullptr;
    auto *e = branch ? nullptr : static_cast<TZamtrelEmployee *>(node);
    ContactRecord rec;
    if (e && !e->Record(rec)) {
        p.restore();
        return; // the user is gone
    }
    const RowRects r = LayoutNode(node, doubleForm, W);
    if (ShowLine)
        PaintLines(p, node, area);
    if (!r.ButtonRect.isNull()) {
        // LayoutNode sets ButtonRect for branches only, so b is not null here.
        const QImage &pic = b->Expanded && b->HasChildren() ? BranchOpenedButtonPicture : BranchClosedButtonPicture;
        p.drawImage(r.ButtonRect.topLeft() + QPoint(L + 2, T + 2), pic);
    }
    int frameX = node->Level() * Indent + (ShowBranchImage ? 20 : 8);
    if (branch && !ShowBranchImage)
        frameX += 18;
    DrawRowFrames(p, QRect(L + frameX, T, W - 1 - frameX, area.height()), node == m_selected, node->Hot);
    if (!r.CheckRect.isNull()) {
        const bool checked = branch ? b->Checked : e->Checked;
        p.drawImage(r.CheckRect.topLeft() + QPoint(L + 1, T + 1), checked ? CheckTruePicture : CheckFalsePicture);
    }
    const QFontMetrics fm(p.fontMetrics());
    if (branch) {
        // Arrives at LayoutNode's image position: CheckRect reaches 2 pixels past the box, so
        // right() + 1 equals its box.right() + 1 + 2.
        const int imageX = r.CheckRect.isNull() ? frameX + 4 : r.CheckRect.right() + 1;
        if (ShowBranchImage) {
            // A copy, so the tint for a marked branch does not reach the picture shared by the
            // other branches.
            QImage pic = b->Expanded ? BranchExpandedPicture : BranchCollapsedPicture;
            if (b->Marked)
                ColorizeBitmap(pic, Grey);
            p.drawImage(QPoint(L + imageX, T + (ItemHeight - 16) / 2), pic);
        }
        p.setPen(Qt::black);
        p.setClipRect(QRect(L, T, W - 7, ItemHeight).intersected(viewport()->rect()));
        p.drawText(QPoint(L + r.CaptionRect.left(), T + 6 + fm.ascent()), BranchText(b));
        p.restore();
        return;
    }
    const bool online = IsOnlineLike(rec.LoginState);
    const bool placeholder = e->IsPlaceholder();
    // The placeholder has no state to show, and with ShowLoginState off nobody is drawn as
    // offline.
    const bool offlineLook = ShowLoginState && !online && !placeholder;
    if (!placeholder) {
        const QImage own = Style == lsNoHeadImage ? QImage() : rec.HeadPicture;
        QImage head = HeadImageFor(own, doubleForm ? DefaultPictureBig : DefaultPicture,
                                   doubleForm ? DefaultPictureOfflineBig : DefaultPictureOffline, offlineLook);
        if (e->Marked)
            ColorizeBitmap(head, Grey);
        int dx = 0, dy = 0;
        // Flashing shifts the image inside a frame that stays put, or hides it for a moment, when
        // an empty image is passed and the frame remains.
        const bool draw = FlashImageOffset(e->FlashFrame, e->FlashBlink, dx, dy);
        const QRect frameBox = r.HeadImageRect.translated(L, T);
        const QRect imageBox = frameBox.adjusted(2, 2, -2, -2).translated(dx, dy);
        const bool frame = !own.isNull() || node == m_selected || node->Hot;
        DrawHeadBox(p, frameBox, imageBox, draw ? head : QImage(), frame,
                    offlineLook ? ColorizeColor(HeadImageBorderColor, Grey) : HeadImageBorderColor);
        if (e->HotPart == RowPart::HeadImage && ShowHeadImageButton)
            DrawButtonFrame(p, frameBox, m_leftDown);
        if (ShowLoginState) {
            const QImage icon = StateIcon(rec.LoginState, doubleForm);
            // Aligned with the bottom right corner of imageBox, so the state icon moves along with
            // a flashing head image.
            if (!icon.isNull())
                p.drawImage(QPoint(imageBox.right() + 1 - icon.width(), imageBox.bottom() + 1 - icon.height()), icon);
        }
    }
    // A flashing caption's colour wins over the offline grey; otherwise the text is black.
    const TColor captionColor = e->CaptionColor != CaptionFlash::NoFlashColor ? e->CaptionColor
                                : offlineLook                                 ? Grey
                                                                              : TColor(0);
    // The texts end where the caption's area ends: before the buttons of a one-line row, at W - 7 otherwise.
    const int clipRight = doubleForm ? W - 7 : std::min(W - 7, r.CaptionRect.right() + 1 + 0);
    p.setClipRect(QRect(L, T, std::max(0, clipRight), area.height()).intersected(viewport()->rect()));
    int x = L + r.CaptionRect.left();
    const int y = T + (doubleForm ? 2 : 6);
    // Draws a piece of text and moves x past it, so pieces of different colours join up in one
    // line.
    auto run = [&](const QString &text, TColor color) {
        p.setPen(TColorToQColor(color));
        p.drawText(QPoint(x, y + fm.ascent()), text);
        x += fm.horizontalAdvance(text);
    };
    run(CaptionText(e->LoginName, rec.Caption.trimmed(), true), captionColor);
    run(StateText(rec), Grey);
    const QString sub = rec.SubCaption.trimmed();
    if (!sub.isEmpty()) {
        if (doubleForm) {
            p.setPen(TColorToQColor(Grey));
            // Starts again under the caption, not at x, which by now stands behind the state text.
            p.drawText(QPoint(L + r.CaptionRect.left(), T + 15 + fm.ascent()), sub);
        } else {
            run(QStringLiteral(" - ") + sub, Grey);
        }
    }
    // Widened to the whole row again, since the icons of a one-line row lie right of the text's
    // clip.
    p.setClipRect(area.intersected(viewport()->rect()));
    const std::pair<RowPart, QImage> icons[] = {
        {RowPart::Camera, CameraIcon}, {RowPart::Tel, TelephoneIcon}, {RowPart::Mobile, MobilePhoneIcon},
        {RowPart::Email, EmailIcon},   {RowPart::SMS, SMSIcon},       {RowPart::AddFriend, AddFriendIcon}};
    // A null rectangle means the button is absent or switched off. Positions come from LayoutNode,
    // so the order of this list has no effect on them.
    for (const auto &[part, icon] : icons) {
        const QRect hit = r.rectOf(part);
        if (hit.isNull())
            continue;
        const QRect at = hit.translated(L, T);
        p.drawImage(at.topLeft() + QPoint(2, 2), icon);
        if (e->HotPart == part)
            DrawButtonFrame(p, at, m_leftDown);
    }
    if (!r.SNSRect.isNull())
        p.drawImage(r.SNSRect.topLeft() + QPoint(L + 2, T + 2), NewSNSUpdateIcon);
    p.restore();
}

} // namespace zam
