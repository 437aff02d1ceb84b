#include "client/group/GroupPictures.h"

#include "base/Digests.h"
#include "base/Logging.h"
#include "client/group/GroupText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>
#include <QUrlQuery>

TGroupPictures::TGroupPictures(const QString &host, int imagePort, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_port(imagePort)
    , m_folder(QDir::cleanPath(folder))
    , m_http(new QNetworkAccessManager(this))
{
}

namespace {
void finish(const TGroupPictures::TDone &done, bool ok, const QString &path, const QString &error)
{
    if (!ok)
        qCInfo(lcGroup) << "group picture:" << error;
    if (done)
        done(ok, path, error);
}
} // namespace

void TGroupPictures::Download(const QString &Hash, const QString &LocalName, TDone done)
{
    const auto name = zam::group::safePictureName(LocalName);
    if (!zam::group::isHexHash(Hash) || !name || *name != LocalName) {
        finish(done, false, {}, QStringLiteral("picture name or hash refused"));
        return;
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_host);
    url.setPort(m_port);
    url.setPath(QStringLiteral("/file/") + Hash.toLower());
    QNetworkRequest request(url);
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply *reply = m_http->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [this, reply](qint64 received, qint64) {
        if (received > m_maxSize)
            reply->abort();
    });
    const QString path = m_folder + QLatin1Char('/') + *name;
    connect(reply, &QNetworkReply::finished, this, [this, reply, Hash, path, done] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            finish(done, false, {}, reply->errorString());
            return;
        }
        const QByteArray bytes = reply->readAll();
        if (bytes.size() > m_maxSize) {
            finish(done, false, {}, QStringLiteral("picture too large"));
            return;
        }
        // Pictures are named by their MD5; anything else (a shorter hash of another kind) is taken as it is.
        if (Hash.size() == 32 && zam::StringToMD5Hex(bytes).compare(Hash, Qt::CaseInsensitive) != 0) {
            finish(done, false, {}, QStringLiteral("picture does not match its hash"));
            return;
        }
        QDir().mkpath(m_folder);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            finish(done, false, {}, file.errorString());
            return;
        }
        finish(done, true, path, {});
    });
}

void TGroupPictures::Upload(const QString &GroupID, const QString &FileName, const QString &Hash, TDone done)
{
    if (!zam::group::isHexHash(Hash)) {
        finish(done, false, {}, QStringLiteral("picture hash refused"));
        return;
    }
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        finish(done, false, {}, file.errorString());
        return;
    }
    if (file.size() > m_maxSize) {
        finish(done, false, {}, QStringLiteral("picture too large"));
        return;
    }
    const QByteArray bytes = file.readAll();
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_host);
    url.setPort(m_port);
    url.setPath(QStringLiteral("/upload"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("hash"), Hash.toLower());
    query.addQueryItem(QStringLiteral("groupid"), GroupID);
    query.addQueryItem(QStringLiteral("file"), QFileInfo(FileName).fileName());
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setTransferTimeout(m_timeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    QNetworkReply *reply = m_http->post(request, bytes);
    connect(reply, &QNetworkReply::finished, this, [reply, FileName, done] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            finish(done, false, {}, reply->errorString());
            return;
        }
        finish(done, true, FileName, {});
    });
}
