/*
 * Runs one link to the group service: an HTTP GET fetches the session id, its reply opens the
 * WebSocket, and each text or binary message ends up in SocketMessage, which picks a handler by
 * event name. Host and Port must be set before Connect, which first drops any earlier link. m_open
 * gates everything sent, and m_closeReported, reset by Connect, keeps one link from reporting its
 * close twice. The heartbeat timer runs only while the socket is open and also watches for
 * silence.
 */
#include "client/group/Group.h"

#include "base/Logging.h"
#include "client/group/GroupRequests.h"
#include "client/group/SocketIoFrame.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>

namespace {
constexpr quint64 MaxIncomingMessageSize = 16 * 1024 * 1024;
// The service's heartbeat time-out is its own number of seconds: what is longer than a day is taken as a day, which
// keeps the milliseconds and the sums with them inside an int.
constexpr qint64 MaxServerHeartbeatTimeoutMs = qint64(24) * 3600 * 1000;
} // namespace

TGroup::TGroup(IWebGroupMainForm &mainForm, IWebGroupDialogs *dialogs, QObject *parent)
    : QObject(parent)
    , m_mainForm(mainForm)
    , m_dialogs(dialogs)
    , m_http(new QNetworkAccessManager(this))
{
    m_heartbeatTimer.setInterval(30000);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &TGroup::HeartbeatTick);
}

TGroup::~TGroup()
{
    Disconnect();
}

void TGroup::AddPendingUpload(const QString &hash, const TTempFileList &file)
{
    // A second file with the same hash replaces the first.
    m_pendingUploads[hash] = file;
}

void TGroup::SetHeartbeatInterval(int ms)
{
    // At least 1 ms, because a zero interval would fire on every pass of the event loop.
    // HeartbeatTick also adds this interval to the silence it allows.
    m_heartbeatTimer.setInterval(qMax(1, ms));
}

void TGroup::Connect()
{
    Disconnect();
    m_lastError.clear();
    m_closeReported = false;
    // These early failures call OnConnectFailed before Connect returns, so the callback has to be
    // set beforehand.
    if (Host.isEmpty() || Port <= 0 || Port > 65535) {
        ConnectFailed(QStringLiteral("group service address is not set"));
        return;
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(Host);
    url.setPort(Port);
    url.setPath(QStringLiteral("/socket.io/1/"));
    if (!url.isValid()) {
        ConnectFailed(QStringLiteral("group service address is not valid"));
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(m_handshakeTimeoutMs);
    m_handshake = m_http->get(request);
    connect(m_handshake, &QNetworkReply::finished, this,
            [this, reply = m_handshake.data()] { HandshakeFinished(reply); });
}

void TGroup::HandshakeFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    // Disconnect clears m_handshake before it aborts the reply, so a dropped handshake arrives
    // here as a stranger and ends without a failure report. A time-out leaves m_handshake set and
    // is reported below.
    if (reply != m_handshake)
        return;
    m_handshake.clear();
    if (reply->error() != QNetworkReply::NoError) {
        ConnectFailed(reply->errorString());
        return;
    }
    QString error;
    const auto handshake = zam::socketio::parseHandshake(reply->read(4096), &error);
    if (!handshake) {
        ConnectFailed(error);
        return;
    }
    // Multiplied in 64 bits before the cap: 60 seconds give 60000, while 100000 seconds are cut to
    // 86400000, which fits an int.
    m_serverHeartbeatTimeoutMs =
        int(std::min<qint64>(qint64(handshake->heartbeatTimeout) * 1000, MaxServerHeartbeatTimeoutMs));

    // Qt announces its own WebSocket version (13) whatever the constructor is given; the service's framing is the
    // same for both.
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::Version8, this);
    // The largest event is the data of a big group; anything far beyond it is refused rather than buffered.
    m_socket->setMaxAllowedIncomingMessageSize(MaxIncomingMessageSize);
    m_socket->setMaxAllowedIncomingFrameSize(MaxIncomingMessageSize);
    connect(m_socket, &QWebSocket::connected, this, &TGroup::SocketOpen);
    connect(m_socket, &QWebSocket::disconnected, this, &TGroup::SocketClose);
    connect(m_socket, &QWebSocket::textMessageReceived, this, &TGroup::SocketMessage);
    connect(m_socket, &QWebSocket::binaryMessageReceived, this,
            [this](const QByteArray &bytes) { SocketMessage(QString::fromUtf8(bytes)); });
    connect(m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) {
                qCDebug(lcGroup) << "group socket:" << m_socket->errorString();
                m_lastError = m_socket->errorString();
                // A socket that never opened reports no disconnect on every path; the close is reported once.
                if (!m_open)
                    QTimer::singleShot(0, this, &TGroup::SocketClose);
            });
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(Host);
    url.setPort(Port);
    url.setPath(QStringLiteral("/socket.io/1/websocket/") + handshake->sessionId);
    m_socket->open(url);
}

