// Pointer and keyboard handling of the organisation tree.
#include "controls/contacts/ContacterTreeView.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace zam {

namespace {
// Returns false for Caption, Check and None and leaves type untouched then, so callers may read
// type only after a true result.
bool treeButtonType(RowPart part, TZamtrelContacterTreeNodeIconButtonType &type)
{
    switch (part) {
    case RowPart::HeadImage:
        type = itHeadImage;
        return true;
    case RowPart::Camera:
        type = itCamera;
        return true;
    case RowPart::Tel:
        type = itTel;
        return true;
    case RowPart::Mobile:
        type = itMobile;
        return true;
    case RowPart::Email:
        type = itEmail;
        return true;
    case RowPart::SMS:
        type = itSMS;
        return true;
    case RowPart::AddFriend:
        type = itAddFriend;
        return true;
    case RowPart::SNS:
        type = itSNS;
        return true;
    default:
        return false;
    }
}

// An employee's parts in the order the pointer finds them: the caption first.
RowPart hitEmployee(const RowRects &r, const QPoint &pt)
{
    // The first match wins, so where rectangles overlap the earlier entry takes the point. A part
    // that LayoutNode left out or switched off has a null rectangle, which contains no point and
    // so is never found.
    static constexpr RowPart order[] = {RowPart::Caption,   RowPart::HeadImage, RowPart::Camera, RowPart::Tel,
                                        RowPart::Mobile,    RowPart::Email,     RowPart::SMS,    RowPart::SNS,
                                        RowPart::AddFriend, RowPart::Check};
    for (RowPart part : order)
        if (r.rectOf(part).contains(pt))
            return part;
    return RowPart::None;
}
} // namespace

// Gives an absolute row: with top index 10 and ItemHeight 27, y = 60 gives 10 + 2 = 12. The result
// may be an attached row, so callers that need the employee's own row must step back by one.
int TZamtrelContacterTreeView::ItemAt(const QPoint &pos) const
{
    // Integer division rounds toward zero, so without this test a slightly negative y would count
    // as the top row.
    if (pos.y() < 0 || pos.x() < 0 || pos.x() >= viewport()->width())
        return -1;
    const int row = GetTopIndex() + pos.y() / ItemHeight;
    const VisibleRow v = RowAt(row);
    if (!v.Node)
        return -1;
    // The source is asked each time, because a node can outlive its user's record; PaintNode
    // leaves such a row blank, and here it counts as no row.
    if (!v.Node->IsBranch()) {
        ContactRecord rec;
        if (!static_cast<TZamtrelEmployee *>(v.Node)->Record(rec))
            return -1;
    }
    return row;
}

void TZamtrelContacterTreeView::ClearHot()
{
    if (!m_hot)
        return;
    TZamtrelNodeData *node = m_hot;
    // Cleared before the leave events fire, so a nested call from a handler finds nothing hot and
    // returns at once.
    m_hot = nullptr;
    node->Hot = false;
    if (node->IsBranch()) {
        static_cast<TZamtrelBranch *>(node)->CheckHot = false;
    } else {
        auto *e = static_cast<TZamtrelEmployee *>(node);
        const RowPart part = e->HotPart;
        e->HotPart = RowPart::None;
        e->CheckHot = false;
        if (part == RowPart::Caption)
            FireViewEvent(OnItemMouseLeave, e);
        else if (part == RowPart::HeadImage)
            FireViewEvent(OnHeadImageMouseLeave, e);
    }
    RepaintNode(node);
}

