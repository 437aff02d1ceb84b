#pragma once

// DefaultConfig.XML (machine-wide: skin, colour, window bounds, start-up options), StyleConfig.XML (the user's look
// and view options) and GroupConfig.XML (the user's friend groups).

#include "app/settings/SettingsFolders.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace zam::app {

struct FormBounds
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

struct DefaultOptions
{
    std::optional<QString> SkinName; // nothing: the element is missing and the current skin stays
    int UIMainColor = 0;
    bool AlwaysOnTop = false;
    bool AutoHideMainForm = true;
    bool AutoShowRequestMessage = false;
    bool ShowMainFormOnStart = false;
    bool ConfirmSendOfflineFile = true;
    FormBounds MainForm;
    FormBounds TalkingForm;
    FormBounds SMSForm{-1, -1, -1, -1};
};

// Reads the machine-wide file (its writable copy, made from the installed one at first use); keys with a default are
// added and saved when missing. Raises SettingsFileError when the file or a key without default is missing.
DefaultOptions LoadDefaultConfig(const SettingsFolders &folders);
// Writes every key from the options (skin name only when known).
void SaveDefaultConfig(const SettingsFolders &folders, const DefaultOptions &options);

// Keeps the stored bounds on a work area of the given size; border is half the window frame (x and y).
void CleanUpBounds(DefaultOptions &options, QSize workArea, int borderX, int borderY);

struct DockDecision
{
    int DockSide = 0; // 0 not docked, 1 left, 2 top, 3 right
    QRect Geometry;   // the window's new left, top, width, height
};
DockDecision CheckScreenEdgeDock(const QRect &window, QSize workArea, int borderX, int borderY);

struct StyleOptions
{
    std::optional<QString> SkinName;
    int UIMainColor = 0;
    bool ShowTree = true;
    int LVStyle = 0;
    int LVCaptionStyle = 0;
    bool ShowStrangers = false;
    bool ShowBlacklists = false;
    bool ShowTeams = false;
    bool ShowLatests = false;
    bool ShowGIFInMailForm = false;
    bool ShowGIFInTalkingForm = false;
    bool TalkingFormAlwaysOnTop = false;
    bool CtrlEnterSendMessage = false;
    bool CopyScreenHideTalkForm = false;
};

// With the tree shown or on an enterprise-mode server only small head pictures or none: 0 and 1 become 2.
int EffectiveLVStyle(int stored, bool enterpriseMode, bool showTree);

StyleOptions LoadStyleConfig(const SettingsFolders &folders, bool enterpriseMode);
void SaveStyleConfig(const SettingsFolders &folders, const StyleOptions &options);

struct FriendGroup
{
    QString Name;
    QStringList Members;
};

struct GroupOptions
{
    bool ShowGroup = false;
    std::vector<FriendGroup> GroupOrder;
};

GroupOptions LoadGroupConfig(const SettingsFolders &folders);
// Rewrites the groups; a member is kept only while a friend, and the own name only on an enterprise-mode server.
void SaveGroupConfig(const SettingsFolders &folders, const GroupOptions &options,
                     const std::function<bool(const QString &)> &isFriend, const QString &ownLoginName,
                     bool enterpriseMode);
void SaveShowGroup(const SettingsFolders &folders, bool showGroup);

// The file names, held together.
namespace files {
inline const QString DefaultConfig = QStringLiteral("DefaultConfig.XML");
inline const QString GroupServerConfig = QStringLiteral("GroupServerConfig.xml");
inline const QString GroupConfig = QStringLiteral("GroupConfig.XML");
inline const QString StyleConfig = QStringLiteral("StyleConfig.XML");
inline const QString HotKeyConfig = QStringLiteral("HotKeyConfig.XML");
inline const QString HintAndSoundConfig = QStringLiteral("HintAndSoundConfig.XML");
inline const QString ReceiveFileConfig = QStringLiteral("ReceiveFileConfig.XML");
inline const QString SafeConfig = QStringLiteral("SafeConfig.XML");
inline const QString InputConfig = QStringLiteral("InputConfig.XML");
inline const QString OfflineAutoResponseConfig = QStringLiteral("OfflineAutoResponseConfig.XML");
inline const QString AutoUpdateConfig = QStringLiteral("AutoUpdateConfig.XML");
inline const QString SystemMessagesCounter = QStringLiteral("SystemMessagesCounter.XML");
inline const QString WebPanels = QStringLiteral("WebPanels.XML");
} // namespace files

} // namespace zam::app
