#pragma once

#include "app/dialogs/sms/SmsServices.h"
#include "base/Registration.h"

#include <functional>

class TTeamList;
namespace zam {
class TZamtrelDBHistory;
}
class TZamtrelClient;
class TZamtrelUser;

namespace zam::app {
class TClientEvents;
}

namespace zam::app::sms {

class SmsWindows;

// The SMS windows' view of the protocol client. Teams come from the group service, which the assembly hands in.
class SmsClientAdapter : public ISmsClient
{
public:
    SmsClientAdapter(TZamtrelClient &client, TClientEvents &events, std::function<QList<SmsTeam>()> teams = {});

    // Hands the client's SMS result, quota and received-SMS events to the windows (listening on the event bridge,
    // beside whoever else listens).
    void Attach(SmsWindows &windows);
    // Off: a received SMS is left to whoever queues it as unread first (the windows then take it from the queue).
    bool ReceivedToWindows = true;

    bool Logined() const override;
    QString OwnLoginName() const override;
    QString OwnCaption() const override;
    std::optional<SmsContact> User(const QString &loginName) const override;
    SmsAllowance Allowance() const override;
    void SendSMS(const QString &number, const QString &text, uint32_t messageId, bool timed,
                 const QDateTime &sendTime) override;
    void SendGetCanSendSMSCount() override;
    QList<SmsContact> Organisation() const override;
    QList<SmsContact> Friends() const override;
    QList<SmsTeam> Teams() const override;
    QString SmsManageUrl() const override;
    bool SearchDirectory(const QString &keyword, std::function<void(const QList<SmsContact> &)> onResult) override;
    void EndSearch() override;

    static SmsContact ContactOf(const TZamtrelUser &user);
    // The teams of the group service as the picker and the team window take them.
    static QList<SmsTeam> TeamsOf(const TTeamList &list);
    static std::optional<SmsTeam> TeamOf(const TTeamList &list, const QString &teamId);

private:
    TZamtrelClient &m_client;
    TClientEvents &m_events;
    std::function<QList<SmsTeam>()> m_teams;
    // The search answers heard while a picker searches (the contact search still hears them too).
    zam::Registration m_searchToken;
    std::function<void(const QList<SmsContact> &)> m_searchAnswer;
    zam::Registrations m_tokens; // last: they go first
};

// Sent and received SMS into the login's history store; nothing while no store is open. A failing write is dropped:
// the SMS itself went out, and the window already shows it.
class SmsHistoryAdapter : public ISmsHistory
{
public:
    explicit SmsHistoryAdapter(std::function<zam::TZamtrelDBHistory *()> store)
        : m_store(std::move(store))
    {
    }
    void AddSMSMessage(const QString &sender, const QString &receiver, int kind, const QString &text,
                       const QDateTime &time) override;

private:
    std::function<zam::TZamtrelDBHistory *()> m_store;
};

} // namespace zam::app::sms
