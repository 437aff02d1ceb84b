/*
 * Owns the rows of the contact list and keeps them sorted and counted. A changed record enters
 * through ContactChanged or ReloadRecords and goes to Refresh, which updates the sort key and the
 * online count, fires the state events and moves the row if needed. Between BeginUpdate and
 * EndUpdate, sorting waits for the outermost EndUpdate. m_rows owns the rows while m_byLogin holds
 * plain pointers under lower-case login names, so both must change together. Event handlers may
 * delete rows; m_removals counts deletions so that code holding a row pointer across an event can
 * notice.
 */
#include "controls/contacts/ContacterListView.h"

#include "controls/contacts/RowHintWindow.h"
#include "controls/scrollbar/SkinScrollBar.h"

#include <QScrollBar>

#include <algorithm>

namespace zam {

namespace {
// Online first, then do-not-disturb, busy, away; offline and hidden last.
int StateWeight(ContactState state)
{
    switch (state) {
    case ContactState::Online:
        return 5;
    case ContactState::Mute:
        return 4;
    case ContactState::Busy:
        return 3;
    case ContactState::Leave:
        return 2;
    default:
        return 1;
    }
}
} // namespace

// ---- Items ----

int TZamtrelContacterListItems::Add(const QString &LoginName)
{
    auto row = std::make_unique<TZamtrelContacterListItem>(LoginName, m_view);
    TZamtrelContacterListItem *item = row.get();
    // The row must be in m_rows before Refresh, which looks up its index there to move it to its
    // sorted place.
    m_view->m_rows.push_back(std::move(row));
    m_view->m_byLogin.insert(LoginName.toLower(), item);
    m_view->Refresh(item);
    if (!m_view->m_updating)
        m_view->RowsChanged();
    // During an update the row is still last and EndUpdate may move it, so the index returned then
    // is provisional. Otherwise it is the sorted place, or -1 when a handler deleted the row.
    return m_view->m_updating ? int(m_view->m_rows.size()) - 1 : m_view->IndexOfItem(item);
}

// Index is ignored: the row is appended, and the sort order places it when AdjustPosition is on.
int TZamtrelContacterListItems::Insert(int Index, const QString &S)
{
    Q_UNUSED(Index);
    return Add(S);
}

TZamtrelContacterListItem *TZamtrelContacterListItems::Objects(int i) const
{
    return i >= 0 && i < Count() ? m_view->m_rows[size_t(i)].get() : nullptr;
}

QString TZamtrelContacterListItems::Strings(int i) const
{
    const auto *item = Objects(i);
    return item ? item->LoginName : QString();
}

void TZamtrelContacterListItems::Delete(int i)
{
    if (i < 0 || i >= Count())
        return;
    m_view->RemoveAt(i);
}

void TZamtrelContacterListItems::Clear()
{
    // Goes through RemoveAt so that the online count and m_byLogin stay right; starting at the end
    // leaves no later rows to shift.
    while (Count() > 0)
        m_view->RemoveAt(Count() - 1);
}

int TZamtrelContacterListItems::IndexOf(const QString &LoginName) const
{
    const auto *item = m_view->FindItem(LoginName);
    return item ? m_view->IndexOfItem(item) : -1;
}

void TZamtrelContacterListItems::Move(int From, int To)
{
    auto &rows = m_view->m_rows;
    if (From < 0 || From >= Count() || To < 0 || To >= Count() || From == To)
        return;
    // To is the index in the finished list. With rows A B C D, Move(0, 2) takes out A and gives B
    // C A D. Nothing is sorted here, so a later SortAll can undo the move.
    auto row = std::move(rows[size_t(From)]);
    rows.erase(rows.begin() + From);
    rows.insert(rows.begin() + To, std::move(row));
    m_view->viewport()->update();
}

int TZamtrelContacterListItems::Count() const
{
    return int(m_view->m_rows.size());
}

void TZamtrelContacterListItems::BeginUpdate()
{
    ++m_view->m_updating;
}

void TZamtrelContacterListItems::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored before the counter could go below
    // zero; in nested updates the outermost call does the work.
    if (m_view->m_updating == 0 || --m_view->m_updating > 0)
        return;
    if (m_view->AdjustPosition)
        m_view->SortAll();
    m_view->RowsChanged();
}

