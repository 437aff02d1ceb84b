#pragma once

#include "controls/contacts/Pacer.h"
#include "controls/scrollbar/ScrollBarPictures.h"

#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <functional>

namespace zam {

// The scroll bar the contact views show instead of the native one: assembled from the skin's pictures, it reads and
// drives the view's own (hidden) QScrollBar, whose value is the first visible row. The list variant scrolls in
// whole rows while dragging and repeats every 50 ms; the tree variant follows the thumb directly, repeats every
// 30 ms and shows a grip on the thumb.
class TSkinScrollBar : public QWidget
{
public:
    enum class Variant { List, Tree };

    // What the layout needs from the owning view at the moment it runs.
    struct Metrics
    {
        int RowCount = 0;   // rows that can be scrolled through
        int ItemHeight = 1; // pixels per row
        int ViewHeight = 0; // height of the view
    };

    TSkinScrollBar(Variant variant, QScrollBar *target, const ScrollBarPictures *pictures, QWidget *parent);

    std::function<Metrics()> GetMetrics;
    // Called when the layout changed the bar's width, so the view can give the rest to its rows.
    std::function<void(int)> OnWidthChanged;

    // Recomputes the layout; does nothing while the thumb is dragged or a layout runs.
    void UpdateScrollBar();

    bool PicturesLoaded = false;
    int ContentHeight = 0, TrackLength = 0, ThumbTravel = 0;
    bool ButtonPressed = false, ThumbDragging = false, Updating = false;
    int DragStartY = 0, DragDelta = 0;

    int BarWidth() const { return m_width; }
    bool ThumbVisible() const { return m_thumbVisible; }
    // Piece rectangles in bar coordinates (empty when hidden).
    QRect TopButtonRect() const;
    QRect BottomButtonRect() const;
    QRect ThumbRect() const; // top, middle and bottom pieces together
    int ThumbTopY() const { return m_thumbTop; }
    ScrollBarPictures::State StateOf(ScrollBarPictures::Piece piece) const;

    Pacer &RepeatClock() { return m_repeat; }
    int RepeatPassMs() const { return m_variant == Variant::List ? 50 : 30; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    enum class Part { None, Top, Bottom, Thumb, Track };
    Part partAt(const QPoint &p) const;
    void repeatPass();
    void dragTo(int y);
    int pieceHeight(ScrollBarPictures::Piece piece) const;
    int pieceWidth(ScrollBarPictures::Piece piece) const;
    void setWidth(int w);

    Variant m_variant;
    QPointer<QScrollBar> m_target;
    const ScrollBarPictures *m_pictures;
    Pacer m_repeat;
    int m_pass = 0;
    Part m_hover = Part::None;
    Part m_pressed = Part::None;
    int m_pressY = 0;
    int m_width = 0;
    bool m_thumbVisible = false;
    int m_thumbTop = 0, m_middleHeight = 0;
};

} // namespace zam
