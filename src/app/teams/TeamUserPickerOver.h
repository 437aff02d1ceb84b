#pragma once

// ITeamUserPicker over any picker window that has GetSelectedUsers() (a QStringList&) and a public
// std::function<void(Window *)> OnSelectionChange, so the assembly can hand the program's user picker to the team
// windows without this area knowing it: std::make_unique<TTeamUserPickerOver<ThePicker>>(new ThePicker(..., owner)).

#include "app/teams/TeamsServices.h"

#include <QPointer>
#include <QWidget>

namespace zam::app::teams {

template <class Window> class TTeamUserPickerOver : public ITeamUserPicker
{
public:
    // Takes the window; it is freed with this object (or earlier by its owner, which this object survives).
    explicit TTeamUserPickerOver(Window *window)
        : m_window(window)
    {
    }
    ~TTeamUserPickerOver() override
    {
        if (m_window) {
            m_window->OnSelectionChange = nullptr;
            delete m_window.data();
        }
    }
    QWidget *Widget() override { return m_window.data(); }
    QStringList &SelectedUsers() override { return m_window ? m_window->GetSelectedUsers() : m_none; }
    void SetOnSelectionChange(std::function<void()> changed) override
    {
        if (!m_window)
            return;
        if (changed)
            m_window->OnSelectionChange = [changed = std::move(changed)](Window *) { changed(); };
        else
            m_window->OnSelectionChange = nullptr;
    }

private:
    QPointer<Window> m_window;
    QStringList m_none;
};

} // namespace zam::app::teams
