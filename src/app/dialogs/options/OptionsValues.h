#pragma once

// The values each page of the options dialog shows, as plain records. The dialog reads them from and writes them to
// an IOptionsStore (OptionsServices.h); the program's store maps them onto the client's settings and the main
// window's option files, tests onto a table in memory.

#include <QString>
#include <QStringList>

#include <vector>

namespace zam::app::options {

// Page 0: the own display name, signature, head picture and automatic states.
struct PersonalValues
{
    QString DisplayName;
    QString Signature;
    QString HeadImageFile; // the cached head picture of the own user; may name a missing file
    bool HeadImageIsGif = false;
    bool AutoLeave = false;
    int AutoLeaveInterval = 5; // minutes, 1..60
    bool AutoBusy = false;
    bool ShareCamera = false;
    bool operator==(const PersonalValues &) const = default;
};

// The four automatic-state options page 0 writes at every Apply.
struct PersonalStates
{
    bool AutoLeave = false;
    int AutoLeaveInterval = 5;
    bool AutoBusy = false;
    bool ShareCamera = false;
    bool operator==(const PersonalStates &) const = default;
};

// Page 7: the extended information of the own user. Texts the page does not show travel unchanged through the store.
struct PersonalCardValues
{
    QString TrueName, Company, Branch, Duty, OfficeID, Tel, ShortMobile, Mobile, Email, Address;
    int Sex = 2;        // 0 male, 1 female, 2 not set
    int TelVisible = 0; // 0 same company or friends, 1 everybody, 2 nobody
    bool operator==(const PersonalCardValues &) const = default;
};

// Page 1.
struct GeneralValues
{
    bool AutoStart = false;
    bool ShowMainFormOnStart = false;
    bool operator==(const GeneralValues &) const = default;
};

// Page 2 (HintAndSoundConfig.XML).
struct HintAndSoundValues
{
    bool ShowHintOnOnline = false;
    bool ShowHintOnOffline = false;
    bool DontShowHintOnBusy = false;
    bool PlaySoundOnOnline = false;
    bool PlaySoundOnOffline = false;
    bool PlaySoundOnGetMessage = false;
    bool PlaySoundOnGetSystemMessage = false;
    QString OnlineSound, OfflineSound, GetMessageSound, SystemMessageSound;
    bool FlashCaptionOnOnline = false;
    bool FlashImageOnGetMessage = false;
    bool ShowShakeWindow = true;
    bool ShowCustomMessage = true;
    bool ShowFileTransCompleted = true;
    bool operator==(const HintAndSoundValues &) const = default;
};

// Page 3 (ReceiveFileConfig.XML).
struct FileTransferValues
{
    QString RecvFileDir;
    bool UseCacheDir = false;
    QString CacheDir;
    bool LimitCacheDirSize = false;
    int MaxCacheDirSize = 1000; // MB, 100..10000
    bool AudoDeleteCacheFile = false;
    int AutoDeleteCacheFileDays = 30; // 1..365
    bool DontUseCacheFileOnBigFile = false;
    int BigFileSize = 30; // MB, 10..500
    bool ScanVirus = false;
    QString ScanVirusProgram;
    bool operator==(const FileTransferValues &) const = default;
};

// Page 5 (SafeConfig.XML).
struct SafetyValues
{
    int RecvFileSafeLevel = 1; // 0 high, 1 middle, 2 low
    bool AllowURL = false;
    bool AutoSaveMessage = false;
    bool ShowHistoryInNewWindow = false;
    bool operator==(const SafetyValues &) const = default;
};

// Page 6: the client's server, proxy, reconnect and listening-port settings. ProxyPassword is the plain password in
// memory only; the store hands it to the client's proxy, which keeps it the way the client keeps it.
struct ConnectionValues
{
    QString ServerAddress;
    int ServerPort = 0;
    int ProxyType = 0; // 0 none, 1 SOCKS5, 2 HTTP
    QString ProxyAddress;
    int ProxyPort = 0;
    QString ProxyUserName;
    QString ProxyPassword;
    QString ProxyDomain;
    bool AutoConnect = false;
    int AutoConnectInterval = 10;
    int AutoConnectTimes = 10;
    int MainListenPort = 0;
    bool UsePort80 = false;
    bool UsePort443 = false;
    bool operator==(const ConnectionValues &) const = default;
};

// Page 8: the two global hot keys as texts ("CTRL+ALT+X") and the send key of the chat windows.
struct HotKeyValues
{
    QString ReadMessageHotKey = QStringLiteral("CTRL+ALT+X");
    QString CopyScreenHotKey = QStringLiteral("CTRL+ALT+S");
    bool CtrlEnterSendMessage = false;
    bool operator==(const HotKeyValues &) const = default;
};

// Page 9.
struct WindowValues
{
    bool AutoHideMainForm = false;
    bool AlwaysOnTop = false;
    bool AutoShowRequestMessage = false;
    bool MiniPageOffered = false; // the server offers the daily news page (and the client is logged in)
    bool ShowMiniPage = false;
    bool MiniPageEveryLogin = false;
    bool operator==(const WindowValues &) const = default;
};

// Page 10: one login account of a web tab.
struct WebTabAccount
{
    int ID = 0;
    QString AccountName;
    QString LoginName;
    QString Password; // handed on to the store only; never shown or written by this area
    QString Extra;
    bool operator==(const WebTabAccount &) const = default;
};

// Page 10: a working copy of one web tab of the main window.
struct WebTab
{
    QString ID;
    QString Name;
    QString Description;
    QString URL;
    QString PostFields;
    QString Image; // picture file of the tab's icon
    bool MustShow = false;
    bool Show = false;
    bool UserIMLoginName = false;
    bool UserIMPassword = false;
    std::vector<WebTabAccount> Accounts;
    bool operator==(const WebTab &) const = default;
};

// Page 11: the business-trip reply texts and the client's automatic reply.
struct AutoResponseValues
{
    QStringList Texts;   // the main window's list of reply texts
    bool Active = false; // the client's OfflineAutoResponse
    QString ActiveText;  // the client's OfflineAutoResponseText
    bool operator==(const AutoResponseValues &) const = default;
};

// Page 12: one kind of system message and where it is delivered.
struct SysMsgInterface
{
    int Key = 0;
    QString Caption;
    QString Description;
    bool Hidden = false;
    bool SendToClient = false;
    bool SendToMobile = false;
    bool operator==(const SysMsgInterface &) const = default;
};

} // namespace zam::app::options
