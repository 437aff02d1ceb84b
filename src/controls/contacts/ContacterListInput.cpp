// Pointer and keyboard handling of the contact list.
#include "controls/contacts/ContacterListView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace zam {

namespace {
// Maps a hot part to the button type reported to the owner. None, Caption and HeadImage give false
// and leave type unset, so callers read it after a true result. Callers test HeadImage apart
// because it is a button just while ShowHeadImageButton is on.
bool buttonType(RowPart part, TZamtrelContacterListItemIconButtonType &type)
{
    switch (part) {
    case RowPart::Camera:
        type = ltCamera;
        return true;
    case RowPart::Tel:
        type = ltTel;
        return true;
    case RowPart::Mobile:
        type = ltMobile;
        return true;
    case RowPart::Email:
        type = ltEmail;
        return true;
    case RowPart::SMS:
        type = ltSMS;
        return true;
    case RowPart::AddFriend:
        type = ltAddFriend;
        return true;
    default:
        return false;
    }
}
} // namespace

// Clears the row's hover state before firing the leave event, so a handler that asks the row
// already sees it as not hot. An m_hotRow outside the rows is simply reset to -1.
void TZamtrelContacterListView::ClearHot()
{
    if (m_hotRow < 0 || m_hotRow >= int(m_rows.size())) {
        m_hotRow = -1;
        return;
    }
    TZamtrelContacterListItem *item = m_rows[size_t(m_hotRow)].get();
    const RowPart part = item->HotPart;
    item->Hot = false;
    item->HotPart = RowPart::None;
    m_hotRow = -1;
    item->Repaint();
    if (part == RowPart::Caption)
        FireViewEvent(OnItemMouseLeave, item);
    else if (part == RowPart::HeadImage)
        FireViewEvent(OnHeadImageMouseLeave, item);
}

// Moves the hover to one part of one row. The old row is cleared first, so its leave event comes
// before the new row's enter event. Staying on the same part returns early, which keeps repeated
// mouse moves from firing enter events or arming the hint again.
void TZamtrelContacterListView::SetHot(int index, RowPart part)
{
    if (index != m_hotRow)
        ClearHot();
    if (index < 0) {
        HideHint();
        return;
    }
    TZamtrelContacterListItem *item = m_rows[size_t(index)].get();
    m_hotRow = index;
    if (!item->Hot) {
        item->Hot = true;
        item->Repaint();
    }
    const RowPart old = item->HotPart;
    if (old == part)
        return;
    item->HotPart = part;
    item->Repaint();
    if (old != RowPart::None)
        HideHint();
    // Moving from the caption to another part of the same row is not leaving the row.
    if (old == RowPart::HeadImage) {
        const quint64 removals = m_removals;
        FireViewEvent(OnHeadImageMouseLeave, item);
        if (m_removals != removals) // the handler removed rows: this one may be gone
            return;
    }
    switch (part) {
    case RowPart::None:
        break;
    case RowPart::HeadImage:
        FireViewEvent(OnHeadImageMouseEnter, item);
        if (ShowHeadImageButton)
            ArmHint(index);
        break;
    case RowPart::Caption:
        FireViewEvent(OnItemMouseEnter, item);
        ArmHint(index);
        break;
    default:
        ArmHint(index);
        break;
    }
}

void TZamtrelContacterListView::mouseMoveEvent(QMouseEvent *e)
{
    m_lastPointer = e->position().toPoint();
    const int index = ItemAt(m_lastPointer);
    if (index < 0) {
        SetHot(-1, RowPart::None);
        return;
    }
    const QRect area = ItemRect(index);
    // Part rectangles are relative to the row's top left corner. A pointer at y 95 over a row
    // whose top is at 80 is tested at y 15.
    SetHot(index, HitRowPart(ItemRects(index), m_lastPointer - area.topLeft()));
}

void TZamtrelContacterListView::leaveEvent(QEvent *)
{
    HideHint();
    ClearHot();
}

// Passing -1 matches no row, so it clears the whole selection along with the current row and the
// anchor. Rows whose flag does not change are not repainted.
void TZamtrelContacterListView::SelectOnly(int index)
{
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const bool on = i == index;
        if (m_rows[size_t(i)]->Selected != on) {
            m_rows[size_t(i)]->Selected = on;
            m_rows[size_t(i)]->Repaint();
        }
    }
    m_current = m_anchor = index;
}

