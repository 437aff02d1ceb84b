/*
 * Builds URLs from typed addresses and opens links after filtering them. OpenLink sends its URL
 * through SafeLinkUrl, which passes http and https with a host, rebuilds mailto links and answers
 * with an empty URL otherwise; that empty URL is what OpenLink treats as a refusal. A stored
 * opener function, when set, takes the place of the desktop service.
 */
#include "controls/web/LinkOpener.h"

#include "base/Logging.h"

#include <QDesktopServices>

namespace zam {

namespace {
std::function<bool(const QUrl &)> &opener()
{
    static std::function<bool(const QUrl &)> f;
    return f;
}
} // namespace

QUrl MailtoUrl(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Everything but the address characters is encoded: "?", "&", "%" and line breaks stay part of the address.
    const QByteArray encoded = QUrl::toPercentEncoding(trimmed, "@.+-_");
    return QUrl::fromEncoded("mailto:" + encoded, QUrl::StrictMode);
}

QUrl WebAddressUrl(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return {};
    const bool hasScheme = trimmed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                           trimmed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    return QUrl(hasScheme ? trimmed : QStringLiteral("http://") + trimmed, QUrl::StrictMode);
}

QUrl SafeLinkUrl(const QUrl &url)
{
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.host().isEmpty() ? QUrl() : url;
    if (scheme == QLatin1String("mailto"))
        return MailtoUrl(QUrl::fromPercentEncoding(url.path(QUrl::FullyEncoded).toUtf8()));
    return {};
}

bool OpenLink(const QUrl &url)
{
    const QUrl safe = SafeLinkUrl(url);
    if (!safe.isValid()) {
        // User name and password are left out of the log, and the text is cut at 200 characters.
        qCWarning(lcUi) << "link refused:" << url.toString(QUrl::RemoveUserInfo).left(200);
        return false;
    }
    if (opener())
        return opener()(safe);
    return QDesktopServices::openUrl(safe);
}

void SetLinkOpenerForTesting(std::function<bool(const QUrl &)> f)
{
    opener() = std::move(f);
}

} // namespace zam
