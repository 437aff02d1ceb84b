#pragma once

// The base of the slide-in alerts: a small borderless window that slides in from the right edge of the work area
// above the task bar, holds three seconds and slides out again, then frees itself. It paints a horizontal gradient
// (white to grey, tinted by the skin colour) with a grey frame, and places itself by AlertPlacement.h.
//
// The movement is a QVariantAnimation on the UI thread, so nothing crosses threads: the slide in and the automatic
// slide out go 12 pixels per 10 ms, the close button's slide out 10 pixels per 10 ms. Resting the pointer on an alert
// does not hold it, and a click outside its buttons does nothing.

#include "gfx/TColor.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class QTimer;
class QVariantAnimation;

namespace zam::app::alerts {

// The timings of the alerts; tests shorten the hold.
struct AlertTimings
{
    int HoldMs = 3000;
    int StepMs = 10;
    int SlideStep = 12;
    int CloseStep = 10;
};

class TAlertForm : public QWidget
{
    Q_OBJECT
public:
    enum class Step { Created, SlideIn, Hold, SlideOut, Finished };

    // The alerts not yet destroyed, in order of creation.
    static QList<TAlertForm *> AlertForms();
    // Frees every alert, from the last to the first.
    static void CloseAllAlertForms();
    // The work area the alerts use: the primary screen's available geometry unless a test sets one ({} restores).
    static QRect WorkArea();
    static void SetWorkAreaForTesting(const QRect &area);
    static AlertTimings &Timings();

    ~TAlertForm() override;

    TColor BeginColor() const { return m_beginColor; }
    TColor EndColor() const { return m_endColor; }
    // Tints both ends of the gradient; called once at creation with the main window's skin colour. Derived kinds
    // add their buttons.
    virtual void ChangeSkinColor(TColor color);

    Step CurrentStep() const { return m_step; }
    // The place taken at creation (the row's top and the start outside the edge).
    QPoint StartPosition() const { return m_start; }
    // The background as painted (client size).
    const QImage &Background() const { return m_background; }

    // The close path of the buttons: the running movement stops, the alert slides out and closes.
    void SlideOutAndClose();
    // Closes at once, without a slide.
    void CloseNow();

signals:
    void stepChanged(Step step);

protected:
    // The derived kinds build their controls, then call Start: placement, show, background and the slide in.
    TAlertForm(QWidget *owner, const QSize &clientSize, TColor skinColor);
    void Start();
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void PaintBackground();
    void slideTo(int left, int stride, Step step);
    void setStep(Step step);
    void animationFinished();

    TColor m_beginColor = 0xFFFFFF;
    TColor m_endColor = 0xA4A0A0;
    TColor m_skinColor = 0;
    QImage m_background;
    bool m_painting = false;
    Step m_step = Step::Created;
    QPoint m_start;
    QVariantAnimation *m_animation = nullptr;
    QTimer *m_hold = nullptr;
};

} // namespace zam::app::alerts
