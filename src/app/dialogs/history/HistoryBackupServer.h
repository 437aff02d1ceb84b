#pragma once

// The messaging server's keeping of the login's history backup, as the history manager uses it: where the last
// backup can be downloaded and when it was made, and the upload of a new one over the server's file stream.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

class TZamtrelClient;

namespace zam::app {

class IHistoryBackupServer
{
public:
    virtual ~IHistoryBackupServer() = default;
    // The address of the login's backup on the server (empty: none) and the time it was made.
    virtual QString BackupUrl() const = 0;
    virtual QDateTime BackupTime() const = 0;
    // Offers fileName to the server as the login's history backup. Throws std::exception with the reason when it
    // cannot be sent. Exactly one of OnUploadCompleted and OnUploadFailed follows (not within this call).
    virtual void StartUpload(const QString &fileName) = 0;
    // Gives up the running upload without telling its end.
    virtual void StopUpload() = 0;
    virtual bool Uploading() const = 0;

    std::function<void(qint64 sent, qint64 size)> OnUploadProgress;
    std::function<void()> OnUploadCompleted;
    std::function<void(const QString &reason)> OnUploadFailed;
};

// Over the protocol client: its record of the backup (frame 93) and its stop-and-wait streams. The streams tell only
// progress, completion and read errors; an upload whose transmitter the client frees (link lost, logged out, idle)
// is found gone by a watch and reported as failed.
class ServerHistoryBackup : public QObject, public IHistoryBackupServer
{
public:
    // The kind of a history backup in the server's file request.
    static constexpr uint8_t BackupKind = 2;

    explicit ServerHistoryBackup(TZamtrelClient &client);
    ~ServerHistoryBackup() override;

    QString BackupUrl() const override;
    QDateTime BackupTime() const override;
    void StartUpload(const QString &fileName) override;
    void StopUpload() override;
    bool Uploading() const override { return m_id != 0; }

private:
    void watch();
    void finish(bool ok, const QString &reason);

    TZamtrelClient &m_client;
    uint32_t m_id = 0;
    QTimer m_watch;
};

} // namespace zam::app
