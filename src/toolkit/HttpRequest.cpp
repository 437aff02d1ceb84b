/*
 * Sends one HTTP request and waits for its answer in a local event loop that ends on the reply or
 * on a timer, whichever comes first. A usable answer is turned into text by BytesToText; the other
 * outcomes leave the preset "404". The network objects live only for the one call.
 */
#include "toolkit/HttpRequest.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "base/Gbk.h"

namespace zam::tools {

QString BytesToText(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 128) {
            // Walks the bytes in pairs only to find a lead byte without a partner: 41 B0 A1
            // passes, 41 B0 gives empty text.
            if (i + 1 >= bytes.size())
                return {};
            ++i;
        }
    }
    return gbkDecode(bytes);
}

QString HttpRequest(const QString &method, const QString &url, const QString &body, int timeoutMs)
{
    const QUrl target(url, QUrl::TolerantMode);
    // A text without a host, such as "page.htm", is answered without touching the network.
    if (!target.isValid() || target.host().isEmpty())
        return QStringLiteral("404");
    QNetworkAccessManager nam;
    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kToolUserAgent));
    const QByteArray payload = body.toLatin1();
    if (payload.isEmpty()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/html"));
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        request.setHeader(QNetworkRequest::ContentLengthHeader, payload.size());
    }
    QNetworkReply *reply = nam.sendCustomRequest(request, method.toLatin1(), payload);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // If the reply has already finished, its signal will not come again and the loop would run
    // until the timeout.
    if (!reply->isFinished())
        loop.exec();
    QString answer = QStringLiteral("404");
    if (reply->isFinished()) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray data = reply->readAll();
        // Statuses from 300 to 399 with a body count as answers too.
        if (status > 0 && status < 400 && !data.isEmpty())
            answer = BytesToText(data);
    } else {
        reply->abort();
    }
    // The reply belongs to nam, so it has to be deleted before nam goes out of scope.
    delete reply;
    return answer;
}

} // namespace zam::tools
