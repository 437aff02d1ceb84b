/*
 * Implements a popup for choosing a chat background and a separate window that shows video frames.
 * In the popup, TagRect is the one source of geometry for both painting and hit testing; the mouse
 * events set the drawn and pressed tags, and a release on the pressed tag leads to Click, which
 * reports the file and closes. A timer removes the hover frame once the pointer has left. Both
 * windows delete themselves on close, so an owner must not keep using a plain pointer to them
 * after that.
 */
#include "app/chat/ChatPickers.h"

#include "base/Paths.h"
#include "gfx/VclColors.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace zam::app {

namespace {

const QString CustomText = QStringLiteral("自定义聊天场景...");
const QString CancelText = QStringLiteral("取消聊天场景");

} // namespace

QRect TSelBackForm::TagRect(int tag)
{
    // The thumbnails lie in two columns and three rows, 56 pixels apart. Tag 4 has column 1 and
    // row 1, so it starts at 128, 60.
    if (tag >= 1 && tag <= 6) {
        const int column = (tag - 1) % 2;
        const int row = (tag - 1) / 2;
        return {column == 0 ? 5 : 128, 4 + row * 56, 120, 53};
    }
    if (tag == 7)
        return {6, 172, 119, 20};
    if (tag == 8)
        return {128, 172, 120, 20};
    return {};
}

TSelBackForm::TSelBackForm(TColor skinColor, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_skin(TColorToQColor(skinColor))
{
    setObjectName(QStringLiteral("SelBackForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(254, 198);
    // Without tracking, moves would arrive only while a button is held and there would be no hover
    // frame.
    setMouseTracking(true);
    for (int i = 0; i < 6; ++i)
        m_thumbs[i] = QImage(paths::assetPath(QStringLiteral("Back/%1.jpg").arg(i + 1)))
                          .scaled(120, 53, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_timer = new QTimer(this);
    m_timer->setInterval(200);
    // While the pointer is inside, the timer keeps running and changes nothing. The first tick
    // that finds it outside clears the frame and stops the timer.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (rect().contains(mapFromGlobal(QCursor::pos())))
            return;
        m_drawnTag = -1;
        m_timer->stop();
        update();
    });
    ChooseCustomPicture = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(),
                                            QStringLiteral("图片文件(*.jpg;*.jpeg;*.gif) (*.jpg *.jpeg *.gif)"));
    };
}

int TSelBackForm::TagAt(const QPoint &pos) const
{
    for (int tag = 1; tag <= 8; ++tag)
        if (TagRect(tag).contains(pos))
            return tag;
    return -1;
}

void TSelBackForm::Click(int tag)
{
    if (tag < 1 || tag > 8)
        return;
    QString file;
    // Tag 7 matches neither branch, so the file stays empty, which tells Picked to use no
    // background.
    if (tag <= 6) {
        file = paths::assetPath(QStringLiteral("Back/%1.jpg").arg(tag));
    } else if (tag == 8) {
        // The file dialog runs its own event loop, in which the popup may be closed and deleted.
        // After it returns, no member may be touched until the guard has been checked.
        const QPointer<TSelBackForm> self(this);
        file = ChooseCustomPicture ? ChooseCustomPicture() : QString();
        // A cancelled dialog must return before Picked, where an empty file would remove the
        // background.
        if (!self || file.isEmpty())
            return;
    }
    if (Picked)
        Picked(file);
    close();
}

void TSelBackForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xEF, 0xEF, 0xEF));
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // A pressed item is drawn one pixel to the right and down.
    for (int i = 0; i < 6; ++i)
        p.drawImage(TagRect(i + 1).topLeft() + (m_pressedTag == i + 1 ? QPoint(1, 1) : QPoint()), m_thumbs[i]);
    p.setPen(Qt::black);
    for (int tag : {7, 8}) {
        const QRect r = TagRect(tag).translated(m_pressedTag == tag ? QPoint(1, 1) : QPoint());
        p.fillRect(r, Qt::white);
        p.drawText(r.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, tag == 7 ? CancelText : CustomText);
    }
    if (m_drawnTag > 0) {
        // Raised around the one under the pointer, sunken while it is pressed.
        const QRect r = TagRect(m_drawnTag).adjusted(-2, -2, 1, 1);
        const bool sunken = m_pressedTag == m_drawnTag;
        const QColor light(0xF5, 0xF5, 0xF5);
        // A light top and left edge looks raised; swapping the two colours makes the same frame
        // look sunken.
        p.setPen(sunken ? m_skin : light);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(sunken ? light : m_skin);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
}

void TSelBackForm::mouseMoveEvent(QMouseEvent *event)
{
    const int tag = TagAt(event->position().toPoint());
    // Between two items the tag is -1 and the last frame stays.
    if (tag > 0 && tag != m_drawnTag) {
        m_drawnTag = tag;
        m_timer->start();
        update();
    }
}

void TSelBackForm::mousePressEvent(QMouseEvent *event)
{
    // A press outside the popup closes it, as any popup does.
    if (!rect().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressedTag = TagAt(event->position().toPoint());
    m_drawnTag = m_pressedTag;
    // The timer stops so that the frame is not cleared while the button is held still. Moving to
    // another item, leaving or releasing starts it again.
    m_timer->stop();
    update();
}

void TSelBackForm::mouseReleaseEvent(QMouseEvent *event)
{
    // The pressed tag is cleared before Click, which may open a dialog or close the popup. Click
    // comes last, so nothing here touches the widget after it.
    const int pressed = std::exchange(m_pressedTag, -1);
    m_timer->start();
    update();
    // Sliding off the item before letting go cancels the click.
    if (pressed > 0 && pressed == TagAt(event->position().toPoint()))
        Click(pressed);
}

void TSelBackForm::leaveEvent(QEvent *)
{
    m_timer->start();
}

// The owner is used only to place the window and is not made its parent, so it does not delete
// this window.
TVideoForm::TVideoForm(QWidget *owner)
    : TZamtrelSkinForm(nullptr)
{
    Q_UNUSED(owner);
    setObjectName(QStringLiteral("VideoForm"));
    setWindowTitle(QStringLiteral("视频窗口"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(160, 120);
    resize(320, 240);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("ImgYourVideo"));
    m_picture->setScaledContents(true);
    // The explicit minimum replaces the label's own size hint, so a large frame does not keep the
    // window from being made smaller.
    m_picture->setMinimumSize(160, 120);
    m_picture->setStyleSheet(QStringLiteral("background:black;"));
    layout->addWidget(m_picture);
    if (owner) {
        const QRect o = owner->frameGeometry();
        // The offset is half of the 320 by 240 size set above and has to change with it.
        move(o.center() - QPoint(160, 120));
    }
}

void TVideoForm::SetTalkingForm(QWidget *form, TColor colour)
{
    m_form = form;
    ChangeSkinColor(colour);
}

void TVideoForm::ShowFrame(const QImage &frame)
{
    m_picture->setPixmap(QPixmap::fromImage(frame));
}

void TVideoForm::closeEvent(QCloseEvent *event)
{
    TZamtrelSkinForm::closeEvent(event);
    // The base class may refuse the close, and then nothing is reported. Closed is emptied before
    // it runs, so closing again from inside it cannot call it twice.
    if (event->isAccepted() && Closed)
        std::exchange(Closed, nullptr)();
}

void TVideoForm::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
    event->accept();
}

} // namespace zam::app
