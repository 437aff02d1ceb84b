#pragma once

#include "controls/skin/ZamtrelSkinForm.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;
class QTimer;

// The two small windows of a chat window: the background picker that drops down from the background button, and
// the floating window that shows the contact's video apart from the chat window.
namespace zam::app {

// Six built-in backgrounds ("Back/1.jpg" .. "Back/6.jpg" of the program), a picture of the user's and no background.
// It closes as soon as it loses the focus; the chosen file (empty: none) goes to Picked.
class TSelBackForm : public QWidget
{
    Q_OBJECT
public:
    explicit TSelBackForm(TColor skinColor, QWidget *parent = nullptr);

    std::function<void(const QString &file)> Picked;
    // The custom picture's file dialog; tests answer it. Empty: cancelled (the picker stays).
    std::function<QString()> ChooseCustomPicture;

    // The tag under a point (1..6 thumbnails, 7 none, 8 custom; -1 nothing), and the click on it.
    int TagAt(const QPoint &pos) const;
    void Click(int tag);
    int DrawnTag() const { return m_drawnTag; }
    static QRect TagRect(int tag);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QImage m_thumbs[6];
    QColor m_skin;
    int m_drawnTag = -1;
    int m_pressedTag = -1;
    QTimer *m_timer = nullptr;
};

// The contact's video in a window of its own ("视频窗口"): stays on top, double click toggles maximised; closing it
// gives the video back to the chat window (Closed).
class TVideoForm : public TZamtrelSkinForm
{
    Q_OBJECT
public:
    explicit TVideoForm(QWidget *owner = nullptr);
    void SetTalkingForm(QWidget *form, TColor colour);
    void ShowFrame(const QImage &frame);
    QLabel &Picture() const { return *m_picture; }
    std::function<void()> Closed;

protected:
    void closeEvent(QCloseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QLabel *m_picture = nullptr;
    QWidget *m_form = nullptr;
};

} // namespace zam::app
