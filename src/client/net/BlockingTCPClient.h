#pragma once

#include "client/net/Proxy.h"
#include "client/net/SendQueue.h"
#include "client/net/StreamReceiver.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zam {

class TBlockingTCPClient;

// The receive side of one connection of a TBlockingTCPClient: its buffer and its thread. Handlers of OnReceive read
// and consume frames through Available, PeekData and ReadData.
class TBlockingTCPClientRecvThread : public StreamReceiver
{
public:
    TBlockingTCPClientRecvThread(TBlockingTCPClient *link, int socket, int bufferSize);

private:
    friend class TBlockingTCPClient;
    bool synchronizeEvents() override;
    void deliverReceive(int n) override;
    void receiveEnded() override;

    TBlockingTCPClient *m_link; // cleared under the delivery lock when the link dies
};

// An outgoing TCP link (direct, through SOCKS5 or through HTTP CONNECT) with one receive thread and one writer thread
// per connection. Send queues the bytes and returns; OnBeforeSend runs under the queue's lock, so frames leave in the
// order they were transformed. A peer that reads nothing for SendTimeout ends the connection.
class TBlockingTCPClient
{
public:
    TBlockingTCPClient();
    ~TBlockingTCPClient();
    TBlockingTCPClient(const TBlockingTCPClient &) = delete;
    TBlockingTCPClient &operator=(const TBlockingTCPClient &) = delete;

    const QString &Host() const { return m_host; }
    void SetHost(const QString &host) { m_host = host; }
    int Port() const { return m_port; }
    // Raises TSocketException "端口号必须为0-65535之间的数值" and keeps the old value for a port out of range.
    void SetPort(int port);
    TProxy &Proxy() { return m_proxy; }
    bool Connected() const;
    int Socket() const;
    QString LocalIP() const;
    int LocalPort() const;
    bool SynchronizeEvents() const { return m_synchronizeEvents; }
    void SetSynchronizeEvents(bool value) { m_synchronizeEvents = value; }
    // Connections made from now on read on the main thread (see StreamReceiver::setReadOnMainThread); for links
    // whose events are all handled there.
    void SetReadOnMainThread(bool value) { m_readOnMainThread = value; }
    int ReceiveBufferSize() const { return m_receiveBufferSize; }
    void SetReceiveBufferSize(int value) { m_receiveBufferSize = qMax(value, 16); }
    bool NoDelay() const { return m_noDelay; }
    int SendTimeout() const { return m_sendTimeoutMs; }
    // Applies to the current connection and the following ones.
    void SetSendTimeout(int ms);
    std::shared_ptr<TBlockingTCPClientRecvThread> ReceiveThread() const;

    // Connects (through the proxy when one is set); raises TSocketException. A connected link disconnects first.
    void Connect(bool StartReceiving = true);
    void Disconnect();
    // Queues every byte for sending, from any thread; never waits on the socket (a caller off the main thread waits
    // only while the queue is full). A link that cannot send any more disconnects.
    void Send(const void *Buffer, int Count);
    // The bytes are shared, not copied (the scrambler works on a copy of its own).
    void Send(QByteArray bytes);
    // TCP_NODELAY for the current connection and the following ones.
    void SetNoDelay(bool value);
    // Holds what Send queues from now on until Uncork on the returned queue, then writes it at once: a burst of
    // frames in one write. Nil (and nothing held) without a connection.
    std::shared_ptr<SendQueue> CorkSend();

    std::function<void(TBlockingTCPClient *Sender)> OnConnect;
    std::function<void(TBlockingTCPClient *Sender)> OnDisconnect;
    std::function<void(TBlockingTCPClient *Sender, TBlockingTCPClientRecvThread *RecvThread, int Count)> OnReceive;
    std::function<void(TBlockingTCPClient *Sender, int Count)> OnSended;
    // May change the bytes in place, never their count.
    std::function<void(TBlockingTCPClient *Sender, char *Buffer, int Count)> OnBeforeSend;

private:
    friend class TBlockingTCPClientRecvThread;
    void receiveEnded(TBlockingTCPClientRecvThread *thread);

    mutable std::mutex m_stateMutex;
    // The socket of a direct connect in progress, so Disconnect can abort it; guarded by m_stateMutex.
    int m_connectingFd = -1;
    std::atomic<int> m_sendTimeoutMs{SendQueue::DefaultTimeoutMs};
    QString m_host;
    int m_port = 0;
    TProxy m_proxy;
    std::atomic<bool> m_synchronizeEvents{true};
    std::atomic<bool> m_readOnMainThread{false};
    int m_receiveBufferSize = 16384;
    std::atomic<bool> m_noDelay{false};
    QString m_localIP;
    int m_localPort = 0;
    std::shared_ptr<TBlockingTCPClientRecvThread> m_connection;
    std::vector<std::weak_ptr<TBlockingTCPClientRecvThread>> m_former;
};

} // namespace zam
