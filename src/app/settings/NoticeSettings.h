#pragma once

// The options of the hints-and-sounds, file-transfer, safety, update and business-trip pages, the per-day counter of
// system messages and the group-service addresses.

#include "app/settings/SettingsFolders.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace zam::app {

struct HintAndSoundOptions
{
    bool FlashCaptionOnOnline = false;
    bool ShowHintOnOnline = false;
    bool ShowHintOnOffline = false;
    bool DontShowHintOnBusy = false;
    bool PlaySoundOnOnline = false;
    bool PlaySoundOnOffline = false;
    bool PlaySoundOnGetMessage = false;
    bool PlaySoundOnGetSystemMessage = false;
    bool FlashImageOnGetMessage = false;
    bool ShowShakeWindow = true;
    bool ShowCustomMessage = true;
    bool ShowFileTransCompleted = true;
    QString OnlineSoundFile;
    QString OfflineSoundFile;
    QString MessageSoundFile;
    QString SystemMessageSoundFile;
};

// A sound named relative to the program's Sound folder ("Sound\...", any letter case) is made absolute.
QString AbsoluteSoundFile(const QString &stored, const QString &programFolder);

HintAndSoundOptions LoadHintAndSoundConfig(const SettingsFolders &folders, const QString &programFolder);
void SaveHintAndSoundConfig(const SettingsFolders &folders, const HintAndSoundOptions &options);

struct ReceiveFileOptions
{
    QString RecvFileDir;
    bool UseCacheDir = false;
    QString CacheDir;
    bool LimitCacheDirSize = false;
    int CacheDirMaxSize = 0; // MB
    bool AudoDeleteCacheFile = false;
    int CacheFileDays = 0;
    bool ScanVirus = false;
    QString ScanVirusProgram;
    bool DontUseCacheFileOnBigFile = false;
    int BigFileSize = 0; // MB
};

// Reads the file; a receive folder that no longer exists falls back to the user folder's "我接收到的文件", a missing
// cache folder (while the cache is used) to "CacheFiles"; both are created.
ReceiveFileOptions LoadReceiveFileConfig(const SettingsFolders &folders);
void SaveReceiveFileConfig(const SettingsFolders &folders, const ReceiveFileOptions &options);

struct SafeOptions
{
    uint8_t RecvFileSafeLevel = 1; // 0 refuse every file, 1 refuse programs, 2 accept all
    bool AllowURL = false;
    bool ShowHistoryInNewWindow = false;
    bool AutoSaveMessage = false;
};

SafeOptions LoadSafeConfig(const SettingsFolders &folders);
void SaveSafeConfig(const SettingsFolders &folders, const SafeOptions &options);

// Whether an offered file is accepted at a safety level (face pictures are not asked).
bool AcceptsOfferedFile(uint8_t safeLevel, const QString &fileName);

// AutoUpdateConfig.XML of the program's XML folder (from its seed when missing); false when it cannot be read.
bool LoadAutoUpdateConfig(const SettingsFolders &folders);
void SaveAutoUpdateConfig(const SettingsFolders &folders, bool autoUpdate);

QStringList LoadOfflineAutoResponseConfig(const SettingsFolders &folders);
void SaveOfflineAutoResponseConfig(const SettingsFolders &folders, const QStringList &texts);

// Today's count of a kind of system message; a count file of another day is emptied, a broken one replaced.
int GetSystemMessageCounter(const SettingsFolders &folders, int id, const QDate &today = QDate::currentDate());
void IncSystemMessageCounter(const SettingsFolders &folders, int id, const QDate &today = QDate::currentDate());

struct GroupServerOptions
{
    QString GroupServerAddress;
    int GroupServerPort = 0;
    int GroupServerImagePort = 0;
    QString GroupShareServerAddress;
    int GroupShareServerPort = 0;
};

GroupServerOptions LoadGroupServerConfig(const SettingsFolders &folders);

} // namespace zam::app
