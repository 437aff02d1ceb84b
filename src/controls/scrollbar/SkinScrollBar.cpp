/*
 * Lays out, paints and drives a scroll bar that holds no scroll position of its own: the value
 * sits in the target QScrollBar and the thumb is derived from it. UpdateScrollBar asks GetMetrics
 * for the current sizes and works out the travel and thumb position that painting, hit testing and
 * dragging then read, so it has to run after a change of rows, view or value. Mouse input writes
 * to the target through repeatPass or dragTo. ThumbDragging and Updating keep the layout from
 * moving the thumb under the pointer or re-entering itself.
 */
#include "controls/scrollbar/SkinScrollBar.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace zam {

namespace {
using P = ScrollBarPictures;
// Auto-repeat: one step at the press, then a pause of ten passes before it repeats every pass.
constexpr int FirstRepeatPass = 11;
// A press on the track this close to the thumb does not page.
constexpr int ThumbSlack = 10;

// nearbyint follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5 gives
// 4.
int roundHalfEven(double v)
{
    return int(std::nearbyint(v));
}
} // namespace

TSkinScrollBar::TSkinScrollBar(Variant variant, QScrollBar *target, const ScrollBarPictures *pictures, QWidget *parent)
    : QWidget(parent)
    , m_variant(variant)
    , m_target(target)
    , m_pictures(pictures)
{
    setMouseTracking(true);
    m_repeat.OnTick = [this] { repeatPass(); };
    hide();
}

int TSkinScrollBar::pieceHeight(P::Piece piece) const
{
    return m_pictures->at(piece, P::Normal).height();
}

int TSkinScrollBar::pieceWidth(P::Piece piece) const
{
    return m_pictures->at(piece, P::Normal).width();
}

// Width 0 stands for no bar. The hide comes before the comparison, so it also happens when the
// width was 0 already; OnWidthChanged runs only for a real change.
void TSkinScrollBar::setWidth(int w)
{
    if (w == 0)
        hide();
    if (m_width == w)
        return;
    m_width = w;
    if (OnWidthChanged)
        OnWidthChanged(w);
}

void TSkinScrollBar::UpdateScrollBar()
{
    if (ThumbDragging || Updating || !GetMetrics)
        return;
    // OnWidthChanged may make the view ask for a layout again; this flag turns such a nested call
    // away, so both exits below have to clear it.
    Updating = true;
    const Metrics m = GetMetrics();
    const int itemH = std::max(1, m.ItemHeight);
    const int viewH = m.ViewHeight;
    ContentHeight = m.RowCount * itemH;
    const int buttons = pieceHeight(P::TopButton) + pieceHeight(P::BottomButton);
    if (ContentHeight <= viewH || ContentHeight == 0 || buttons >= viewH) {
        setWidth(0);
        Updating = false;
        return;
    }
    const int minThumb = buttons + pieceHeight(P::ThumbTop) + pieceHeight(P::ThumbBottom) + 2;
    m_thumbVisible = minThumb < viewH;
    // With 30 rows of 20 in a view of 210, ten whole rows fit and the last possible first row is
    // 20, at pixel 400. Adding the remainder 10 makes 610 - 210 = 400 too, so that row puts the
    // thumb at the end of its travel.
    if (m_variant == Variant::List)
        ContentHeight += viewH % itemH; // so that the last page ends the track exactly
    TrackLength = viewH - minThumb;
    setWidth(pieceWidth(P::TopButton));
    resize(m_width, viewH);
    show();

    // The middle takes the share of the track that the view takes of the content: with buttons of
    // 16, caps of 4, a view of 200 and content of 600, the track is 158 and the middle 53.
    m_middleHeight = std::max(0, roundHalfEven(double(viewH) / ContentHeight * TrackLength));
    // The list thumb starts one pixel below the top button, hence one pixel less travel: 158 - 53
    // - 1 = 104.
    ThumbTravel = std::max(0, TrackLength - m_middleHeight - (m_variant == Variant::List ? 1 : 0));
    const int first = m_target ? m_target->value() : 0;
    const int scrollable = std::max(1, ContentHeight - viewH);
    const int topH = pieceHeight(P::TopButton);
    const int offset = roundHalfEven(double(first) * itemH / scrollable * ThumbTravel);
    if (m_variant == Variant::List) {
        m_thumbTop = offset + topH + 1;
    } else {
        const int thumbH = pieceHeight(P::ThumbTop) + m_middleHeight + pieceHeight(P::ThumbBottom);
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow. BottomButtonRect reads m_width and height(), so the resize has to come
        // first.
        m_thumbTop = std::clamp(offset + topH, topH, std::max(topH, BottomButtonRect().top() - thumbH));
    }
    PicturesLoaded = true;
    update();
    Updating = false;
}

