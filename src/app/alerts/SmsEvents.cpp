#include "app/alerts/SmsEvents.h"

#include "app/alerts/AlertsServices.h"

namespace zam::app::alerts {

QString MatchSmsSender(const std::vector<FriendMobile> &friends, const QString &smsSender)
{
    for (const FriendMobile &f : friends) {
        // Short numbers would match inside any longer one; they are never matched.
        if (f.Mobile.trimmed().size() >= 11 && smsSender.contains(f.Mobile.trimmed()))
            return f.LoginName;
    }
    return {};
}

SmsEvents::SmsEvents(IAlertsClient &client, IAlertsHost &host, IAlertsUnreadQueue &unread, IAlertsSmsWindows &windows)
    : m_client(client)
    , m_host(host)
    , m_unread(unread)
    , m_windows(windows)
{
}

void SmsEvents::ZamtrelClientSMSResult(uint32_t AMessageID, int AResult)
{
    m_windows.ShowSendResult(AMessageID, AResult);
}

void SmsEvents::ZamtrelClientReceivedSMS(const QString &ASMSSender, const QString &ASMSContent,
                                         const QDateTime &ASMSDateTime)
{
    const QString owner = MatchSmsSender(m_client.FriendMobiles(), ASMSSender);
    const bool newEntry = !m_unread.HasSMSEntry(owner);
    m_unread.AddSMS(owner, ASMSSender, ASMSContent, ASMSDateTime);
    // The sound plays once per SMS, even where a new entry and a missing window would each ask for it.
    if (!m_windows.HasWindow(owner) || !m_windows.IsWebBrowserShown(owner)) {
        m_host.StartTrayFlash();
        m_host.PlayMessageSound();
        m_host.RebuildUnreadBox();
        return;
    }
    if (newEntry)
        m_host.StartTrayFlash();
    if (!m_windows.IsForeground(owner)) {
        m_windows.Flash(owner);
        m_host.PlayMessageSound();
    } else if (newEntry) {
        m_host.PlayMessageSound();
    }
    m_windows.ShowQueuedSMS(owner);
}

void SmsEvents::ZamtrelClientGettedCanSendSMSCount()
{
    m_windows.UpdateSMSQuotaTexts();
}

} // namespace zam::app::alerts
