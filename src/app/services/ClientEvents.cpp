#include "app/services/ClientEvents.h"

#include "base/Logging.h"
#include "base/MainThread.h"

namespace zam::app {

namespace client_events {

void replacedHolder(const char *type)
{
    qCWarning(lcApp) << "client event" << type << "had a holder of its own when the event bridge took it; replaced";
}

} // namespace client_events

TClientEvents::TClientEvents(TZamtrelClientEvents &events)
    : m_events(events)
{
    Q_ASSERT(zam::isMainThread());
}

TClientEvents::~TClientEvents()
{
    // The client outlives the bridge: it must not call into the channels, nor into the listeners they hold.
    for (const auto &[key, channel] : m_channels) {
        channel->released = nullptr;
        channel->clearSlot();
    }
    m_channels.clear();
}

void TClientEvents::release(const void *key)
{
    const auto it = m_channels.find(key);
    if (it == m_channels.end())
        return;
    // Kept alive until this returns: a firing may be running on it.
    const std::shared_ptr<client_events::ChannelBase> channel = it->second;
    m_channels.erase(it);
    channel->released = nullptr;
    channel->clearSlot();
}

} // namespace zam::app