// Makes the node at row and one of its parts hot, firing enter and leave events on the way. Takes
// the node's own row, not an attached one; a row without a node only clears the old state and the
// hint.
void TZamtrelContacterTreeView::SetHot(int row, RowPart part)
{
    const VisibleRow v = RowAt(row);
    if (v.Node != m_hot)
        ClearHot();
    if (!v.Node) {
        HideHint();
        return;
    }
    m_hot = v.Node;
    if (!v.Node->Hot) {
        v.Node->Hot = true;
        RepaintNode(v.Node);
    }
    if (v.Node->IsBranch()) {
        auto *b = static_cast<TZamtrelBranch *>(v.Node);
        // A branch has just one hot part, its check box, and is repainted only when that changes.
        if (b->CheckHot != (part == RowPart::Check)) {
            b->CheckHot = part == RowPart::Check;
            RepaintNode(b);
        }
        return;
    }
    auto *e = static_cast<TZamtrelEmployee *>(v.Node);
    const RowPart old = e->HotPart;
    // Moves within the same part stop here, so events and hints are not repeated for each pixel.
    if (old == part)
        return;
    e->HotPart = part;
    e->CheckHot = part == RowPart::Check;
    e->Refresh();
    if (old != RowPart::None)
        HideHint();
    if (old == RowPart::HeadImage) {
        const quint64 removals = m_removals;
        FireViewEvent(OnHeadImageMouseLeave, e);
        if (m_removals != removals) // the handler removed nodes: this one may be gone
            return;
    }
    // Looked up after the leave event, whose handler may have shifted the rows.
    const int nodeRow = RowOf(e);
    switch (part) {
    case RowPart::None:
    case RowPart::Check:
        break;
    case RowPart::Caption:
        FireViewEvent(OnItemMouseEnter, e);
        ArmHint(nodeRow);
        break;
    case RowPart::HeadImage:
        FireViewEvent(OnHeadImageMouseEnter, e);
        // The enter event fires either way, but the hint belongs to the button and needs it
        // switched on.
        if (ShowHeadImageButton)
            ArmHint(nodeRow);
        break;
    default:
        ArmHint(nodeRow);
        break;
    }
}

void TZamtrelContacterTreeView::mouseMoveEvent(QMouseEvent *ev)
{
    m_lastPointer = ev->position().toPoint();
    const int row = ItemAt(m_lastPointer);
    if (row < 0) {
        SetHot(-1, RowPart::None);
        return;
    }
    // The attached row belongs to its employee: positions count from the employee's top.
    int nodeRow = row;
    if (RowAt(row).Attached)
        --nodeRow;
    // With ItemHeight 27 and top index 10, y = 90 hits row 13. If that row is attached, nodeRow is
    // 12 and the point becomes 90 - 54 = 36, in the lower half, where LayoutNode puts the icons of
    // the double form. An attached row at the very top gives an offset of -1 row, which still
    // comes out right.
    const QPoint inNode = m_lastPointer - QPoint(0, (nodeRow - GetTopIndex()) * ItemHeight);
    const RowRects r = NodeRects(nodeRow);
    const VisibleRow v = RowAt(nodeRow);
    SetHot(nodeRow, v.Node->IsBranch() ? (r.CheckRect.contains(inNode) ? RowPart::Check : RowPart::None)
                                       : hitEmployee(r, inNode));
}

void TZamtrelContacterTreeView::leaveEvent(QEvent *)
{
    HideHint();
    ClearHot();
}

// Gives the whole subtree the clicked branch's new value instead of flipping node by node, so a
// mixed subtree ends up uniform. Collapsed branches are included. CheckEmployees is read from the
// clicked branch, not from the nested ones, and OnItemChecked is not fired here.
void TZamtrelContacterTreeView::ToggleBranchCheck(TZamtrelBranch *branch)
{
    const bool checked = !branch->Checked;
    // Down the tree's own shape: it cannot run in a circle, whatever the parent ids say.
    std::vector<TZamtrelBranch *> stack{branch};
    while (!stack.empty()) {
        TZamtrelBranch *b = stack.back();
        stack.pop_back();
        b->Checked = checked;
        b->Repaint();
        for (TZamtrelNodeData *child : b->Children) {
            if (child->IsBranch()) {
                stack.push_back(static_cast<TZamtrelBranch *>(child));
            } else if (branch->CheckEmployees) {
                auto *e = static_cast<TZamtrelEmployee *>(child);
                e->Checked = checked;
                e->Refresh();
            }
        }
    }
}

