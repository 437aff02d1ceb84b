/*
 * Turns a server-sent address into the one to open by putting login values in place of its
 * placeholders, and builds the portal's login address. ReplaceWebPlaceholders fills the login name
 * and branch first, then asks IsOnWebServerHost about the result before it deals with the password
 * and its digest. The functions keep no state between calls.
 */
#include "app/alerts/WebPlaceholders.h"

#include "base/Digests.h"
#include "base/TextUtils.h"

namespace zam::app::alerts {

namespace {

QString encoded(const QString &value)
{
    // A value that goes through here cannot form a new placeholder for a later replacement:
    // "[%Password%]" given as a login name becomes "%5B%25Password%25%5D", which matches nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString replaceAll(QString text, const QString &placeholder, const QString &value)
{
    return text.replace(placeholder, value, Qt::CaseInsensitive);
}

} // namespace

bool IsWebAddress(const QString &address)
{
    return address.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
}

bool IsOnWebServerHost(const QString &address, const QString &webServerAddress)
{
    const QUrl url(address, QUrl::TolerantMode);
    const QUrl server(webServerAddress, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    const QString host = url.host();
    // An address without a host never matches; without the first test it would compare equal to an
    // unset web server address, whose host is empty too.
    return !host.isEmpty() && host.compare(server.host(), Qt::CaseInsensitive) == 0;
}

QString ReplaceWebPlaceholders(const QString &address, const PlaceholderValues &values, bool ownServer)
{
    // The secrets' placeholders stay until the host is known: the other values are filled first, then the host
    // of what results decides whether the secrets may go in.
    QString s = address;
    s = replaceAll(s, QStringLiteral("[%MD5_LoginName%]"), StringToMD5Hex(values.LoginName));
    s = replaceAll(s, QStringLiteral("[%LoginName%]"), encoded(values.LoginName));
    s = replaceAll(s, QStringLiteral("[%BranchID%]"), encoded(values.BranchID));
    const bool trusted = ownServer || IsOnWebServerHost(s, values.WebServerAddress);
    const QString digest = values.PasswordMD5.isEmpty() ? StringToMD5Hex(values.Password) : values.PasswordMD5;
    s = replaceAll(s, QStringLiteral("[%MD5_Password%]"), trusted ? digest : QString());
    s = replaceAll(s, QStringLiteral("[%Password%]"), trusted ? encoded(values.Password) : QString());
    return s;
}

QString PortalLoginUrl(const QString &webServerAddress, const QString &loginName, const QString &passwordMD5,
                       const QString &page)
{
    return webServerAddress + QStringLiteral("/Login.aspx?LoginName=%1&Password=%2&URL=%3")
                                  .arg(Base64EncodeStr(loginName), Base64EncodeStr(passwordMD5), Base64EncodeStr(page));
}

QString LoginNameAfterDash(const QString &loginName)
{
    const int at = loginName.indexOf(QLatin1Char('-'));
    // Without a dash the name is returned whole. Only the first dash counts, so "A-B-C" gives
    // "B-C" and "A-" gives an empty name.
    return at < 0 ? loginName : loginName.mid(at + 1);
}

} // namespace zam::app::alerts
