/*
 * Streams a file from disk into an HTTP POST and turns the JSON answer into a success flag and a
 * reason. Upload only starts the transfer; the reply's finished signal later leads to finished(),
 * which asks ParseVerdict and then calls the completion handler. Each upload keeps its own address
 * and file name in its lambdas, so several can run at once, while URL and FileName hold just the
 * latest. A file that cannot be opened skips the network and ends through a queued call.
 */
#include "client/upload/UpLoadFile.h"

#include "base/Logging.h"
#include "base/TickClock.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace zam::upload {

namespace {
// In ticks: a difference of 100 is still held back, 101 is reported.
constexpr uint32_t UpLoadProgressInterval = 100;
}

QString TUpLoadFile::invalidReplyText()
{
    return QStringLiteral("服务器返回的数据无效");
}

TUpLoadFile::TUpLoadFile(QObject *parent)
    : QObject(parent)
    , m_http(new QNetworkAccessManager(this))
{
}

TUpLoadFile::~TUpLoadFile() = default;

bool TUpLoadFile::ParseVerdict(const QByteArray &body, bool &success, QString &reason)
{
    // On false both output arguments are left as they were. A missing "success" member reads as
    // empty text and so counts as failure.
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    const QJsonValue s = o.value("success");
    // The server writes the verdict as a Boolean or as its text; only lowercase "true" counts.
    success = s.isBool() ? s.toBool() : s.toString() == QLatin1String("true");
    // Going through QVariant keeps a reason sent as a number: 12 becomes "12", where a plain
    // toString() would give empty text.
    reason = o.value("reason").toVariant().toString();
    return true;
}

void TUpLoadFile::Upload(const QString &url, const QString &fileName)
{
    URL = url;
    FileName = fileName;
    ++m_running;
    auto fail = [this, url, fileName](const QString &reason) {
        // Reported after Upload returns, as every other end is.
        QTimer::singleShot(0, this, [this, url, fileName, reason] {
            // Lowered before the handler runs, so RunningCount() there no longer includes this
            // upload.
            --m_running;
            if (m_onCompleted)
                m_onCompleted(url, fileName, false, reason);
        });
    };
    auto *file = new QFile(fileName);
    if (!file->open(QIODevice::ReadOnly)) {
        fail(file->errorString());
        delete file;
        return;
    }
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    QString name = QFileInfo(fileName).fileName();
    // A quote would end the quoted filename early; a"b.txt is sent as a_b.txt.
    name.replace(QLatin1Char('"'), QLatin1Char('_'));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(name));
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    part.setBodyDevice(file);
    // The body is read from the file while it is being sent, so the file must outlive this method.
    // It belongs to the form, and the form to the reply, so deleting the reply frees all three.
    file->setParent(form);
    form->append(part);

    QNetworkReply *reply = m_http->post(QNetworkRequest(QUrl(url)), form);
    form->setParent(reply);
    auto lastTick = std::make_shared<uint32_t>(GetTickCount());
    connect(reply, &QNetworkReply::uploadProgress, this, [this, lastTick](qint64 sent, qint64 total) {
        const uint32_t now = GetTickCount();
        if (tickDiff(*lastTick, now) <= UpLoadProgressInterval)
            return;
        *lastTick = now;
        if (m_onProgress)
            m_onProgress(sent, total, 0, 0);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, fileName] { finished(reply, url, fileName); });
}

void TUpLoadFile::finished(QNetworkReply *reply, const QString &url, const QString &fileName)
{
    // Deferred because this runs inside the reply's own signal, and the body is still read below.
    reply->deleteLater();
    --m_running;
    bool success = false;
    QString reason;
    if (reply->error() != QNetworkReply::NoError) {
        reason = reply->errorString();
    } else if (!ParseVerdict(reply->readAll(), success, reason)) {
        success = false;
        reason = invalidReplyText();
    }
    if (!success)
        qCInfo(lcTransfer) << "web upload of" << fileName << "failed:" << reason;
    if (m_onCompleted)
        m_onCompleted(url, fileName, success, reason);
}

} // namespace zam::upload
