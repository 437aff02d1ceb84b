#pragma once

// The set of users ticked in the user picker's trees: no duplicates and never the own login, whichever tree ticks it.

#include <QString>
#include <QStringList>

#include <functional>

namespace zam {
class TZamtrelContacterTreeView;
class TZamtrelEmployee;
} // namespace zam

namespace zam::app {

class TSelUserSelection
{
public:
    explicit TSelUserSelection(std::function<QString()> ownLogin);

    // Owners add login names before showing the picker to pre-tick them and read them when told of a change.
    QStringList &GetSelectedUsers() { return m_users; }
    bool Holds(const QString &login) const;

    // One employee's tick changed.
    void TreeItemChecked(const zam::TZamtrelEmployee &employee);
    // A branch tick may have changed many: every employee of the tree is taken again. An unticked one stays selected
    // while the same user is ticked in the other tree.
    void SyncSelection(const zam::TZamtrelContacterTreeView &tree, const zam::TZamtrelContacterTreeView *other);

    // After every change, ticks and syncs alike.
    std::function<void()> OnSelectionChange;

private:
    void take(const zam::TZamtrelEmployee &employee, const zam::TZamtrelContacterTreeView *other, bool sync);
    void changed();

    std::function<QString()> m_ownLogin;
    QStringList m_users;
};

} // namespace zam::app
