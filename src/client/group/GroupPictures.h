#pragma once

#include "client/download/DownFile.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// Pictures of group lines on the group service's picture port, over plain HTTP as the service speaks:
//   upload    POST http://host:port/file/upload, a multipart form whose part "file1" holds the file; the service
//             answers exactly "ok" when it stored it (it names a picture by the MD5 of its bytes);
//   download  GET http://host:port/file/<hash>, through the shared file downloader, into the received-faces folder.
// Only pictures travel: a file that is larger than the limit or whose bytes are no picture format we read is refused
// both ways, and a download is checked before it takes its name (bytes that do not match their hash are dropped), so
// a broken or hostile transfer leaves nothing behind and never replaces a good picture.
class TGroupPictures : public QObject
{
    Q_OBJECT

public:
    // Path is the saved (or sent) file on success; Error says why not otherwise.
    using TDone = std::function<void(bool Success, const QString &Path, const QString &Error)>;

    // The largest picture a line may carry: the limit of a custom face picture.
    static constexpr qint64 DefaultMaxSize = 524288;

    TGroupPictures(const QString &host, int imagePort, const QString &folder, QObject *parent = nullptr);
    ~TGroupPictures() override;

    QString Folder() const { return m_folder; }
    void SetMaxSize(qint64 bytes) { m_maxSize = bytes; }
    qint64 MaxSize() const { return m_maxSize; }
    void SetTimeout(int ms) { m_timeoutMs = ms; }

    // Why a local file cannot go out as a picture of a line (missing, too large, no picture), or nullopt.
    static std::optional<QString> CheckPicture(const QString &fileName, qint64 maxSize = DefaultMaxSize);
    // The hash a picture is announced with: the uppercase hexadecimal MD5 of its bytes; empty when unreadable.
    static QString PictureHash(const QString &fileName);

    // Saves the stored picture Hash as Folder()/LocalName; LocalName must be a bare file name. A picture already
    // there with the same bytes is not fetched again.
    void Download(const QString &Hash, const QString &LocalName, TDone done);
    // Sends a local picture; Hash is the MD5 text it was announced with (any letter case) and must match its bytes.
    void Upload(const QString &GroupID, const QString &FileName, const QString &Hash, TDone done);

    int RunningDownloads() const { return int(m_downloads.size()); }

private:
    QString address(const QString &path) const;
    void downloadFinished(int id, const QString &Hash, const QString &part, const QString &target, bool ok,
                          const QString &error, const TDone &done);

    QString m_host;
    int m_port = 0;
    QString m_folder;
    qint64 m_maxSize = DefaultMaxSize;
    int m_timeoutMs = 30000;
    QNetworkAccessManager *m_http = nullptr;
    int m_nextDownload = 1;
    std::map<int, std::unique_ptr<TDownFile>> m_downloads;
};
