#include "app/alerts/SystemMessageQueue.h"

#include "app/alerts/AlertsLogging.h"
#include "app/alerts/AlertsServices.h"

#include <QTimer>

namespace zam::app::alerts {

std::shared_ptr<TZamtrelSystemMessage> MakePopupMessage(uint32_t id, uint8_t positionType, int width, int height,
                                                        const QString &title, const QString &content)
{
    auto m = std::make_shared<TZamtrelSystemMessage>();
    m->MessageID = id;
    m->MessageType = 0;
    m->ExtraFlag = true; // pop-up
    m->PositionType = positionType;
    m->Left = 0;
    m->Top = 0;
    m->Width = int16_t(width);
    m->Height = int16_t(height);
    m->ExtraValue = 0; // no delay
    m->MaxShowCount = 0;
    m->Title = title;
    m->Content = content;
    m->AutoCloseTime = 0;
    return m;
}

SystemMessageQueue::SystemMessageQueue(IAlertsHost &host, IAlertsUnreadQueue &unread, ShowWindow show, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_unread(unread)
    , m_show(std::move(show))
{
    m_timer = new QTimer(this);
    m_timer->setInterval(TickMs);
    connect(m_timer, &QTimer::timeout, this, &SystemMessageQueue::Tick);
}

bool SystemMessageQueue::TimerRunning() const
{
    return m_timer->isActive();
}

void SystemMessageQueue::Clear()
{
    m_list.clear();
    m_timer->stop();
}

void SystemMessageQueue::ZamtrelClientReceivedSystemMessage(std::shared_ptr<TZamtrelSystemMessage> message)
{
    if (!message)
        return;
    if (message->MaxShowCount != 0 && m_host.SystemMessageShowCount(message->MessageID) >= message->MaxShowCount) {
        qCInfo(lcAlerts) << "system message" << message->MessageID << "shown enough today";
        return;
    }
    if (m_host.AutoSaveMessage()) {
        try {
            m_host.StoreSystemMessage(*message);
        } catch (const std::exception &e) {
            // The message still shows; only its history entry is lost.
            qCWarning(lcAlerts) << "system message not stored:" << e.what();
        }
    }
    // The delay counts in whole milliseconds, so a delay of n seconds is due after exactly 5n ticks.
    m_list.push_front({message, DelaySeconds(*message) * 1000});
    if (!m_timer->isActive())
        m_timer->start();
}

void SystemMessageQueue::Tick()
{
    if (m_list.empty()) {
        m_timer->stop();
        return;
    }
    // From the last (oldest) to the first; what is due leaves the list before it is handled, so a handler that
    // queues another message does not disturb the walk.
    std::vector<std::shared_ptr<TZamtrelSystemMessage>> due;
    for (auto it = m_list.end(); it != m_list.begin();) {
        --it;
        it->remainingMs -= TickMs;
        if (it->remainingMs <= 0) {
            due.push_back(it->message);
            it = m_list.erase(it);
        }
    }
    for (const auto &m : due) {
        if (IsPopup(*m)) {
            showDue(*m);
        } else {
            m_unread.AddSystemMessage(m);
            m_host.StartTrayFlash();
            m_host.PlaySystemMessageSound();
            m_host.RebuildUnreadBox();
        }
    }
}

void SystemMessageQueue::showDue(const TZamtrelSystemMessage &message)
{
    if (m_show)
        m_show(message);
    m_host.AddSystemMessageShowCount(message.MessageID);
}

} // namespace zam::app::alerts
