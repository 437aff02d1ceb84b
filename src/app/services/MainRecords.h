#pragma once

// The small records the main window shares with the chat windows, the network-disk page and the web tabs: unread
// queue entries, network-disk missions, web panels, faces and servers.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace zam::app {

// Keys of the unread queue that are not a login name: fixed 49-character prefixes.
QString TeamMessageKeyPrefix();
QString SystemMessageKeyPrefix();
QString SMSMessageKeyPrefix();

enum class NotReadKeyKind { User, Team, SMS, SystemMessage };
// Which kind an unread key is: its first 49 characters compared with the prefixes, letter case counting.
NotReadKeyKind ClassifyNotReadKey(const QString &key);

// The small tray picture for the newest unread key; headImage is the sender's head picture (empty when none).
QString FlashTrayIconFile(const QString &key, const QString &headImage);

struct TNotReadSMSMessage
{
    QString Sender;
    QString Content;
    double DateTime = 0; // days since 1899-12-30
};

struct TFace
{
    TFace(const QString &fileName, const QString &shortCut, const QString &name, const QString &md5Code,
          const QString &category)
        : Name(name)
        , ShortCut(shortCut)
        , FileName(fileName)
        , MD5Code(md5Code)
        , Category(category)
    {
    }
    void SetFileName(const QString &fileName) { FileName = fileName; }

    QString Name;
    QString ShortCut;
    QString FileName;
    QString MD5Code;
    QString Category;
};

struct TWebTabAcount
{
    int ID = 0;
    QString AccountName;
    QString LoginName;
    QString Password;
    QString Extra;
};

struct TWebPanel
{
    bool MustShow = false;
    bool Show = false;
    QString ID;
    QString Name;
    QString URL;
    QString Image;
    uint8_t NavigateType = 0; // 2: fill a web login form
    QString PostFields;
    bool UserIMLoginName = false;
    bool UserIMPassword = false;
    QString CustomLoginName;
    QString CustomPassword;
    QString Unsaved;
    std::vector<TWebTabAcount> Accounts;
};

struct TServerInfo
{
    QString Address;
    QString Name;
};

class TUploadMission;
class TDownloadMission;

// The live network-disk missions by id and the saved queues. One registry per main window rather than unit globals,
// so tests and a second window never share them.
class NDMissionRegistry
{
public:
    NDMissionRegistry() = default;
    ~NDMissionRegistry() { FreeAllNDMissions(); }
    NDMissionRegistry(const NDMissionRegistry &) = delete;
    NDMissionRegistry &operator=(const NDMissionRegistry &) = delete;

    std::map<QString, TUploadMission *> UploadMissionIDs;
    std::map<QString, TDownloadMission *> DownloadMissionIDs;
    std::vector<std::vector<std::unique_ptr<TUploadMission>>> SavedUploadQueues;
    std::vector<std::vector<std::unique_ptr<TDownloadMission>>> SavedDownloadQueues;
    // Owned live missions (the queues hand them here while they run).
    std::vector<std::unique_ptr<TUploadMission>> LiveUploads;
    std::vector<std::unique_ptr<TDownloadMission>> LiveDownloads;

    void FreeAllNDMissions();
};

class TUploadMission
{
public:
    // ID: kind, directory id and local path run together, so the same item queued twice for one directory has one id.
    TUploadMission(NDMissionRegistry &registry, uint8_t kind, int dirId, const QString &localPath);
    ~TUploadMission();
    TUploadMission(const TUploadMission &) = delete;
    TUploadMission &operator=(const TUploadMission &) = delete;

    QString ID;
    uint8_t Kind; // 1 file, 0 folder
    int DirID;
    QString LocalPath;

private:
    NDMissionRegistry &m_registry;
};

class TDownloadMission
{
public:
    // ID: a decimal tick count not yet used by a live mission.
    TDownloadMission(NDMissionRegistry &registry, uint8_t kind, const QString &localFolder, int fileId,
                     const QString &localFile);
    ~TDownloadMission();
    TDownloadMission(const TDownloadMission &) = delete;
    TDownloadMission &operator=(const TDownloadMission &) = delete;

    QString ID;
    uint8_t Kind;
    int FileID;
    QString LocalFile;
    QString LocalFolder;

private:
    NDMissionRegistry &m_registry;
};

// A decimal tick-count id not in used: the count read again (after a 10 ms pause) while it is taken.
QString UniqueTickId(const std::function<bool(const QString &)> &taken);

// The departments above a user, from the one below the top level down to the user's own (joined by "/"); a user
// placed directly under a top-level department gets that department's name. chain lists the departments from the
// user's own up to the top level.
QString BranchPathOf(const QStringList &chainFromOwnToTop);

} // namespace zam::app