QRect TSkinScrollBar::TopButtonRect() const
{
    return m_width ? QRect(0, 0, pieceWidth(P::TopButton), pieceHeight(P::TopButton)) : QRect();
}

QRect TSkinScrollBar::BottomButtonRect() const
{
    return m_width ? QRect(0, height() - pieceHeight(P::TopButton), pieceWidth(P::BottomButton),
                           pieceHeight(P::BottomButton))
                   : QRect();
}

QRect TSkinScrollBar::ThumbRect() const
{
    if (!m_width || !m_thumbVisible)
        return {};
    const int h = pieceHeight(P::ThumbTop) + m_middleHeight + pieceHeight(P::ThumbBottom);
    return QRect(0, m_thumbTop, pieceWidth(P::ThumbMiddle), h);
}

// The three thumb pieces share one part, so they change state together. A pressed part stays Down
// until the release, even when the pointer has moved off it.
P::State TSkinScrollBar::StateOf(P::Piece piece) const
{
    Part part = Part::Track;
    if (piece == P::TopButton)
        part = Part::Top;
    else if (piece == P::BottomButton)
        part = Part::Bottom;
    else if (piece != P::Background)
        part = Part::Thumb;
    if (m_pressed == part)
        return P::Down;
    return m_hover == part ? P::Hover : P::Normal;
}

void TSkinScrollBar::paintEvent(QPaintEvent *)
{
    if (!m_width)
        return;
    QPainter p(this);
    p.drawImage(rect(), m_pictures->at(P::Background, StateOf(P::Background)));
    if (m_thumbVisible) {
        const P::State s = StateOf(P::ThumbTop);
        const int w = pieceWidth(P::ThumbMiddle);
        int y = m_thumbTop;
        p.drawImage(QPoint(0, y), m_pictures->at(P::ThumbTop, s));
        y += pieceHeight(P::ThumbTop);
        p.drawImage(QRect(0, y, w, m_middleHeight), m_pictures->at(P::ThumbMiddle, s));
        if (m_variant == Variant::Tree && !m_pictures->Grip.isNull()) {
            const QImage &grip = m_pictures->Grip;
            p.drawImage(QPoint((w - grip.width()) / 2, y + (m_middleHeight - grip.height()) / 2), grip);
        }
        p.drawImage(QPoint(0, y + m_middleHeight), m_pictures->at(P::ThumbBottom, s));
    }
    p.drawImage(TopButtonRect().topLeft(), m_pictures->at(P::TopButton, StateOf(P::TopButton)));
    p.drawImage(BottomButtonRect().topLeft(), m_pictures->at(P::BottomButton, StateOf(P::BottomButton)));
}

TSkinScrollBar::Part TSkinScrollBar::partAt(const QPoint &pt) const
{
    if (TopButtonRect().contains(pt))
        return Part::Top;
    if (BottomButtonRect().contains(pt))
        return Part::Bottom;
    if (ThumbRect().contains(pt))
        return Part::Thumb;
    return rect().contains(pt) ? Part::Track : Part::None;
}

void TSkinScrollBar::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pt = e->position().toPoint();
    m_pressed = partAt(pt);
    m_pressY = pt.y();
    update();
    switch (m_pressed) {
    case Part::Top:
    case Part::Bottom:
        break;
    case Part::Track: {
        const QRect thumb = ThumbRect();
        // bottom() is the last row inside the thumb, hence the + 1. A thumb from 69 to 129 ignores
        // presses from 59 to 140; returning here leaves ButtonPressed false, so no repeat starts.
        if (thumb.isValid() && m_pressY >= thumb.top() - ThumbSlack && m_pressY <= thumb.bottom() + 1 + ThumbSlack)
            return;
        break;
    }
    case Part::Thumb:
        ThumbDragging = true;
        // Where inside the thumb it was grabbed; dragTo keeps that spot under the pointer.
        DragStartY = pt.y() - m_thumbTop;
        DragDelta = 0;
        return;
    case Part::None:
        return;
    }
    ButtonPressed = true;
    m_pass = 0;
    m_repeat.start(RepeatPassMs());
    // Pass 0 runs at once, so a short click still scrolls one step; the clock delivers the later
    // passes.
    repeatPass();
}