void TGroup::ConnectFailed(const QString &error)
{
    qCInfo(lcGroup) << "group service connection failed:" << error;
    m_lastError = error;
    // The original left a group service that was down at login alone for good; we retry like after a close.
    m_mainForm.SetGroupReconnectTimerEnabled(true);
    if (OnConnectFailed)
        OnConnectFailed(error);
}

void TGroup::Disconnect()
{
    m_heartbeatTimer.stop();
    m_open = false;
    if (m_handshake) {
        QNetworkReply *reply = m_handshake;
        m_handshake.clear();
        reply->abort();
    }
    if (m_socket) {
        // Cut the signals before abort(), or the disconnect it causes would run SocketClose and
        // start the reconnect timer. The socket is freed later because this call may come from one
        // of its own signals.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
}

void TGroup::SocketOpen()
{
    // Must be set before the subscribe request below, since SendText drops whatever comes while it
    // is false.
    m_open = true;
    // Silence is counted from the opening until the first frame arrives.
    m_lastReceived.start();
    m_heartbeatTimer.start();
    m_mainForm.SetGroupReconnectTimerEnabled(false);
    m_mainForm.SendWebGroupSubscribe();
}

// Reached from the socket's disconnected signal and from the delayed call after an error before
// opening; whichever comes first reports.
void TGroup::SocketClose()
{
    m_heartbeatTimer.stop();
    m_open = false;
    if (m_closeReported)
        return;
    m_closeReported = true;
    qCInfo(lcGroup) << "group service connection closed";
    m_mainForm.SetGroupReconnectTimerEnabled(true);
}

void TGroup::HeartbeatTick()
{
    // With a time-out of 60 s and the 30 s interval, only a silence above 90000 ms drops the link.
    // A time-out of 0 turns the check off.
    if (m_serverHeartbeatTimeoutMs > 0 && m_lastReceived.isValid() &&
        m_lastReceived.elapsed() > qint64(m_serverHeartbeatTimeoutMs) + m_heartbeatTimer.interval()) {
        // The service beats more often than its time-out; silence this long means the link is gone.
        qCInfo(lcGroup) << "group service silent for" << m_lastReceived.elapsed() << "ms; dropping the link";
        // Unlike in Disconnect, the signals are still connected, so this abort leads to
        // SocketClose and a reconnect.
        if (m_socket)
            m_socket->abort();
        return;
    }
    SendText(zam::socketio::heartbeatPacket());
}

void TGroup::SendText(const QString &Text)
{
    if (!m_socket || !m_open) {
        qCDebug(lcGroup) << "group service not connected; dropped" << Text.left(80);
        return;
    }
    m_socket->sendTextMessage(Text);
}

void TGroup::RequestGroupInfo(const QString &GroupID)
{
    SendText(zam::group::requests::groupInfo(GroupID));
}

void TGroup::SocketMessage(const QString &text)
{
    // Restarted before parsing, so even an unreadable frame proves the link alive.
    m_lastReceived.start();
    const auto packet = zam::socketio::parsePacket(text);
    if (!packet) {
        qCDebug(lcGroup) << "group frame ignored:" << text.left(80);
        return;
    }
    if (packet->type == zam::socketio::Heartbeat) {
        SendText(zam::socketio::heartbeatPacket());
        return;
    }
    const auto event = zam::socketio::parseEvent(*packet);
    if (!event)
        return;
    // The position in EventNames is also the position in Handlers, so both lists must change
    // together and keep the same order.
    const qsizetype index = EventNames().indexOf(event->name);
    if (index < 0) {
        qCDebug(lcGroup) << "group event not handled:" << event->name;
        return;
    }
    // A standard exception from one handler costs only that event; it must not escape into Qt's
    // event loop.
    try {
        (this->*Handlers()[index])(event->args0);
    } catch (const std::exception &e) {
        qCWarning(lcGroup) << "group event" << event->name << "failed:" << e.what();
    }
}
