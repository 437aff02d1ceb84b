#pragma once

// The notice line of the main window (pnlForTopMessage): "系统公告(i/n)", the notice's title with its validity as
// hint, and the previous, next and close buttons. It shows what a NoticeRotation holds and hides with it; the main
// window places it at the top of its client area. The notice's text is a link: underlined while the mouse is on it
// (the rotation waits meanwhile), and a click opens the notice's page.

#include <QWidget>

class QLabel;
class QToolButton;

namespace zam::app::alerts {

class NoticeRotation;

class NoticeBar : public QWidget
{
    Q_OBJECT
public:
    explicit NoticeBar(NoticeRotation &model, QWidget *parent = nullptr);

    QLabel *lblLogsTitle = nullptr;
    QLabel *lblLogs = nullptr;
    QToolButton *btPrevLog = nullptr;
    QToolButton *btNextLog = nullptr;
    QToolButton *btCloseTopMessage = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void setUnderlined(bool on);

    NoticeRotation &m_model;
};

} // namespace zam::app::alerts
