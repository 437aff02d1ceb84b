/*
 * Runs a small alert window through its life: slide in, hold, slide out, close. The constructor
 * registers the window in a shared list and prepares one animation and one single-shot timer;
 * Start then takes a place and begins the first slide. From there the end of each movement or of
 * the hold triggers the next step, with m_step telling what has just ended. The background is
 * painted once into an image and only copied on paint events. All of it depends on the Qt event
 * loop running.
 */
#include "app/alerts/AlertForm.h"

#include "app/alerts/AlertPlacement.h"

#include "gfx/SkinColor.h"
#include "gfx/VclColors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace zam::app::alerts {

namespace {

// A function-local static is built on first use, so the list exists whenever the first alert is
// created.
QList<TAlertForm *> &alertList()
{
    static QList<TAlertForm *> list;
    return list;
}

QRect &testArea()
{
    static QRect area;
    return area;
}

} // namespace

QList<TAlertForm *> TAlertForm::AlertForms()
{
    return alertList();
}

void TAlertForm::CloseAllAlertForms()
{
    // Works on a copy, because each destructor removes its alert from the shared list while the
    // loop runs.
    const QList<TAlertForm *> all = alertList();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        try {
            delete *it;
        } catch (...) {
            // One alert that fails to go must not keep the others.
        }
    }
}

QRect TAlertForm::WorkArea()
{
    // A default QRect is not valid, so setting {} leads back to the screen. The fixed rectangle at
    // the end serves when there is no screen.
    if (testArea().isValid())
        return testArea();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void TAlertForm::SetWorkAreaForTesting(const QRect &area)
{
    testArea() = area;
}

// Returns a reference to shared values that are read when each slide or hold starts, so a change
// affects later steps and not the running one.
AlertTimings &TAlertForm::Timings()
{
    static AlertTimings timings;
    return timings;
}

TAlertForm::TAlertForm(QWidget *owner, const QSize &clientSize, TColor skinColor)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                         Qt::BypassWindowManagerHint)
    , m_skinColor(skinColor)
{
    // close() frees the object, so alerts must be created with new, and pointers to them must not
    // be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt does not clear the window first; this holds because paintEvent covers the whole area with
    // the image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(clientSize);
    QFont f(QStringLiteral("Tahoma"));
    setFont(f);
    alertList().append(this);

    m_animation = new QVariantAnimation(this);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { move(v.toInt(), y()); });
    connect(m_animation, &QVariantAnimation::finished, this, &TAlertForm::animationFinished);
    m_hold = new QTimer(this);
    m_hold->setSingleShot(true);
    connect(m_hold, &QTimer::timeout, this, [this] {
        // Only a hold that is still current may start the automatic slide out.
        if (m_step == Step::Hold)
            slideTo(AlertGoneLeft(WorkArea()), Timings().SlideStep, Step::SlideOut);
    });
}

TAlertForm::~TAlertForm()
{
    alertList().removeAll(this);
    // The movement ends with the alert: nothing of it may call back into a half-destroyed form.
    m_animation->disconnect(this);
    m_animation->stop();
    m_hold->stop();
}

void TAlertForm::Start()
{
    // Called here and not in the constructor, where a virtual call would not reach a derived
    // class's override.
    ChangeSkinColor(m_skinColor);
    // The place is taken now, counting the alerts open at this moment.
    m_start = AlertStartPosition(int(alertList().size()), size(), WorkArea());
    move(m_start);
    // Needed for a skin colour of 0, where ChangeSkinColor above returns without painting.
    PaintBackground();
    show();
    slideTo(AlertRestLeft(size(), WorkArea()), Timings().SlideStep, Step::SlideIn);
}

void TAlertForm::ChangeSkinColor(TColor color)
{
    if (color == 0)
        return; // no skin colour: the plain white-to-grey look
    // The current colours are the input, so a second call tints the result of the first.
    m_beginColor = ColorizeColor(m_beginColor, color);
    m_endColor = ColorizeColor(m_endColor, color);
    PaintBackground();
}

void TAlertForm::setStep(Step step)
{
    if (m_step == step)
        return;
    // Stored before the signal is sent, so a slot that asks CurrentStep sees the new step.
    m_step = step;
    emit stepChanged(step);
}

void TAlertForm::slideTo(int left, int stride, Step step)
{
    // Stopping a movement before its end does not emit finished, so animationFinished is not run
    // for the abandoned slide.
    m_animation->stop();
    m_hold->stop();
    setStep(step);
    const int distance = std::abs(left - x());
    // Rounded up to whole strides: 230 pixels at 12 per step make 20 steps, or 200 ms at 10 ms
    // each. The minimum of 1 ms below covers a distance of 0.
    const int steps = (distance + stride - 1) / stride;
    m_animation->setStartValue(x());
    m_animation->setEndValue(left);
    m_animation->setDuration(std::max(1, steps * Timings().StepMs));
    m_animation->start();
}

void TAlertForm::animationFinished()
{
    switch (m_step) {
    case Step::SlideIn:
        setStep(Step::Hold);
        m_hold->start(Timings().HoldMs);
        break;
    case Step::SlideOut:
        // Set before close(), so a later SlideOutAndClose returns at once.
        setStep(Step::Finished);
        close();
        break;
    default:
        break;
    }
}

void TAlertForm::SlideOutAndClose()
{
    // A repeated click on a closing alert must not restart its slide.
    if (m_step == Step::Finished || m_step == Step::SlideOut)
        return;
    slideTo(AlertGoneLeft(WorkArea()), Timings().CloseStep, Step::SlideOut);
}

void TAlertForm::CloseNow()
{
    m_animation->stop();
    m_hold->stop();
    setStep(Step::Finished);
    close();
}

void TAlertForm::PaintBackground()
{
    if (m_painting)
        return;
    m_painting = true;
    const int w = width();
    const int h = height();
    m_background = QImage(w, h, QImage::Format_RGB32);
    const RgbTriple b = SplitColor(m_beginColor);
    const RgbTriple e = SplitColor(m_endColor);
    // Only the top row is computed; the others are copies. A channel going from 200 to 100 over
    // width 50 is 150 at x = 25 and 102 at x = 49, just short of the end value.
    auto *line = reinterpret_cast<QRgb *>(m_background.scanLine(0));
    for (int x = 0; x < w; ++x)
        line[x] = qRgb(b.r + (e.r - b.r) * x / w, b.g + (e.g - b.g) * x / w, b.b + (e.b - b.b) * x / w);
    for (int y = 1; y < h; ++y)
        std::copy(line, line + w, reinterpret_cast<QRgb *>(m_background.scanLine(y)));
    QPainter p(&m_background);
    p.setPen(QColor(0x77, 0x77, 0x77));
    p.drawRect(0, 0, w - 1, h - 1);
    p.end();
    m_painting = false;
    update();
}

void TAlertForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The background already fits when Start has painted it, so the resize event that comes with
    // showing does not paint it again.
    if (m_background.size() != size())
        PaintBackground();
}

void TAlertForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, m_background);
}

} // namespace zam::app::alerts
