#pragma once

// A text grid whose columns carry their own title, alignment, read-only flag and edit style: a drop-down pick list,
// an ellipsis button, or plain text. Tab in the last cell adds a row (telling once when the rows no longer fit),
// Shift+Tab moves on like Tab. The import window's field-mapping table is one: source fields in column 0, the
// target chosen from column 1's pick list.

#include <QStringList>
#include <QTableWidget>

#include <functional>
#include <vector>

namespace zam::app {

enum class TImpColumnButtonStyle { cbsPicklist, cbsEllipsis, cbsNone };

struct TImpColumn
{
    QString Title;
    Qt::Alignment Alignment = Qt::AlignLeft;
    TImpColumnButtonStyle ButtonStyle = TImpColumnButtonStyle::cbsNone;
    QStringList PickList;
    unsigned DropDownRows = 7;
    bool ReadOnly = false;
};

class TImpStringgrid : public QTableWidget
{
    Q_OBJECT
public:
    static constexpr int DefaultRowHeight = 18;
    static constexpr int GridLineWidth = 1;

    explicit TImpStringgrid(QWidget *parent = nullptr);

    int ColCount() const { return int(m_columns.size()); }
    // Adds columns at the end or removes them from the end; the columns' settings follow.
    void SetColCount(int count);
    TImpColumn &Column(int index) { return m_columns.at(size_t(index)); }
    // Applies the columns' titles and widths after they changed.
    void ApplyColumns();

    // The cell's text ("" for an empty cell).
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString &text);

    std::function<void(QObject *Sender)> OnTooMuchrows, OnNewRow;
    std::function<void(QObject *Sender, int Col, int Row)> OnElippsisclicked;
    std::function<void(QObject *Sender, int Col, int Row, QStringList &Picklist)> OnPicklistDropdown;

    // What Tab in the last cell does: one empty row more, and the events.
    void AppendRow();

    // The mapping table's use: one row per source field with its target.
    void SetFields(const QStringList &sourceFields, const std::vector<int> &targets, const QStringList &targetNames);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::vector<TImpColumn> m_columns;
    bool m_tooMuch = false;
};

} // namespace zam::app
