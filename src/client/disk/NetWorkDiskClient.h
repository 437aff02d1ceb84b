#pragma once

#include "client/disk/NetWorkDiskTree.h"
#include "client/disk/NetWorkDiskUpload.h"
#include "client/net/BlockingTCPClient.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace zam::disk {

class TZamtrelNWDFileDownloader;

// The user's network disk on a TCP link of its own: login, a cached tree of what was listed, new folders, renames,
// deletes, the used space, uploads on the link and downloads over HTTP. Every operation is called on the main thread
// and every event fires there.
class TZamtrelNetWorkDiskClient : public QObject
{
public:
    // Time-outs, in milliseconds of the process-wide tick clock.
    static constexpr uint32_t LoginTimeout = 30000;
    static constexpr uint32_t HeartbeatInterval = 30000;
    static constexpr uint32_t ReplyTimeout = 300000;
    static constexpr uint32_t UploadIdleTimeout = 15000;
    static constexpr uint32_t CheckInterval = 1000;

    explicit TZamtrelNetWorkDiskClient(QObject *parent = nullptr);
    ~TZamtrelNetWorkDiskClient() override;

    TBlockingTCPClient &Link() { return m_link; }
    // Where uploads come from; none set means UploadFile does nothing.
    void SetUploadFactory(std::shared_ptr<INetWorkDiskUploadFactory> factory) { m_uploadFactory = std::move(factory); }

    uint32_t InternalVersion = 0;
    // Listing pages of one folder are collected up to this many bytes; a listing that grows beyond it, or whose pages
    // come out of order, is dropped whole and the folder stays unlisted.
    qsizetype MaxListingBytes = 16 * 1024 * 1024;

    bool LoggedIn() const { return m_loggedIn; }
    bool LoggingIn() const { return m_loggingIn; }
    const QString &UserName() const { return m_userName; }
    qint64 TotalSpace() const { return m_totalSpace; }
    qint64 UsedSpace() const { return m_usedSpace; }
    const QString &DownloadBaseUrl() const { return m_downloadBaseUrl; }
    uint32_t HeartbeatDelay() const { return m_heartbeatDelay; }
    TZamtrelNetWorkDiskDirectory *RootDirectory() const { return m_tree.Root(); }
    TZamtrelNetWorkDiskDirectory *CurrentDirectory() const { return m_current; }
    const TZamtrelNetWorkDiskTree &Tree() const { return m_tree; }
    TZamtrelNWDFileDownloader *FileDownloader() const { return m_downloader; }
    const std::vector<std::unique_ptr<INetWorkDiskUpload>> &Uploads() const { return m_uploads; }

    void Login(const QString &userName, const QString &password);
    void ReloadRoot();
    void OpenDirectory(TZamtrelNetWorkDiskDirectory *dir);
    void NewDirectory(const QString &name);
    void Rename(uint8_t kind, uint32_t id, const QString &newName);
    // Keys of the items, one per line.
    void Delete(const QString &list);
    void RequestUsedSpaceSize();
    void UploadFile(const QString &fileName, uint32_t directoryId, const QString &missionId);
    void CancelUpload(const QString &missionId);
    // Downloads into fileName (a path the application chose).
    void DownloadFile(uint32_t fileId, const QString &fileName);
    // Downloads a cached file into folder under its remote name; false (nothing started) when the name would not
    // stay a plain file inside the folder, or the file is not in the cache.
    bool DownloadFileTo(uint32_t fileId, const QString &folder);
    void CancelDownload();
    void Disconnect();

