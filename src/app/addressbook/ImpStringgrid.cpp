/*
 * A table whose cells are edited by the settings of their column: the delegate looks these up in
 * m_columns when an editor opens, then carries the text between cell and editor. SetColCount keeps
 * m_columns and the table's own column count equal, and the other methods rely on that. Cell text
 * goes through SetCell, which makes missing items and aligns them, both for the row that Tab
 * appends and for the mapping rows that SetFields builds.
 */
#include "app/addressbook/ImpStringgrid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace zam::app {

namespace {

// The editor of a cell, by the style of its column.
class ColumnDelegate : public QStyledItemDelegate
{
public:
    // The grid is also the parent and so deletes the delegate, which keeps m_grid valid for the
    // delegate's life.
    explicit ColumnDelegate(TImpStringgrid *grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Column() throws for an index past m_columns, so such a column gets the standard editor
        // instead.
        if (index.column() >= m_grid->ColCount())
            return QStyledItemDelegate::createEditor(parent, option, index);
        TImpColumn &c = m_grid->Column(index.column());
        if (c.ReadOnly)
            return nullptr;
        if (c.ButtonStyle == TImpColumnButtonStyle::cbsPicklist) {
            // A copy, so OnPicklistDropdown can change the choices for this one opening without
            // touching the column's own PickList.
            QStringList items = c.PickList;
            if (m_grid->OnPicklistDropdown)
                m_grid->OnPicklistDropdown(m_grid, index.column(), index.row(), items);
            auto *box = new QComboBox(parent);
            box->addItems(items);
            box->setMaxVisibleItems(int(std::max(1u, c.DropDownRows)));
            // A choice counts at once, as a pick from a drop-down list does.
            QObject::connect(box, &QComboBox::activated, box, [this, box] {
                // createEditor is const, so the captured this is too, while emitting a signal
                // needs a non-const object. commitData makes the view call setModelData at once
                // instead of when the editor closes.
                auto *self = const_cast<ColumnDelegate *>(this);
                emit self->commitData(box);
            });
            return box;
        }
        if (c.ButtonStyle == TImpColumnButtonStyle::cbsEllipsis) {
            auto *holder = new QWidget(parent);
            auto *l = new QHBoxLayout(holder);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(0);
            auto *edit = new QLineEdit(holder);
            // setEditorData and setModelData find the line edit by this name; without it they
            // would treat the holder as a standard editor.
            edit->setObjectName(QStringLiteral("edit"));
            auto *button = new QToolButton(holder);
            button->setText(QStringLiteral("..."));
            l->addWidget(edit, 1);
            l->addWidget(button);
            // Focus given to the holder goes on to the line edit, so typing works as soon as the
            // editor opens.
            holder->setFocusProxy(edit);
            const int col = index.column(), row = index.row();
            QPointer<TImpStringgrid> grid(m_grid);
            QObject::connect(button, &QToolButton::clicked, holder, [grid, col, row] {
                if (grid && grid->OnElippsisclicked)
                    grid->OnElippsisclicked(grid, col, row);
            });
            return holder;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            // findText gives -1 for a text that is not among the choices, leaving the box without
            // a selection; setModelData then writes nothing and the cell keeps its text.
            box->setCurrentIndex(box->findText(text));
            box->showPopup();
            return;
        }
        if (auto *edit = editor->findChild<QLineEdit *>(QStringLiteral("edit"))) {
            edit->setText(text);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            if (box->currentIndex() >= 0)
                model->setData(index, box->currentText(), Qt::EditRole);
            return;
        }
        if (auto *edit = editor->findChild<QLineEdit *>(QStringLiteral("edit"))) {
            model->setData(index, edit->text(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TImpStringgrid *m_grid;
};

} // namespace

TImpStringgrid::TImpStringgrid(QWidget *parent)
    : QTableWidget(parent)
{
    setObjectName(QStringLiteral("strGridEditMapping"));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
    // The header's own minimum could otherwise keep rows taller than DefaultRowHeight, the height
    // AppendRow reckons with.
    verticalHeader()->setMinimumSectionSize(DefaultRowHeight);
    horizontalHeader()->setDefaultSectionSize(150);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setItemDelegate(new ColumnDelegate(this));
    SetColCount(5);
}

void TImpStringgrid::SetColCount(int count)
{
    count = std::max(0, count);
    if (count == ColCount())
        return;
    // Columns that remain keep their settings and added ones start with the defaults; a negative
    // count has become 0 by now.
    m_columns.resize(size_t(count));
    setColumnCount(count);
    ApplyColumns();
}

// Column() hands out a reference, so a changed Title shows only after this call. The edit style is
// read when an editor opens and the alignment when SetCell writes, so neither needs it.
void TImpStringgrid::ApplyColumns()
{
    QStringList titles;
    for (const TImpColumn &c : m_columns)
        titles << c.Title;
    setHorizontalHeaderLabels(titles);
}

QString TImpStringgrid::Cell(int col, int row) const
{
    const QTableWidgetItem *i = item(row, col);
    return i ? i->text() : QString();
}

void TImpStringgrid::SetCell(int col, int row, const QString &text)
{
    // Writing past the last row or column is ignored and does not enlarge the table.
    if (row >= rowCount() || col >= columnCount())
        return;
    auto *i = item(row, col);
    if (!i) {
        i = new QTableWidgetItem;
        setItem(row, col, i);
    }
    i->setText(text);
    if (col < ColCount())
        i->setTextAlignment(m_columns[size_t(col)].Alignment | Qt::AlignVCenter);
}

void TImpStringgrid::AppendRow()
{
    // Told once when the rows stop fitting, and again only after they fitted once more.
    if ((rowCount() + 1) * (DefaultRowHeight + GridLineWidth) > height()) {
        // With 19 pixels a row and a height of 200, the tenth row (190) still fits and the
        // eleventh (209) brings the call; m_tooMuch then keeps it from being repeated for the
        // twelfth.
        if (!m_tooMuch && OnTooMuchrows)
            OnTooMuchrows(this);
        m_tooMuch = true;
    } else {
        m_tooMuch = false;
    }
    const int row = rowCount();
    setRowCount(row + 1);
    if (OnNewRow)
        OnNewRow(this);
    for (int c = 0; c < columnCount(); ++c)
        SetCell(c, row, QString());
}

void TImpStringgrid::keyPressEvent(QKeyEvent *event)
{
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && !(event->modifiers() & Qt::AltModifier)) {
        // Shift+Tab moves on as Tab does.
        if (currentColumn() == columnCount() - 1 && currentRow() == rowCount() - 1)
            AppendRow();
        // After AppendRow the last cell has a row below it: with 2 columns and 4 rows, Tab in row
        // 3, column 1 adds row 4, next is 2, and the current cell becomes row 4, column 0.
        const int next = currentColumn() + 1;
        if (next < columnCount())
            setCurrentCell(currentRow(), next);
        else if (currentRow() + 1 < rowCount())
            setCurrentCell(currentRow() + 1, 0);
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void TImpStringgrid::SetFields(const QStringList &sourceFields, const std::vector<int> &targets,
                               const QStringList &targetNames)
{
    // A new file replaces the rows of the one before.
    setRowCount(0);
    setRowCount(int(sourceFields.size()));
    for (int i = 0; i < sourceFields.size(); ++i) {
        SetCell(0, i, sourceFields[i]);
        // SetCell has just made the item; clearing its flag keeps the source name fixed whatever
        // the column's ReadOnly says.
        if (QTableWidgetItem *it = item(i, 0))
            it->setFlags(it->flags() & ~Qt::ItemIsEditable);
        const int t = i < int(targets.size()) ? targets[size_t(i)] : -1;
        // A field without a target gets -1, which value() answers with its default, the last name:
        // for three fields and targets {0, 3}, the third row shows the last of targetNames.
        SetCell(1, i, targetNames.value(t, targetNames.value(targetNames.size() - 1)));
    }
}

} // namespace zam::app
