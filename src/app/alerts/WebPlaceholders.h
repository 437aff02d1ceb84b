#pragma once

// The placeholders of server-sent addresses ("[%LoginName%]", "[%Password%]", "[%MD5_LoginName%]",
// "[%MD5_Password%]", "[%BranchID%]") and the portal's login address.

#include <QString>
#include <QUrl>

namespace zam::app::alerts {

struct PlaceholderValues
{
    QString LoginName; // as it is to appear (whole, or cut after its first "-", as the caller decides)
    QString Password;
    QString PasswordMD5; // the digest; computed from Password when empty
    QString BranchID;
    QString WebServerAddress; // the configured web server; only its host may receive the password
};

// Every placeholder replaced, ignoring letter case. The password and its digest go only to the configured web
// server's host: in an address for any other host (or one whose host cannot be told) they become empty, so a
// message cannot make the client send the password elsewhere. Values are percent-encoded, so a value can never change
// where the address leads.
// ownServer: the address is known to go to the configured web server whatever it looks like (a relative page that
// is handed to the portal's login address).
QString ReplaceWebPlaceholders(const QString &address, const PlaceholderValues &values, bool ownServer = false);

// True when the address is http or https on the configured web server's host (letter case ignored).
bool IsOnWebServerHost(const QString &address, const QString &webServerAddress);

// The portal's login address that leads to a page: web server + "/Login.aspx?LoginName=%s&Password=%s&URL=%s" with
// the Base64 of the login name, of the lower-case MD5 hex of the password (passwordMD5) and of the page.
QString PortalLoginUrl(const QString &webServerAddress, const QString &loginName, const QString &passwordMD5,
                       const QString &page);

// The login name without everything up to and including its first "-".
QString LoginNameAfterDash(const QString &loginName);

// True for addresses that begin with "http:" or "https:" (letter case ignored).
bool IsWebAddress(const QString &address);

} // namespace zam::app::alerts
