#pragma once

#include "base/Registration.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class IZamtrelChatHost;
class TZamtrelPtoPBox;
namespace zam {
class CommandIndex;
}

// One chat message in flight, or one just received.
class TZamtrelMessage
{
public:
    TZamtrelMessage(const QString &ASender, const QString &AReceiver, const QString &AFontText, const QString &AText,
                    bool AIsPrivateMessage)
        : Sender(ASender)
        , Receiver(AReceiver)
        , FontText(AFontText)
        , Text(AText)
        , IsPrivateMessage(AIsPrivateMessage)
    {
    }

    QString Sender;
    QString Receiver;
    QString FontText;
    QString Text;
    // Outgoing: the acknowledgement key, unique among the pending messages. Incoming: the local tick at arrival.
    uint32_t MessageID = 0;
    // The sender's local time at creation, as a day count; travels unchanged with every resend.
    double SendDateTime = 0;
    bool IsPrivateMessage = false;
    // Tick at creation: the age base of the resend step (the id may have been moved on to stay unique).
    uint32_t CreatedTick = 0;
    // The row the message got in the local history (0: not stored), so a sign-for message can be opened later.
    qint64 HistoryID = 0;
};

// Resend and give-up times of an unacknowledged message (milliseconds).
inline constexpr uint32_t MessageResendAge = 10000;
inline constexpr uint32_t MessageRelayAge = 30000;
inline constexpr uint32_t MessageFailAge = 60000;

// One-to-one chat: sending with acknowledgement, resend and relay fall-back, receiving with duplicate suppression,
// typing and shake notices.
class TChatMessages
{
public:
    explicit TChatMessages(IZamtrelChatHost &host);

    void RegisterHandlers(zam::CommandIndex &index);

    // Registers and sends one message to the box's peer (nothing for a blacklisted peer).
    void SendChatMessage(TZamtrelPtoPBox &box, bool IsPrivateMessage, const QString &FontText, const QString &Text);
    void SendMessageAck(const QString &LoginName, uint32_t MessageID);

    // Handlers of 58, 59, 70 and 160. fromPeer names the peer of the direct link the frame came on (empty for the
    // server link): a frame on a direct link must come from that peer.
    void HandleChatMessage(const QByteArray &payload, const QString &fromPeer = {});
    void HandleMessageAck(const QByteArray &payload, const QString &fromPeer = {});
    void HandleInputting(const QByteArray &payload, const QString &fromPeer = {});
    void HandleShakeWindow(const QByteArray &payload, const QString &fromPeer = {});

    // Every 10 s: resend, move onto the relay, report failed.
    void ResendMessagesStep();
    // The server link is gone: every pending message is reported failed; the received keys are forgotten.
    void ConnectionLost();

    int PendingCount() const { return int(m_pending.size()); }
    // Oldest last, as sent.
    const std::vector<std::shared_ptr<TZamtrelMessage>> &UnackedMessages() const { return m_pending; }

    static QByteArray BuildChatFrame(const TZamtrelMessage &m);

private:
    zam::Registrations m_frameHandlers;
    bool blacklisted(const QString &loginName) const;
    void failMessage(const std::shared_ptr<TZamtrelMessage> &m);

    IZamtrelChatHost &m_host;
    std::vector<std::shared_ptr<TZamtrelMessage>> m_pending; // newest first
    QHash<uint32_t, TZamtrelMessage *> m_pendingIds;
    QSet<QString> m_receivedKeys;
};
