#pragma once

// The slide-in notify alert: a small frameless window that slides in from the right edge of the work area above the
// task bar, holds about three seconds and slides out again, freeing itself. Alerts open at the same time stand one
// above the other, 3 pixels apart. The movement runs on timers of the UI thread, 12 pixels every 10 ms.

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

namespace zam::app {

class TNotifyAlertForm : public QWidget
{
    Q_OBJECT
public:
    // The alerts not yet destroyed, in order of creation.
    static const QList<TNotifyAlertForm *> &AlertForms();

    TNotifyAlertForm(QWidget *owner, const QString &text);
    ~TNotifyAlertForm() override;

    // The line shown; always plain text, so a peer's words are never read as markup.
    QString Text() const;
    // Slides out now and closes (the close button).
    void SlideOutAndClose();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    enum class Step { SlideIn, Hold, SlideOut, Finished };
    void tick();
    int workRight() const;

    QLabel *m_msg = nullptr;
    QPushButton *m_close = nullptr;
    QTimer *m_move = nullptr;
    Step m_step = Step::SlideIn;
    int m_stride = 12;
};

} // namespace zam::app
