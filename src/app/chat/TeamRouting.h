#pragma once

#include "app/services/NotReadList.h"
#include "client/messages/TeamRecords.h"

#include <QString>

#include <functional>

// Where a team message goes: into the open team window of the main client, or, when none is open, into the unread
// queue under the team's key. Unlike one-to-one messages, a queued team message sounds and flashes only for the
// first message of that team in the queue. Team-share notices are shown but never stored.
namespace zam::app {

struct TNotReadTeamMessage
{
    TZamtrelTeamMessage Message;
    bool Failed = false;
};

class ITeamRoutedWindow
{
public:
    virtual ~ITeamRoutedWindow() = default;
    virtual bool IsForeground() const = 0;
    virtual void ShowTeamMessage(const TZamtrelTeamMessage &message, bool failed) = 0;
};

struct TTeamRouteHooks
{
    std::function<ITeamRoutedWindow *(const QString &teamId)> FindWindow;
    // Stores the message when automatic saving is on; failures stay inside.
    std::function<void(const TZamtrelTeamMessage &message)> Store;
    // A window not in front: flash it and play the sound.
    std::function<void(ITeamRoutedWindow &window)> Notify;
    // The team's first unread message: flash its item, play the sound.
    std::function<void(const QString &teamId)> FirstQueued;
    // Something was queued: the tray flashes and the unread box is rebuilt.
    std::function<void()> Queued;
};

QString TeamNotReadKey(const QString &teamId);

class TTeamRouter
{
public:
    TTeamRouter(NotReadList &queue, TTeamRouteHooks hooks);
    // True when the message went to a window, false when it was queued.
    bool Route(const TZamtrelTeamMessage &message, bool failed);

private:
    NotReadList &m_queue;
    TTeamRouteHooks m_hooks;
};

} // namespace zam::app
