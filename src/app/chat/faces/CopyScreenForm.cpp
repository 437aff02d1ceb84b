/*
 * Shows a frozen picture of the desktop and lets the user cut a rectangle out of it. Mouse
 * handlers turn Qt events into SnapEvent values for Feed, which passes them to SnapMouse; that
 * updates m_snap and answers whether to cancel or accept, and painting reads the same m_snap.
 * Positions and the selection are in window points while the picture is in device pixels, so the
 * device pixel ratio is applied when the picture is read. Once m_done is set, further mouse input
 * is ignored.
 */
#include "app/chat/faces/CopyScreenForm.h"

#include "app/chat/faces/FacePictures.h"
#include "base/Digests.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace zam::app::faces {

namespace {

// Becomes null by itself when the window is deleted, which is how ShowCopyScreenForm knows that it
// may open a new one.
QPointer<TCopyScreenForm> g_copyScreenForm;

Qt::CursorShape shapeOf(SnapCursor cursor)
{
    switch (cursor) {
    case SnapCursor::SizeAll:
        return Qt::SizeAllCursor;
    case SnapCursor::SizeFDiag:
        return Qt::SizeFDiagCursor;
    case SnapCursor::SizeVer:
        return Qt::SizeVerCursor;
    case SnapCursor::SizeBDiag:
        return Qt::SizeBDiagCursor;
    case SnapCursor::SizeHor:
        return Qt::SizeHorCursor;
    case SnapCursor::Default:
        break;
    }
    return Qt::CrossCursor;
}

} // namespace

TCopyScreenForm::TCopyScreenForm(QImage frozen, std::function<void(const QImage &)> onCaptured, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_frozen(std::move(frozen))
    , m_onCaptured(std::move(onCaptured))
{
    setObjectName(QStringLiteral("CopyScreenForm"));
    setWindowTitle(QStringLiteral("截图助手"));
    setAttribute(Qt::WA_DeleteOnClose);
    // paintEvent fills the whole window, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is held, and the cursor shape and
    // the mouse line of the information box would stand still.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    const qreal ratio = m_frozen.devicePixelRatio() > 0 ? m_frozen.devicePixelRatio() : 1.0;
    // A picture of 3840 x 2160 pixels with ratio 2 gives a window of 1920 x 1080 points, and the
    // selection works within that size.
    const QSize logical = (QSizeF(m_frozen.size()) / ratio).toSize();
    m_snap.Screen = logical;
    SnapReset(m_snap);
    // A null picture has no size; the window then gets a fixed one instead of collapsing to
    // nothing.
    resize(logical.isEmpty() ? QSize(640, 480) : logical);
    setCursor(Qt::CrossCursor);
}

TCopyScreenForm::~TCopyScreenForm() = default;

QImage TCopyScreenForm::Selected() const
{
    const QRect sel = m_snap.Bounds();
    if (sel.isEmpty() || m_frozen.isNull())
        return {};
    const qreal ratio = m_frozen.devicePixelRatio() > 0 ? m_frozen.devicePixelRatio() : 1.0;
    // Rounds outwards, so pixels partly covered by the selection are kept: at ratio 1.5 a
    // selection of 3 x 3 at (1, 1) spans 1.5 to 6 and becomes 5 x 5 pixels from (1, 1). The
    // intersection cuts off what rounding pushes past the picture's edge.
    const QRect pixels = QRectF(sel.x() * ratio, sel.y() * ratio, sel.width() * ratio, sel.height() * ratio)
                             .toAlignedRect()
                             .intersected(m_frozen.rect());
    QImage part = m_frozen.copy(pixels);
    // The copy would otherwise carry the screen's ratio and be shown smaller elsewhere; from here
    // on one pixel is one point.
    part.setDevicePixelRatio(1.0);
    return part;
}

void TCopyScreenForm::Feed(SnapEvent event, QPoint pos)
{
    if (m_done)
        return;
    const SnapOutcome outcome = SnapMouse(m_snap, event, pos);
    // Cursor and repaint come after SnapMouse because both read the state it has just changed.
    updateCursor();
    update();
    if (outcome == SnapOutcome::Cancel) {
        m_done = true;
        emit cancelled();
        close();
    } else if (outcome == SnapOutcome::Accept) {
        accept();
    }
}

void TCopyScreenForm::accept()
{
    const QImage picture = Selected();
    // A click without moving selects nothing; there is no picture to take, so the window stays for another try.
    if (picture.isNull())
        return;
    // Set before the picture is handed out, so mouse events that arrive while a receiver runs
    // cannot accept or cancel a second time.
    m_done = true;
    setEnabled(false);
    QGuiApplication::clipboard()->setImage(picture);
    QPointer<TCopyScreenForm> self(this);
    emit captured(picture);
    if (m_onCaptured)
        m_onCaptured(picture);
    if (self)
        self->close();
}

void TCopyScreenForm::updateCursor()
{
    setCursor(shapeOf(m_snap.Cursor));
}

void TCopyScreenForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QRectF target(QPointF(0, 0), QSizeF(m_snap.Screen));
    // The frozen desktop darkened, the selection at full brightness.
    p.setOpacity(160.0 / 255.0);
    // Drawn over black at 160/255, a channel value of 200 comes out near 125.
    p.drawImage(target, m_frozen);
    p.setOpacity(1.0);
    const QRect sel = m_snap.Bounds();
    const qreal ratio = m_frozen.devicePixelRatio() > 0 ? m_frozen.devicePixelRatio() : 1.0;
    // drawImage takes its source rectangle in picture pixels, so a rectangle in points is scaled
    // first.
    auto source = [&](const QRect &r) {
        return QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio);
    };
    if (!sel.isEmpty())
        p.drawImage(QRectF(sel), m_frozen, source(sel));
    const QColor highlight = palette().color(QPalette::Highlight);
    p.setPen(highlight);
    p.setBrush(Qt::NoBrush);
    p.drawRect(sel);
    const auto zones = m_snap.Handles();
    // The handles are numbered from 1 to 8; entry 0 is not drawn.
    for (int i = 1; i <= 8; ++i)
        p.fillRect(zones[i], highlight);
    if (sel.width() + sel.height() <= 0)
        return;
    const QRect box = InfoBoxRect(sel, m_snap.Screen);
    p.fillRect(box, Qt::black);
    p.setPen(Qt::white);
    QFont font = p.font();
    // Five lines in a box of 160 x 90: the text must stay small enough to fit.
    font.setPixelSize(11);
    p.setFont(font);
    const QPoint mouse = m_snap.MousePos;
    // The colour is looked up at the picture's pixel: at ratio 2 the mouse at (100, 50) reads
    // pixel (200, 100). A position outside the picture reports black.
    const QPoint pixel = (QPointF(mouse) * ratio).toPoint();
    const QColor colour = m_frozen.valid(pixel) ? m_frozen.pixelColor(pixel) : QColor(Qt::black);
    const int x = box.left() + 5;
    const int ascent = p.fontMetrics().ascent();
    p.drawText(x, box.top() + 5 + ascent, QStringLiteral("选区大小：( %1 × %2)").arg(sel.width()).arg(sel.height()));
    p.drawText(x, box.top() + 20 + ascent, QStringLiteral("起点坐标：( %1 , %2 )").arg(sel.x()).arg(sel.y()));
    p.drawText(x, box.top() + 35 + ascent, QStringLiteral("当前鼠标：( %1 , %2 )").arg(mouse.x()).arg(mouse.y()));
    p.drawText(x, box.top() + 50 + ascent,
               QStringLiteral("当前RGB：( %1 , %2 , %3 )").arg(colour.red()).arg(colour.green()).arg(colour.blue()));
    p.drawText(x, box.top() + 70 + ascent, QStringLiteral("双击可以快速完成截图。"));
    // The desktop shows faintly through the box.
    p.setOpacity(64.0 / 255.0);
    p.drawImage(QRectF(box), m_frozen, source(box));
}

