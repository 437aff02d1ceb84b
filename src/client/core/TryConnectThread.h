#pragma once

#include "client/net/Proxy.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

struct TPtoPBoxShared;
namespace zam {
class TBlockingTCPClient;
}

// One outgoing attempt of a peer-link box: tries every announced address and port until the peer's listener welcomes
// the hello (the box reaches the connected mode) or the list is used up. Runs on a thread of its own and touches only
// what it was given; the box may be freed meanwhile.
struct TTryConnectThread
{
    static void Start(const std::shared_ptr<TTryConnectThread> &self);

    std::shared_ptr<TPtoPBoxShared> shared;
    std::shared_ptr<zam::TBlockingTCPClient> link;
    QString addresses;
    QList<uint16_t> ports;
    zam::TProxy proxy;
    QByteArray hello;
    std::atomic<bool> terminate{false};
    // Called on the thread when it ends.
    std::function<void()> onEnded;

    // How long a connected link may take to finish its handshake (clock milliseconds).
    static constexpr uint32_t HandshakeWait = 6000;

private:
    void run();
    bool stopped() const;
    bool tryOne(const QString &host, uint16_t port);
};
