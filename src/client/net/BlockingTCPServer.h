#pragma once

#include "client/net/StreamReceiver.h"

#include <netinet/in.h>

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zam {

class TBlockingTCPServer;
struct AcceptLoop;

// One accepted connection with its receive loop.
class TRecvThread : public StreamReceiver
{
public:
    TRecvThread(TBlockingTCPServer *server, int socket, const sockaddr_in &peer, int bufferSize);

    // Queues every byte for the connection's writer thread, from any thread; the server's OnBeforeSend runs under the
    // queue's lock while the connection still has its server. A connection that cannot send any more (a peer that
    // reads nothing for the send time-out) disconnects.
    void Send(const void *Buffer, int Count);
    void Send(const QByteArray &bytes) { Send(bytes.constData(), int(bytes.size())); }
    // Ends the connection; OnClientDisconnect fires once, and only while the connection still has its server.
    void Disconnect();
    bool Connected() const { return !m_disconnected.load(); }
    QString GetRemoteIP() const;
    int GetRemotePort() const;
    void SetNoDelay(bool value);
    bool NoDelay() const { return m_noDelay; }
    // Holds what Send queues from now on until Uncork on the returned queue (see TBlockingTCPClient::CorkSend).
    std::shared_ptr<SendQueue> CorkSend() { return m_disconnected ? nullptr : corkSend(); }
    TBlockingTCPServer *Server() const;
    std::shared_ptr<TRecvThread> sharedSelf() { return std::static_pointer_cast<TRecvThread>(shared_from_this()); }

    // The owner's object (the protocol client keeps the peer-link box that adopted the connection here).
    void *Data = nullptr;
    std::atomic<bool> SynchronizeEvents{true};

private:
    friend class TBlockingTCPServer;
    bool synchronizeEvents() override { return SynchronizeEvents; }
    void deliverReceive(int n) override;
    void receiveEnded() override;
    void detachFromServer();

    mutable std::recursive_mutex m_serverMutex;
    TBlockingTCPServer *m_server;
    sockaddr_in m_peer;
    std::atomic<bool> m_disconnected{false};
    bool m_noDelay = false;
};

// A listening TCP socket that makes one TRecvThread per accepted peer.
class TBlockingTCPServer
{
public:
    TBlockingTCPServer();
    ~TBlockingTCPServer();
    TBlockingTCPServer(const TBlockingTCPServer &) = delete;
    TBlockingTCPServer &operator=(const TBlockingTCPServer &) = delete;

    // Listens on INADDR_ANY:Port (0 lets the system choose; Port then reports the chosen one). Raises
    // TSocketException.
    void Open(int Port);
    // Stops listening and disconnects every connection without OnClientDisconnect.
    void Close();

    bool Active() const { return m_active; }
    int Port() const { return m_port; }
    int Socket() const;
    int ReceiveBufferSize() const { return m_receiveBufferSize; }
    void SetReceiveBufferSize(int value) { m_receiveBufferSize = qMax(value, 16); }
    // For the connections accepted from now on.
    void SetSendTimeout(int ms) { m_sendTimeoutMs = qMax(ms, 1); }
    // The accepted connections, in order of acceptance (main thread).
    const std::vector<std::shared_ptr<TRecvThread>> &Connections() const { return m_connections; }

    std::function<void(TBlockingTCPServer *Sender)> OnOpen;
    std::function<void(TBlockingTCPServer *Sender)> OnClose;
    std::function<void(TBlockingTCPServer *Sender, TRecvThread *Connection, int Count)> OnReceive;
    std::function<void(TBlockingTCPServer *Sender, TRecvThread *Connection)> OnClientConnect;
    std::function<void(TBlockingTCPServer *Sender, TRecvThread *Connection)> OnClientDisconnect;
    std::function<void(TBlockingTCPServer *Sender, char *Buffer, int Count)> OnBeforeSend;

private:
    friend class TRecvThread;
    friend struct AcceptLoop;
    void accepted(int socket, const sockaddr_in &peer);
    void removeConnection(TRecvThread *connection);

    bool m_active = false;
    int m_port = 0;
    int m_receiveBufferSize = 16384;
    int m_sendTimeoutMs = 30000;
    std::shared_ptr<AcceptLoop> m_accept;
    std::vector<std::shared_ptr<TRecvThread>> m_connections;
    SyncGate m_gate; // the context of what connections post to the server
};

} // namespace zam
