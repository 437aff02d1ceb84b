#pragma once

#include "app/services/NotReadList.h"
#include "client/core/ChatMessages.h"

#include <QString>

#include <functional>
#include <memory>

// Where a one-to-one message goes: into the open chat window of the peer for that client, or, when none is open,
// into the unread queue under the peer's login, which starts the flashing of the peer's item (first entry only), the
// tray and the unread box. No window is opened for a message and nothing waits for a page: a window whose page is
// still loading keeps the message in its own queue of view operations.
namespace zam::app {

// An unread one-to-one message as the queue holds it.
struct TNotReadMessage
{
    TZamtrelMessage Message;
    bool Failed = false;
    const void *Client = nullptr;
};

class IRoutedChatWindow
{
public:
    virtual ~IRoutedChatWindow() = default;
    virtual bool IsForeground() const = 0;
    virtual void ShowPersonalMessage(const TZamtrelMessage &message, bool failed) = 0;
    virtual void ShowInputting(bool inputting) = 0;
};

struct TPersonalRouteHooks
{
    std::function<IRoutedChatWindow *(const QString &peer, const void *client)> FindWindow;
    // Stores the message when automatic saving is on; failures stay inside. The history row's id, 0 when not stored.
    std::function<qint64(const TZamtrelMessage &message)> Store;
    // A window not in front: flash it and play the sound.
    std::function<void(IRoutedChatWindow &window)> Notify;
    // The peer's first unread message: flash its item in the contact lists.
    std::function<void(const QString &peer)> StartItemFlash;
    // Something was queued: the tray flashes, the sound plays, the unread box is rebuilt.
    std::function<void()> Queued;
};

// The peer of a message seen by ownLogin: the receiver of own (echoed) messages, else the sender.
QString PeerOf(const TZamtrelMessage &message, const QString &ownLogin);

class TPersonalRouter
{
public:
    TPersonalRouter(NotReadList &queue, TPersonalRouteHooks hooks);

    // True when the message went to a window, false when it was queued.
    bool Route(const TZamtrelMessage &message, bool failed, const void *client, const QString &ownLogin);
    // Typing notices go only to an open window.
    void Inputting(const QString &peer, bool inputting, const void *client);

private:
    NotReadList &m_queue;
    TPersonalRouteHooks m_hooks;
};

// Received shakes show at most once every 150 s per window.
class TShakeThrottle
{
public:
    static constexpr qint64 IntervalMs = 150000;
    bool Accept(qint64 nowMs);

private:
    qint64 m_lastMs = 0;
    bool m_shown = false;
};

} // namespace zam::app
