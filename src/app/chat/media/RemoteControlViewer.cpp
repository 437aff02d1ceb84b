/*
 * Shows a contact's shared screen and turns what the user does on it into signals. SetScreenSize
 * lays down a blank picture, DrawArea paints the arriving parts into it, and input over the
 * picture leaves through Input while SetControlled has granted control. Floating and full screen
 * are carried out here, whereas docking is only requested with DockClicked, and the holder reports
 * it done through MarkDocked. Closing by the user ends in closeEvent, which emits Closing unless
 * CloseQuietly started it.
 */
#include "app/chat/media/RemoteControlViewer.h"

#include "controls/trackbar/RemoteControlImage.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace zam::app::chatmedia {

namespace {
const QString kViewerNotControlled = QStringLiteral("未被控制。");
const QString kViewerControlled = QStringLiteral("控制中。");
} // namespace

// The conditional binds looser than the |, so both window flags belong to the case without a
// parent; with a parent the viewer starts as a plain child widget.
TRemoteControlViewer::TRemoteControlViewer(QWidget *parent)
    : QWidget(parent, parent ? Qt::Widget : Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("RemoteControlForm"));
    setWindowTitle(QStringLiteral("远程协助"));
    // Closing only hides the viewer; the object and its last picture remain until the owner
    // deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(811, 665);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    top->setFixedHeight(27);
    top->setStyleSheet(QStringLiteral("#pnlTop{background:#4f6ba0;}"));
    auto *tl = new QHBoxLayout(top);
    tl->setContentsMargins(4, 2, 4, 2);
    auto button = [](QWidget *parent, const QString &name, const QString &text) {
        auto *b = new QPushButton(text, parent);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus); // the keyboard stays with the screen image
        return b;
    };
    m_btRelease = button(top, QStringLiteral("btReleaseControl"), QStringLiteral("释放控制"));
    m_btClose = button(top, QStringLiteral("btClose"), QStringLiteral("断开连接"));
    m_btUp = button(top, QStringLiteral("btUP"), QStringLiteral("浮动停靠"));
    m_btFullScreen = button(top, QStringLiteral("btFullScreen"), QStringLiteral("全屏"));
    for (QPushButton *b : {m_btRelease, m_btClose, m_btUp, m_btFullScreen})
        tl->addWidget(b);
    tl->addStretch(1);
    outer->addWidget(top);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ScrollBoxRC"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setAlignment(Qt::AlignCenter); // a screen smaller than the view is centred, a larger one scrolls
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:white;}"));
    m_screen = new TRemoteControlImage;
    m_screen->setObjectName(QStringLiteral("imgRCScreen"));
    m_screen->setCursor(Qt::ForbiddenCursor);
    // The scroll area takes ownership of the image here. It is not set to resize its widget, so
    // the image keeps the size given by SetScreenSize.
    m_scroll->setWidget(m_screen);
    outer->addWidget(m_scroll, 1);

    // A child of the scroll area itself and in no layout: it stays in place while the picture
    // scrolls, and centre() has to position it. Only FullScreen shows it, because it carries the
    // way out of that mode.
    m_pnlScreen = new QWidget(m_scroll);
    m_pnlScreen->setObjectName(QStringLiteral("pnlScreen"));
    m_pnlScreen->setStyleSheet(QStringLiteral("#pnlScreen{background:rgb(255,247,225);}"));
    m_pnlScreen->setFixedSize(349, 26);
    auto *sl = new QHBoxLayout(m_pnlScreen);
    sl->setContentsMargins(2, 1, 2, 1);
    m_btCloseFullScreen = button(m_pnlScreen, QStringLiteral("btCloseFullScreen"), QStringLiteral("退出全屏"));
    m_btRelease2 = button(m_pnlScreen, QStringLiteral("btRelaseControl1"), QStringLiteral("释放控制"));
    m_btClose2 = button(m_pnlScreen, QStringLiteral("btClose2"), QStringLiteral("断开连接"));
    m_state2 = new QLabel(kViewerNotControlled, m_pnlScreen);
    m_state2->setObjectName(QStringLiteral("lblRCState2"));
    // The list type is spelled out because buttons and label have different pointer types, from
    // which none could be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{m_btCloseFullScreen, m_btRelease2, m_btClose2, m_state2})
        sl->addWidget(w);
    m_pnlScreen->hide();

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnlBottom"));
    bottom->setFixedHeight(21);
    bottom->setStyleSheet(QStringLiteral("#pnlBottom{background:#4f6ba0;} QLabel{color:white;}"));
    auto *bl = new QHBoxLayout(bottom);
    bl->setContentsMargins(6, 0, 6, 0);
    m_state = new QLabel(kViewerNotControlled, bottom);
    m_state->setObjectName(QStringLiteral("lblRCState"));
    bl->addWidget(m_state);
    outer->addWidget(bottom);

    m_screen->OnMessageEvent = [this](QObject *, zam::TRemoteInputRecord &record) {
        // Nothing leaves before the sharer granted control, nor after it ended.
        if (m_controlled)
            emit Input(record);
    };
    connect(m_btRelease, &QPushButton::clicked, this, &TRemoteControlViewer::ReleaseClicked);
    connect(m_btRelease2, &QPushButton::clicked, this, &TRemoteControlViewer::ReleaseClicked);
    // Both buttons go through close(), so they reach closeEvent and emit Closing just as the
    // window frame does.
    connect(m_btClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_btClose2, &QPushButton::clicked, this, &QWidget::close);
    connect(m_btFullScreen, &QPushButton::clicked, this, &TRemoteControlViewer::FullScreen);
    connect(m_btCloseFullScreen, &QPushButton::clicked, this, &TRemoteControlViewer::Float);
    // One button with two roles. From the docked state it floats at once; from floating or full
    // screen it only asks, and m_placement stays as it is until MarkDocked is called.
    connect(m_btUp, &QPushButton::clicked, this, [this] {
        if (m_placement == Placement::Docked)
            Float();
        else
            emit DockClicked();
    });
}

