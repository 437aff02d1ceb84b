/*
 * Walks hosts and ports in order on a detached thread, one blocking connect at a time, and ends at
 * the first address whose handshake brings linkMode to lmConnected. The address loop and the
 * handshake wait both poll stopped().
 */
#include "client/core/TryConnectThread.h"

#include "base/Logging.h"
#include "base/TickClock.h"
#include "client/core/PtoPBox.h"
#include "client/net/BlockingTCPClient.h"
#include "client/net/SocketException.h"

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace zam;

void TTryConnectThread::Start(const std::shared_ptr<TTryConnectThread> &self)
{
    std::thread([self] {
        self->run();
        if (self->onEnded)
            self->onEnded();
        // Releases what the callback captured; a capture of this object would otherwise keep it
        // alive for good.
        self->onEnded = nullptr;
    }).detach();
}

bool TTryConnectThread::stopped() const
{
    return terminate || !shared->alive() || shared->linkMode == lmConnected;
}

bool TTryConnectThread::tryOne(const QString &host, uint16_t port)
{
    link->SetHost(host);
    link->SetPort(port);
    // Assigned anew for each address, because the fallback below switches the link's proxy off.
    link->Proxy().Assign(proxy);
    try {
        link->Connect();
    } catch (const std::exception &) {
        if (proxy.ProxyType() == ptNone)
            return false;
        // A proxy that cannot reach the peer: the same address once more without it.
        link->Proxy().SetProxyType(ptNone);
        try {
            link->Connect();
        } catch (const std::exception &) {
            link->Disconnect();
            return false;
        }
    }
    // The hello went out on connect; wait for the welcome (the main thread moves the box to the connected mode).
    const uint32_t start = GetTickCount();
    while (!stopped() && link->Connected() && tickDiff(start, GetTickCount()) < HandshakeWait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The wait also ends on terminate, a lost link or the timeout; the mode alone tells success
    // from these.
    if (shared->linkMode == lmConnected)
        return true;
    link->Disconnect();
    return false;
}

void TTryConnectThread::run()
{
    const QStringList hosts = addresses.split(QLatin1Char(','));
    for (const QString &h : hosts) {
        const QString host = h.trimmed();
        if (host.isEmpty())
            continue;
        for (uint16_t port : std::as_const(ports)) {
            if (stopped())
                return;
            if (tryOne(host, port))
                return;
        }
    }
}