void TZamtrelContacterTreeView::mousePressEvent(QMouseEvent *ev)
{
    m_lastPointer = ev->position().toPoint();
    setFocus(Qt::MouseFocusReason);
    FireViewEvent(OnItemMouseDown, this, ev->button(), ev->modifiers(), m_lastPointer.x(), m_lastPointer.y());
    HideHint();
    if (ev->button() == Qt::LeftButton)
        m_leftDown = true;
    mouseMoveEvent(ev); // the hot part of the press point, also without a move before
    const int row = ItemAt(m_lastPointer);
    if (row < 0) {
        // A press on empty space also drops the selection.
        m_pressed = nullptr;
        Select(nullptr);
        return;
    }
    const VisibleRow v = RowAt(row);
    // Kept for mouseReleaseEvent, which accepts a button click only if the release is on the same
    // node.
    m_pressed = v.Node;
    if (!v.Node->IsBranch()) {
        auto *e = static_cast<TZamtrelEmployee *>(v.Node);
        FireViewEvent(OnItemClick, e);
        // Other buttons select the employee wherever the row was hit, even over an icon, so it is
        // already selected when the release of the right button opens PopupMenu.
        if (ev->button() != Qt::LeftButton) {
            Select(e);
            return;
        }
        // The check box changes without moving the selection.
        if (e->HotPart == RowPart::Check) {
            e->Checked = !e->Checked;
            e->Refresh();
            FireViewEvent(OnItemChecked, e);
            return;
        }
        // Tel and the head image need their switches tested here because LayoutNode keeps their
        // rectangles when the buttons are off; a press there then selects the row. The other icons
        // lose their rectangles when switched off and cannot become hot.
        const bool onButton = (e->HotPart == RowPart::HeadImage && ShowHeadImageButton) ||
                              (e->HotPart == RowPart::Tel && ShowTelButton) ||
                              (e->HotPart != RowPart::None && e->HotPart != RowPart::Caption &&
                               e->HotPart != RowPart::HeadImage && e->HotPart != RowPart::Tel);
        // A button is just repainted, now pressed because m_leftDown is set; its event waits for
        // the release. A press on the free part of an attached row does nothing, as its employee
        // is the selected one already.
        if (onButton)
            e->Refresh();
        else if (!v.Attached)
            Select(e);
        return;
    }
    auto *b = static_cast<TZamtrelBranch *>(v.Node);
    const QPoint inRow = m_lastPointer - QPoint(0, (row - GetTopIndex()) * ItemHeight);
    const RowRects r = NodeRects(row);
    // CheckHot is current because mouseMoveEvent ran above. Check box and expand button react to
    // the left button alone; other buttons select the branch even there.
    if (ShowCheckBox && b->CheckHot && ev->button() == Qt::LeftButton)
        ToggleBranchCheck(b);
    else if (r.ButtonRect.contains(inRow) && ev->button() == Qt::LeftButton)
        SetExpanded(b, !b->Expanded);
    else
        Select(b);
    FireViewEvent(OnBranchClick, this, b);
}