void TSkinScrollBar::repeatPass()
{
    if (!ButtonPressed || !m_target) {
        m_repeat.stop();
        return;
    }
    const int pass = m_pass++;
    if (pass != 0 && pass < FirstRepeatPass)
        return;
    switch (m_pressed) {
    case Part::Top:
        m_target->setValue(m_target->value() - 1);
        break;
    case Part::Bottom:
        m_target->setValue(m_target->value() + 1);
        break;
    case Part::Track: {
        // The thumb moves towards the pointer with every page, so paging stops by itself once it got there.
        const QRect thumb = ThumbRect();
        if (m_pressY < thumb.top())
            m_target->setValue(m_target->value() - m_target->pageStep());
        else if (m_pressY > thumb.bottom())
            m_target->setValue(m_target->value() + m_target->pageStep());
        break;
    }
    default:
        break;
    }
    // Moves the thumb to the new value, which the next track pass compares with the pointer.
    UpdateScrollBar();
}

void TSkinScrollBar::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    ButtonPressed = false;
    m_repeat.stop();
    const bool wasDragging = ThumbDragging;
    ThumbDragging = false;
    m_pressed = Part::None;
    m_hover = partAt(e->position().toPoint());
    if (wasDragging && m_variant == Variant::List)
        UpdateScrollBar(); // snap the thumb onto the row it scrolled to
    update();
}

void TSkinScrollBar::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pt = e->position().toPoint();
    if (ThumbDragging) {
        dragTo(pt.y());
        return;
    }
    const Part hover = partAt(pt);
    if (hover != m_hover) {
        m_hover = hover;
        update();
    }
}

void TSkinScrollBar::leaveEvent(QEvent *)
{
    m_hover = Part::None;
    update();
}

void TSkinScrollBar::dragTo(int y)
{
    if (!m_target || !GetMetrics)
        return;
    const Metrics m = GetMetrics();
    const int itemH = std::max(1, m.ItemHeight);
    const int topH = pieceHeight(P::TopButton);
    const int delta = (y - m_thumbTop) - DragStartY;
    const int scrollable = ContentHeight - m.ViewHeight;
    if (m_variant == Variant::List) {
        DragDelta += delta;
        m_thumbTop = std::clamp(m_thumbTop + delta, topH + 1, topH + 1 + ThumbTravel);
        update();
        if (ThumbTravel <= 0)
            return;
        // Turns thumb pixels into content pixels. With a travel of 104, 400 scrollable pixels and
        // rows of 20, a downward drag of 5 gives 19 and waits for more, while 8 gives 31, a
        // remainder of 11, and so 40 or two rows.
        int pixels = roundHalfEven(double(DragDelta) / ThumbTravel * scrollable);
        if (std::abs(pixels) < itemH)
            return;
        // Whole rows only, half a row and more counting as a row.
        const int r = pixels % itemH;
        if (r >= (itemH + 1) / 2)
            pixels += itemH - r;
        else
            pixels -= r;
        m_target->setValue(std::clamp(m_target->value() + pixels / itemH, 0, std::max(0, m.RowCount - 1)));
        // UpdateScrollBar ignores calls during a drag, so the flag is lifted for this one to set
        // the thumb on the row. The drag then goes on from there, with nothing left over in
        // DragDelta.
        ThumbDragging = false;
        UpdateScrollBar();
        ThumbDragging = true;
        DragDelta = 0;
        return;
    }
    const int thumbH = ThumbRect().height();
    const int maxTop = std::max(topH, BottomButtonRect().top() - thumbH);
    m_thumbTop = std::clamp(m_thumbTop + delta, topH, maxTop);
    update();
    // At the lower end the maximum is set directly, so rounding cannot stop short of the last
    // rows. Elsewhere, with a travel of 105, a thumb moved down by 21 gives 21 / 105 * 400 / 20 =
    // row 4.
    if (m_thumbTop >= maxTop)
        m_target->setValue(m_target->maximum());
    else if (ThumbTravel > 0)
        m_target->setValue(roundHalfEven(double(m_thumbTop - topH) / ThumbTravel * scrollable / itemH));
    DragDelta = 0;
}

} // namespace zam
