#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;

// Pictures of group lines on the group service's image port: "POST /upload?hash=H&groupid=G&file=F" with the bytes
// as body, and "GET /file/H". A picture is named by the MD5 of its bytes; a download whose bytes do not match its
// hash is thrown away, and it is written through a temporary file so a broken transfer leaves nothing behind.
class TGroupPictures : public QObject
{
    Q_OBJECT

public:
    // Path is the saved file on success; Error says why not otherwise.
    using TDone = std::function<void(bool Success, const QString &Path, const QString &Error)>;

    TGroupPictures(const QString &host, int imagePort, const QString &folder, QObject *parent = nullptr);

    QString Folder() const { return m_folder; }
    // Pictures larger than this are refused both ways (8 MiB).
    void SetMaxSize(qint64 bytes) { m_maxSize = bytes; }
    void SetTimeout(int ms) { m_timeoutMs = ms; }

    // Saves the stored picture Hash as Folder()/LocalName; LocalName must be a bare file name.
    void Download(const QString &Hash, const QString &LocalName, TDone done);
    // Sends a local picture whose MD5 text is Hash.
    void Upload(const QString &GroupID, const QString &FileName, const QString &Hash, TDone done);

private:
    QString m_host;
    int m_port = 0;
    QString m_folder;
    qint64 m_maxSize = 8 * 1024 * 1024;
    int m_timeoutMs = 30000;
    QNetworkAccessManager *m_http = nullptr;
};
