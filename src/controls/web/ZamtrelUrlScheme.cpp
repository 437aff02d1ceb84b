#include "controls/web/ZamtrelUrlScheme.h"

#include <QWebEngineUrlScheme>

namespace zam {

void RegisterZamtrelUrlScheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QWebEngineUrlScheme scheme(ZamtrelScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // No flags: not local, not secure, no CORS, so no page can fetch from it or treat it as its own origin.
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl ZamtrelCommandUrl(const QString &command)
{
    return QUrl::fromEncoded(QByteArray(ZamtrelScheme) + ':' + QUrl::toPercentEncoding(command));
}

bool IsZamtrelCommandUrl(const QUrl &url)
{
    return url.scheme().compare(QLatin1String(ZamtrelScheme), Qt::CaseInsensitive) == 0;
}

QString ZamtrelCommand(const QUrl &url)
{
    if (!IsZamtrelCommandUrl(url))
        return {};
    return QUrl::fromPercentEncoding(url.path(QUrl::FullyEncoded).toUtf8());
}

} // namespace zam
