/*
 * Shows a small message window that runs itself: the constructor places it just outside the right
 * edge, shows it and starts the timer, and tick moves it through sliding in, holding and sliding
 * out until it closes. The close button enters the same path early through SlideOutAndClose. A
 * list shared by all alerts, filled by the constructor and emptied by the destructor, decides how
 * high each one stands. Everything must run on the UI thread, as the list has no lock.
 */
#include "app/shell/NotifyAlert.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace zam::app {

namespace {

// Holds the pointers without owning the alerts. The list is created at first use, so it does not
// depend on the order in which static objects are set up.
QList<TNotifyAlertForm *> &alerts()
{
    static QList<TNotifyAlertForm *> list;
    return list;
}

// How long an alert holds between sliding in and out.
constexpr int HoldMs = 3000;

QRect workArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen a fixed area keeps the placement arithmetic working.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

const QList<TNotifyAlertForm *> &TNotifyAlertForm::AlertForms()
{
    return alerts();
}

TNotifyAlertForm::TNotifyAlertForm(QWidget *owner, const QString &text)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    // Closing deletes the object, so an alert must be created with new, and a pointer to it must
    // not be used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    // Keeps the keyboard focus in the window where the user is typing.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("NotifyAlertForm"));
    setFixedSize(193, 86);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);

    m_msg = new QLabel(this);
    m_msg->setObjectName(QStringLiteral("lblMsg"));
    m_msg->setTextFormat(Qt::PlainText);
    m_msg->setWordWrap(true);
    m_msg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_msg->setGeometry(43, 13, 145, 47);
    m_msg->setText(text);

    auto *icon = new QLabel(this);
    icon->setGeometry(5, 6, 32, 32);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));

    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("spbClose"));
    m_close->setGeometry(141, 61, 47, 22);
    m_close->setFlat(true);
    connect(m_close, &QPushButton::clicked, this, &TNotifyAlertForm::SlideOutAndClose);

    // Entered before the placement, so size() - 1 below is this alert's own index.
    alerts().append(this);
    // Placement: one pitch per alert open now, from the bottom up; after the last row the places repeat.
    const QRect area = workArea();
    const int pitch = height() + 3;
    // With a work area 1040 high and a pitch of 86 + 3 = 89, 1040 / 89 gives 11, less one makes 10
    // rows; the eleventh open alert has index 10 % 10 = 0 and covers the lowest place. An area
    // below 178 pixels leaves no row, and the test on the next line then avoids a division by
    // zero.
    const int rows = area.height() / pitch - 1;
    const int index = rows > 0 ? int((alerts().size() - 1) % rows) : 0;
    // QRect's right() and bottom() name the last pixel inside, hence the added ones. In an area of
    // 1920 by 1040 at the origin the first alert starts at x 1921, y 951.
    move(area.right() + 2, area.bottom() + 1 - (index + 1) * pitch);

    m_move = new QTimer(this);
    m_move->setInterval(10);
    connect(m_move, &QTimer::timeout, this, &TNotifyAlertForm::tick);
    show();
    m_move->start();
}

TNotifyAlertForm::~TNotifyAlertForm()
{
    alerts().removeAll(this);
}

QString TNotifyAlertForm::Text() const
{
    return m_msg->text();
}

int TNotifyAlertForm::workRight() const
{
    return workArea().right() + 1;
}

void TNotifyAlertForm::tick()
{
    const int right = workRight();
    switch (m_step) {
    case Step::SlideIn:
        // Tested before moving, so the last step may overshoot by less than one stride: with the
        // edge at 1920 the goal is 1727, and steps of 12 from 1921 stop at 1717.
        if (right - width() >= x()) {
            m_step = Step::Hold;
            m_move->stop();
            // Having this alert as context, the timer call is dropped if the alert is destroyed
            // while holding.
            QTimer::singleShot(HoldMs, this, [this] {
                // The close button may have started the slide out during the hold; then there is
                // nothing left to do.
                if (m_step == Step::Hold) {
                    m_step = Step::SlideOut;
                    m_move->start();
                }
            });
        } else {
            move(x() - m_stride, y());
        }
        break;
    case Step::SlideOut:
        if (x() < right) {
            move(x() + m_stride, y());
        } else {
            // Set before close(), so a further SlideOutAndClose before the deletion returns at
            // once.
            m_step = Step::Finished;
            m_move->stop();
            close();
        }
        break;
    case Step::Hold:
    case Step::Finished:
        break;
    }
}

// Works from any step before the end, even in the middle of sliding in, where the movement turns
// round from the present position. The stride drops from 12 to 10 pixels, and start() wakes the
// timer that the hold had stopped.
void TNotifyAlertForm::SlideOutAndClose()
{
    if (m_step == Step::Finished)
        return;
    m_step = Step::SlideOut;
    m_stride = 10;
    m_move->start();
}

void TNotifyAlertForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    g.setColorAt(1, QColor(0xA0, 0xA0, 0xA4));
    p.fillRect(rect(), g);
    p.setPen(QColor(0x77, 0x77, 0x77));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so without
    // the adjustment its right and bottom sides would fall outside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace zam::app
