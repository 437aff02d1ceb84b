#include "app/alerts/SlideInAlerts.h"

#include "app/alerts/AlertsServices.h"

namespace zam::app::alerts {

SlideInAlerts::SlideInAlerts(IAlertsClient &client, IAlertsHost &host, QWidget *owner)
    : m_client(client)
    , m_host(host)
    , m_owner(owner)
{
}

TNotifyAlertForm *SlideInAlerts::ShowNotifyAlert(const QString &text)
{
    if (!AlertsEnabled)
        return nullptr;
    return new TNotifyAlertForm(m_owner, text, SkinColor);
}

TOnlineOfflineAlertForm *SlideInAlerts::ShowOnlineOfflineAlert(const AlertUser &user)
{
    if (!AlertsEnabled)
        return nullptr;
    bool friendOfMine = false;
    for (const FriendMobile &f : m_client.FriendMobiles()) {
        if (f.LoginName.compare(user.LoginName, Qt::CaseInsensitive) == 0) {
            friendOfMine = true;
            break;
        }
    }
    if (!friendOfMine)
        return nullptr;
    auto *alert = new TOnlineOfflineAlertForm(m_owner, m_host, SkinColor, ShowGIFInMailForm);
    alert->SetUser(user);
    alert->SetOffline(user.LoginState == 0 || user.LoginState == 5);
    return alert;
}

} // namespace zam::app::alerts
