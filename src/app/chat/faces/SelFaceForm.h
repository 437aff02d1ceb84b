#pragma once

// The face picker: the small borderless pop-up under a chat window's face button. It shows one category's faces as a
// grid of 12 x 6 cells a page, with category tabs, paging buttons, a large preview and a name hint for the face under
// the mouse; a click hands the face to whoever opened the picker. One picker serves the whole program; it hides when
// it loses focus and is rebuilt from the face list after every change (ReloadCategories).

#include "app/chat/faces/FaceBook.h"
#include "gfx/ISkinColorTarget.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QMovie;
class QTabBar;
class QToolButton;

namespace zam {
class TSingleBorderHintWindow;
}

namespace zam::app::faces {

class IFaceStore;

inline constexpr int PickerColumns = 12;
inline constexpr int PickerRows = 6;
inline constexpr int PickerCellSize = 32;
inline constexpr int FacesPerPage = PickerColumns * PickerRows;

// The cell under a point of the grid (-1 outside), the 28 x 28 square of a cell, the number of pages for n faces.
int PickerCellAt(QPoint pos);
QRect PickerCellSquare(int cell);
int PickerPageCount(int faceCount);

class TFaceGrid;

class TSelFaceForm : public QWidget, public ISkinColorTarget
{
    Q_OBJECT
    Q_INTERFACES(zam::ISkinColorTarget)

public:
    using FacePicked = std::function<void(const QString &fileName, int faceIndex)>;

    TSelFaceForm(IFaceStore &store, std::function<void()> openManager, QWidget *parent = nullptr);
    ~TSelFaceForm() override;

    // Who gets the next picked face (the chat window that opens the picker).
    void SetTarget(FacePicked target) { m_target = std::move(target); }
    // Shows the picker with its top-left corner at a global point.
    void Popup(const QPoint &globalPos);

    void ReloadCategories();
    void SetUIColor(TColor color);
    void ChangeSkinColor(TColor color) override { SetUIColor(color); }

    // The state a user sees; tests read it.
    int Page() const { return m_page; }
    int PageCount() const { return m_pageCount; }
    QString Category() const { return m_category; }
    QString PageText() const;
    int HighlightedCell() const { return m_highlighted; }
    bool PreviewShown() const;
    QPoint PreviewPos() const;
    QString PreviewFile() const { return m_previewFile; }
    QString PendingHint() const;
    QStringList Tabs() const;
    bool CanGoPrev() const;
    bool CanGoNext() const;
    // The face index (into the face list) of a cell of the current page, or -1.
    int FaceAtCell(int cell) const;

    void SelectTab(int index);
    void GoFirst();
    void GoPrev();
    void GoNext();
    void GoLast();
    // What the mouse does over the grid, in grid coordinates.
    void PointAt(QPoint gridPos);
    void LeaveGrid();
    void ClickAt(QPoint gridPos);
    // Shows the hint now instead of after 300 ms.
    void ShowHintNow();

    QWidget *Grid() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class TFaceGrid;
    const QList<int> &currentFaces() const;
    void drawPage();
    void showPreview(int cell, int faceIndex);
    void hidePreview();
    void showHint();

    IFaceStore &m_store;
    std::function<void()> m_openManager;
    FacePicked m_target;
    TFaceBook m_book;
    QList<TFaceCategory> m_categories;
    int m_page = 1;
    int m_pageCount = 0;
    QString m_category;
    int m_highlighted = -1;
    TColor m_borderPen = 0;
    TColor m_borderBrush = 0;
    TFaceGrid *m_grid = nullptr;
    QTabBar *m_tabs = nullptr;
    QLabel *m_lblPage = nullptr;
    QToolButton *m_first = nullptr, *m_prev = nullptr, *m_next = nullptr, *m_last = nullptr;
    QToolButton *m_manager = nullptr;
    QWidget *m_preview = nullptr;
    QLabel *m_previewImage = nullptr;
    QMovie *m_movie = nullptr;
    QString m_previewFile;
    zam::TSingleBorderHintWindow *m_hint = nullptr;
    QTimer m_hitTimer;
};

} // namespace zam::app::faces