// ---- View ----

TZamtrelContacterListView::TZamtrelContacterListView(QWidget *parent)
    : ContactViewBase(false, parent)
{
    resize(200, 300);
    SetSortLocale(QLocale(QLocale::Chinese, QLocale::China));
}

TZamtrelContacterListView::~TZamtrelContacterListView()
{
    m_hintTimer.stop();
    m_rows.clear();
}

void TZamtrelContacterListView::SetSortLocale(const QLocale &locale)
{
    m_collator = QCollator(locale);
    m_collator.setCaseSensitivity(Qt::CaseSensitive);
    // Sort keys made by different collators cannot be compared, so all keys are rebuilt before the
    // sort.
    for (auto &row : m_rows)
        UpdateSortKey(row.get(), nullptr);
    if (AdjustPosition)
        SortAll();
    viewport()->update();
}

void TZamtrelContacterListView::SetStyle(TZamtrelContacterListItemStyle style)
{
    m_style = style;
    RefreshView();
}

TZamtrelContacterListItem *TZamtrelContacterListView::FindItem(const QString &LoginName) const
{
    // The first row added for that user.
    const auto all = m_byLogin.values(LoginName.toLower());
    // values() lists the newest insertion first, so the last entry is the oldest row.
    return all.isEmpty() ? nullptr : all.last();
}

int TZamtrelContacterListView::IndexOfItem(const TZamtrelContacterListItem *item) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].get() == item)
            return int(i);
    return -1;
}

int TZamtrelContacterListView::GetSelCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const auto &r) { return r->Selected; }));
}

void TZamtrelContacterListView::RefreshView()
{
    ContactViewBase::RefreshView();
}

void TZamtrelContacterListView::RowsChanged()
{
    SyncScrollRange();
    viewport()->update();
}

void TZamtrelContacterListView::RemoveAt(int index)
{
    TZamtrelContacterListItem *item = m_rows[size_t(index)].get();
    // Uses the state the row was last counted by, not the record, which may have changed since or
    // be gone.
    if (IsOnlineLike(item->m_seenState))
        --OnlineCount;
    // Rows behind the deleted one move up by one: with row 5 hot, deleting row 2 makes it row 4.
    // The current row below is treated the same way, and the anchor then falls back to it.
    if (m_hotRow == index)
        m_hotRow = -1;
    else if (m_hotRow > index)
        --m_hotRow;
    if (m_hintIndex == index)
        HideHint();
    m_pressRow = -1;
    if (m_current >= index)
        m_current = m_current == index ? -1 : m_current - 1;
    m_anchor = m_current;
    // The pointer leaves the lookup while the row still exists; the erase below destroys the row
    // and its LoginName.
    m_byLogin.remove(item->LoginName.toLower(), item);
    ++m_removals;
    m_rows.erase(m_rows.begin() + index);
    if (!m_updating)
        RowsChanged();
}

void TZamtrelContacterListView::ContactChanged(const QString &LoginName)
{
    // Every row of that user (a list may show one user twice); a handler may remove rows meanwhile.
    const auto all = m_byLogin.values(LoginName.toLower());
    const quint64 removals = m_removals;
    for (TZamtrelContacterListItem *item : all) {
        // all is a copy and may hold pointers to deleted rows. IndexOfItem compares addresses
        // without reading the row, so it can be asked about them.
        if (m_removals != removals && IndexOfItem(item) < 0)
            continue;
        Refresh(item);
    }
}

