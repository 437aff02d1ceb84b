#include "client/group/GroupReconnectTimer.h"

TGroupReconnectTimer::TGroupReconnectTimer(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(10000);
    connect(&m_timer, &QTimer::timeout, this, &TGroupReconnectTimer::Tick);
}

void TGroupReconnectTimer::SetEnabled(bool enabled)
{
    if (enabled == m_timer.isActive())
        return;
    if (enabled)
        m_timer.start();
    else
        m_timer.stop();
}

void TGroupReconnectTimer::Tick()
{
    if (IsClientConnected && !IsClientConnected())
        return;
    // The handler may replace the group client that enabled us; it runs from the timer, never inside the client.
    if (OnReconnect)
        OnReconnect();
}
