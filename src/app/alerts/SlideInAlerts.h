#pragma once

// The show procedures of the slide-in alerts. The main window owns one and raises alerts through it; it sets
// AlertsEnabled once the friend list of a login has been processed (the hot-key registration turns it on around its
// own notify alert). No alert of either kind is created while it is off. An alert is never kept by its caller: it
// lives and dies by itself, or with its owner, or by CloseAllAlertForms.

#include "app/alerts/NotifyAlertForm.h"
#include "app/alerts/OnlineOfflineAlertForm.h"

#include <QPointer>

namespace zam::app::alerts {

class IAlertsClient;
class IAlertsHost;

class SlideInAlerts
{
public:
    SlideInAlerts(IAlertsClient &client, IAlertsHost &host, QWidget *owner = nullptr);

    bool AlertsEnabled = false;
    // The main window's skin colour (0: none) and its ShowGIFInMailForm option, read at each alert's creation.
    TColor SkinColor = 0;
    bool ShowGIFInMailForm = false;

    // The alert, or none when alerts are off.
    TNotifyAlertForm *ShowNotifyAlert(const QString &text);
    // None when alerts are off or the login name is not in the friend list. The caller decides on the user's own
    // options whether to call it at all.
    TOnlineOfflineAlertForm *ShowOnlineOfflineAlert(const AlertUser &user);
    static void CloseAllAlertForms() { TAlertForm::CloseAllAlertForms(); }

private:
    IAlertsClient &m_client;
    IAlertsHost &m_host;
    QPointer<QWidget> m_owner;
};

} // namespace zam::app::alerts
