#pragma once

// The counters of the web portal beside the notice line: the unread items of the portal (spbShowNotReadMessage,
// "(n)") and the mail counter (spbEmail, "(n)"), with the portal inbox that a click on the first opens.

#include <QObject>
#include <QString>
#include <QUrl>

namespace zam::app::alerts {

class IAlertsClient;
class IAlertsHost;

class PortalCounters : public QObject
{
    Q_OBJECT
public:
    PortalCounters(IAlertsClient &client, IAlertsHost &host, QObject *parent = nullptr);

    QString NotReadCaption() const { return m_notRead; }
    QString EmailCaption() const { return m_email; }
    void SetEmailCaption(const QString &caption);
    // The number between the parentheses of the mail caption plus one; false (nothing changed) when there is no
    // number there.
    bool IncrementEmailCount();

    // The client's answer to the unread-count request.
    void ZamtrelClientGetNotReadMessageCount(int iCount);
    // The inbox of the portal, logged in (click on the unread counter).
    QUrl InboxUrl() const;
    void OpenInbox();

signals:
    void captionsChanged();

private:
    IAlertsClient &m_client;
    IAlertsHost &m_host;
    QString m_notRead;
    QString m_email;
};

} // namespace zam::app::alerts
