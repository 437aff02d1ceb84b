#pragma once

#include "controls/trackbar/RemoteInputRecord.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace zam {

// The remote-control view's picture of the other desktop. Mouse and key input on it becomes input records, handed
// to OnMessageEvent for the remote-control transmitter; coordinates are the picture's pixels, as the picture is
// shown at its own size from the top-left corner.
class TRemoteControlImage : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString CopyRight READ CopyRight)

public:
    explicit TRemoteControlImage(QWidget *parent = nullptr);

    QString CopyRight() const;
    QImage Picture() const { return m_picture; }
    void SetPicture(const QImage &picture);
    // Draws a changed area of the remote screen into the picture.
    void DrawArea(int left, int top, const QImage &area);

    std::function<void(QObject *Sender, TRemoteInputRecord &Msg)> OnMessageEvent;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void mouse(TRemoteInputRecord::Message msg, QMouseEvent *event);
    void key(TRemoteInputRecord::Message msg, QKeyEvent *event);
    void emitRecord(TRemoteInputRecord record);

    QImage m_picture;
};

} // namespace zam
