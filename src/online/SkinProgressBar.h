#pragma once

#include <QPixmap>
#include <QWidget>

#include <array>
#include <functional>

// The tool programs' progress bar: draws itself from small pictures of its own (a frame stretched to its size and
// three pieces of the chosen look) onto a kept surface. Style 0 shows blocks that grow with Value; any other style
// moves a group of three pieces one step per change of Value. Out-of-range values are ignored.
namespace zam::online {

class SkinProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit SkinProgressBar(QWidget *parent = nullptr);

    int Value() const { return m_value; }
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Style() const { return m_style; }
    int ProgressLook() const { return m_look; }
    void setValue(int value);
    void setMin(int value);
    void setMax(int value);
    void setStyle(int value) { m_style = value; }
    // 0 green, 1 blue, 2 dark blue metallic, 3 gold, 4 pale green, 5 grey, 6 yellow-orange, 7 orange-red.
    void setProgressLook(int value);

    // Mouse movements inside the bar (button state, modifiers, x, y), for the window's dragging.
    std::function<void(int Button, int Shift, float X, float Y)> MouseMove;

    // The pictures, drawn in code: the frame (59 x 13), the blank strip and a look's three pieces (8 x 10 each).
    static QPixmap framePicture();
    static QPixmap blankPicture();
    static std::array<QPixmap, 3> lookPieces(int look);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void fullRedraw();
    void blockStep();
    void marqueeStep();

    QPixmap m_surface;
    std::array<QPixmap, 3> m_pieces;
    int m_value = 0, m_min = 0, m_max = 100, m_style = 0, m_look = 0;
    int m_nextBlockX = 4, m_lastDrawn = 0, m_drawnTo = 0;
    bool m_full = false;
    qint16 m_marquee = 4;
};

} // namespace zam::online
