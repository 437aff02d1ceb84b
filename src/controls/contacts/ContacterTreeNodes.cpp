/*
 * Answers questions about tree nodes through their view: captions, parent ids, records and login
 * states are looked up in the view's source by key at each call, and nothing is cached here. A
 * node without a view or source still answers with a fallback, and its repaint requests do
 * nothing. Depth follows the parent links alone, not the source's parent ids.
 */
#include "controls/contacts/ContacterTreeNodes.h"

#include "controls/contacts/ContacterTreeView.h"

namespace zam {

QString DownloadingPlaceholderName()
{
    return QString::fromUtf8("正在下载用户");
}

int TZamtrelNodeData::Level() const
{
    // A root has level 0 and its direct children level 1.
    int level = 0;
    for (const TZamtrelBranch *b = ParentBranch; b; b = b->ParentBranch)
        ++level;
    return level;
}

TZamtrelBranch::TZamtrelBranch(const QString &BranchID)
    : BranchID(BranchID)
{
}

QString TZamtrelBranch::Caption() const
{
    BranchRecord rec;
    if (View && View->Source() && View->Source()->FindBranch(BranchID, rec))
        return rec.Caption;
    return BranchID;
}

QString TZamtrelBranch::ParentID() const
{
    BranchRecord rec;
    if (View && View->Source() && View->Source()->FindBranch(BranchID, rec))
        return rec.ParentID;
    return {};
}

void TZamtrelBranch::Repaint()
{
    if (View)
        View->RepaintNode(this);
}

TZamtrelEmployee::TZamtrelEmployee(const QString &LoginName, const QString &BranchID)
    : LoginName(LoginName)
    , BranchID(BranchID)
{
}

bool TZamtrelEmployee::Record(ContactRecord &rec) const
{
    return View && View->Source() && View->Source()->FindContact(LoginName, rec);
}

ContactState TZamtrelEmployee::LoginState() const
{
    ContactState state = ContactState::Offline;
    if (View && View->Source() && View->Source()->FindContactState(LoginName, state))
        return state;
    return ContactState::Offline;
}

bool TZamtrelEmployee::IsPlaceholder() const
{
    // The displayed text doubles as the login name that marks the row.
    return LoginName == DownloadingPlaceholderName();
}

void TZamtrelEmployee::Refresh()
{
    if (View)
        View->RepaintNode(this);
}

} // namespace zam
