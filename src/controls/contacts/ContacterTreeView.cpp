/*
 * Keeps a tree of branches and employees and flattens it into the list of visible rows that
 * scrolling, hit lookups and repaints work on. Two vectors own the nodes, while the root list, the
 * child lists, the lookup hashes and the selected, hot and pressed pointers refer to them without
 * owning, so a node has to leave all of these before it is freed. Structural changes go through
 * Attach and Detach, with ShiftCounts carrying the numbers up the ancestors, and end in
 * Invalidate, which marks the rows stale. Rows rebuilds them at the next request. State changes
 * arrive through ContactChanged and pass through StateChanged, which compares them with the state
 * last seen, moves the online counts and fires the events.
 */
#include "controls/contacts/ContacterTreeView.h"

#include "controls/scrollbar/SkinScrollBar.h"
#include "gfx/SkinColor.h"

#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace zam {

namespace {
// Employees freed in one step of the event loop after a large tree was cleared.
constexpr size_t TreeDiscardSlice = 5000;
} // namespace

// An index out of range gives an empty string, because Objects returns null for it. The constexpr
// test drops the other case at compile time, so each node type needs just its own key member.
template <typename T> QString TZamtrelTreeItems<T>::Strings(int i) const
{
    const T *o = Objects(i);
    if (!o)
        return {};
    if constexpr (std::is_same_v<T, TZamtrelBranch>)
        return o->BranchID;
    else
        return o->LoginName;
}

