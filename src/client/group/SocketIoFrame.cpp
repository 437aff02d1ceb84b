/*
 * Reads and writes socket.io packets as text, and reads the handshake reply that opens a session.
 * Incoming text goes through parsePacket first, then parseEvent takes the event out of the
 * packet's JSON data; eventPacket serves the opposite direction. The parsers answer input they
 * reject with nullopt rather than a partly filled result, and no state is carried from one call to
 * the next.
 */
#include "client/group/SocketIoFrame.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace zam::socketio {

std::optional<Packet> parsePacket(const QString &text)
{
    // type ":" id ":" endpoint [":" data]; the id may carry a "+" (ack wanted), the data may hold colons.
    const qsizetype c1 = text.indexOf(QLatin1Char(':'));
    // The type must be a single digit, so the first colon has to be at index 1.
    if (c1 != 1 || !text.at(0).isDigit())
        return std::nullopt;
    const qsizetype c2 = text.indexOf(QLatin1Char(':'), c1 + 1);
    if (c2 < 0)
        return std::nullopt;
    Packet p;
    p.type = text.at(0).digitValue();
    p.id = text.mid(c1 + 1, c2 - c1 - 1);
    // The search stops at the third colon, leaving later ones in the data: 5:::{"a":1} has its
    // separators at 1, 2 and 3 and keeps {"a":1} whole.
    const qsizetype c3 = text.indexOf(QLatin1Char(':'), c2 + 1);
    if (c3 < 0) {
        p.endpoint = text.mid(c2 + 1);
    } else {
        p.endpoint = text.mid(c2 + 1, c3 - c2 - 1);
        p.data = text.mid(c3 + 1);
    }
    return p;
}

std::optional<IncomingEvent> parseEvent(const Packet &packet)
{
    if (packet.type != Event || !packet.endpoint.isEmpty() || packet.data.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(packet.data.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const QJsonValue name = o.value(QLatin1String("name"));
    if (!name.isString())
        return std::nullopt;
    IncomingEvent e;
    e.name = name.toString();
    // Missing or wrongly typed args do not reject the event: each conversion falls back to an
    // empty value, so args0 becomes an empty object. Arguments after the first are not read.
    e.args0 = o.value(QLatin1String("args")).toArray().at(0).toObject();
    return e;
}

QString eventPacket(const QString &name, const QJsonObject &args)
{
    const QJsonObject event{{QStringLiteral("name"), name}, {QStringLiteral("args"), QJsonArray{args}}};
    return QStringLiteral("5:::") + QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
}

std::optional<Handshake> parseHandshake(const QByteArray &reply, QString *error)
{
    // The error pointer may be null; on success the text it points to is left untouched.
    auto fail = [&](const QString &why) -> std::optional<Handshake> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QStringList items = QString::fromLatin1(reply.trimmed()).split(QLatin1Char(':'));
    if (items.size() < 2)
        return fail(QStringLiteral("handshake reply has no heartbeat time-out"));
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    if (!token.match(items[0]).hasMatch())
        return fail(QStringLiteral("handshake reply has no valid session id"));
    Handshake h;
    h.sessionId = items[0];
    // An empty time-out field is accepted and leaves the member's initial value in place.
    // "abc:60:60:websocket" gives 60 here, while "abc:x" fails.
    if (!items[1].isEmpty()) {
        bool ok = false;
        h.heartbeatTimeout = items[1].toInt(&ok);
        if (!ok || h.heartbeatTimeout < 0)
            return fail(QStringLiteral("handshake heartbeat time-out is not a number"));
    }
    if (items.size() > 2)
        h.closeTimeout = items[2];
    if (items.size() > 3)
        h.transports = items[3].split(QLatin1Char(','), Qt::SkipEmptyParts);
    return h;
}

} // namespace zam::socketio
