/*
 * Lays out, paints and hit-tests a strip of picture tabs and switches the stacked pages beside it.
 * Relayout derives the page area, the capacity and the scroll state from the picture sizes, the
 * page count and the control's size, so a change to one of these has to pass through it. TabRect
 * turns m_topIndex and m_capacity into a rectangle that painting and mouse handling share; a tab
 * outside that window gets an empty one. A click runs from the press through releaseTarget and
 * OnTabChanging to SetActivePageIndex. Index -1 stands for no tab in m_active, m_hovered and
 * m_pressed.
 */
#include "controls/pages/MivoPageControl.h"

#include "controls/buttons/ButtonState.h"
#include "controls/buttons/ZamtrelHoverImage.h"
#include "gfx/SkinColor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>

namespace zam {

TMivoPageControl::TMivoPageControl(QWidget *parent)
    : TMivoPageControl(parent, false)
{
}

TMivoPageControl::TMivoPageControl(QWidget *parent, bool columnVariant)
    : QWidget(parent)
    , m_column(columnVariant)
{
    if (columnVariant)
        m_tabPosition = tpLeft;
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    m_stack = new QStackedWidget(this);
    m_scrollUp = new TZamtrelHoverImage(this);
    m_scrollUp->SetTag(-1);
    m_scrollDown = new TZamtrelHoverImage(this);
    m_scrollDown->SetTag(0);
    for (TZamtrelHoverImage *b : {m_scrollUp, m_scrollDown}) {
        b->SetTransparent(true);
        b->hide();
    }
    // scrollBy may step past either end; Relayout brings m_topIndex back into range.
    m_scrollUp->OnClick = [this](QObject *) { scrollBy(-1); };
    m_scrollDown->OnClick = [this](QObject *) { scrollBy(1); };
    resize(300, 200);
}

TMivoPageControl::~TMivoPageControl() = default;

int TMivoPageControl::AddPage(QWidget *page, const QString &caption, const QImage &icon)
{
    m_pages.append({page, caption, icon});
    m_stack->addWidget(page);
    // The first page becomes active at once, without asking OnTabChanging.
    if (m_active < 0)
        SetActivePageIndex(0);
    Relayout();
    return int(m_pages.size()) - 1;
}

// Deletes the page widget and keeps the same page active where it can. With four pages and page 2
// active, removing page 0 makes the active index 1, still the same page. Removing the active page
// hands over to the one after it, or to the one before it if it was the last.
void TMivoPageControl::RemovePage(int index)
{
    if (index < 0 || index >= m_pages.size())
        return;
    QWidget *w = m_pages.takeAt(index).widget;
    // QStackedWidget::removeWidget only takes the widget out of the stack, so the delete is still
    // needed.
    m_stack->removeWidget(w);
    delete w;
    if (m_pages.isEmpty())
        m_active = -1;
    else if (m_active >= m_pages.size() || m_active > index)
        m_active = qMax(0, m_active - 1);
    // The stack picks a current widget of its own on removal; this brings it back in line with
    // m_active.
    if (m_active >= 0)
        m_stack->setCurrentWidget(m_pages[m_active].widget);
    Relayout();
}

QWidget *TMivoPageControl::Page(int index) const
{
    return index >= 0 && index < m_pages.size() ? m_pages[index].widget : nullptr;
}

QString TMivoPageControl::PageCaption(int index) const
{
    return index >= 0 && index < m_pages.size() ? m_pages[index].caption : QString();
}

void TMivoPageControl::SetActivePageIndex(int Index)
{
    if (Index < 0 || Index >= m_pages.size())
        return;
    m_active = Index;
    m_stack->setCurrentWidget(m_pages[Index].widget);
    update();
}

void TMivoPageControl::SetTabPosition(TTabPosition Value)
{
    if (m_column)
        return; // the work area's tabs are always a column
    m_tabPosition = Value;
    Relayout();
}

void TMivoPageControl::SetBorderColor(TColor Value)
{
    m_borderColor = Value;
    update();
}

// Only the strip is filled with this colour, so a repaint is enough and no layout is needed.
void TMivoPageControl::SetBackColor(TColor Value)
{
    m_backColor = Value;
    update();
}

void TMivoPageControl::SetOverlapHeight(int Value)
{
    m_overlapHeight = qMax(0, Value);
    Relayout();
}

void TMivoPageControl::SetButtonImageTransparent(bool Value)
{
    m_buttonImageTransparent = Value;
    Relayout();
}

void TMivoPageControl::SetPicture(PictureSlot slot, const QImage &picture)
{
    m_pictures[slot] = picture;
    // The hover picture is not measured by the layout and is read at paint time. The normal and
    // active tab pictures decide the geometry, and the scroll pictures have to reach the buttons.
    if (slot != TabPictureEnter)
        Relayout();
}

// Recolours the stored colour and pictures themselves. No originals are kept, so a second call
// starts from the result of the first.
void TMivoPageControl::ChangeSkinColor(TColor Color)
{
    m_borderColor = ColorizeColor(m_borderColor, Color);
    for (int i = 0; i < PictureSlotCount; ++i)
        ColorizePicture(m_pictures[i], Color);
    Relayout();
}

QRect TMivoPageControl::stripRect() const
{
    const QImage &tab = m_pictures[TabPictureNormal];
    if (m_tabPosition == tpTop)
        return {0, 0, width(), tab.height() + 1};
    // The last row stays out of the strip; the column variant draws its separator there.
    return {0, 0, tab.width() + 1, height() - 1};
}

// With tabs 40 high this gives 42 rows. The column then has height() - 43 rows, which ends it one
// row above the variant's button at height() - 42.
int TMivoPageControl::columnReserve() const
{
    // The work area keeps a separator and the tab-management button under its column.
    return m_column ? m_pictures[TabPictureNormal].height() + 2 : 0;
}

QRect TMivoPageControl::PageRect() const
{
    const int TW = m_pictures[TabPictureNormal].width(), TH = m_pictures[TabPictureNormal].height();
    const int W = width(), H = height();
    // With no tabs to show, the page fills the control except for the one-pixel frame. paintEvent
    // tests the same three conditions for its frame, so the two must change together.
    if (m_pages.isEmpty() || TW == 0 || m_pictures[TabPictureActive].width() == 0)
        return rect().adjusted(1, 1, -1, -1);
    // Built from two corner points, both inclusive: at width 300 the page ends at column 298 and
    // leaves 299 to the frame.
    if (m_tabPosition == tpTop)
        return QRect(QPoint(1, TH), QPoint(W - 2, H - 2));
    return QRect(QPoint(TW + (m_column ? 2 : 3), 0), QPoint(W - 3, H - 3));
}

// isVisible is also false while the control itself is not on screen.
bool TMivoPageControl::ScrollButtonsShown() const
{
    return m_scrollUp->isVisible();
}

// Call this after changing pages, pictures, overlap or orientation. It first works out the
// capacity without scroll buttons; if not all tabs fit, it places the buttons and computes a
// smaller capacity from the space before them. Then it pulls m_topIndex into range.
void TMivoPageControl::Relayout()
{
    m_stack->setGeometry(PageRect());
    const int TW = m_pictures[TabPictureNormal].width(), TH = m_pictures[TabPictureNormal].height();
    const int count = int(m_pages.size());
    const QRect strip = stripRect();
    const int reserve = columnReserve();
    // A capacity of 0 makes every TabRect empty, so nothing is drawn or hit as a tab.
    if (TW <= 0 || TH <= 0) {
        // Without a tab picture there is no strip to lay out.
        m_capacity = 0;
        m_scrollUp->hide();
        m_scrollDown->hide();
        update();
        return;
    }
    const int step = m_tabPosition == tpTop ? TW : TH;
    const int length = m_tabPosition == tpTop ? strip.width() : strip.height() - reserve;
    // One tab length is kept free at the end of the strip. At width 300 with tabs 60 wide and no
    // overlap, (300 - 60) / 60 gives 4 tabs, so a fifth page calls for the scroll buttons.
    m_capacity = qMax(0, (length - step - m_overlapHeight) / step);
    const QImage &up = m_pictures[ScrollUPPictureNormal], &down = m_pictures[ScrollDownPictureNormal];
    bool showButtons = count > m_capacity;
    if (showButtons) {
        if (m_tabPosition == tpTop) {
            const int y = (TH - up.height()) / 2;
            // Continuing that case with buttons 16 wide: upX is 300 - 60 - 16 - 16 - 4 = 204, and
            // the capacity drops to 204 / 60 = 3.
            const int upX = strip.width() - TW - up.width() - down.width() - 4;
            m_scrollUp->move(upX, y);
            m_scrollDown->move(strip.width() - TW - up.width() - 2, y);
            if (y < 1)
                showButtons = false;
            else
                m_capacity = qMax(0, (upX - m_overlapHeight) / TW);
        } else {
            const int upY = strip.height() - reserve - TH - up.height() - down.height() - 4;
            m_scrollUp->move((TW - up.width()) / 2, upY);
            m_scrollDown->move((TW - down.width()) / 2, strip.height() - reserve - TH - down.height() - 2);
            // When the column is too short for the buttons they stay hidden and the first capacity
            // stands.
            if (upY < 1)
                showButtons = false;
            else
                m_capacity = qMax(0, (upY - m_overlapHeight) / TH);
        }
    }
    m_scrollUp->setVisible(showButtons);
    m_scrollDown->setVisible(showButtons);
    // Keeps the last tabs at the end of the strip: 5 pages with a capacity of 3 allow a top index
    // of at most 2. This also corrects the index after pages are removed or the control grows.
    m_topIndex = qMax(0, qMin(m_topIndex, count - m_capacity));
    if (!showButtons && count <= m_capacity)
        m_topIndex = 0;
    updateScrollButtons();
    update();
}

void TMivoPageControl::updateScrollButtons()
{
    const int count = int(m_pages.size());
    const bool canUp = m_topIndex > 0;
    // The number of tabs hidden past the end; zero or less means that there is nothing to scroll
    // to.
    const int below = count - m_topIndex - m_capacity;
    auto style = [](TZamtrelHoverImage *b, bool enabled, const QImage &normal, const QImage &hover,
                    const QImage &disabled, const QString &hint) {
        b->SetPicture(enabled ? normal : disabled);
        b->setToolTip(enabled ? hint : QString());
        b->setEnabled(enabled);
        if (enabled) {
            // The handlers hold their own copies of the pictures, so they have to be set again
            // whenever a scroll picture changes. SetPicture sees to that through Relayout.
            b->OnMouseEnter = [b, hover](QObject *) { b->SetPicture(hover); };
            b->OnMouseLeave = [b, normal](QObject *) { b->SetPicture(normal); };
        } else {
            // A disabled button must not swap its picture on hover, so the old handlers are
            // dropped.
            b->OnMouseEnter = nullptr;
            b->OnMouseLeave = nullptr;
        }
    };
    style(m_scrollUp, canUp, m_pictures[ScrollUPPictureNormal], m_pictures[ScrollUPPictureHover],
          m_pictures[ScrollUPPictureDisabled], QStringLiteral("可上翻 %1 页").arg(m_topIndex));
    style(m_scrollDown, below > 0, m_pictures[ScrollDownPictureNormal], m_pictures[ScrollDownPictureHover],
          m_pictures[ScrollDownPictureDisabled], QStringLiteral("可下翻 %1 页").arg(below));
}

void TMivoPageControl::scrollBy(int delta)
{
    m_topIndex += delta;
    Relayout();
}

// Tabs are spaced by their size less the overlap. With a height of 40, an overlap of 4 and top
// index 2, tab 4 is in place 2 and starts at row 72.
QRect TMivoPageControl::TabRect(int index) const
{
    if (index < m_topIndex || index >= m_pages.size() || index - m_topIndex >= m_capacity)
        return {};
    const int TW = m_pictures[TabPictureNormal].width(), TH = m_pictures[TabPictureNormal].height();
    const int n = index - m_topIndex;
    if (m_tabPosition == tpTop)
        return {(TW - m_overlapHeight) * n, 1, TW, TH};
    return {0, (TH - m_overlapHeight) * n, TW, TH};
}

// paintEvent draws in the reverse of this order, and the two must agree or a click would land on a
// tab other than the one seen. Index -1 gives an empty rectangle, so having no active or hovered
// tab needs no test.
int TMivoPageControl::tabAt(const QPoint &pos) const
{
    // The active tab lies on top, then the hovered one; among the others the earlier tab covers the later.
    if (TabRect(m_active).contains(pos))
        return m_active;
    if (TabRect(m_hovered).contains(pos))
        return m_hovered;
    for (int i = m_topIndex; i < m_pages.size(); ++i)
        if (TabRect(i).contains(pos))
            return i;
    return -1;
}

void TMivoPageControl::paintTabContent(QPainter &p, int index, const QRect &tab, bool pressed)
{
    const PageEntry &page = m_pages[index];
    const QPoint shift = pressed ? QPoint(1, 1) : QPoint();
    if (!page.icon.isNull()) {
        // The overlap is taken off the height, which lifts the icon: a 16-pixel icon on a 40-pixel
        // tab with overlap 4 starts at row 10 instead of 12.
        const QPointF at(tab.left() + (tab.width() - page.icon.width()) / 2.0,
                         tab.top() + (tab.height() - page.icon.height() - m_overlapHeight) / 2.0);
        p.drawImage(at.toPoint() + shift, page.icon);
        return;
    }
    if (m_column)
        return; // the column shows icons only; captions come as hints
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(tab.translated(shift), Qt::AlignCenter, page.caption);
}

void TMivoPageControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect strip = stripRect();
    const int TW = m_pictures[TabPictureNormal].width(), TH = m_pictures[TabPictureNormal].height();
    // A plain control left at clWindow keeps the widget's own background.
    if (m_backColor != clWindow || m_column)
        p.fillRect(strip, TColorToQColor(m_backColor));
    if (!m_pictures[TabPictureBack].isNull())
        p.drawImage(strip, m_pictures[TabPictureBack]);
    // The frame around the page area.
    QRect border = rect();
    if (!m_pages.isEmpty() && TW > 0 && m_pictures[TabPictureActive].width() > 0)
        border = m_tabPosition == tpTop ? QRect(0, TH, width(), height() - TH) : QRect(TW, 0, width() - TW, height());
    p.setPen(TColorToQColor(m_borderColor));
    p.setBrush(Qt::NoBrush);
    p.drawRect(border.adjusted(0, 0, -1, -1));

