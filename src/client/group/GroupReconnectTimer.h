#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// The main window's group reconnect timer: enabled when the group connection closes (or cannot start), disabled when
// it opens. Each tick, while the protocol client is connected, the owner drops the old TGroup and connects a new one.
class TGroupReconnectTimer : public QObject
{
    Q_OBJECT

public:
    explicit TGroupReconnectTimer(QObject *parent = nullptr);

    // Whether the protocol client is logged in; unset means it is.
    std::function<bool()> IsClientConnected;
    // Make, connect and subscribe a new group client.
    std::function<void()> OnReconnect;

    void SetEnabled(bool enabled);
    bool Enabled() const { return m_timer.isActive(); }
    void SetInterval(int ms) { m_timer.setInterval(ms); }
    int Interval() const { return m_timer.interval(); }

private:
    void Tick();

    QTimer m_timer;
};
