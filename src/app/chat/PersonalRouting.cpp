#include "app/chat/PersonalRouting.h"

namespace zam::app {

QString PeerOf(const TZamtrelMessage &message, const QString &ownLogin)
{
    return message.Sender.compare(ownLogin, Qt::CaseInsensitive) == 0 ? message.Receiver : message.Sender;
}

TPersonalRouter::TPersonalRouter(NotReadList &queue, TPersonalRouteHooks hooks)
    : m_queue(queue)
    , m_hooks(std::move(hooks))
{
}

bool TPersonalRouter::Route(const TZamtrelMessage &received, bool failed, const void *client, const QString &ownLogin)
{
    TZamtrelMessage message = received;
    // A send that failed was stored when it went out; storing it again would show it twice in the history.
    if (m_hooks.Store && !failed)
        message.HistoryID = m_hooks.Store(received);
    const QString peer = PeerOf(message, ownLogin);
    if (IRoutedChatWindow *window = m_hooks.FindWindow ? m_hooks.FindWindow(peer, client) : nullptr) {
        if (!window->IsForeground() && m_hooks.Notify)
            m_hooks.Notify(*window);
        window->ShowPersonalMessage(message, failed);
        return true;
    }
    const bool first = m_queue.EntryCount(peer) == 0;
    if (first && m_hooks.StartItemFlash)
        m_hooks.StartItemFlash(peer);
    m_queue.Add(peer, std::make_shared<TNotReadMessage>(TNotReadMessage{message, failed, client}));
    if (m_hooks.Queued)
        m_hooks.Queued();
    return false;
}

void TPersonalRouter::Inputting(const QString &peer, bool inputting, const void *client)
{
    if (IRoutedChatWindow *window = m_hooks.FindWindow ? m_hooks.FindWindow(peer, client) : nullptr)
        window->ShowInputting(inputting);
}

bool TShakeThrottle::Accept(qint64 nowMs)
{
    if (m_shown && nowMs - m_lastMs < IntervalMs)
        return false;
    m_shown = true;
    m_lastMs = nowMs;
    return true;
}

} // namespace zam::app