    // Tabs are drawn at the picture's own size, and a missing picture falls back to the normal
    // one.
    auto drawTab = [&](int i, const QImage &picture) {
        const QRect r = TabRect(i);
        if (r.isEmpty())
            return;
        const QImage pic = picture.isNull() ? m_pictures[TabPictureNormal] : picture;
        p.drawImage(r.topLeft(), m_buttonImageTransparent ? TransparentByCorner(pic) : pic);
        paintTabContent(p, i, r, i == m_pressed);
    };
    // Later tabs lie under earlier ones; the hovered and the active tab lie on top.
    for (int i = int(m_pages.size()) - 1; i >= m_topIndex; --i)
        if (i != m_active && i != m_hovered)
            drawTab(i, m_pictures[TabPictureNormal]);
    if (m_hovered >= 0 && m_hovered != m_active)
        drawTab(m_hovered, m_pictures[TabPictureEnter]);
    if (m_active >= 0)
        drawTab(m_active, m_pictures[TabPictureActive]);
}

void TMivoPageControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

// Hook for derived classes. It is called when the hovered tab changes, with -1 when no tab is
// hovered any more.
void TMivoPageControl::tabHovered(int, const QPoint &)
{
}

void TMivoPageControl::mouseMoveEvent(QMouseEvent *event)
{
    const int tab = tabAt(event->position().toPoint());
    // The active tab counts as not hovered, so it gets neither the hover picture nor a hint.
    const int hovered = tab == m_active ? -1 : tab;
    if (hovered != m_hovered) {
        m_hovered = hovered;
        tabHovered(hovered, event->globalPosition().toPoint());
        update();
    }
}