void TCopyScreenForm::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Feed(SnapEvent::LeftDown, event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        Feed(SnapEvent::RightDown, event->position().toPoint());
}

void TCopyScreenForm::mouseMoveEvent(QMouseEvent *event)
{
    Feed(SnapEvent::Move, event->position().toPoint());
}

void TCopyScreenForm::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Feed(SnapEvent::LeftUp, event->position().toPoint());
}

// Qt delivers the second press of a double click here instead of to mousePressEvent, so the state
// machine sees DoubleClick and no second LeftDown.
void TCopyScreenForm::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Feed(SnapEvent::DoubleClick, event->position().toPoint());
}

void TCopyScreenForm::keyPressEvent(QKeyEvent *event)
{
    // The m_done test keeps cancelled from following a finished capture or being sent twice.
    if (event->key() == Qt::Key_Escape && !m_done) {
        m_done = true;
        emit cancelled();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

QImage GrabDesktop()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    QPixmap shot = screen->grabWindow(0);
    QImage image = shot.toImage();
    // The constructor takes the ratio from the picture, so it has to match the screen that was
    // grabbed.
    image.setDevicePixelRatio(shot.devicePixelRatio());
    return image;
}

TCopyScreenForm *ShowCopyScreenForm(std::function<void(const QImage &)> onCaptured)
{
    // The open window keeps the callback it was created with; the one passed to this call is
    // dropped.
    if (g_copyScreenForm) {
        g_copyScreenForm->raise();
        g_copyScreenForm->activateWindow();
        return g_copyScreenForm;
    }
    // Frozen before the window exists, so the picture never holds the capture window itself.
    QImage frozen = GrabDesktop();
    auto *form = new TCopyScreenForm(std::move(frozen), std::move(onCaptured));
    g_copyScreenForm = form;
    // The window goes onto the primary screen, the same one GrabDesktop took, so the frozen
    // picture lies over its original.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        form->setGeometry(screen->geometry());
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

QString SaveCapturedPicture(const QImage &picture, const QString &receivedFacesFolder)
{
    if (picture.isNull())
        return {};
    // The folder may not exist yet, and writing a file does not create it.
    QDir().mkpath(receivedFacesFolder);
    const QString name =
        StringToMD5Hex(QStringLiteral("SC%1").arg(QDateTime::currentMSecsSinceEpoch())) + QStringLiteral(".JPG");
    const QString file = QDir(receivedFacesFolder).filePath(name);
    return WriteJpeg(picture, file) ? file : QString();
}

} // namespace zam::app::faces