    std::function<void(TZamtrelNetWorkDiskClient *)> OnConnectStateChanged;
    std::function<void(TZamtrelNetWorkDiskClient *, const QString &error)> OnLoginFailed;
    std::function<void(TZamtrelNetWorkDiskClient *, uint8_t result)> OnLoginResult;
    std::function<void(TZamtrelNetWorkDiskClient *)> OnDirectoryListReady;
    std::function<void(TZamtrelNetWorkDiskClient *, TZamtrelNetWorkDiskDirectory *)> OnNewDirResult;
    std::function<void(TZamtrelNetWorkDiskClient *, TZamtrelNetWorkDiskDirectory *)> OnRenamedDir;
    std::function<void(TZamtrelNetWorkDiskClient *, TZamtrelNetWorkDiskFile *)> OnRenamedFile;
    std::function<void(TZamtrelNetWorkDiskClient *, const QString &list)> OnDeleteResult;
    std::function<void(TZamtrelNetWorkDiskClient *, TZamtrelNetWorkDiskFile *, const QString &missionId)>
        OnUploadedFile;
    std::function<void(TZamtrelNetWorkDiskClient *, const QString &missionId)> OnUploadFileAborted;
    std::function<void(TZamtrelNetWorkDiskClient *, INetWorkDiskUpload *, qint64 transmitted)> OnUploadingFile;
    std::function<void(TZamtrelNetWorkDiskClient *)> OnGettedUsedSpaceSize;
    std::function<void(TZamtrelNetWorkDiskClient *)> OnNoSpace;
    std::function<void(TZamtrelNetWorkDiskClient *, TZamtrelNWDFileDownloader *)> OnDownloadFileCompleted;
    std::function<void(TZamtrelNetWorkDiskClient *, TZamtrelNWDFileDownloader *)> OnDownloadFileAborted;
    std::function<void(TZamtrelNetWorkDiskClient *, TZamtrelNWDFileDownloader *)> OnDownloadFileTransmitting;

    // The texts of OnLoginFailed for a server that does not answer and for a link that closed while waiting.
    static QString loginTimedOutText();
    static QString linkClosedText();

private:
    void send(const QByteArray &frame);
    void processReceived(TBlockingTCPClientRecvThread *recv);
    void dispatch(uint8_t cmd, const QByteArray &payload);
    void handleLoginAnswer(const QByteArray &payload);
    void handleListing(const QByteArray &payload);
    void handleDeleteAnswer(const QByteArray &payload);
    void handleNewDirectory(const QByteArray &payload);
    void handleRename(const QByteArray &payload);
    void handleUploadCompleted(INetWorkDiskUpload *upload);
    void linkClosed();
    void loginFailed(const QString &error);
    void check();
    void cancelUploads();
    void freeUpload(INetWorkDiskUpload *upload);
    void setCurrent(TZamtrelNetWorkDiskDirectory *dir);
    // Moves the current folder out of a subtree that is about to be freed.
    void leaveSubtree(TZamtrelNetWorkDiskDirectory *dir);
    void downloadFinished(TZamtrelNWDFileDownloader *d, bool ok);
    void connectDone(const QString &error);
    void joinConnectThread();
    void fire(const std::function<void(TZamtrelNetWorkDiskClient *)> &event)
    {
        if (event)
            event(this);
    }

    TBlockingTCPClient m_link;
    TZamtrelNetWorkDiskTree m_tree;
    TZamtrelNetWorkDiskDirectory *m_current = nullptr;
    std::shared_ptr<INetWorkDiskUploadFactory> m_uploadFactory;
    std::vector<std::unique_ptr<INetWorkDiskUpload>> m_uploads;
    // Every download still running; the current one (FileDownloader) is the latest not cancelled.
    std::vector<std::unique_ptr<TZamtrelNWDFileDownloader>> m_downloads;
    TZamtrelNWDFileDownloader *m_downloader = nullptr;
    QByteArray m_loginFrame;

    bool m_loggedIn = false;
    bool m_loggingIn = false;
    QString m_userName;
    QString m_password;
    qint64 m_totalSpace = 0;
    qint64 m_usedSpace = 0;
    QString m_downloadBaseUrl;

    // Login: the connect runs on a thread of its own; the wait for the answer is checked by the timer.
    std::thread m_connectThread;
    std::shared_ptr<std::atomic<bool>> m_connectAbandoned;
    uint64_t m_loginSerial = 0;
    bool m_awaitingAnswer = false;
    std::atomic<uint32_t> m_connectedTick{0}; // set on the connect thread

    // Watchdog, on the main thread: a timer polls the tick clock so that an injected clock drives it.
    QTimer m_timer;
    bool m_watching = false;
    uint32_t m_lastCheckTick = 0;
    uint32_t m_lastReplyTick = 0;
    uint32_t m_lastHeartbeatTick = 0;
    uint32_t m_heartbeatDelay = 0;
    std::atomic<uint32_t> m_lastSendTick{0};
};

} // namespace zam::disk