void TZamtrelContacterListView::UpdateSortKey(TZamtrelContacterListItem *item, const ContactRecord *given)
{
    ContactRecord rec;
    // Refresh hands over the record it has just read to save a second lookup; with a null pointer
    // the record is read here.
    const bool exists = given ? (rec = *given, true) : item->Record(rec);
    const QString caption = exists ? rec.Caption.trimmed() : QString();
    item->m_hasCaption = !caption.isEmpty();
    // Rows without a display name go after every named row of their state, ordered by login name.
    item->m_sortKey = m_collator.sortKey(item->m_hasCaption ? caption : item->LoginName);
    // 0 lies below the lowest StateWeight, so rows without a record sort after the offline ones.
    item->m_weight = exists ? StateWeight(rec.LoginState) : 0;
}

// The state weight decides first, then having a caption, then the key: an online row without a
// caption still comes before a busy row with one. Equal rows give false both ways, as the sort
// algorithms require. Both rows must have been through UpdateSortKey, or there is no key to
// compare.
bool TZamtrelContacterListView::SortsBefore(const TZamtrelContacterListItem *a,
                                            const TZamtrelContacterListItem *b) const
{
    if (a->m_weight != b->m_weight)
        return a->m_weight > b->m_weight;
    if (a->m_hasCaption != b->m_hasCaption)
        return a->m_hasCaption;
    return a->m_sortKey->compare(*b->m_sortKey) < 0;
}

void TZamtrelContacterListView::SortAll()
{
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [this](const auto &a, const auto &b) { return SortsBefore(a.get(), b.get()); });
    // These are indexes, which would now point at other rows. The Selected flags live in the rows
    // and move with them.
    m_hotRow = m_pressRow = m_current = m_anchor = -1;
}

void TZamtrelContacterListView::AdjustItemPosition(TZamtrelContacterListItem *item)
{
    if (!AdjustPosition)
        return;
    item->Placed = true;
    if (m_updating)
        return; // EndUpdate sorts once
    // The row is taken out first, so it is compared with the other rows alone. If those have
    // weights 5, 3, 3, 1 and the names are equal, a row of weight 3 goes in at index 3.
    const int from = IndexOfItem(item);
    auto row = std::move(m_rows[size_t(from)]);
    m_rows.erase(m_rows.begin() + from);
    // After every row it does not sort before: equal names keep their order of arrival.
    const auto pos = std::upper_bound(m_rows.begin(), m_rows.end(), item,
                                      [this](const auto *x, const auto &y) { return SortsBefore(x, y.get()); });
    // Worked out before the insert, which invalidates pos.
    const int to = int(pos - m_rows.begin());
    m_rows.insert(pos, std::move(row));
    if (from != to) {
        m_hotRow = m_pressRow = m_current = m_anchor = -1;
        viewport()->update();
    }
}

void TZamtrelContacterListView::Refresh(TZamtrelContacterListItem *item)
{
    ContactRecord rec;
    const bool exists = item->Record(rec);
    const ContactState state = exists ? rec.LoginState : ContactState::Offline;
    const bool hadCaption = item->m_hasCaption;
    const int oldWeight = item->m_weight;
    const std::optional<QCollatorSortKey> oldKey = item->m_sortKey;
    UpdateSortKey(item, exists ? &rec : nullptr);
    const bool keyChanged = !oldKey || hadCaption != item->m_hasCaption || oldKey->compare(*item->m_sortKey) != 0 ||
                            oldWeight != item->m_weight;

    const ContactState before = item->m_seenState;
    // Stored before the events fire, so a handler that triggers another Refresh of this row meets
    // the new state, and the change is not counted or announced twice.
    item->m_seenState = state;
    const quint64 removals = m_removals;
    if (!IsOnlineLike(before) && IsOnlineLike(state)) {
        ++OnlineCount;
        FireViewEvent(OnItemOnline, item);
    } else if (IsOnlineLike(before) && !IsOnlineLike(state)) {
        --OnlineCount;
        FireViewEvent(OnItemOffline, item);
    }
    // The row may be gone when a handler deleted it.
    if (m_removals != removals && IndexOfItem(item) < 0)
        return;
    if (state != ContactState::Online)
        item->StopFlashCaption();
    if (!item->Placed || keyChanged)
        AdjustItemPosition(item);
    // A new row starts with m_seenState Offline, so adding a user who is Online counts as a change
    // and flashes. The test is for Online itself, so a change from Busy to Online flashes too.
    if (state == ContactState::Online && before != ContactState::Online && FlashCaptionOnOnline && exists) {
        item->StartFlashCaption();
        FireViewEvent(OnItemFlashCaption, item);
    }
    if (!m_updating) // EndUpdate repaints everything once
        item->Repaint();
}

