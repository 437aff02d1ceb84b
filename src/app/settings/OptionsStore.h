#pragma once

// The program's options, one store for every window: the machine-wide options read at start and the user's options
// read when a login's friend list arrives. The assembly makes it before any window; the windows read the records and
// change them through the setters, each of which stores the option and writes its file.

#include "app/settings/FaceSettings.h"
#include "app/settings/NoticeSettings.h"
#include "app/settings/SettingsFolders.h"
#include "app/settings/WindowSettings.h"

#include <QObject>
#include <QRect>
#include <QStringList>

namespace zam::app {

class TOptionsStore : public QObject
{
    Q_OBJECT
public:
    explicit TOptionsStore(SettingsFolders folders, QObject *parent = nullptr);

    // The seed and machine-wide folders; the user folder only where the environment fixes one (tests).
    const SettingsFolders &Folders() const { return m_folders; }
    // The folders with the user folder of the login whose settings were read last; no user folder before that.
    const SettingsFolders &UserFolders() const { return m_userFolders; }
    void SetUserFolder(const QString &folder);

    // The records, as loaded and cleaned up by their readers.
    DefaultOptions Defaults;
    GroupServerOptions GroupServer;
    StyleOptions Style;
    SafeOptions Safe;
    ReceiveFileOptions ReceiveFile;
    InputConfigFile Faces;
    GroupOptions Groups;
    HintAndSoundOptions HintAndSound;
    QStringList OfflineAutoResponses;

    void SetShowMainFormOnStart(bool value);
    // The last chat window's frame, for the next one to open at.
    void SetTalkingFormBounds(const QRect &frame);
    // The last SMS window's frame, for the next one to open at.
    void SetSMSFormBounds(const QRect &frame);
    void SetTalkingFormAlwaysOnTop(bool value);
    void SetCtrlEnterSendMessage(bool value);
    void SetCopyScreenHideTalkForm(bool value);
    // Stored and written at once: the group list's saver leaves the choice alone, so a choice kept only in memory
    // would be gone after the next start. The views follow through ShowGroupChanged.
    void SetShowGroup(bool value);

    // Writes the machine-wide file; throws when it cannot be written.
    void SaveDefaults();
    // Writes the user's style file; before the first login there is none, and the values wait for it.
    void SaveStyle();
    void SaveCustomFaces();

signals:
    void ShowGroupChanged(bool showGroup);

private:
    SettingsFolders m_folders;
    SettingsFolders m_userFolders;
};

} // namespace zam::app
