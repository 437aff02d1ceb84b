#include "app/chat/TeamRouting.h"

#include "app/chat/MessageBlocks.h"
#include "app/services/MainRecords.h"

namespace zam::app {

QString TeamNotReadKey(const QString &teamId)
{
    return TeamMessageKeyPrefix() + teamId;
}

TTeamRouter::TTeamRouter(NotReadList &queue, TTeamRouteHooks hooks)
    : m_queue(queue)
    , m_hooks(std::move(hooks))
{
}

bool TTeamRouter::Route(const TZamtrelTeamMessage &message, bool failed)
{
    // A failed own line was stored when it went out; team-share notices are never stored.
    if (m_hooks.Store && !failed && !IsTeamShareText(message.Text))
        m_hooks.Store(message);
    if (ITeamRoutedWindow *window = m_hooks.FindWindow ? m_hooks.FindWindow(message.TeamID) : nullptr) {
        if (!window->IsForeground() && m_hooks.Notify)
            m_hooks.Notify(*window);
        window->ShowTeamMessage(message, failed);
        return true;
    }
    const QString key = TeamNotReadKey(message.TeamID);
    const bool first = m_queue.EntryCount(key) == 0;
    m_queue.Add(key, std::make_shared<TNotReadTeamMessage>(TNotReadTeamMessage{message, failed}));
    if (first && m_hooks.FirstQueued)
        m_hooks.FirstQueued(message.TeamID);
    if (m_hooks.Queued)
        m_hooks.Queued();
    return false;
}

} // namespace zam::app