void TZamtrelContacterListView::ReloadRecords()
{
    if (m_rows.empty())
        return;
    Items.BeginUpdate();
    // Loops over a copy, because handlers called from Refresh may delete rows and change m_rows.
    // The surrounding update leaves one sort for the end.
    std::vector<TZamtrelContacterListItem *> rows;
    for (const auto &row : m_rows)
        rows.push_back(row.get());
    const quint64 removals = m_removals;
    for (TZamtrelContacterListItem *item : rows)
        if (m_removals == removals || IndexOfItem(item) >= 0)
            Refresh(item);
    Items.EndUpdate();
}

void TZamtrelContacterListView::FilesDropped(const QStringList &files)
{
    FireViewEvent(OnDropFiles, this, files);
}

QRect TZamtrelContacterListView::ItemRect(int index) const
{
    const int h = ItemHeight();
    return QRect(0, (index - GetTopIndex()) * h, viewport()->width(), h);
}

int TZamtrelContacterListView::ItemAt(const QPoint &pos) const
{
    // A negative y has to be refused here, because integer division rounds towards zero: -5 / 40
    // is 0 and would hit the top row.
    if (pos.y() < 0 || pos.x() < 0 || pos.x() >= viewport()->width())
        return -1;
    const int index = GetTopIndex() + pos.y() / ItemHeight();
    if (index < 0 || index >= int(m_rows.size()) || !m_rows[size_t(index)]->Exists())
        return -1;
    return index;
}

RowRects TZamtrelContacterListView::ItemRects(int index) const
{
    const auto *item = Items.Objects(index);
    ContactRecord rec;
    if (!item || !item->Record(rec))
        return {};
    return LayoutRow(*item, rec, viewport()->width());
}

QString TZamtrelContacterListView::HintText(const TZamtrelContacterListItem *item, RowPart part) const
{
    if (!item || !ShowHint || item->ShowDetails == 0)
        return {};
    ContactRecord rec;
    if (!item->Record(rec))
        return {};
    switch (part) {
    case RowPart::HeadImage:
        // As a button, the head image shows the same contact description as the caption; otherwise
        // it has its own part hint.
        if (!ShowHeadImageButton)
            return item->PartHint(RowPart::HeadImage);
        [[fallthrough]];
    case RowPart::Caption: {
        const int state = int(rec.LoginState) % 5; // hidden reads as offline
        const QString stateText = rec.LoginState == ContactState::Leave ? rec.LeaveMessage : ContactStateName(state);
        QString text = HintLoginName(item->LoginName) + QString::fromUtf8("（") + stateText + QString::fromUtf8("）");
        // Blank lines are left out, so a contact without a SubCaption gets no empty line at the
        // end.
        for (const QString &line : {rec.Caption, item->HintLine, rec.SubCaption})
            if (!line.trimmed().isEmpty())
                text += QLatin1String("\r\n") + line;
        return text;
    }
    default:
        return item->PartHint(part);
    }
}

void TZamtrelContacterListView::ShowPendingHint()
{
    // Only when the pointer is still over the row the hint was armed for.
    if (m_hintIndex < 0 || m_hotRow != m_hintIndex || m_hintIndex >= int(m_rows.size()))
        return;
    auto *item = m_rows[size_t(m_hintIndex)].get();
    // Reads the part that is hot now, which may differ from the one under the pointer when the
    // hint was armed.
    QString text = HintText(item, item->HotPart);
    FireViewEvent(OnItemShowHint, this, item, text);
    ShowHintText(text, ItemRect(m_hintIndex).top(), ItemHeight());
}

} // namespace zam
