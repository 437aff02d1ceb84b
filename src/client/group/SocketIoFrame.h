#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The socket.io 0.9 wire format on top of a WebSocket: the handshake reply of "GET /socket.io/1/" and the text
// packets "type:id:endpoint:data" (1 connect, 2 heartbeat, 5 event with a JSON {"name", "args"} body ...).
namespace zam::socketio {

enum PacketType { Disconnect = 0, Connect, Heartbeat, Message, Json, Event, Ack, Error, Noop };

struct Packet
{
    int type = -1;
    QString id;
    QString endpoint;
    QString data;
};

// Splits one text frame; nullopt when it is not a socket.io packet.
std::optional<Packet> parsePacket(const QString &text);

struct IncomingEvent
{
    QString name;
    QJsonObject args0; // the first element of "args" (empty when it is missing or no object)
};

// The event of a type 5 packet on the default endpoint; nullopt for anything malformed.
std::optional<IncomingEvent> parseEvent(const Packet &packet);

// "5:::" and the compact JSON {"name": name, "args": [args]}.
QString eventPacket(const QString &name, const QJsonObject &args);
inline QString heartbeatPacket()
{
    return QStringLiteral("2::");
}

struct Handshake
{
    QString sessionId;
    int heartbeatTimeout = 0; // seconds; 0 when the server runs no heartbeats
    QString closeTimeout;
    QStringList transports;
};

// Reads "sid:heartbeat:close:transports". The id must be a plain token (it goes into the WebSocket path) and the
// heartbeat time-out a decimal number; anything else is refused with a reason in error.
std::optional<Handshake> parseHandshake(const QByteArray &reply, QString *error = nullptr);

} // namespace zam::socketio
