#pragma once

// The one holder of the protocol client's events in the program. The client keeps one handler per event (that is
// how its parts and its tests see it); the windows of the program need many: the chat windows, the contact pages and
// the shell all hear a received message or a user's new information. This object, made right after the client and
// gone before it, takes an event from the client the first time somebody listens to it and hands every firing on to
// the listeners registered here, in the order they registered.
//
//   zam::Registration token = events.Listen(&TZamtrelClientEvents::OnReceivedMessage,
//                                           [this](QObject *sender, std::shared_ptr<TZamtrelMessage> m) { ... });
//
//   - A listener has the event's own parameters, Sender first. It hears the event while its token lives (keep
//     tokens in a zam::Registrations member, declared last, and clear it first thing in the destructor), and, when
//     it names a context object, no longer than that object either.
//   - Each listener is called through fireEvent: on the main thread only, and what it throws is logged there and
//     never stops the next listener.
//   - A listener may add or drop listeners (itself included) while it runs: who hears a firing is decided when it
//     starts, and a listener dropped meanwhile is not called any more.
//   - A dialog that borrows an event (it wants the answers to its own request, and nobody else may act on them)
//     calls Borrow: while the newest borrow token lives only the borrower hears the event; dropping it gives the
//     event back to the listeners (or to the borrow before it).
//   - Main thread only. Nothing in the program assigns client.OnX itself: an event taken here and replaced behind
//     the bridge's back would silently cut every listener off.

#include "base/Registration.h"
#include "client/core/ZamtrelClientEvents.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace zam::app {

namespace client_events {

struct ChannelBase
{
    virtual ~ChannelBase() = default;
    // Gives the event back to the client, empty (the bridge's going, or the last listener's).
    std::function<void()> clearSlot;
    // Called when the last listener or borrower went; the bridge then gives the event back.
    std::function<void()> released;
    void releaseWhenEmpty(bool empty)
    {
        if (empty && released)
            released();
    }
};

// Logs that an event already had a holder when the bridge took it (it is replaced: the bridge is the one holder).
void replacedHolder(const char *type);

template <typename Handler> struct Channel;

template <typename... Args> struct Channel<std::function<void(QObject *, Args...)>> : ChannelBase
{
    using Handler = std::function<void(QObject *, Args...)>;

    struct Entry
    {
        Handler call;
        QPointer<const QObject> context;
        bool tied = false; // heard only while context lives
        bool live = true;
        QMetaObject::Connection contextGone;
    };
    using EntryPtr = std::shared_ptr<Entry>;

    std::vector<EntryPtr> listeners;
    std::vector<EntryPtr> borrowers; // the newest last

    bool hears(const Entry &e) const { return e.live && (!e.tied || e.context); }

    void Fire(QObject *sender, Args... args)
    {
        // The newest borrow that still stands has the event to itself.
        for (auto it = borrowers.rbegin(); it != borrowers.rend(); ++it) {
            if (!hears(**it))
                continue;
            const EntryPtr borrower = *it;
            fireEvent(sender, borrower->call, args...);
            return;
        }
        const std::vector<EntryPtr> snapshot = listeners;
        for (const EntryPtr &e : snapshot)
            if (hears(*e))
                fireEvent(sender, e->call, args...);
    }

    static void drop(const std::weak_ptr<Channel> &weak, const EntryPtr &entry)
    {
        entry->live = false;
        QObject::disconnect(entry->contextGone);
        if (const auto channel = weak.lock()) {
            std::erase(channel->listeners, entry);
            std::erase(channel->borrowers, entry);
            channel->releaseWhenEmpty(channel->listeners.empty() && channel->borrowers.empty());
        }
    }
};

} // namespace client_events

class TClientEvents
{
public:
    // events is the client (its table of events). An event is taken when its first listener comes and given back
    // empty when its last one goes, so the client holds a handler only for what somebody hears; all are given back
    // when the bridge goes.
    explicit TClientEvents(TZamtrelClientEvents &events);
    ~TClientEvents();
    TClientEvents(const TClientEvents &) = delete;
    TClientEvents &operator=(const TClientEvents &) = delete;

    // Every firing of the event reaches the listener while the token lives.
    template <typename Handler>
    zam::Registration Listen(Handler TZamtrelClientEvents::*event, std::type_identity_t<Handler> listener)
    {
        return add(event, std::move(listener), nullptr, false);
    }
    // The same, and no longer than context lives (a window whose handler must never outlive it).
    template <typename Handler>
    zam::Registration Listen(Handler TZamtrelClientEvents::*event, const QObject *context,
                             std::type_identity_t<Handler> listener)
    {
        return add(event, std::move(listener), context, false);
    }
    // While the token lives (and context, when given), only this handler hears the event.
    template <typename Handler>
    zam::Registration Borrow(Handler TZamtrelClientEvents::*event, std::type_identity_t<Handler> handler,
                             const QObject *context = nullptr)
    {
        return add(event, std::move(handler), context, true);
    }

private:
    template <typename Handler>
    zam::Registration add(Handler TZamtrelClientEvents::*event, Handler call, const QObject *context, bool borrow)
    {
        using Channel = client_events::Channel<Handler>;
        if (!call)
            return {};
        const std::shared_ptr<Channel> channel = channelOf(event);
        auto entry = std::make_shared<typename Channel::Entry>();
        entry->call = std::move(call);
        if (context) {
            entry->context = context;
            entry->tied = true;
        }
        (borrow ? channel->borrowers : channel->listeners).push_back(entry);
        const std::weak_ptr<Channel> weak = channel;
        if (context) {
            // Dropped from the lists as soon as the context goes, not only skipped, so nothing points at it.
            entry->contextGone = QObject::connect(context, &QObject::destroyed, [weak, raw = entry.get()] {
                if (const auto c = weak.lock()) {
                    raw->live = false;
                    std::erase_if(c->listeners, [raw](const auto &e) { return e.get() == raw; });
                    std::erase_if(c->borrowers, [raw](const auto &e) { return e.get() == raw; });
                    c->releaseWhenEmpty(c->listeners.empty() && c->borrowers.empty());
                }
            });
        }
        return zam::Registration([weak, entry] { Channel::drop(weak, entry); });
    }

    template <typename Handler>
    std::shared_ptr<client_events::Channel<Handler>> channelOf(Handler TZamtrelClientEvents::*event)
    {
        using Channel = client_events::Channel<Handler>;
        Handler &slot = m_events.*event;
        const void *key = &slot;
        if (const auto it = m_channels.find(key); it != m_channels.end())
            return std::static_pointer_cast<Channel>(it->second);
        auto channel = std::make_shared<Channel>();
        m_channels.emplace(key, channel);
        if (slot)
            client_events::replacedHolder(typeid(Handler).name());
        slot = makeDispatcher(std::weak_ptr<Channel>(channel), static_cast<Handler *>(nullptr));
        channel->clearSlot = [&slot] { slot = nullptr; };
        channel->released = [this, key] { release(key); };
        return channel;
    }

    template <typename... Args>
    static std::function<void(QObject *, Args...)>
    makeDispatcher(std::weak_ptr<client_events::Channel<std::function<void(QObject *, Args...)>>> weak,
                   std::function<void(QObject *, Args...)> *)
    {
        return [weak](QObject *sender, Args... args) {
            if (const auto channel = weak.lock())
                channel->Fire(sender, args...);
        };
    }

    void release(const void *key);

    TZamtrelClientEvents &m_events;
    std::map<const void *, std::shared_ptr<client_events::ChannelBase>> m_channels;
};

} // namespace zam::app
