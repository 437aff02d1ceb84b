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
    for (const auto &release : m_release)
        release();
    m_release.clear();
    m_channels.clear();
}

} // namespace zam::app
