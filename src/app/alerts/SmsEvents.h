#pragma once

// The client's three SMS events: the result of a sent SMS, an SMS received from a phone, and a change of the SMS
// quota. A received SMS is always queued as unread under the friend whose mobile number it came from (or under the
// shared entry of unknown senders); an open SMS window of that friend then takes it out at once.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

namespace zam::app::alerts {

class IAlertsClient;
class IAlertsHost;
class IAlertsSmsWindows;
class IAlertsUnreadQueue;
struct FriendMobile;

// The first friend (in friend-list order) whose trimmed mobile number has at least 11 characters and occurs in the
// sender text (so a country or gateway prefix still matches); empty when none does.
QString MatchSmsSender(const std::vector<FriendMobile> &friends, const QString &smsSender);

class SmsEvents
{
public:
    SmsEvents(IAlertsClient &client, IAlertsHost &host, IAlertsUnreadQueue &unread, IAlertsSmsWindows &windows);

    void ZamtrelClientSMSResult(uint32_t AMessageID, int AResult);
    void ZamtrelClientReceivedSMS(const QString &ASMSSender, const QString &ASMSContent, const QDateTime &ASMSDateTime);
    void ZamtrelClientGettedCanSendSMSCount();

private:
    IAlertsClient &m_client;
    IAlertsHost &m_host;
    IAlertsUnreadQueue &m_unread;
    IAlertsSmsWindows &m_windows;
};

} // namespace zam::app::alerts
