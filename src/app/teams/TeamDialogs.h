#pragma once

// The team windows of one login: the details windows by team id, the one create-team wizard and the one team search
// window. It is also where the group client finds the open wizard and search window (IWebGroupDialogs), so the
// assembly passes it to each TGroup it makes.

#include "app/teams/TeamOptionsForm.h"
#include "app/teams/TeamsServices.h"
#include "client/group/GroupServices.h"

#include <QPointer>

namespace zam::app::teams {

class TCreateTeamForm;
class TSearchTeamForm;

class TTeamDialogs : public IWebGroupDialogs
{
public:
    explicit TTeamDialogs(const TeamsEnv &env);
    ~TTeamDialogs() override;

    ICreateTeamForm *CreateTeamForm() override;
    ISearchTeamForm *SearchTeamForm() override;

    // The main window's create-team action: the wizard, application-modal, made when none is open.
    TCreateTeamForm *ShowCreateTeam();
    // The find-team button: the search window, made the first time and brought forward afterwards.
    TSearchTeamForm *ShowSearchTeam();
    TTeamOptionsWindows &OptionsWindows() { return m_options; }

    // Logout: every team window goes.
    void CloseAll();
    // The main window's new skin and colour for every open team window.
    void SetSkin(const QString &mainSkinName);
    void ChangeColor(TColor color);

private:
    TeamsEnv m_env;
    TTeamOptionsWindows m_options;
    QPointer<TCreateTeamForm> m_create;
    QPointer<TSearchTeamForm> m_search;
};

} // namespace zam::app::teams
