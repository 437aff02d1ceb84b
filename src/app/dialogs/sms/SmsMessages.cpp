/*
 * Keeps the program's SMS messages by id and sends a window's messages one after another with a
 * pause between them. A message comes from Create, is handed to Enqueue, and goes out when the
 * timer runs Pump; the list still holds it afterwards, so Find can match a result to it.
 */
#include "app/dialogs/sms/SmsMessages.h"

#include "app/dialogs/sms/SMSForm.h"

#include <QElapsedTimer>
#include <QTimer>

namespace zam::app::sms {

SMSMessageList::SMSMessageList(std::function<uint32_t()> tick)
    : m_tick(std::move(tick))
{
    if (!m_tick) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_tick = [timer] { return uint32_t(timer->elapsed()); };
    }
}

std::shared_ptr<TSMSMessage> SMSMessageList::Create(SMSForm *owner)
{
    auto m = std::make_shared<TSMSMessage>();
    // With 3 messages held and a tick of 5000 the first id tried is 5003, then 5004 if that is
    // taken.
    uint32_t id = uint32_t(m_items.size()) + m_tick();
    // The id of a list-mode summary line is 10000; ids are unique so a result never lands on the wrong message.
    while (id == 10000 || m_items.count(id))
        ++id;
    m->MessageID = id;
    m->Owner = owner;
    m_items[id] = m;
    return m;
}

std::shared_ptr<TSMSMessage> SMSMessageList::Find(uint32_t id) const
{
    const auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second;
}

SmsSendQueue::SmsSendQueue(std::function<qint64()> nowMs, Sender send, QObject *parent)
    : QObject(parent)
    , m_now(std::move(nowMs))
    , m_send(std::move(send))
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { Pump(); });
}

bool SmsSendQueue::Enqueue(const std::shared_ptr<TSMSMessage> &message)
{
    if (!message || message->Sent)
        return false;
    for (const auto &q : m_queue)
        if (q == message)
            return false;
    m_queue.push_back(message);
    arm();
    return true;
}

int SmsSendQueue::Pump()
{
    int sent = 0;
    while (!m_queue.empty() && m_now() >= m_nextDue) {
        std::shared_ptr<TSMSMessage> m = m_queue.front();
        m_queue.erase(m_queue.begin());
        if (m->Sent)
            continue;
        // Marked before the send, so a failed message is not retried and Enqueue refuses it from
        // here on. A failure also leaves m_nextDue alone, so the next message follows without a
        // pause.
        m->Sent = true;
        if (!m_send(*m))
            continue;
        ++sent;
        m_nextDue = m_now() + m_spacingMs;
    }
    if (m_queue.empty()) {
        if (sent > 0)
            emit Drained();
    } else {
        arm();
    }
    return sent;
}

void SmsSendQueue::arm()
{
    // With a spacing of 200, a send at 1000 makes 1200 the next due time, so arming at 1050 waits
    // 150 ms. A timer that already fires sooner is left running.
    const qint64 wait = std::max<qint64>(0, m_nextDue - m_now());
    if (!m_timer->isActive() || m_timer->remainingTime() > wait)
        m_timer->start(int(wait));
}

} // namespace zam::app::sms
