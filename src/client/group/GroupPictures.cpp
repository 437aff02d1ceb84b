#include "client/group/GroupPictures.h"

#include "base/Digests.h"
#include "base/Logging.h"
#include "client/download/DownFile.h"
#include "client/group/GroupText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QImageReader>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <atomic>

namespace {
void finish(const TGroupPictures::TDone &done, bool ok, const QString &path, const QString &error)
{
    if (!ok)
        qCInfo(lcGroup) << "group picture:" << error;
    if (done)
        done(ok, path, error);
}

// Pictures are named by the MD5 of their bytes; a name of another kind (the service's own) is taken as it is.
bool matchesHash(const QString &fileName, const QString &hash)
{
    return hash.size() != 32 || TGroupPictures::PictureHash(fileName).compare(hash, Qt::CaseInsensitive) == 0;
}
} // namespace

TGroupPictures::TGroupPictures(const QString &host, int imagePort, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_port(imagePort)
    , m_folder(QDir::cleanPath(folder))
    , m_http(new QNetworkAccessManager(this))
{
}

TGroupPictures::~TGroupPictures() = default;

std::optional<QString> TGroupPictures::CheckPicture(const QString &fileName, qint64 maxSize)
{
    const QFileInfo info(fileName);
    if (!info.isFile())
        return QStringLiteral("图片文件不存在: %1").arg(info.fileName());
    if (info.size() > maxSize)
        return QStringLiteral("图片大小不允许超过%1K: %2").arg(maxSize / 1024).arg(info.fileName());
    // The bytes decide, not the name: a renamed document is no picture.
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    if (info.size() == 0 || !reader.canRead())
        return QStringLiteral("不是图片文件: %1").arg(info.fileName());
    return std::nullopt;
}

QString TGroupPictures::PictureHash(const QString &fileName)
{
    zam::TMD5Digest digest;
    if (!zam::GetFileMD5Digest(fileName, digest))
        return {};
    return zam::MD5DigestToHex(digest).toUpper();
}

QString TGroupPictures::address(const QString &path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_host);
    url.setPort(m_port);
    url.setPath(path);
    return url.toString();
}

void TGroupPictures::Download(const QString &Hash, const QString &LocalName, TDone done)
{
    const auto name = zam::group::safePictureName(LocalName);
    if (!zam::group::isHexHash(Hash) || !name || *name != LocalName) {
        finish(done, false, {}, QStringLiteral("picture name or hash refused"));
        return;
    }
    const QString target = m_folder + QLatin1Char('/') + *name;
    if (QFileInfo(target).isFile() && matchesHash(target, Hash) && !CheckPicture(target, m_maxSize)) {
        // Already here (an earlier line with the same picture): answered later, as a download would be.
        QTimer::singleShot(0, this, [target, done] { finish(done, true, target, {}); });
        return;
    }
    QDir().mkpath(m_folder);
    const int id = m_nextDownload++;
    // The bytes land beside the target under a name of their own and take the target's name only once checked.
    const QString part = QStringLiteral("%1/.%2.%3.part").arg(m_folder, Hash.toLower()).arg(id);
    auto tooLarge = std::make_shared<std::atomic<bool>>(false);
    auto job = std::make_unique<TDownFile>();
    job->SetTransferTimeout(m_timeoutMs);
    const qint64 limit = m_maxSize;
    // Runs on the download's thread: a body past the limit is stopped there and then, not read to its end.
    job->SetOnProgress([this, id, limit, tooLarge](qint64 position, qint64 total, const QString &, const QString &) {
        if ((position > limit || total > limit) && !tooLarge->exchange(true)) {
            QMetaObject::invokeMethod(
                this,
                [this, id] {
                    const auto it = m_downloads.find(id);
                    if (it != m_downloads.end())
                        it->second->Cancel();
                },
                Qt::QueuedConnection);
        }
    });
    job->SetOnComplete([this, id, Hash, part, target, done, tooLarge](const QString &, const QString &,
                                                                       const QString &error, bool ok) {
        downloadFinished(id, Hash, part, target, ok && !*tooLarge,
                         *tooLarge ? QStringLiteral("picture too large") : error, done);
    });
    TDownFile *raw = job.get();
    m_downloads.emplace(id, std::move(job));
    raw->Download(address(QStringLiteral("/file/") + Hash.toLower()), part);
}

void TGroupPictures::downloadFinished(int id, const QString &Hash, const QString &part, const QString &target, bool ok,
                                      const QString &error, const TDone &done)
{
    // The downloader is still inside its own report: it is freed once that has returned.
    QTimer::singleShot(0, this, [this, id] { m_downloads.erase(id); });
    if (!ok) {
        QFile::remove(part);
        finish(done, false, {}, error.isEmpty() ? QStringLiteral("download failed") : error);
        return;
    }
    QString refused;
    if (const auto why = CheckPicture(part, m_maxSize))
        refused = QFileInfo(part).size() > m_maxSize ? QStringLiteral("picture too large") : *why;
    else if (!matchesHash(part, Hash))
        refused = QStringLiteral("picture does not match its hash");
    if (!refused.isEmpty()) {
        QFile::remove(part);
        finish(done, false, {}, refused);
        return;
    }
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        finish(done, false, {}, QStringLiteral("cannot save %1").arg(target));
        return;
    }
    finish(done, true, target, {});
}

void TGroupPictures::Upload(const QString &GroupID, const QString &FileName, const QString &Hash, TDone done)
{
    Q_UNUSED(GroupID);
    if (!zam::group::isHexHash(Hash)) {
        finish(done, false, {}, QStringLiteral("picture hash refused"));
        return;
    }
    if (const auto why = CheckPicture(FileName, m_maxSize)) {
        finish(done, false, {}, *why);
        return;
    }
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        finish(done, false, {}, file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    // The service names what it stores by its MD5; a file changed since its line was sent would be stored under
    // another name than the one the members were told.
    if (zam::StringToMD5Hex(bytes).compare(Hash, Qt::CaseInsensitive) != 0) {
        finish(done, false, {}, QStringLiteral("picture changed since it was sent"));
        return;
    }
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart filePart;
    QString name = QFileInfo(FileName).fileName();
    name.replace(QLatin1Char('"'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    name.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file1\"; filename=\"%1\"").arg(name));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QMimeDatabase().mimeTypeForData(bytes).name());
    filePart.setBody(bytes);
    form->append(filePart);
    QNetworkRequest request{QUrl(address(QStringLiteral("/file/upload")))};
    request.setTransferTimeout(m_timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_http->post(request, form);
    form->setParent(reply);
    connect(reply, &QNetworkReply::finished, this, [reply, FileName, done] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            finish(done, false, {}, reply->errorString());
            return;
        }
        // Anything but the service's plain "ok" means it did not keep the picture.
        const QByteArray answer = reply->readAll();
        if (answer != "ok") {
            finish(done, false, {}, QStringLiteral("picture refused by the service: %1")
                                        .arg(QString::fromUtf8(answer.left(80))));
            return;
        }
        finish(done, true, FileName, {});
    });
}
