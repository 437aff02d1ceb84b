#pragma once

#include "base/Registration.h"
#include "client/core/ZamtrelClient.h"
#include "client/messages/TeamRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>

// Requests the user interface sends through the server with their answers: team quit and disband (team messages go
// through the group service), SMS with results, incoming SMS and the quota, custom messages, server procedures, the
// own offline automatic answer and the notice of a file left on the server.
class TZamtrelServerRequestsPart : public TZamtrelClientPart
{
public:
    explicit TZamtrelServerRequestsPart(TZamtrelClient &client);
    ~TZamtrelServerRequestsPart() override;

    // Old-style teams by id; nothing adds to it, the connection's end empties it.
    std::map<QString, std::unique_ptr<TZamtrelTeam>> TeamList;
    // The last offline automatic answer the server reported.
    bool OfflineAutoResponseEnabled = false;
    QString OfflineAutoResponseText;

    // Raises the membership error for a team not in TeamList (every team: see TeamList).
    void SendTeamMessage(bool IsPrivateMessage, const QString &TeamID, const QString &FontText, const QString &Text);
    void QuitTeam(const QString &TeamID);
    void DisbandTeam(const QString &TeamID);
    // Timed: the server sends it at SendTime.
    void SendSMS(const QString &Receivers, const QString &Text, uint32_t MessageID, bool Timed,
                 const QDateTime &SendTime);
    void SendGetCanSendSMSCount();
    void SendCustomMessage(const QString &Receiver, const QString &SenderName, const QString &Content);
    void ExecuteDBProcedure(const QString &ProcName, const QString &ArgIn);
    void SetOfflineAutoResponse(bool Enabled, const QString &Text);

    void FreeConnection() override { TeamList.clear(); }

    // Frame handlers (payload only).
    void HandleSMSResult(const QByteArray &payload);
    void HandleReceivedSMS(const QByteArray &payload);
    void HandleSMSQuota(const QByteArray &payload);
    void HandleCustomMessage(const QByteArray &payload);
    void HandleDBProcedure(const QByteArray &payload);
    void HandleOfflineAutoResponse(const QByteArray &payload);
    void HandleOfflineFile(const QByteArray &payload);

private:
    void send(const QByteArray &frame) { client.SendServerFrame(frame); }

    zam::Registrations m_frameHandlers;
};
