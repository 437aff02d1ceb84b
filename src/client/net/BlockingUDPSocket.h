#pragma once

#include "client/net/Proxy.h"

#include "base/MainThread.h"

#include <netinet/in.h>

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace zam {

struct DatagramLoop;

// A bound datagram socket with one receive thread, direct or through a SOCKS5 UDP relay.
class TBlockingUDPSocket
{
public:
    TBlockingUDPSocket();
    ~TBlockingUDPSocket();
    TBlockingUDPSocket(const TBlockingUDPSocket &) = delete;
    TBlockingUDPSocket &operator=(const TBlockingUDPSocket &) = delete;

    // Binds INADDR_ANY:Port (0 lets the system choose) and, with a SOCKS5 proxy, opens the relay. Raises
    // TSocketException (TBindUDPPortFailException for the bind).
    void Open(int Port);
    void Close();
    // Sends one datagram; through the relay it gets the relay header. Raises "无效的远程主机地址!" for a host that is
    // neither a name that resolves nor a dotted address; send failures are not reported.
    void SendTo(const void *Buffer, int Count, const QString &Host, int Port);
    // Makes Host:Port the default destination and the only accepted source.
    void Connect(const QString &Host, int Port);

    bool Active() const { return m_active; }
    int Socket() const;
    int LocalPort() const { return m_localPort; }
    TProxy &Proxy() { return m_proxy; }
    const sockaddr_in &RelayAddress() const { return m_relayAddress; }
    bool SynchronizeEvents() const { return m_synchronizeEvents; }
    void SetSynchronizeEvents(bool value) { m_synchronizeEvents = value; }
    int SendBufferSize() const { return m_sendBufferSize; }
    void SetSendBufferSize(int value) { m_sendBufferSize = value; }
    int ReceiveBufferSize() const { return m_receiveBufferSize; }
    void SetReceiveBufferSize(int value) { m_receiveBufferSize = qMax(value, 16); }

    std::function<void(TBlockingUDPSocket *Sender)> OnOpen;
    std::function<void(TBlockingUDPSocket *Sender)> OnClose;
    // Buffer is valid for Count bytes during the call; IP and Port name the real sender, also behind the relay.
    std::function<void(TBlockingUDPSocket *Sender, const char *Buffer, int Count, const QString &IP, int Port)>
        OnReceive;

private:
    friend struct DatagramLoop;

    bool m_active = false;
    int m_localPort = 0;
    TProxy m_proxy;
    sockaddr_in m_relayAddress{};
    int m_relaySocket = -1;
    std::atomic<bool> m_synchronizeEvents{true};
    int m_sendBufferSize = 8192;
    int m_receiveBufferSize = 8192;
    std::shared_ptr<DatagramLoop> m_loop;
};

} // namespace zam
