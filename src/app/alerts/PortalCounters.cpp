#include "app/alerts/PortalCounters.h"

#include "app/alerts/AlertsServices.h"
#include "app/alerts/WebPlaceholders.h"

namespace zam::app::alerts {

PortalCounters::PortalCounters(IAlertsClient &client, IAlertsHost &host, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_host(host)
{
}

void PortalCounters::SetEmailCaption(const QString &caption)
{
    m_email = caption;
    emit captionsChanged();
}

bool PortalCounters::IncrementEmailCount()
{
    const int open = m_email.indexOf(QLatin1Char('('));
    const int close = m_email.indexOf(QLatin1Char(')'), open + 1);
    if (open < 0 || close < 0)
        return false;
    bool ok = false;
    const int n = m_email.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
    if (!ok)
        return false;
    SetEmailCaption(QStringLiteral("(%1)").arg(n + 1));
    return true;
}

void PortalCounters::ZamtrelClientGetNotReadMessageCount(int iCount)
{
    m_notRead = QStringLiteral("(%1)").arg(iCount);
    emit captionsChanged();
}

QUrl PortalCounters::InboxUrl() const
{
    return QUrl(PortalLoginUrl(m_client.WebServerAddress(), m_client.LoginName(), m_client.PasswordMD5(),
                               QStringLiteral("/Messages/Default.aspx?url=AnnouncementManage.aspx?url=InBox.aspx")));
}

void PortalCounters::OpenInbox()
{
    const QUrl url = InboxUrl();
    if (IsWebAddress(url.toString()))
        m_host.OpenInBrowser(url);
}

} // namespace zam::app::alerts
