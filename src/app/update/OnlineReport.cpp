/*
 * Posts the update engine's result document to a configured address and marks it as reported once
 * the post has succeeded. The file's product status is the only memory of what is still to be
 * sent: ReadOnlineXml tests it before a post, and SetOnlineStatus clears it in the reply handler,
 * so a failed post changes nothing on disk. WaitForEngine holds a callback back until no process
 * runs the engine, which it learns from IsProgramRunning. The free functions keep no state and
 * work on the paths and texts they are given.
 */
#include "app/update/OnlineReport.h"

#include "app/update/UpdateLogging.h"
#include "base/SystemInfo.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>

namespace zam::app {

// Works byte by byte on the UTF-8 form, so one character may become several escapes: "a /é" gives
// "a+%2F%C3%A9".
QByteArray ReportEncode(const QString &text)
{
    static const QByteArray kept = QByteArrayLiteral("!$'()*-.@_");
    QByteArray out;
    for (const char c : text.toUtf8()) {
        // Bytes above 0x7F would be negative as a signed char and give wrong hexadecimal digits;
        // the padding further down keeps two digits for small values, so a line feed becomes
        // "%0A".
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || kept.contains(c))
            out += c;
        else if (b == ' ')
            out += '+';
        else
            out += '%' + QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
    }
    return out;
}

// Appends its own "?", so logUrl has to come without a query. A login name "a&b" arrives as
// "LoginName=a%26b" and stays one field.
QString OnlineReportUrl(const QString &logUrl, const QString &loginName, const QString &displayName,
                        const QString &serverName)
{
    return logUrl + QStringLiteral("?LoginName=") + QString::fromLatin1(ReportEncode(loginName)) +
           QStringLiteral("&DisplayName=") + QString::fromLatin1(ReportEncode(displayName)) +
           QStringLiteral("&ServerName=") + QString::fromLatin1(ReportEncode(serverName));
}

namespace {

// Numbers count as true unless zero, and otherwise only the word "true" does, in either letter
// case: " True " and "2" are true, "0", "yes" and a missing attribute are not.
bool readsTrue(const QString &value)
{
    const QString v = value.trimmed().toLower();
    bool number = false;
    const int n = v.toInt(&number);
    return number ? n != 0 : v == QLatin1String("true");
}

// Succeeds only when the file opens and parses as XML; text, when asked for, is set only then.
bool loadResult(const QString &fileName, QDomDocument &doc, QString *text = nullptr)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    if (!doc.setContent(data))
        return false;
    if (text)
        *text = QString::fromUtf8(data);
    return true;
}

} // namespace

// Looks only at the first "product" element directly below the root. Callers take an empty result
// as nothing to report, whatever the cause.
QString ReadOnlineXml(const QString &fileName)
{
    QDomDocument doc;
    QString text;
    if (!loadResult(fileName, doc, &text))
        return {};
    const QDomElement product = doc.documentElement().firstChildElement(QStringLiteral("product"));
    return !product.isNull() && readsTrue(product.attribute(QStringLiteral("status"))) ? text : QString();
}

// Also returns false when there is no "product" element or the save fails. The document is written
// out anew from the parsed tree, so its bytes may differ from what the engine wrote.
bool SetOnlineStatus(const QString &fileName, int status)
{
    QDomDocument doc;
    if (!loadResult(fileName, doc))
        return false;
    QDomElement product = doc.documentElement().firstChildElement(QStringLiteral("product"));
    if (product.isNull())
        return false;
    product.setAttribute(QStringLiteral("status"), status);
    // QSaveFile writes to a temporary file and replaces the real one in commit, so a failed write
    // leaves the old result and its status in place.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(doc.toByteArray());
    return out.commit();
}

// Compares canonical paths on both sides, so a program started through a symbolic link is still
// recognised. A programPath that does not exist counts as not running.
bool IsProgramRunning(const QString &programPath, const QString &procRoot)
{
    const QString wanted = QFileInfo(programPath).canonicalFilePath();
    if (wanted.isEmpty())
        return false;
    const QDir proc(procRoot);
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Process folders have purely numeric names; entries such as "self" or "sys" are passed
        // over.
        bool number = false;
        pid.toLongLong(&number);
        if (!number)
            continue;
        // The link's target; a process of another user, or one that just ended, has none to read.
        const QString exe = QFileInfo(proc.filePath(pid + QStringLiteral("/exe"))).symLinkTarget();
        if (!exe.isEmpty() && QFileInfo(exe).canonicalFilePath() == wanted)
            return true;
    }
    return false;
}

OnlineReport::OnlineReport(QString resultFile, QString iniFile, QObject *parent)
    : QObject(parent), m_resultFile(std::move(resultFile)), m_iniFile(std::move(iniFile)),
      m_network(new QNetworkAccessManager(this))
{
}

// The early returns emit no posted signal, so a caller cannot count on one for each call.
void OnlineReport::Send(const QString &loginName, const QString &displayName, const QString &serverName)
{
    // No built-in address: without one configured, nothing leaves the machine.
    const QString logUrl = ReadLogUrl(m_iniFile).trimmed();
    if (logUrl.isEmpty()) {
        qCInfo(lcUpdate) << "no report address configured; the update result is not reported";
        return;
    }
    // Only the test for an unreported result is used here; the bytes to send are read separately,
    // because the returned text has been decoded.
    if (ReadOnlineXml(m_resultFile).isEmpty())
        return;
    // The document goes as the engine wrote it, byte for byte.
    QFile result(m_resultFile);
    if (!result.open(QIODevice::ReadOnly))
        return;
    const QByteArray xml = result.readAll();
    const QUrl url(OnlineReportUrl(logUrl, loginName, displayName, serverName));
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        qCWarning(lcUpdate) << "the report address is not an http address";
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // The Base64 text is form-encoded too, so its "+" and "/" arrive as sent.
    const QByteArray body = "XmlStr=" + ReportEncode(QString::fromLatin1(xml.toBase64()));
    QNetworkReply *reply = m_network->post(request, body);
    // With this as the context object, the handler no longer runs once the report object is gone.
    // deleteLater only takes effect back in the event loop, so reply can still be read below it.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const bool ok = reply->error() == QNetworkReply::NoError;
        if (ok)
            SetOnlineStatus(m_resultFile, 0);
        else
            qCInfo(lcUpdate) << "update report not taken:" << reply->errorString();
        emit posted(ok);
    });
}

// When the engine is not running, report is called before this function returns; otherwise it
// comes later from the timer. The timer is a child of this object, so destroying the object drops
// the waiting call.
void OnlineReport::WaitForEngine(const QString &enginePath, std::function<void()> report)
{
    if (!IsProgramRunning(enginePath, m_procRoot)) {
        report();
        return;
    }
    auto *timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, [this, timer, enginePath, report = std::move(report)] {
        if (IsProgramRunning(enginePath, m_procRoot))
            return;
        timer->deleteLater();
        // Stopped before the callback, so that an event loop run inside report cannot fire the
        // timer a second time.
        timer->stop();
        report();
    });
    timer->start();
}

} // namespace zam::app
