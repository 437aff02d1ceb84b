#pragma once

// The notice line of the main window (pnlForTopMessage): "系统公告(i/n)", the notice's title with its validity as
// hint, and the previous, next and close buttons. It shows what a NoticeRotation holds and hides with it; the main
// window places it at the top of its client area.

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

private:
    void refresh();

    NoticeRotation &m_model;
};

} // namespace zam::app::alerts
