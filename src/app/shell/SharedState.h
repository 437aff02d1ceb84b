#pragma once

// The one owner of the program's shared state: the options store and the unread queue for the program's lifetime,
// and the history store and the group service client of each login. The assembly makes it before the windows and hands
// it to every reader; tests make their own.

#include "app/services/LoginHistory.h"
#include "app/services/NotReadList.h"
#include "app/services/ShellServices.h"
#include "app/settings/OptionsStore.h"
#include "app/shell/GroupSession.h"

class TTeamList;

namespace zam::app {

class TSharedState : public IShellServices
{
public:
    explicit TSharedState(SettingsFolders folders);
    // historyFolderOf: where a login's history file lies (by default the login's own folder under the data root).
    TSharedState(SettingsFolders folders, TLoginHistory::FolderOf historyFolderOf);

    TOptionsStore &Options() { return m_options; }
    const TOptionsStore &Options() const { return m_options; }
    // The group service client of the login; the main window makes it at login and frees it at logout and quit.
    TGroupSession &GroupSession() { return m_group; }
    // The teams of the login's group service; null while there is no client.
    const TTeamList *Teams() const;

    // IShellServices
    const StyleOptions &Style() const override { return m_options.Style; }
    const SafeOptions &Safety() const override { return m_options.Safe; }
    const ReceiveFileOptions &ReceiveFile() const override { return m_options.ReceiveFile; }
    const HintAndSoundOptions &HintAndSound() const override { return m_options.HintAndSound; }
    InputConfigFile &Faces() override { return m_options.Faces; }
    void SaveCustomFaces() override { m_options.SaveCustomFaces(); }
    std::optional<QRect> TalkingFormBounds() const override;
    void SetTalkingFormBounds(const QRect &frame) override { m_options.SetTalkingFormBounds(frame); }
    NotReadList &NotRead() override { return m_notRead; }
    TLoginHistory &History() override { return m_history; }

private:
    TOptionsStore m_options;
    NotReadList m_notRead;
    TLoginHistory m_history;
    TGroupSession m_group;
};

} // namespace zam::app
