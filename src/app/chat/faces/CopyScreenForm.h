#pragma once

// The screen capture ("截图助手"): the desktop is frozen into a picture before the window shows, the window covers the
// screen with a darkened copy of it, and the user draws and adjusts a selection (SnapRect.h) with an information box
// beside it. A double click inside a selection puts the selected part of the frozen picture on the clipboard and hands
// it to the caller; Esc, or a right click without a selection, closes the window without a picture.

#include "app/chat/faces/SnapRect.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace zam::app::faces {

class TCopyScreenForm : public QWidget
{
    Q_OBJECT

public:
    // frozen: the desktop as it was (its device pixel ratio maps window points to its pixels). onCaptured receives
    // the selected picture after it has been put on the clipboard; it may be empty (capture from the hot key).
    explicit TCopyScreenForm(QImage frozen, std::function<void(const QImage &)> onCaptured = {},
                             QWidget *parent = nullptr);
    ~TCopyScreenForm() override;

    const TSnapRect &Snap() const { return m_snap; }
    const QImage &Frozen() const { return m_frozen; }
    // The selected part of the frozen picture (null for an empty selection).
    QImage Selected() const;

    // Feeds one mouse event as the window would get it (tests drive the machine through the real window).
    void Feed(SnapEvent event, QPoint pos);

signals:
    void captured(const QImage &picture);
    void cancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void accept();
    void updateCursor();

    QImage m_frozen;
    std::function<void(const QImage &)> m_onCaptured;
    TSnapRect m_snap;
    bool m_done = false;
};

// The primary screen as it is now; null where the platform cannot grab it.
QImage GrabDesktop();

// Freezes the desktop and opens the capture window over it (one at a time; a second call brings the open one
// forward). onCaptured runs with the picture after it is on the clipboard. Returns the window.
TCopyScreenForm *ShowCopyScreenForm(std::function<void(const QImage &)> onCaptured);

// Saves a captured picture for the chat input as a JPEG of quality 90 named by the MD5 of "SC" + the millisecond
// clock, in the received-faces folder; the file's path, or empty when it could not be written.
QString SaveCapturedPicture(const QImage &picture, const QString &receivedFacesFolder);

} // namespace zam::app::faces
