/*
 * Keeps at most one create-team wizard and one search window, building each on first demand and
 * raising it on later ones. Both are held by QPointer, which turns null when a window is destroyed
 * elsewhere, so the next request builds a new one and skin or colour changes skip the missing one.
 */
#include "app/teams/TeamDialogs.h"

#include "app/teams/CreateTeamForm.h"
#include "app/teams/SearchTeamForm.h"
#include "app/teams/TeamWindowLook.h"

namespace zam::app::teams {

TTeamDialogs::TTeamDialogs(const TeamsEnv &env)
    : m_env(env)
    , m_options(env)
{
}

TTeamDialogs::~TTeamDialogs()
{
    CloseAll();
}

ICreateTeamForm *TTeamDialogs::CreateTeamForm()
{
    return m_create.data();
}

ISearchTeamForm *TTeamDialogs::SearchTeamForm()
{
    return m_search.data();
}

TCreateTeamForm *TTeamDialogs::ShowCreateTeam()
{
    if (!m_create) {
        m_create = new TCreateTeamForm(m_env);
        // Qt applies a modality change only to a hidden window, so this comes before show().
        m_create->setWindowModality(Qt::ApplicationModal);
        m_create->adjustSize();
        PlaceCentred(*m_create);
    }
    m_create->show();
    m_create->raise();
    m_create->activateWindow();
    return m_create;
}

TSearchTeamForm *TTeamDialogs::ShowSearchTeam()
{
    if (!m_search) {
        m_search = new TSearchTeamForm(m_env);
        m_search->adjustSize();
        PlaceCentred(*m_search);
    }
    m_search->show();
    m_search->raise();
    m_search->activateWindow();
    return m_search;
}

void TTeamDialogs::SetSkin(const QString &mainSkinName)
{
    if (m_create)
        SetTeamWindowSkin(*m_create, mainSkinName);
    if (m_search)
        SetTeamWindowSkin(*m_search, mainSkinName);
    m_options.SetSkin(mainSkinName);
}

void TTeamDialogs::ChangeColor(TColor color)
{
    if (m_create)
        m_create->ChangeSkinColor(color);
    if (m_search)
        m_search->ChangeSkinColor(color);
    m_options.ChangeColor(color);
}

void TTeamDialogs::CloseAll()
{
    // Deleting the window nulls its QPointer, so a second call, as from the destructor after a
    // logout, deletes nothing twice.
    delete m_create.data();
    delete m_search.data();
    m_options.CloseAll();
}

} // namespace zam::app::teams
