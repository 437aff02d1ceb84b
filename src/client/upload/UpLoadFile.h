#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace zam::upload {

// Posts one file to a web address as a multipart form (field "file") and reads the JSON verdict. Progress and the
// end are reported on the main thread; every upload ends with exactly one OnCompleted, a failed one with Success
// false and the reason.
class TUpLoadFile : public QObject
{
public:
    using TProgressEvent = std::function<void(qint64 Position, qint64 Total, int, int)>;
    using TCompletedEvent =
        std::function<void(const QString &URL, const QString &FileName, bool Success, const QString &Reason)>;

    explicit TUpLoadFile(QObject *parent = nullptr);
    ~TUpLoadFile() override;

    QString URL;
    QString FileName;

    void SetOnProgress(TProgressEvent event) { m_onProgress = std::move(event); }
    void SetOnCompleted(TCompletedEvent event) { m_onCompleted = std::move(event); }

    // Starts the post and returns at once.
    void Upload(const QString &url, const QString &fileName);
    // Uploads started and not yet completed.
    int RunningCount() const { return m_running; }

    // Reads a reply body: {"success": true} or {"success": "true"} is success; Reason is the "reason" member.
    static bool ParseVerdict(const QByteArray &body, bool &success, QString &reason);
    static QString invalidReplyText();

private:
    void finished(QNetworkReply *reply, const QString &url, const QString &fileName);

    QNetworkAccessManager *m_http;
    TProgressEvent m_onProgress;
    TCompletedEvent m_onCompleted;
    int m_running = 0;
};

} // namespace zam::upload
