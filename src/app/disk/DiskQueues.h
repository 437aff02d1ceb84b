#pragma once

// The two transfer queues of the disk page, apart from its widgets: one upload and one download run at a time, a
// folder is worked through depth first with the rest of its queue saved on a stack, clashes ask to replace. The page
// shows Uploads() and Downloads() and calls the handlers below from the client's events.

#include "app/disk/DiskRemote.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace zam::app {
class IUserNotices;
}

namespace zam::app::disk {

enum MissionKind { KindFolder = 0, KindFile = 1 };

struct UploadMission
{
    QString id;
    int kind = KindFile;
    uint32_t dirId = 0;
    QString path;
    bool running = false;
    QString caption;    // the local path, or the progress text while running
    QString secondLine; // "队列中" while waiting
    uint32_t replaceFileId = 0; // the remote file this upload replaces, deleted once the new one has arrived
    qint64 startMs = 0;
};

struct DownloadMission
{
    QString id;
    int kind = KindFile;
    uint32_t fileId = 0;
    QString localFile;
    QString localFolder;
    bool running = false;
    QString caption;
    QString secondLine;
    qint64 startMs = 0;
};

class DiskQueues
{
public:
    DiskQueues(IDiskRemote &remote, IDiskAsks &asks, IUserNotices &notices);

    const std::deque<UploadMission> &Uploads() const { return m_uploads; }
    const std::deque<DownloadMission> &Downloads() const { return m_downloads; }
    int SavedUploadQueues() const { return int(m_savedUploads.size()); }
    int SavedDownloadQueues() const { return int(m_savedDownloads.size()); }
    bool Busy() const;
    int ReplaceAnswerValue() const { return m_replaceAnswer; }
    void ResetReplaceAnswer() { m_replaceAnswer = -1; }
    const QString &DownloadFolder() const { return m_downloadFolder; }

    // A clock in milliseconds for the rate texts (tests set their own).
    std::function<qint64()> Now;
    // Every change of the queues, for the page to redraw.
    std::function<void()> OnChanged;
    // A line for the page's state bar (a name refused, a folder missing).
    std::function<void(const QString &)> OnStateText;

    // The remote name of a local folder: its last part, or "[C]" for a drive root such as "C:\".
    static QString FolderRemoteName(const QString &localPath);
    static QString UploadId(int kind, uint32_t dirId, const QString &path);
    // Delete requests: keys joined by LF, a request sent each time the text reaches 1024 characters.
    static QStringList DeleteBatches(const QStringList &keysFromLast);

    bool AddUploadMission(int kind, uint32_t dirId, bool startNow, const QString &path);
    void AddDownloadMission(int kind, const QString &localFolder, uint32_t fileId, const QString &localFile,
                            bool startNow);
    // Dropped local paths: files and folders for the current folder; refused ("抱歉，系统正忙!") while busy.
    void DropPaths(const QStringList &paths);
    // The selected entries to a chosen local folder.
    void QueueDownloads(const QList<DiskEntry> &entries, const QString &folder);

    void ProcessUploadQueue();
    void ProcessDownloadQueue();
    void CancelAll();
    void CancelUpload(const QString &id);
    void CancelDownload(const QString &id);

    // Client events. OnNewDir returns true when a folder upload took the new folder.
    void OnDirectoryListReady();
    bool OnNewDir(const DiskDirInfo &dir);
    void OnUploadedFile(const QString &missionId, uint32_t newFileId);
    void OnUploadAborted(const QString &missionId);
    void OnUploadProgress(const QString &missionId, const QString &fileName, qint64 position, qint64 total);
    void OnDownloadFinished(uint32_t fileId, bool ok, const QString &error);
    void OnDownloadProgress(const QString &localFile, qint64 position, qint64 total);
    void OnNoSpace();
    void OnConnectionChanged();

private:
    void changed();
    void closeUploads();
    void closeDownloads();
    void expandUploadFolder(const UploadMission &m);
    int askReplace(const QString &name);
    void startDownloadOf(DownloadMission &m);
    qint64 now() const;

    IDiskRemote &m_remote;
    IDiskAsks &m_asks;
    IUserNotices &m_notices;
    std::deque<UploadMission> m_uploads;
    std::deque<DownloadMission> m_downloads;
    std::vector<std::deque<UploadMission>> m_savedUploads;
    std::vector<std::deque<DownloadMission>> m_savedDownloads;
    QStringList m_uploadIds;
    int m_replaceAnswer = -1;
    QString m_downloadFolder;
    uint64_t m_nextDownloadId = 0;
    uint32_t m_downloadDirId = 0;
    int m_depth = 0; // re-entry guard of the processing loops
};

} // namespace zam::app::disk
