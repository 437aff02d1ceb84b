/*
 * Turns the ticket given on the command line into a login name and password by asking the server
 * over HTTP. The ticket is taken from the arguments, decoded from Base64 and then from URL
 * encoding, and escaped again as a query value for the request. Start does the decoding and
 * sending and returns at once; the reply handler parses the JSON and calls back. A ticket that
 * does not decode is reported by Start's result, while later failures arrive as an empty login in
 * the callback.
 */
#include "app/shell/SingleSignOn.h"

#include "app/shell/ShellLogging.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <cctype>
#include <cstring>
#include <stdexcept>

namespace zam::app {

namespace {

bool isHexDigit(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

std::optional<QString> SingleSignOnTicket(const QStringList &arguments)
{
    if (arguments.size() < 2 || arguments.at(1) != kSingleSignOnSwitch)
        return std::nullopt;
    // A switch without a ticket gives an empty text, not nothing, so the caller can still tell
    // that single sign-on was asked for.
    return arguments.value(2);
}

std::optional<QString> TakeSingleSignOnTicket(int argc, char **argv)
{
    if (argc < 2 || !argv || !argv[1] || QString::fromLocal8Bit(argv[1]) != kSingleSignOnSwitch)
        return std::nullopt;
    if (argc < 3 || !argv[2])
        return QString();
    // The copy must be made before the bytes are cleared, as it is the only one kept. Clearing the
    // full length leaves an empty argument in place, and argc stays the same.
    const QString ticket = QString::fromLocal8Bit(argv[2]);
    // The kernel shows the argument area itself: the bytes must go, not just the pointer.
    std::memset(argv[2], 0, std::strlen(argv[2]));
    return ticket;
}

QByteArray URLDecode(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must lie inside the text: "%41" passes and gives "A", while "%4" throws.
            // The exception drops what was decoded so far.
            if (i + 2 >= text.size())
                throw std::runtime_error("Invalid hex digit in URL");
            if (!isHexDigit(text.at(i + 1)) || !isHexDigit(text.at(i + 2)))
                throw std::runtime_error("Invalid hex digit in URL");
            out += QByteArray::fromHex(text.mid(i + 1, 2));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<QByteArray> DecodeSingleSignOnTicket(const QString &base64)
{
    // Decoding stops at the first character outside Base64; the default would skip it and yield a
    // different ticket.
    const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    try {
        return URLDecode(*decoded);
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "single sign-on ticket refused:" << e.what();
        return std::nullopt;
    }
}

QUrl SingleSignOnUrl(const QString &host, int port, const QByteArray &ticket)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/api/Structure/LoginByCA"));
    // Every byte outside the unreserved set is escaped, so the ticket stays one query value.
    url.setQuery(QStringLiteral("ca=") + QString::fromLatin1(ticket.toPercentEncoding()), QUrl::StrictMode);
    return url;
}

SingleSignOnLogin ParseSingleSignOnReply(const QByteArray &body)
{
    // Text that is not JSON gives a null document, whose object is empty; each lookup then falls
    // through to an empty text, so no separate error check is needed.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonObject data = doc.object().value(QLatin1String("data")).toObject();
    return {data.value(QLatin1String("loginName")).toString(), data.value(QLatin1String("password")).toString()};
}

TSingleSignOn::TSingleSignOn(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

TSingleSignOn::~TSingleSignOn() = default;

bool TSingleSignOn::Start(const QString &host, int port, const QString &base64Ticket,
                          std::function<void(const SingleSignOnLogin &)> done, int timeoutMs)
{
    const std::optional<QByteArray> ticket = DecodeSingleSignOnTicket(base64Ticket);
    if (!ticket)
        return false;
    QNetworkRequest request(SingleSignOnUrl(host, port, *ticket));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // A server that stops answering ends as a failed reply after this time, so the callback still
    // runs.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = m_network->post(request, QByteArray());
    // With this object as context, the callback is dropped if the object is destroyed before the
    // reply finishes.
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        // The reply is the sender of the running signal, so it may only be deleted later; its data
        // is still read below.
        reply->deleteLater();
        SingleSignOnLogin login;
        if (reply->error() == QNetworkReply::NoError)
            login = ParseSingleSignOnReply(reply->readAll());
        else
            qCWarning(lcShell) << "single sign-on request failed:" << reply->errorString();
        done(login);
    });
    return true;
}

} // namespace zam::app
