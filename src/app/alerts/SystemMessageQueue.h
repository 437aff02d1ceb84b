#pragma once

// The system messages waiting to become due, newest first. A message that arrives is checked against today's show
// count (MaxShowCount), stored in the history when the user keeps messages, and queued; a 200 ms timer counts each
// one's delay down and, when it is due, shows it as a window (pop-ups) or puts it into the unread queue (the others).
// Tick() is one timer step, so tests drive the queue without waiting.

#include "client/messages/SystemRecords.h"

#include <QObject>

#include <deque>
#include <functional>
#include <memory>

class QTimer;

namespace zam::app::alerts {

class IAlertsHost;
class IAlertsUnreadQueue;

// The record's wire names for two of its fields: the flag is whether it pops up, the value its delay in seconds.
inline bool IsPopup(const TZamtrelSystemMessage &m)
{
    return m.ExtraFlag;
}
inline int DelaySeconds(const TZamtrelSystemMessage &m)
{
    return m.ExtraValue;
}

// A locally built pop-up message with the defaults the builders start from.
std::shared_ptr<TZamtrelSystemMessage> MakePopupMessage(uint32_t id, uint8_t positionType, int width, int height,
                                                        const QString &title, const QString &content);

class SystemMessageQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr int TickMs = 200;
    using ShowWindow = std::function<void(const TZamtrelSystemMessage &)>;

    SystemMessageQueue(IAlertsHost &host, IAlertsUnreadQueue &unread, ShowWindow show, QObject *parent = nullptr);

    // The main window's handler of a received system message (also used for messages built locally).
    void ZamtrelClientReceivedSystemMessage(std::shared_ptr<TZamtrelSystemMessage> message);
    // One step of the 200 ms timer.
    void Tick();

    bool TimerRunning() const;
    int Count() const { return int(m_list.size()); }
    // Drops what waits (log-out).
    void Clear();

private:
    struct Waiting
    {
        std::shared_ptr<TZamtrelSystemMessage> message;
        int remainingMs = 0;
    };
    void showDue(const TZamtrelSystemMessage &message);

    IAlertsHost &m_host;
    IAlertsUnreadQueue &m_unread;
    ShowWindow m_show;
    QTimer *m_timer = nullptr;
    std::deque<Waiting> m_list; // newest first
};

} // namespace zam::app::alerts
