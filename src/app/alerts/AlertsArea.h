#pragma once

// The alerts area in one piece, as the main window holds it: the parts wired to each other (custom messages and the
// mini page feed the system-message queue, which shows due pop-ups in the system-message windows; an announcement
// stops the notice line's timer) and one public handler per client event. The assembly creates it after the client
// and the main window, hands the client's events to the handlers through the event bridge, and places the notice
// line (CreateNoticeBar) in the main window.

#include "app/alerts/CustomMessages.h"
#include "app/alerts/NoticeRotation.h"
#include "app/alerts/PortalCounters.h"
#include "app/alerts/SlideInAlerts.h"
#include "app/alerts/SmsEvents.h"
#include "app/alerts/SystemMessageQueue.h"
#include "app/alerts/SystemMessageWindows.h"

#include <QObject>

#include <functional>

namespace zam::app::alerts {

class NoticeBar;

class AlertsArea
{
public:
    // ticks: the tick count (message ids, the notices' thirty minutes); now: the time the notices' validity is
    // compared with. Both default to the program's clocks.
    AlertsArea(IAlertsClient &client, IAlertsHost &host, IAlertsUnreadQueue &unread, IAlertsSmsWindows &smsWindows,
               QWidget *mainWindow, std::function<uint32_t()> ticks = {}, std::function<QDateTime()> now = {});
    ~AlertsArea();

    // The client's events.
    void ZamtrelClientReceivedCustomMessage(const QString &AContent)
    {
        Custom.ZamtrelClientReceivedCustomMessage(AContent);
    }
    void ZamtrelClientReceivedSystemMessage(std::shared_ptr<TZamtrelSystemMessage> ASystemMessage)
    {
        Queue.ZamtrelClientReceivedSystemMessage(std::move(ASystemMessage));
    }
    void ZamtrelClientGetSystemNoticesCount(int iCount,
                                            const std::vector<std::shared_ptr<TSystemNotices>> &NoticesRecords)
    {
        Notices.ZamtrelClientGetSystemNoticesCount(iCount, NoticesRecords);
    }
    void ZamtrelClientGetNotReadMessageCount(int iCount) { Counters.ZamtrelClientGetNotReadMessageCount(iCount); }
    void ZamtrelClientGettedMiniPageSets() { Custom.ZamtrelClientGettedMiniPageSets(); }
    void ZamtrelClientSMSResult(uint32_t AMessageID, int AResult) { Sms.ZamtrelClientSMSResult(AMessageID, AResult); }
    void ZamtrelClientReceivedSMS(const QString &ASMSSender, const QString &ASMSContent, const QDateTime &ASMSDateTime)
    {
        Sms.ZamtrelClientReceivedSMS(ASMSSender, ASMSContent, ASMSDateTime);
    }
    void ZamtrelClientGettedCanSendSMSCount() { Sms.ZamtrelClientGettedCanSendSMSCount(); }

    // The main window's part.
    // The notice line, a child of parent (the main window places it at the top of its client area).
    NoticeBar *CreateNoticeBar(QWidget *parent);
    void ShowMiniPage() { Custom.ShowMiniPage(); }   // btShowMiniPage
    void OpenPortalInbox() { Counters.OpenInbox(); } // spbShowNotReadMessage
    void ApplySkin(const QString &skinName);         // skin change of the main window
    void ApplyColor(TColor color);                   // colour change of the main window
    // Log-out: the system-message windows close, nothing waits to be shown and the notice line hides.
    void LoggedOut();

    PortalCounters Counters;
    NoticeRotation Notices;
    SystemMessageWindows Windows;
    SystemMessageQueue Queue;
    CustomMessageHandler Custom;
    SmsEvents Sms;
    SlideInAlerts Alerts;
};

} // namespace zam::app::alerts