void TZamtrelContacterListView::mousePressEvent(QMouseEvent *e)
{
    m_lastPointer = e->position().toPoint();
    HideHint();
    setFocus(Qt::MouseFocusReason);
    if (e->button() == Qt::LeftButton) {
        m_leftDown = true;
        // Fired before the row is looked up, so the lookup works on the rows as the handler leaves
        // them.
        FireViewEvent(OnItemMouseDown, this, Qt::LeftButton, Qt::KeyboardModifiers(), m_lastPointer.x(),
                      m_lastPointer.y());
    }
    const int index = ItemAt(m_lastPointer);
    m_pressRow = index;
    if (index < 0) {
        // On empty space the left button keeps the selection and other buttons clear it;
        // OnItemClick follows with a null item in both cases.
        if (e->button() != Qt::LeftButton)
            SelectOnly(-1);
        FireViewEvent(OnItemClick, nullptr);
        return;
    }
    TZamtrelContacterListItem *item = m_rows[size_t(index)].get();
    if (e->button() == Qt::LeftButton) {
        // Only a press on the row itself moves the selection; a press on a button is the button's.
        const bool onButton = item->HotPart != RowPart::None && item->HotPart != RowPart::Caption &&
                              (item->HotPart != RowPart::HeadImage || ShowHeadImageButton);
        if (!onButton)
            MoveCurrent(index, e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
        item->Repaint();
    } else {
        // A press on a row that is already selected keeps a selection of several rows intact, so a
        // handler can act on all of them.
        if (!item->Selected)
            SelectOnly(index);
        // The left button's click comes with its release; other buttons click here.
        FireViewEvent(OnItemClick, item);
    }
}

void TZamtrelContacterListView::mouseReleaseEvent(QMouseEvent *e)
{
    m_lastPointer = e->position().toPoint();
    FireViewEvent(OnItemMouseUp, this, e->button(), e->modifiers(), m_lastPointer.x(), m_lastPointer.y());
    if (e->button() != Qt::LeftButton)
        return;
    m_leftDown = false;
    const int index = ItemAt(m_lastPointer);
    // Taken and reset before the click handlers run. A click needs press and release on the same
    // row; RemoveAt and SortAll also reset m_pressRow, so after either of them the release is no
    // click.
    const int pressed = m_pressRow;
    m_pressRow = -1;
    if (index < 0 || index != pressed)
        return;
    TZamtrelContacterListItem *item = m_rows[size_t(index)].get();
    item->Repaint();
    TZamtrelContacterListItemIconButtonType type;
    if (item->HotPart == RowPart::HeadImage && ShowHeadImageButton)
        FireViewEvent(OnItemIconButtonClick, this, item, ltHeadImage);
    else if (buttonType(item->HotPart, type))
        FireViewEvent(OnItemIconButtonClick, this, item, type);
    else
        FireViewEvent(OnItemClick, item);
}

void TZamtrelContacterListView::mouseDoubleClickEvent(QMouseEvent *e)
{
    m_lastPointer = e->position().toPoint();
    // Qt sends a double click in place of the second press, so the flag is set here as in
    // mousePressEvent.
    if (e->button() == Qt::LeftButton)
        m_leftDown = true;
    const int index = ItemAt(m_lastPointer);
    m_pressRow = -1; // the release of a double click is no click
    if (index < 0 || e->button() != Qt::LeftButton)
        return;
    TZamtrelContacterListItem *item = m_rows[size_t(index)].get();
    TZamtrelContacterListItemIconButtonType type;
    if (item->HotPart == RowPart::HeadImage && ShowHeadImageButton) {
        FireViewEvent(OnItemIconButtonDblClick, this, item, ltHeadImage);
    } else if (buttonType(item->HotPart, type)) {
        FireViewEvent(OnItemIconButtonDblClick, this, item, type);
    } else {
        item->StopFlashImage();
        FireViewEvent(OnItemDoubleClick, item);
    }
}

// Shift is tested first and so wins over Control; without an anchor, Shift alone acts like a plain
// move. With anchor 2, Shift to row 5 selects 2 to 5, and a further Shift to row 1 selects 1 to 2,
// because the anchor stays put. Control toggles one row and makes it the anchor.
void TZamtrelContacterListView::MoveCurrent(int index, Qt::KeyboardModifiers mods)
{
    if (index < 0 || index >= int(m_rows.size()))
        return;
    if (mods & Qt::ShiftModifier && m_anchor >= 0) {
        const int lo = std::min(m_anchor, index), hi = std::max(m_anchor, index);
        for (int i = 0; i < int(m_rows.size()); ++i)
            m_rows[size_t(i)]->Selected = i >= lo && i <= hi;
        m_current = index;
        viewport()->update();
    } else if (mods & Qt::ControlModifier) {
        m_rows[size_t(index)]->Selected = !m_rows[size_t(index)]->Selected;
        m_current = m_anchor = index;
        m_rows[size_t(index)]->Repaint();
    } else {
        SelectOnly(index);
    }
    const int visible = verticalScrollBar()->pageStep();
    // Scrolls no further than needed. With top row 0 and 5 visible rows, row 7 gives top 3, which
    // shows rows 3 to 7.
    if (index < GetTopIndex())
        SetTopIndex(index);
    else if (index >= GetTopIndex() + visible)
        SetTopIndex(index - visible + 1);
}

void TZamtrelContacterListView::keyPressEvent(QKeyEvent *e)
{
    const int count = int(m_rows.size());
    if (count == 0)
        return QAbstractScrollArea::keyPressEvent(e);
    // At least one row, so that the page keys still move when the page step is 0.
    const int page = std::max(1, verticalScrollBar()->pageStep());
    // With no current row cur is -1, so Down goes to row 0; Up is clamped to row 0 as well.
    const int cur = m_current < 0 ? -1 : m_current;
    int to = cur;
    switch (e->key()) {
    case Qt::Key_Up:
        to = std::max(0, cur - 1);
        break;
    case Qt::Key_Down:
        to = std::min(count - 1, cur + 1);
        break;
    case Qt::Key_PageUp:
        to = std::max(0, cur - page);
        break;
    case Qt::Key_PageDown:
        to = std::min(count - 1, cur + page);
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = count - 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on a row does what a double click on it does.
        if (cur >= 0 && cur < count)
            FireViewEvent(OnItemDoubleClick, m_rows[size_t(cur)].get());
        return;
    default:
        return QAbstractScrollArea::keyPressEvent(e);
    }
    // Control is dropped here, so Control with an arrow key selects the target row alone instead
    // of toggling it.
    MoveCurrent(to, e->modifiers() & Qt::ShiftModifier);
}

} // namespace zam
