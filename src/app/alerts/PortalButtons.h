#pragma once

// The portal's buttons of the main window: the unread items of the portal (spbShowNotReadMessage, its counter as
// caption; a click opens the portal's inbox), the mail counter (spbEmail; a click opens the mail page) and the daily
// page (btShowMiniPage, shown only while the server offers the page; a click shows it whatever the day's count).

#include <QWidget>

#include <functional>

class QToolButton;

namespace zam::app::alerts {

class AlertsArea;

class PortalButtons : public QWidget
{
    Q_OBJECT
public:
    PortalButtons(AlertsArea &area, QWidget *parent = nullptr);

    // The mail button's page; none: the button is hidden.
    std::function<void()> OpenMail;
    // Whether the server offers the daily page (asked again by Refresh).
    std::function<bool()> MiniPageOffered;
    // The captions and which buttons show.
    void Refresh();

    QToolButton *spbShowNotReadMessage = nullptr;
    QToolButton *spbEmail = nullptr;
    QToolButton *btShowMiniPage = nullptr;

private:
    AlertsArea &m_area;
};

} // namespace zam::app::alerts
