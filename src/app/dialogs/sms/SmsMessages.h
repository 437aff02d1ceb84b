#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace zam::app::sms {

class SMSForm;

// One sent SMS awaiting its result.
struct TSMSMessage
{
    QString Sender;
    QString Receiver;
    QString SenderName;
    QString ReceiverName;
    QString Number;
    QString Text;
    QDateTime SendTime;
    uint32_t MessageID = 0;
    QPointer<SMSForm> Owner;
    bool Success = false;
    bool IsTeamItem = false;
    // Set once its request went out; a message is never sent twice.
    bool Sent = false;
    bool HasResult = false;
};

// Every SMS of the program by id: registered before its request goes out, so a result that arrives in the middle of
// a long send still finds it. A result for a message whose window has closed finds a null Owner and is dropped.
class SMSMessageList
{
public:
    explicit SMSMessageList(std::function<uint32_t()> tick = {});

    // A new message with a fresh id (count + tick, skipping ids in use).
    std::shared_ptr<TSMSMessage> Create(SMSForm *owner);
    std::shared_ptr<TSMSMessage> Find(uint32_t id) const;
    int Count() const { return int(m_items.size()); }

private:
    std::function<uint32_t()> m_tick;
    std::map<uint32_t, std::shared_ptr<TSMSMessage>> m_items;
};

// Requests of one window go out spaced on a timer instead of sleeping between them, so the window stays live and a
// result can arrive between two requests. The clock is injected; Pump sends what is due.
class SmsSendQueue : public QObject
{
    Q_OBJECT
public:
    using Sender = std::function<bool(TSMSMessage &)>;
    SmsSendQueue(std::function<qint64()> nowMs, Sender send, QObject *parent = nullptr);

    void SetSpacing(int ms) { m_spacingMs = ms; }
    // Queued unless already sent or queued.
    bool Enqueue(const std::shared_ptr<TSMSMessage> &message);
    // Sends every request that is due; returns how many went out.
    int Pump();
    int Pending() const { return int(m_queue.size()); }

signals:
    void Drained();

private:
    void arm();

    std::function<qint64()> m_now;
    Sender m_send;
    int m_spacingMs = 200;
    qint64 m_nextDue = 0;
    std::vector<std::shared_ptr<TSMSMessage>> m_queue;
    QTimer *m_timer;
};

} // namespace zam::app::sms
