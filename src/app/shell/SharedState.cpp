/*
 * Sets up the shared state from the settings folders, and answers the two queries that may have no
 * result: the teams of the login and the stored talking form frame.
 */
#include "app/shell/SharedState.h"

#include "client/group/Group.h"

namespace zam::app {

TSharedState::TSharedState(SettingsFolders folders)
    : m_options(std::move(folders))
{
}

TSharedState::TSharedState(SettingsFolders folders, TLoginHistory::FolderOf historyFolderOf)
    : m_options(std::move(folders))
    , m_history(std::move(historyFolderOf))
{
}

const TTeamList *TSharedState::Teams() const
{
    const TGroup *group = m_group.Client();
    return group ? &group->GetTeamList() : nullptr;
}

std::optional<QRect> TSharedState::TalkingFormBounds() const
{
    const FormBounds &b = m_options.Defaults.TalkingForm;
    // A width or height of zero or less means no stored frame: 0 by 400 gives nullopt. The
    // position is not checked.
    if (b.Width <= 0 || b.Height <= 0)
        return std::nullopt;
    return QRect(b.Left, b.Top, b.Width, b.Height);
}

} // namespace zam::app
