#pragma once

// What the disk page needs of the network-disk client, in plain values, so the queues can be driven by a test remote
// and the page by the real client (DiskClientAdapter).

#include <QList>
#include <QString>

#include <cstdint>

namespace zam::app::disk {

struct DiskEntry
{
    bool isDir = false;
    uint32_t id = 0;
    QString name;
    qint64 size = 0;
    double createTime = 0; // day numbers since 1899-12-30
    double modifyTime = 0;
    QString Key() const { return (isDir ? "D" : "F") + QString::number(id); }
};

struct DiskDirInfo
{
    uint32_t id = 0;
    uint32_t parentId = 0;
    QString name;
    bool hasParent = false;
    bool parentListed = false;
};

class IDiskRemote
{
public:
    virtual ~IDiskRemote() = default;

    virtual bool Connected() const = 0;
    virtual bool Connecting() const = 0;
    virtual QString UserName() const = 0;
    virtual qint64 UsedSpace() const = 0;
    virtual qint64 TotalSpace() const = 0;

    virtual DiskDirInfo Current() const = 0;
    // Every folder's name from the root down, each followed by "\".
    virtual QString CurrentPath() const = 0;
    // Subfolders first, then files, in the server's order.
    virtual QList<DiskEntry> Entries() const = 0;

    // host/port/proxy come from the messaging client; the adapter knows them.
    virtual void Connect(const QString &userName, const QString &password) = 0;
    virtual void Disconnect() = 0;
    virtual void ReloadRoot() = 0;
    virtual void OpenDirectory(uint32_t id) = 0;
    virtual void OpenParent() = 0;
    virtual void NewDirectory(const QString &name) = 0;
    virtual void Rename(uint8_t kind, uint32_t id, const QString &name) = 0;
    virtual void Delete(const QString &keys) = 0;
    virtual void RequestUsedSpace() = 0;
    // Throws std::exception with the reason when the file cannot be offered.
    virtual void UploadFile(const QString &path, uint32_t dirId, const QString &missionId) = 0;
    virtual void CancelUpload(const QString &missionId) = 0;
    virtual void DownloadFile(uint32_t fileId, const QString &localFile) = 0;
    virtual void CancelDownload() = 0;
};

// Answers of the replace question, as the dialog's modal results.
enum ReplaceAnswer { ReplaceYes = 6, ReplaceAll = 10, ReplaceNo = 7, ReplaceCancel = 2 };
enum AbortRetryIgnore { AnswerAbort = 3, AnswerRetry = 4, AnswerIgnore = 5 };

// The questions and choosers of the page; the page gives the real dialogs, tests give scripted answers.
class IDiskAsks
{
public:
    virtual ~IDiskAsks() = default;
    virtual int AskReplace(const QString &fileName) = 0;
    virtual int AskAbortRetryIgnore(const QString &text) = 0;
    // False when the user cancelled.
    virtual bool InputText(const QString &caption, const QString &prompt, QString &value) = 0;
    virtual QStringList ChooseUploadFiles() = 0;
    virtual QString ChooseFolder() = 0;
    virtual QString ChooseSaveFile(const QString &name) = 0;
};

} // namespace zam::app::disk