// A linear scan that returns the first match in the order of adding, so among duplicate keys the
// oldest node wins. Returns -1 when nothing matches.
template <typename T> int TZamtrelTreeItems<T>::IndexOf(const QString &key) const
{
    for (int i = 0; i < Count(); ++i)
        if (Strings(i).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The bounds check belongs here: DeleteBranch and DeleteEmployee index their vectors unchecked.
template <typename T> void TZamtrelTreeItems<T>::Delete(int i)
{
    if (i < 0 || i >= Count())
        return;
    if constexpr (std::is_same_v<T, TZamtrelBranch>)
        m_view->DeleteBranch(i);
    else
        m_view->DeleteEmployee(i);
}

// Goes from the last item to the first, so no later items have to be moved down in the vector. The
// update bracket joins the Invalidate calls of the deletions into one. Unlike the view's own
// Clear, this removes one kind of node: clearing the branches leaves the employees, moved up to
// the root.
template <typename T> void TZamtrelTreeItems<T>::Clear()
{
    m_view->BeginUpdate();
    while (Count() > 0)
        Delete(Count() - 1);
    m_view->EndUpdate();
}

// The header only declares these members, so code elsewhere links against the two instantiations
// made here.
template class TZamtrelTreeItems<TZamtrelBranch>;
template class TZamtrelTreeItems<TZamtrelEmployee>;

TZamtrelContacterTreeView::TZamtrelContacterTreeView(QWidget *parent)
    : ContactViewBase(true, parent)
{
    resize(300, 500);
}

TZamtrelContacterTreeView::~TZamtrelContacterTreeView()
{
    // Stopped before the nodes go, since a pending hint would look at the hot employee.
    m_hintTimer.stop();
    m_selected = m_hot = m_pressed = nullptr;
    m_employees.clear();
    m_branches.clear();
}

void TZamtrelContacterTreeView::Invalidate()
{
    // Set even during an update, so a row lookup made inside the bracket still sees the current
    // tree. The scroll range and the repaint wait for the outermost EndUpdate.
    m_rowsDirty = true;
    if (m_updating)
        return;
    SyncScrollRange();
    viewport()->update();
}

void TZamtrelContacterTreeView::RefreshView()
{
    // Display options such as the check boxes change which rows there are (the attached row).
    m_rowsDirty = true;
    ContactViewBase::RefreshView();
}

void TZamtrelContacterTreeView::BeginUpdate()
{
    ++m_updating;
}

// Brackets nest: after two BeginUpdate calls the counter is 2, the first EndUpdate takes it to 1
// and does nothing more, the second reaches 0 and invalidates. A call without a matching
// BeginUpdate is ignored.
void TZamtrelContacterTreeView::EndUpdate()
{
    if (m_updating > 0 && --m_updating == 0)
        Invalidate();
}

// Walks the tree depth first with its own stack and caches the result until m_rowsDirty is set
// again. Example: root A is expanded and holds the selected employee e and the collapsed branch C,
// followed by root B. The rows are A, e, e attached, C, B. The returned reference is to the cache
// itself, so its content changes with the next rebuild.
const std::vector<TZamtrelContacterTreeView::VisibleRow> &TZamtrelContacterTreeView::Rows() const
{
    if (!m_rowsDirty)
        return m_rows;
    m_rows.clear();
    const TZamtrelNodeData *selected = m_selected;
    // Has to agree with DoubleHeight, otherwise the selected employee would be drawn at a height
    // that does not match its number of rows.
    const bool attach = !ShowCheckBox && selected && !selected->IsBranch();
    std::vector<std::pair<const std::vector<TZamtrelNodeData *> *, size_t>> stack{{&m_roots, 0}};
    while (!stack.empty()) {
        auto &[list, pos] = stack.back();
        if (pos >= list->size()) {
            stack.pop_back();
            continue;
        }
        // The position moves on before a child list is pushed: push_back may reallocate the stack,
        // after which list and pos would refer to freed memory.
        TZamtrelNodeData *node = (*list)[pos++];
        m_rows.push_back({node, false});
        if (attach && node == selected)
            m_rows.push_back({node, true});
        if (node->IsBranch()) {
            auto *b = static_cast<TZamtrelBranch *>(node);
            if (b->Expanded && !b->Children.empty())
                stack.push_back({&b->Children, 0});
        }
    }
    m_rowsDirty = false;
    return m_rows;
}

int TZamtrelContacterTreeView::ExpandedItemCount() const
{
    return int(Rows().size());
}

// Outside the range the result has a null Node and Attached false, so callers may ask for the row
// after the last one, as RepaintNode does.
TZamtrelContacterTreeView::VisibleRow TZamtrelContacterTreeView::RowAt(int index) const
{
    const auto &rows = Rows();
    return index >= 0 && index < int(rows.size()) ? rows[size_t(index)] : VisibleRow{};
}

// Finds the node's main row, not its attached one. The result is -1 for null and for a node hidden
// in a collapsed branch.
int TZamtrelContacterTreeView::RowOf(const TZamtrelNodeData *node) const
{
    const auto &rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Node == node && !rows[i].Attached)
            return int(i);
    return -1;
}

void TZamtrelContacterTreeView::RepaintNode(TZamtrelNodeData *node)
{
    // During an update nothing is drawn; looking the row up would lay out every row again for each added node.
    if (m_updating)
        return;
    const int row = RowOf(node);
    if (row < 0)
        return;
    // A selected employee at double height covers its own row and the attached one below. With the
    // row at 7 and the top index at 4, the area starts at 3 * 26 = 78 and is 52 high instead of
    // 26.
    const int rows = RowAt(row + 1).Attached ? 2 : 1;
    viewport()->update(QRect(0, (row - GetTopIndex()) * ItemHeight, viewport()->width(), rows * ItemHeight));
}

// A branch counts as inside itself, and a null node is inside nothing. The callers use this to
// refuse moves that would close a circle of parents, on which the walks up ParentBranch would not
// end.
bool TZamtrelContacterTreeView::IsInside(const TZamtrelBranch *node, const TZamtrelBranch *ancestor) const
{
    for (const TZamtrelBranch *b = node; b; b = b->ParentBranch)
        if (b == ancestor)
            return true;
    return false;
}

// Appends the node to the parent's children, or to the roots when parent is null. Counts are left
// alone here and in Detach; the caller moves them with ShiftCounts.
void TZamtrelContacterTreeView::Attach(TZamtrelNodeData *node, TZamtrelBranch *parent)
{
    node->ParentBranch = parent;
    (parent ? parent->Children : m_roots).push_back(node);
}

// Must run while ParentBranch still names the list the node is in. The search runs backwards, and
// the base of a reverse iterator lies one element behind it, hence the step with next before
// erasing.
void TZamtrelContacterTreeView::Detach(TZamtrelNodeData *node)
{
    auto &list = node->ParentBranch ? node->ParentBranch->Children : m_roots;
    // A node is in its list once; looked for from the end, where emptying a list (last first) finds it at once.
    if (const auto at = std::find(list.rbegin(), list.rend(), node); at != list.rend())
        list.erase(std::next(at).base());
    node->ParentBranch = nullptr;
}

// Adds the differences, which may be negative, to the given branch and all its ancestors, since a
// branch's counts include the branches below it. A null start, as for a node at the root, changes
// nothing.
void TZamtrelContacterTreeView::ShiftCounts(TZamtrelBranch *from, int online, int total)
{
    for (TZamtrelBranch *b = from; b; b = b->ParentBranch) {
        b->OnlineCount += online;
        b->TotalCount += total;
        b->Repaint();
    }
}

TZamtrelBranch *TZamtrelContacterTreeView::FindBranch(const QString &BranchID) const
{
    return m_branchById.value(BranchID.toLower(), nullptr);
}

TZamtrelBranch *TZamtrelContacterTreeView::AddBranch(const QString &BranchID)
{
    auto owned = std::make_unique<TZamtrelBranch>(BranchID);
    // The raw pointer stays valid when m_branches grows, because the vector moves the owning
    // pointers and not the nodes.
    TZamtrelBranch *branch = owned.get();
    branch->View = this;
    m_branches.push_back(std::move(owned));
    // When an id is added twice, the first branch keeps it and the lookup goes on finding that
    // one.
    if (!m_branchById.contains(BranchID.toLower()))
        m_branchById.insert(BranchID.toLower(), branch);
    // A parent that has not been added yet is not found, so the branch goes to the root for now.
    // NestBranches puts it in place later.
    TZamtrelBranch *parent = FindBranch(branch->ParentID());
    // A branch naming itself as parent stays at the root.
    if (parent == branch)
        parent = nullptr;
    Attach(branch, parent);
    if (parent)
        parent->Expanded = false;
    Invalidate();
    return branch;
}

TZamtrelEmployee *TZamtrelContacterTreeView::AddEmployee(const QString &LoginName, const QString &BranchID)
{
    auto owned = std::make_unique<TZamtrelEmployee>(LoginName, BranchID);
    TZamtrelEmployee *employee = owned.get();
    employee->View = this;
    m_employees.push_back(std::move(owned));
    // A multi hash, so a user who works in several branches has one entry for each row.
    m_employeeByLogin.insert(LoginName.toLower(), employee);
    TZamtrelBranch *branch = FindBranch(BranchID);
    // An unknown branch gives null, which places the employee at the root. Attaching comes before
    // StateChanged, which raises the online counts by following ParentBranch.
    Attach(employee, branch);
    // Only the total is raised here; the online part is left to StateChanged. Placeholders are not
    // counted.
    if (branch && !employee->IsPlaceholder())
        ShiftCounts(branch, 0, 1);
    StateChanged(employee);
    Invalidate();
    return employee;
}

TZamtrelEmployee *TZamtrelContacterTreeView::FindEmployee(const QString &LoginName) const
{
    // The first one added when a user works in several branches: the last of the name's chain (newest first).
    const auto [first, last] = m_employeeByLogin.equal_range(LoginName.toLower());
    TZamtrelEmployee *found = nullptr;
    for (auto it = first; it != last; ++it)
        found = it.value();
    return found;
}

void TZamtrelContacterTreeView::ReserveEmployees(int count)
{
    if (count <= 0)
        return;
    m_employees.reserve(m_employees.size() + size_t(count));
    const qsizetype wanted = m_employeeByLogin.size() + count;
    // A reserve rehashes even when the room is there already.
    if (m_employeeByLogin.capacity() < wanted)
        m_employeeByLogin.reserve(wanted);
}

// Has to run before the node is freed, as the three pointers do not own it. The hint is hidden
// whichever node it belongs to.
void TZamtrelContacterTreeView::ForgetNode(const TZamtrelNodeData *node)
{
    for (TZamtrelNodeData **held : {&m_selected, &m_hot, &m_pressed})
        if (*held == node)
            *held = nullptr;
    HideHint();
}

void TZamtrelContacterTreeView::DeleteEmployee(int index)
{
    TZamtrelEmployee *employee = m_employees[size_t(index)].get();
    employee->StopFlashCaption();
    employee->StopFlashImage();
    if (!employee->IsPlaceholder()) {
        // Uses the state last handled by StateChanged and not the current record, which may have
        // changed since without having been counted.
        const bool online = IsOnlineLike(employee->m_seenState);
        if (online && AutoChangeOnlineNumeric && OnlineNumeric > 0)
            --OnlineNumeric;
        // Comes before Detach, which clears ParentBranch and with it the way to the ancestors.
        ShiftCounts(employee->ParentBranch, online ? -1 : 0, -1);
    }
    ForgetNode(employee);
    Detach(employee);
    // Removes this one pair, so the user's rows in other branches can still be found. The employee
    // must still exist here, as its name is the key.
    m_employeeByLogin.remove(employee->LoginName.toLower(), employee);
    ++m_removals;
    m_employees.erase(m_employees.begin() + index);
    Invalidate();
}

void TZamtrelContacterTreeView::DeleteBranch(int index)
{
    TZamtrelBranch *branch = m_branches[size_t(index)].get();
    // The branch's node goes; what was under it moves up to its parent in its place, so the counts of the
    // ancestors stay right and nothing is left pointing at the freed branch.
    TZamtrelBranch *parent = branch->ParentBranch;
    auto &list = parent ? parent->Children : m_roots;
    auto at = std::find(list.begin(), list.end(), branch);
    // Copied, so the children can be given their new parent and inserted above without depending
    // on the branch's own list.
    const std::vector<TZamtrelNodeData *> children = branch->Children;
    for (TZamtrelNodeData *child : children)
        child->ParentBranch = parent;
    // Insert returns the first inserted element, so adding the number of children leads back to
    // the branch. Example: in [A, B, C] with B holding x and y, the list becomes [A, x, y, B, C],
    // the iterator points at index 3, and erasing gives [A, x, y, C]. Without children it points
    // at B straight away.
    at = list.insert(at, children.begin(), children.end()) + ptrdiff_t(children.size());
    list.erase(at);
    branch->Children.clear();
    for (TZamtrelBranch *b = parent; b; b = b->ParentBranch)
        b->Repaint();
    ForgetNode(branch);
    const auto it = m_branchById.find(branch->BranchID.toLower());
    // With a duplicate id the entry may belong to another branch, which must stay findable.
    if (it != m_branchById.end() && it.value() == branch)
        m_branchById.erase(it);
    ++m_removals;
    m_branches.erase(m_branches.begin() + index);
    Invalidate();
}

void TZamtrelContacterTreeView::Clear()
{
    // Everything goes at once: no node is taken out of its parent nor its branch's counts moved one by one, which
    // made emptying a tree of tens of thousands of users take longer than filling it.
    m_selected = m_hot = m_pressed = nullptr;
    HideHint();
    // Fetched once before the loop, so that the check on each employee is a plain comparison of
    // names.
    const QString placeholder = DownloadingPlaceholderName();
    for (const auto &employee : m_employees) {
        employee->StopFlashCaption();
        employee->StopFlashImage();
        if (AutoChangeOnlineNumeric && OnlineNumeric > 0 && IsOnlineLike(employee->m_seenState) &&
            employee->LoginName != placeholder)
            --OnlineNumeric;
    }
    // Raised by all nodes at once, so that a ContactChanged still running notices that its
    // employees are gone.
    m_removals += m_employees.size() + m_branches.size();
    m_roots.clear();
    m_branchById.clear();
    m_branches.clear();
    if (m_employees.size() < TreeDiscardSlice) {
        m_employeeByLogin.clear();
        m_employees.clear();
    } else {
        // Moves the ownership without touching the nodes. They join the end of what an earlier
        // Clear may have left waiting.
        m_discarded.insert(m_discarded.end(), std::make_move_iterator(m_employees.begin()),
                           std::make_move_iterator(m_employees.end()));
        m_employees.clear();
        // There is room for one waiting index. If an earlier one is still there, the new one is
        // emptied on the spot by the clear below.
        if (m_discardedLogins.isEmpty())
            m_discardedLogins.swap(m_employeeByLogin);
        m_employeeByLogin.clear();
        if (!m_discardQueued) {
            m_discardQueued = true;
            // With the view as context object, the call is dropped if the view is destroyed first.
            QTimer::singleShot(0, this, [this] { FreeDiscarded(); });
        }
    }
    Invalidate();
}

void TZamtrelContacterTreeView::FreeDiscarded()
{
    // The employees first, a slice a step; their index last, in one step of its own.
    if (!m_discarded.empty()) {
        // Cuts from the end, so the remaining elements need not be moved. With 12000 employees the
        // steps leave 7000, 2000 and 0, and a fourth step frees the index.
        const size_t keep = m_discarded.size() > TreeDiscardSlice ? m_discarded.size() - TreeDiscardSlice : 0;
        m_discarded.erase(m_discarded.begin() + ptrdiff_t(keep), m_discarded.end());
    } else {
        m_discardedLogins = {};
    }
    // Until both are empty the flag stays set, so another Clear adds its employees to the running
    // chain and does not start a second one.
    if (m_discarded.empty() && m_discardedLogins.isEmpty()) {
        m_discardQueued = false;
        return;
    }
    QTimer::singleShot(0, this, [this] { FreeDiscarded(); });
}

TZamtrelEmployee *TZamtrelContacterTreeView::GetSelectedEmployee() const
{
    return m_selected && !m_selected->IsBranch() ? static_cast<TZamtrelEmployee *>(m_selected) : nullptr;
}

TZamtrelBranch *TZamtrelContacterTreeView::GetSelectedBranch() const
{
    return m_selected && m_selected->IsBranch() ? static_cast<TZamtrelBranch *>(m_selected) : nullptr;
}

// A branch or null may be selected too, but the event is fired for employees alone. All rows are
// invalidated because the attached row moves with the selection and shifts what lies below it.
void TZamtrelContacterTreeView::Select(TZamtrelNodeData *node)
{
    if (node == m_selected)
        return;
    m_selected = node;
    Invalidate();
    if (auto *employee = GetSelectedEmployee())
        FireViewEvent(OnSelectItemChanged, employee);
}

void TZamtrelContacterTreeView::SetExpanded(TZamtrelBranch *branch, bool expanded)
{
    if (!branch || branch->Expanded == expanded)
        return;
    // Read before the rows change and set again afterwards, so the view keeps its scroll position.
    const int top = GetTopIndex();
    branch->Expanded = expanded;
    // A collapsed branch takes a selection inside it along.
    if (!expanded && m_selected && m_selected != branch) {
        // The search starts at the parent of the selected node and climbs, so a selection several
        // levels down is found as well. The selection is assigned directly here, without
        // OnSelectItemChanged.
        const TZamtrelBranch *b = m_selected->ParentBranch;
        if (IsInside(b, branch))
            m_selected = branch;
    }
    Invalidate();
    SetTopIndex(top);
}

// Captions are compared exactly, and the first branch added with a matching caption is taken.
// Nothing happens if either is missing or if the target lies inside the branch to be moved.
void TZamtrelContacterTreeView::MoveBranch(const QString &Caption, const QString &TargetCaption)
{
    TZamtrelBranch *branch = nullptr, *target = nullptr;
    for (const auto &b : m_branches) {
        if (!branch && b->Caption() == Caption)
            branch = b.get();
        if (!target && b->Caption() == TargetCaption)
            target = b.get();
    }
    if (!branch || !target || branch == target || IsInside(target, branch))
        return;
    const int online = branch->OnlineCount, total = branch->TotalCount;
    // The old ancestors give up the branch's counts while ParentBranch still leads to them; the
    // new ones receive the same numbers after Attach. A move under the same parent therefore
    // cancels out.
    ShiftCounts(branch->ParentBranch, -online, -total);
    Detach(branch);
    // The branch becomes a sibling of the target, at the end of the list, and not its child.
    Attach(branch, target->ParentBranch);
    ShiftCounts(branch->ParentBranch, online, total);
    Invalidate();
}

// Lets branches be added in any order: one that came before its parent sits at the root until this
// runs. A child with a total of 12 then adds 12 to its new parent and to all branches above that.
void TZamtrelContacterTreeView::NestBranches()
{
    for (const auto &owned : m_branches) {
        TZamtrelBranch *branch = owned.get();
        TZamtrelBranch *parent = FindBranch(branch->ParentID());
        // Parent ids that run in a circle would hang the tree under itself: such a branch stays where it is.
        if (!parent || parent == branch->ParentBranch || IsInside(parent, branch))
            continue;
        const int online = branch->OnlineCount, total = branch->TotalCount;
        ShiftCounts(branch->ParentBranch, -online, -total);
        Detach(branch);
        Attach(branch, parent);
        ShiftCounts(parent, online, total);
        parent->Expanded = false;
    }
    Invalidate();
}

void TZamtrelContacterTreeView::RecountBranch(TZamtrelBranch *Branch)
{
    if (!Branch)
        return;
    int online = 0, total = 0;
    for (TZamtrelNodeData *child : Branch->Children) {
        if (child->IsBranch()) {
            online += static_cast<TZamtrelBranch *>(child)->OnlineCount;
            total += static_cast<TZamtrelBranch *>(child)->TotalCount;
        }
    }
    const int dOnline = online - Branch->OnlineCount, dTotal = total - Branch->TotalCount;
    ShiftCounts(Branch, dOnline, dTotal);
}

void TZamtrelContacterTreeView::ContactChanged(const QString &LoginName)
{
    const QString key = LoginName.toLower();
    // A copy of the pointers, since event handlers may change the hash during the loop.
    const auto all = m_employeeByLogin.values(key);
    const quint64 removals = m_removals;
    for (TZamtrelEmployee *employee : all) {
        // A handler of the events below may have removed employees meanwhile.
        if (m_removals != removals && !m_employeeByLogin.contains(key, employee))
            continue;
        StateChanged(employee);
        // Asked again because StateChanged fires events itself. The lookup compares the pointer
        // without following it, so it also works for an employee that has been freed.
        if (m_removals == removals || m_employeeByLogin.contains(key, employee))
            employee->Refresh();
    }
}

void TZamtrelContacterTreeView::BranchChanged(const QString &BranchID)
{
    if (TZamtrelBranch *branch = FindBranch(BranchID))
        branch->Repaint();
}

void TZamtrelContacterTreeView::StateChanged(TZamtrelEmployee *employee)
{
    const ContactState state = employee->LoginState();
    const ContactState before = employee->m_seenState;
    // The first call for a new employee goes through even if the state is equal, because Placed is
    // not set yet.
    if (state == before && employee->Placed)
        return;
    // Stored before the events fire, so a handler that reports the same user again finds no change
    // and does not count twice.
    employee->m_seenState = state;
    employee->Placed = true; // employees keep the order they were added in
    if (!employee->IsPlaceholder()) {
        // Only crossing the border between online-like and not moves counts and fires these
        // events. A change within either group does neither.
        if (!IsOnlineLike(before) && IsOnlineLike(state)) {
            if (AutoChangeOnlineNumeric) {
                ++OnlineNumeric;
                ShiftCounts(employee->ParentBranch, 1, 0);
            }
            FireViewEvent(OnItemOnline, employee);
        } else if (IsOnlineLike(before) && !IsOnlineLike(state)) {
            if (AutoChangeOnlineNumeric) {
                if (OnlineNumeric > 0)
                    --OnlineNumeric;
                ShiftCounts(employee->ParentBranch, -1, 0);
            }
            FireViewEvent(OnItemOffline, employee);
        }
    }
    // Flashing depends on the Online state itself, not on being online-like, so a change to
    // another state ends it.
    if (state != ContactState::Online)
        employee->StopFlashCaption();
    else if (before != ContactState::Online && FlashCaptionOnOnline) {
        employee->StartFlashCaption();
        FireViewEvent(OnItemFlashCaption, employee);
    }
}

void TZamtrelContacterTreeView::ColorizeExtraPictures(TColor Color)
{
    ColorizeBitmap(BranchClosedButtonPicture, Color);
    ColorizeBitmap(BranchOpenedButtonPicture, Color);
}

void TZamtrelContacterTreeView::ReloadRecords()
{
    BeginUpdate();
    // The names are collected first because handlers may add or remove employees while the records
    // are read. One call per name is enough, as ContactChanged handles all rows of a user.
    QStringList logins;
    for (const auto &employee : m_employees)
        logins << employee->LoginName;
    logins.removeDuplicates();
    for (const QString &login : logins)
        ContactChanged(login);
    EndUpdate();
}

void TZamtrelContacterTreeView::FilesDropped(const QStringList &files)
{
    FireViewEvent(OnDropFiles, this, files);
}

// For a branch Sales with 3 of 12 members on line this gives "Sales(3/12)", or "Sales(12)" when
// ShowOnlineNumber is off. A total of 0 leaves the bare caption.
QString TZamtrelContacterTreeView::BranchText(const TZamtrelBranch *branch) const
{
    if (branch->TotalCount == 0)
        return branch->Caption();
    // Put together by hand: chained arg() would read a "%2" inside the branch's own name as a place for a count.
    const QString total = QString::number(branch->TotalCount);
    if (ShowOnlineNumber)
        return branch->Caption() + u'(' + QString::number(branch->OnlineCount) + u'/' + total + u')';
    return branch->Caption() + u'(' + total + u')';
}

bool TZamtrelContacterTreeView::DoubleHeight(const TZamtrelEmployee *employee) const
{
    return employee && employee == m_selected && !ShowCheckBox;
}

// Empty when hints are off or the employee has no record. For the caption part, leave and busy
// show the user's own message in place of the state name, and blank caption lines are left out.
QString TZamtrelContacterTreeView::HintText(const TZamtrelEmployee *employee, RowPart part) const
{
    if (!employee || !ShowHint)
        return {};
    ContactRecord rec;
    if (!employee->Record(rec))
        return {};
    switch (part) {
    case RowPart::Caption: {
        QString text = HintLoginName(employee->LoginName);
        if (ShowLoginState) {
            const bool leaveLike = rec.LoginState == ContactState::Leave || rec.LoginState == ContactState::Busy;
            text += QString::fromUtf8("（") +
                    (leaveLike ? rec.LeaveMessage : ContactStateName(int(rec.LoginState) % 5)) +
                    QString::fromUtf8("）");
        }
        for (const QString &line : {rec.Caption, rec.SubCaption})
            if (!line.trimmed().isEmpty())
                text += QLatin1String("\r\n") + line;
        return text;
    }
    default:
        return employee->PartHint(part);
    }
}

void TZamtrelContacterTreeView::ShowPendingHint()
{
    TZamtrelEmployee *employee = HotEmployee();
    // Null gives -1 here, so the lookup may come before the test. If rows have shifted since
    // m_hintIndex was noted, the numbers differ and no hint appears beside the wrong row.
    const int row = RowOf(employee);
    if (!employee || row != m_hintIndex)
        return;
    ShowHintText(HintText(employee, employee->HotPart), (row - GetTopIndex()) * ItemHeight, ItemHeight);
}

TZamtrelEmployee *TZamtrelContacterTreeView::HotEmployee() const
{
    return m_hot && !m_hot->IsBranch() ? static_cast<TZamtrelEmployee *>(m_hot) : nullptr;
}

} // namespace zam
