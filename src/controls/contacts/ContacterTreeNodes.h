#pragma once

#include "controls/contacts/FlashingRow.h"

#include <memory>
#include <vector>

namespace zam {

class TZamtrelContacterTreeView;
class TZamtrelBranch;

// A node of the organisation tree: a branch or an employee. The tree's shape lives here (parent, children,
// expanded); names and states are read from the view's source by key.
class TZamtrelNodeData
{
public:
    virtual ~TZamtrelNodeData() = default;
    virtual bool IsBranch() const = 0;
    bool Hot = false;
    bool Marked = false; // drawn tinted grey: the node the main window works on
    TZamtrelContacterTreeView *View = nullptr;
    TZamtrelBranch *ParentBranch = nullptr;
    int Level() const;
};

class TZamtrelBranch : public TZamtrelNodeData
{
public:
    explicit TZamtrelBranch(const QString &BranchID);
    bool IsBranch() const override { return true; }

    const QString BranchID;
    int OnlineCount = 0, TotalCount = 0;
    bool CheckHot = false, Checked = false;
    bool CheckEmployees = true; // checking the branch checks its employees too
    bool Expanded = false;
    std::vector<TZamtrelNodeData *> Children; // in order; owned by the view's lists

    QString Caption() const;  // from the source; the branch id when unknown
    QString ParentID() const; // from the source
    bool HasChildren() const { return !Children.empty(); }
    void Repaint();
};

class TZamtrelEmployee : public TZamtrelNodeData, public FlashingRow
{
public:
    TZamtrelEmployee(const QString &LoginName, const QString &BranchID);
    bool IsBranch() const override { return false; }

    const QString LoginName;
    const QString BranchID;
    bool Placed = false;
    RowPart HotPart = RowPart::None;
    bool Checked = false, CheckHot = false;

    bool Record(ContactRecord &rec) const;
    ContactState LoginState() const;
    bool IsPlaceholder() const; // the row shown while a branch's members are fetched
    bool CaptionHot() const { return HotPart == RowPart::Caption; }
    bool HeadImageHot() const { return HotPart == RowPart::HeadImage; }

    // Repaints the node, and its attached row when it is the selected employee.
    void Refresh();

private:
    friend class TZamtrelContacterTreeView;
    void FlashRepaint() override { Refresh(); }
    ContactState m_seenState = ContactState::Offline;
};

// The text of the placeholder employee.
QString DownloadingPlaceholderName();

} // namespace zam