TRemoteControlViewer::~TRemoteControlViewer() = default;

void TRemoteControlViewer::SetScreenSize(int width, int height)
{
    // Zero and negative sizes become 1, and 20000 becomes 16384. The bound matters because the
    // blank picture takes four bytes a pixel: 1920x1080 already needs about 8.3 million bytes.
    width = std::clamp(width, 1, 16384);
    height = std::clamp(height, 1, 16384);
    QImage blank(width, height, QImage::Format_RGB32);
    blank.fill(QColor(0xF0, 0xF0, 0xF0));
    // The new blank replaces the whole picture, so areas drawn earlier are gone and must be drawn
    // again.
    m_screen->SetPicture(blank);
    m_screen->resize(width, height);
    centre();
}

QSize TRemoteControlViewer::ScreenSize() const
{
    return m_screen->Picture().size();
}

void TRemoteControlViewer::DrawArea(int left, int top, const QImage &area)
{
    m_screen->DrawArea(left, top, area);
}

void TRemoteControlViewer::SetCursorPos(const QPoint &)
{
}

// Switches the input gate, the cursor and both state labels together, so they must not be changed
// separately. The focus moves to the picture only on a grant, so that keys reach it without a
// click first.
void TRemoteControlViewer::SetControlled(bool controlled)
{
    m_controlled = controlled;
    m_screen->setCursor(controlled ? Qt::ArrowCursor : Qt::ForbiddenCursor);
    m_state->setText(controlled ? kViewerControlled : kViewerNotControlled);
    m_state2->setText(m_state->text());
    if (controlled)
        m_screen->setFocus();
}

QString TRemoteControlViewer::StateText() const
{
    return m_state->text();
}

// Records a docking the holder has carried out; nothing is reparented here. The size limit left by
// Float is lifted, or the holder could not stretch the viewer beyond it.
void TRemoteControlViewer::MarkDocked()
{
    m_placement = Placement::Docked;
    m_btUp->setText(QStringLiteral("浮动窗口"));
    m_pnlScreen->hide();
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    centreSoon();
}

void TRemoteControlViewer::Float()
{
    const bool wasFullScreen = isFullScreen();
    // Reparenting hides a widget, which is why show() follows at the end. A viewer that is already
    // a window skips this step.
    if (parentWidget())
        setParent(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    // Full screen is left first, so that the size and position below apply to the normal window.
    if (wasFullScreen)
        showNormal();
    m_placement = Placement::Floating;
    m_btUp->setText(QStringLiteral("浮动停靠"));
    m_pnlScreen->hide();
    // No larger than the remote screen with the strips around it; 0.8 of the work area where that does not fit.
    const QRect work = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // 27 and 21 are the fixed heights of the top and bottom strips; with the 4 spare pixels this
    // adds 52 to the height and 4 to the width. ScreenSize is read at this moment, so the screen
    // size has to be set before floating.
    const QSize frame(4, 27 + 21 + 4);
    const QSize limit = ScreenSize() + frame;
    setMaximumSize(limit);
    // Each axis is decided alone. A 1920x1080 screen gives a limit of 1924x1132; in a work area of
    // 1920x1040 neither side fits, so the window becomes 1536x832, placed 192 from the left and
    // 104 from the top.
    const int w = work.width() > limit.width() ? limit.width() : qRound(0.8 * work.width());
    const int h = work.height() > limit.height() ? limit.height() : qRound(0.8 * work.height());
    resize(w, h);
    move(work.left() + (work.width() - w) / 2, work.top() + (work.height() - h) / 2);
    show();
    centreSoon();
}

void TRemoteControlViewer::FullScreen()
{
    if (parentWidget())
        setParent(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    m_placement = Placement::FullScreen;
    m_btUp->setText(QStringLiteral("浮动停靠"));
    // A limit set by an earlier Float would otherwise still hold the window below the size of the
    // monitor.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_pnlScreen->show();
    m_pnlScreen->raise();
    showFullScreen();
    centreSoon();
}

void TRemoteControlViewer::CloseQuietly()
{
    // Set before close(), since closeEvent runs inside that call and reads the flag.
    m_quiet = true;
    m_controlled = false;
    close();
}

void TRemoteControlViewer::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (!m_quiet)
        emit Closing();
}

void TRemoteControlViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    centre();
}

// Showing the window hands the keyboard to the screen image, and the scroll area then scrolls to it: the start at
// the top left is set again once that has happened.
void TRemoteControlViewer::centreSoon()
{
    // A zero timer runs once the pending events are handled. With the viewer as its context the
    // call is dropped if the viewer is destroyed first.
    QTimer::singleShot(0, this, [this] { centre(); });
}

// Returns the scrolling to the top left and centres the full-screen strip; centring a small
// picture is left to the scroll area's alignment. As resizeEvent calls this, each resize also
// resets the scroll position.
void TRemoteControlViewer::centre()
{
    m_scroll->horizontalScrollBar()->setValue(0);
    m_scroll->verticalScrollBar()->setValue(0);
    // In a view 1920 wide the 349 wide strip starts at 785. In a narrower view than the strip the
    // difference is negative, and 0 keeps its left end, with the button to leave full screen, in
    // sight.
    m_pnlScreen->move(std::max(0, (m_scroll->width() - m_pnlScreen->width()) / 2), 0);
}

} // namespace zam::app::chatmedia
