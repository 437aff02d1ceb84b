#pragma once

#include "client/media/RemoteInputRecord.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;

namespace zam {
class TRemoteControlImage;
}

namespace zam::app::chatmedia {

// The viewer of remote assistance: the contact's shared screen at its own size (centred when smaller than the view,
// scrolling when larger), release of control, disconnection and the placements (docked in the chat window, floating,
// full screen). Mouse and keys over the screen are handed on only while the sharer's grant stands; before it the
// screen shows the "no" cursor.
class TRemoteControlViewer : public QWidget
{
    Q_OBJECT

public:
    enum class Placement { Docked, Floating, FullScreen };

    explicit TRemoteControlViewer(QWidget *parent = nullptr);
    ~TRemoteControlViewer() override;

    void SetScreenSize(int width, int height);
    QSize ScreenSize() const;
    void DrawArea(int left, int top, const QImage &area);
    void SetCursorPos(const QPoint &pos);
    // Control granted by the sharer: the arrow cursor and "控制中。"; else the "no" cursor and "未被控制。".
    void SetControlled(bool controlled);
    bool Controlled() const { return m_controlled; }
    QString StateText() const;

    Placement placement() const { return m_placement; }
    // Docked: the chat window holds it; the button then offers floating.
    void MarkDocked();
    void Float();
    void FullScreen();

    // Closed by the session's end: no stop is asked for again.
    void CloseQuietly();

    TRemoteControlImage *Screen() const { return m_screen; }
    QScrollArea *ScrollBox() const { return m_scroll; }
    QPushButton *ReleaseButton() const { return m_btRelease; }
    QPushButton *CloseButton() const { return m_btClose; }
    QPushButton *DockButton() const { return m_btUp; }
    QPushButton *FullScreenButton() const { return m_btFullScreen; }
    QPushButton *ExitFullScreenButton() const { return m_btCloseFullScreen; }

signals:
    void Input(const zam::media::RemoteInputRecord &record);
    void ReleaseClicked();
    // The user closed the viewer (a button or the window frame): the session stops.
    void Closing();
    void DockClicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void centre();
    void centreSoon();

    QPushButton *m_btRelease, *m_btClose, *m_btUp, *m_btFullScreen;
    QWidget *m_pnlScreen;
    QPushButton *m_btCloseFullScreen, *m_btRelease2, *m_btClose2;
    QLabel *m_state, *m_state2;
    QScrollArea *m_scroll;
    QWidget *m_canvas;
    TRemoteControlImage *m_screen;
    bool m_controlled = false;
    bool m_quiet = false;
    Placement m_placement = Placement::Floating;
};

} // namespace zam::app::chatmedia
