/*
 * Keeps the list of ticked logins: single ticks and whole-tree syncs both pass through take, which
 * adds or removes one login, and the owner is told once afterwards.
 */
#include "app/dialogs/people/SelUserSelection.h"

#include "controls/contacts/ContacterTreeNodes.h"
#include "controls/contacts/ContacterTreeView.h"

namespace zam::app {

TSelUserSelection::TSelUserSelection(std::function<QString()> ownLogin)
    : m_ownLogin(std::move(ownLogin))
{
}

bool TSelUserSelection::Holds(const QString &login) const
{
    return m_users.contains(login, Qt::CaseInsensitive);
}

// Logins are compared ignoring case, so "Anna" is not added beside "anna". The placeholder row is
// no user and is ignored. In a sync, a user unticked here but ticked in the other tree stays
// selected; a single untick removes the login regardless of other trees.
void TSelUserSelection::take(const TZamtrelEmployee &employee, const TZamtrelContacterTreeView *other, bool sync)
{
    if (employee.IsPlaceholder())
        return;
    const QString &login = employee.LoginName;
    if (employee.Checked) {
        const QString own = m_ownLogin ? m_ownLogin() : QString();
        if (!Holds(login) && login.compare(own, Qt::CaseInsensitive) != 0)
            m_users.append(login);
        return;
    }
    if (sync && other) {
        const TZamtrelEmployee *there = other->FindEmployee(login);
        if (there && there->Checked)
            return;
    }
    m_users.removeIf([&](const QString &u) { return u.compare(login, Qt::CaseInsensitive) == 0; });
}

void TSelUserSelection::TreeItemChecked(const TZamtrelEmployee &employee)
{
    take(employee, nullptr, false);
    changed();
}

// Reports once for the whole tree, even when no login was added or removed.
void TSelUserSelection::SyncSelection(const TZamtrelContacterTreeView &tree, const TZamtrelContacterTreeView *other)
{
    for (int i = 0; i < tree.EmployeeItems.Count(); ++i)
        if (const TZamtrelEmployee *e = tree.EmployeeItems.Objects(i))
            take(*e, other, true);
    changed();
}

void TSelUserSelection::changed()
{
    if (OnSelectionChange)
        OnSelectionChange();
}

} // namespace zam::app