void TMivoPageControl::leaveEvent(QEvent *)
{
    if (m_hovered >= 0) {
        m_hovered = -1;
        tabHovered(-1, {});
        update();
    }
}

void TMivoPageControl::mousePressEvent(QMouseEvent *event)
{
    const int tab = tabAt(event->position().toPoint());
    // Pressing the active tab records nothing, so its release is ignored as well.
    if (event->button() == Qt::LeftButton && tab >= 0 && tab != m_active) {
        m_pressed = tab;
        update();
    }
}

int TMivoPageControl::releaseTarget(int tab, const QPoint &pos) const
{
    const QRect r = TabRect(tab);
    // Letting go outside the pressed tab cancels the click.
    if (!r.contains(pos))
        return -1;
    const QImage &picture = m_pictures[TabPictureNormal];
    const QPoint local = pos - r.topLeft();
    // A release on the tab's transparent lower corner is on the next tab, which the corner overlaps.
    if (m_buttonImageTransparent && tab < m_pages.size() - 1 && m_overlapHeight > 0 &&
        local.y() >= r.height() - m_overlapHeight && picture.valid(local) &&
        picture.pixel(local) == picture.pixel(0, 0))
        return tab + 1;
    return tab;
}

void TMivoPageControl::mouseReleaseEvent(QMouseEvent *event)
{
    const int pressed = m_pressed;
    // Cleared for any button and before OnTabChanging runs, so no exit below leaves a tab drawn as
    // pressed.
    m_pressed = -1;
    update();
    if (event->button() != Qt::LeftButton || pressed < 0)
        return;
    const int target = releaseTarget(pressed, event->position().toPoint());
    if (target < 0 || target == m_active)
        return;
    // Without a handler the change is allowed. The handler may set this to false to keep the
    // current page.
    bool allow = true;
    if (OnTabChanging)
        OnTabChanging(this, target, allow);
    // SetActivePageIndex checks the range again, which covers a handler that removed pages.
    if (allow)
        SetActivePageIndex(target);
    // The hover ends even if the change was refused; the next mouse move finds it again. The
    // repaint requested above runs later and already sees this value.
    m_hovered = -1;
    tabHovered(-1, {});
}

} // namespace zam