void TZamtrelContacterTreeView::mouseReleaseEvent(QMouseEvent *ev)
{
    m_lastPointer = ev->position().toPoint();
    FireViewEvent(OnItemMouseUp, this, ev->button(), ev->modifiers(), m_lastPointer.x(), m_lastPointer.y());
    if (ev->button() == Qt::LeftButton)
        m_leftDown = false;
    // Taken and cleared before the early returns, so a press never outlives its release.
    TZamtrelNodeData *pressed = m_pressed;
    m_pressed = nullptr;
    const int row = ItemAt(m_lastPointer);
    if (row >= 0 && ev->button() == Qt::RightButton && PopupMenu) {
        PopupMenu->popup(viewport()->mapToGlobal(m_lastPointer));
        return;
    }
    if (row < 0 || ev->button() != Qt::LeftButton)
        return;
    const VisibleRow v = RowAt(row);
    // The node must be the pressed one, but the part is whichever is hot at the release.
    if (v.Node != pressed || v.Node->IsBranch())
        return;
    auto *e = static_cast<TZamtrelEmployee *>(v.Node);
    TZamtrelContacterTreeNodeIconButtonType type;
    if (treeButtonType(e->HotPart, type) && (type != itTel || ShowTelButton)) {
        e->Refresh();
        FireViewEvent(OnItemIconButtonClick, this, e, type);
    }
    if (auto *selected = GetSelectedEmployee())
        selected->Refresh();
}

void TZamtrelContacterTreeView::mouseDoubleClickEvent(QMouseEvent *ev)
{
    m_lastPointer = ev->position().toPoint();
    // Cleared so that the release ending the double click does not fire OnItemIconButtonClick once
    // more.
    m_pressed = nullptr;
    const int row = ItemAt(m_lastPointer);
    if (row < 0 || ev->button() != Qt::LeftButton)
        return;
    const VisibleRow v = RowAt(row);
    if (!v.Node->IsBranch()) {
        auto *e = static_cast<TZamtrelEmployee *>(v.Node);
        TZamtrelContacterTreeNodeIconButtonType type;
        if (treeButtonType(e->HotPart, type)) {
            FireViewEvent(OnItemIconButtonDblClick, this, e, type);
        } else if (e->HotPart != RowPart::Check) {
            // Done before the event, since its handler may remove the employee.
            e->StopFlashImage();
            FireViewEvent(OnItemDoubleClick, e);
        }
        return;
    }
    auto *b = static_cast<TZamtrelBranch *>(v.Node);
    const QPoint inRow = m_lastPointer - QPoint(0, (row - GetTopIndex()) * ItemHeight);
    // The first press has already acted on these. Without the return, a collapsed branch opened by
    // that press would be closed again here.
    if (NodeRects(row).ButtonRect.contains(inRow) || (ShowCheckBox && b->CheckHot))
        return;
    Select(b);
    SetExpanded(b, !b->Expanded);
}

void TZamtrelContacterTreeView::keyPressEvent(QKeyEvent *ev)
{
    const int count = ExpandedItemCount();
    // With nothing selected, Down leads from -1 to row 0, while Up leaves the range and is dropped
    // below.
    int row = m_selected ? RowOf(m_selected) : -1;
    switch (ev->key()) {
    case Qt::Key_Up:
        --row;
        if (RowAt(row).Attached)
            --row;
        break;
    case Qt::Key_Down:
        ++row;
        // Steps over the lower half of a double-height employee: from row 4 with attached row 5,
        // Down lands on 6.
        if (RowAt(row).Attached)
            ++row;
        break;
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_End:
        row = count - 1;
        // Runs before the range check, so RowAt must accept -1, the result for an empty tree.
        if (RowAt(row).Attached)
            --row;
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (auto *b = GetSelectedBranch())
            SetExpanded(b, ev->key() == Qt::Key_Right);
        return;
    default:
        return QAbstractScrollArea::keyPressEvent(ev);
    }
    if (row < 0 || row >= count)
        return;
    Select(RowAt(row).Node);
    const int visible = std::max(1, viewport()->height() / ItemHeight);
    // Read again because Select can move the attached row: going from row 4, with 5 attached, to
    // row 6 leaves the target at row 5.
    const int shown = RowOf(m_selected);
    if (shown < GetTopIndex())
        SetTopIndex(shown);
    else if (shown + 1 >= GetTopIndex() + visible)
        SetTopIndex(shown + 2 - visible);
}

} // namespace zam
