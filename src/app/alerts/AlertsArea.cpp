#include "app/alerts/AlertsArea.h"

#include "app/alerts/AlertsServices.h"
#include "app/alerts/NoticeBar.h"

#include "base/TickClock.h"

namespace zam::app::alerts {

namespace {

std::function<uint32_t()> orTicks(std::function<uint32_t()> f)
{
    return f ? f : [] { return zam::GetTickCount(); };
}

std::function<QDateTime()> orNow(std::function<QDateTime()> f)
{
    return f ? f : [] { return QDateTime::currentDateTime(); };
}

} // namespace

AlertsArea::AlertsArea(IAlertsClient &client, IAlertsHost &host, IAlertsUnreadQueue &unread,
                       IAlertsSmsWindows &smsWindows, QWidget *mainWindow, std::function<uint32_t()> ticks,
                       std::function<QDateTime()> now)
    : Counters(client, host)
    , Notices(client, orNow(std::move(now)), orTicks(ticks))
    , Windows(client, host)
    , Queue(host, unread, [this](const TZamtrelSystemMessage &m) { Windows.ShowDueSystemMessage(m); })
    , Custom(
          client, Counters, orTicks(ticks),
          [this](std::shared_ptr<TZamtrelSystemMessage> m) { Queue.ZamtrelClientReceivedSystemMessage(std::move(m)); })
    , Sms(client, host, unread, smsWindows)
    , Alerts(client, host, mainWindow)
{
    Custom.StopNoticeTimer = [this] { Notices.StopTimer(); };
    Notices.OpenInBrowser = [&host](const QUrl &url) { host.OpenInBrowser(url); };
}

AlertsArea::~AlertsArea()
{
    Windows.CloseAllSystemMessageForms();
}

NoticeBar *AlertsArea::CreateNoticeBar(QWidget *parent)
{
    return new NoticeBar(Notices, parent);
}

void AlertsArea::ApplySkin(const QString &skinName)
{
    Windows.ApplySkinToSystemMessageForms(skinName);
}

void AlertsArea::ApplyColor(TColor color)
{
    Windows.ApplyColorToSystemMessageForms(color);
    Alerts.SkinColor = color;
}

void AlertsArea::LoggedOut()
{
    Windows.CloseAllSystemMessageForms();
    Queue.Clear();
    Notices.Clear();
    Alerts.AlertsEnabled = false;
}

} // namespace zam::app::alerts
