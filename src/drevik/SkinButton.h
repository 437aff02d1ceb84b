#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QTimer>

// The uninstaller's push button: draws its face from one picture of five looks (normal, pressed, disabled, hover,
// default) stretched to its size with fixed four-pixel corners, paints its corner pixels in the colour of the window
// behind it, centres its caption and draws a dotted focus mark. A 10 ms timer notices when the pointer has left.
namespace zam::drevik {

class SkinButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum Look { Normal = 0, Pressed = 1, Disabled = 2, Hover = 3, Default = 4 };

    explicit SkinButton(QWidget *parent = nullptr);

    // 0 a normal button, 1 the default button; other values keep the look last chosen.
    int State() const { return m_state; }
    void setState(int value);
    bool HasFocus() const { return m_hasFocus; }
    void setHasFocus(bool value);
    QColor PColor() const { return m_pColor; }
    void setPColor(const QColor &value);
    QColor ForeColor() const { return m_foreColor; }
    void setForeColor(const QColor &value);
    QString Caption() const { return m_caption; }
    // "&" before a letter makes that letter the access key (Alt + letter); "&&" shows one "&".
    void setCaption(const QString &value);
    void setButtonEnabled(bool value);

    // The access key chosen from the caption: an upper-case letter, or 0.
    QChar accessKey() const { return m_accessKey; }
    // The look chosen by State (see redraw) and the look last drawn.
    int look() const { return m_look; }
    int drawnLook() const { return m_drawn; }
    bool hoverTimerRunning() const { return m_hoverTimer.isActive(); }

    // The face picture: 95 x 23, five looks of 19 x 23 side by side.
    static QImage facePicture();
    // What the control shows now.
    QImage surface() const { return m_surface; }

    QSize sizeHint() const override { return {75, 23}; }

Q_SIGNALS:
    void mouseOut();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void drawLook(int k);
    void redraw();
    void hoverTick();

    QImage m_surface;
    QTimer m_hoverTimer;
    QString m_caption;
    QColor m_pColor = QColor(0, 0, 0);
    QColor m_foreColor = QColor(0, 0, 0);
    QChar m_accessKey;
    int m_state = 0;
    int m_look = 0;
    int m_drawn = -1;
    bool m_hasFocus = false;
    bool m_focus = false;
    bool m_hover = false;
};

// The access key letter of a caption (upper case), or a null character.
QChar CaptionAccessKey(const QString &caption);

} // namespace zam::drevik
