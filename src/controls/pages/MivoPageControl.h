#pragma once

#include "gfx/TColor.h"

#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>

class QStackedWidget;

namespace zam {

class TZamtrelHoverImage;
class TSingleBorderHintWindow;

// Pages with a tab strip drawn from pictures: one picture per tab with the page's caption (or icon) on it, a
// background picture behind the strip, and two scroll buttons when not all tabs fit. The pages live on a
// QStackedWidget inside a frame in BorderColor. A click on a tab asks OnTabChanging before the page changes.
//
// Tabs overlap by OverlapHeight; a release on a tab's transparent lower corner belongs to the next tab underneath.
class TMivoPageControl : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString CopyRight READ CopyRight)

public:
    enum TTabPosition { tpTop, tpLeft };
    using TabChangingEvent = std::function<void(QObject *Sender, int NewIndex, bool &AllowChanged)>;

    explicit TMivoPageControl(QWidget *parent = nullptr);
    ~TMivoPageControl() override;

    QString CopyRight() const { return {}; }

    // Pages: the control takes the widget.
    int AddPage(QWidget *page, const QString &caption, const QImage &icon = {});
    void RemovePage(int index);
    int PageCount() const { return int(m_pages.size()); }
    QWidget *Page(int index) const;
    QString PageCaption(int index) const;
    int ActivePageIndex() const { return m_active; }
    // Changes the page (no OnTabChanging: only a user's click asks) and restyles the tabs.
    void SetActivePageIndex(int Index);

    TTabPosition TabPosition() const { return m_tabPosition; }
    void SetTabPosition(TTabPosition Value);
    TColor BorderColor() const { return m_borderColor; }
    virtual void SetBorderColor(TColor Value);
    TColor BackColor() const { return m_backColor; }
    void SetBackColor(TColor Value);
    int OverlapHeight() const { return m_overlapHeight; }
    void SetOverlapHeight(int Value);
    bool ButtonImageTransparent() const { return m_buttonImageTransparent; }
    void SetButtonImageTransparent(bool Value);

    enum PictureSlot {
        TabPictureNormal,
        TabPictureEnter,
        TabPictureActive,
        TabPictureBack,
        ScrollUPPictureDisabled,
        ScrollUPPictureNormal,
        ScrollUPPictureHover,
        ScrollDownPictureDisabled,
        ScrollDownPictureNormal,
        ScrollDownPictureHover,
        PictureSlotCount
    };
    QImage Picture(PictureSlot slot) const { return m_pictures[slot]; }
    void SetPicture(PictureSlot slot, const QImage &picture);

    // The first tab shown, how many tabs fit, and where a tab is (empty when hidden).
    int TopIndex() const { return m_topIndex; }
    int Capacity() const { return m_capacity; }
    QRect TabRect(int index) const;
    QRect PageRect() const;
    bool ScrollButtonsShown() const;
    TZamtrelHoverImage *ScrollUpButton() const { return m_scrollUp; }
    TZamtrelHoverImage *ScrollDownButton() const { return m_scrollDown; }
    int HoveredTab() const { return m_hovered; }

    virtual void ChangeSkinColor(TColor Color);

    TabChangingEvent OnTabChanging;

protected:
    // The work-area variant: tabs in a left column without labels, a hint instead, a button under the column.
    TMivoPageControl(QWidget *parent, bool columnVariant);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

    // Re-lays out the strip and the pages.
    void Relayout();
    QRect stripRect() const;
    int columnReserve() const; // rows under the column kept for the variant's own button
    int tabAt(const QPoint &pos) const;
    virtual void tabHovered(int index, const QPoint &globalPos);
    virtual void paintTabContent(QPainter &p, int index, const QRect &tab, bool pressed);

    bool m_column = false;

private:
    struct PageEntry
    {
        QWidget *widget = nullptr;
        QString caption;
        QImage icon;
    };
    void updateScrollButtons();
    void scrollBy(int delta);
    int releaseTarget(int tab, const QPoint &pos) const;

    QStackedWidget *m_stack = nullptr;
    QList<PageEntry> m_pages;
    int m_active = -1;
    int m_topIndex = 0;
    int m_capacity = 0;
    TTabPosition m_tabPosition = tpTop;
    TColor m_borderColor = 0xCFA882;
    TColor m_backColor = clWindow;
    int m_overlapHeight = 0;
    bool m_buttonImageTransparent = true;
    QImage m_pictures[PictureSlotCount];
    TZamtrelHoverImage *m_scrollUp = nullptr;
    TZamtrelHoverImage *m_scrollDown = nullptr;
    int m_hovered = -1;
    int m_pressed = -1;
};

} // namespace zam
