#pragma once

// IAlertsClient over the real protocol client: the requests go out through its notices part, the values come from
// its login, user directory and address-book part. The client's events are not touched here (the event bridge hands
// them to the handlers).

#include "app/alerts/AlertsServices.h"
#include "app/alerts/OnlineOfflineAlertForm.h"

#include <optional>

class TZamtrelClient;

namespace zam::app::alerts {

class AlertsClientAdapter : public IAlertsClient
{
public:
    explicit AlertsClientAdapter(TZamtrelClient &client);

    void SendGetNotReadMessageCount(uint8_t kind) override;
    void SendSystemMessageRead(uint32_t messageNumber, uint32_t number1, uint32_t number2, const QString &text,
                               bool accepted) override;
    QString LoginName() const override;
    QString Password() const override;
    QString PasswordMD5() const override;
    QString BranchID() const override;
    QString WebServerAddress() const override;
    bool MiniPageEnabled() const override;
    bool MiniPageEveryTime() const override;
    void SetMiniPageFlags(bool enabled, bool everyTime) override;
    std::vector<FriendMobile> FriendMobiles() const override;

    // What an online/offline alert shows of a known user; none for a login the client does not know.
    std::optional<AlertUser> AlertUserOf(const QString &loginName) const;

private:
    TZamtrelClient &m_client;
};

} // namespace zam::app::alerts
