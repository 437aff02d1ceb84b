#pragma once

// Single sign-on at start: "Zamtrel vomk://sso TICKET" with TICKET the Base64 text of a URL-encoded ticket. The ticket
// goes to the login server's "/api/Structure/LoginByCA" in an empty form POST; the JSON reply names the user and the
// password to log in with. The exchange runs asynchronously so the window stays live; whatever goes wrong (no
// server, no JSON, no name) ends in an empty login, which the client refuses without a message.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace zam::app {

inline const QString kSingleSignOnSwitch = QStringLiteral("vomk://sso");

// The ticket of a single-sign-on start: the argument after "vomk://sso" (exact text, first argument); nothing when
// the program was started otherwise.
std::optional<QString> SingleSignOnTicket(const QStringList &arguments);

// The same ticket taken from the process's own argv before anything else reads it: the argument's bytes are
// overwritten at once, so the ticket does not stay readable in /proc/PID/cmdline for every local user while the
// program runs. Call it before QApplication is made (Qt reads argv again for arguments()); nothing when the program
// was started otherwise, and argv is left as it is then.
std::optional<QString> TakeSingleSignOnTicket(int argc, char **argv);

// "%" and two hex digits become that byte, "+" a blank, anything else stays; a "%" without two hex digits after it
// raises std::runtime_error("Invalid hex digit in URL").
QByteArray URLDecode(const QByteArray &text);

// Base64, then URLDecode; nothing when the ticket does not decode.
std::optional<QByteArray> DecodeSingleSignOnTicket(const QString &base64);

// The address of the exchange. The ticket is percent-encoded as the query value, so characters such as "&", "#" or
// blanks in a ticket cannot add parameters or cut the address.
QUrl SingleSignOnUrl(const QString &host, int port, const QByteArray &ticket);

struct SingleSignOnLogin
{
    QString loginName;
    QString password;
};
// "data.loginName" and "data.password" of the UTF-8 JSON reply; empty texts for anything else.
SingleSignOnLogin ParseSingleSignOnReply(const QByteArray &body);

class TSingleSignOn : public QObject
{
    Q_OBJECT
public:
    explicit TSingleSignOn(QObject *parent = nullptr);
    ~TSingleSignOn() override;

    // Starts the exchange; done is called once on the main thread with the login the server gave (empty texts when
    // the request or its reply failed). False when the ticket does not decode: nothing is sent and done never runs.
    bool Start(const QString &host, int port, const QString &base64Ticket,
               std::function<void(const SingleSignOnLogin &)> done, int timeoutMs = 15000);

private:
    QNetworkAccessManager *m_network = nullptr;
};

} // namespace zam::app
