#pragma once

#include "controls/contacts/ContacterTreeNodes.h"

#include <QHash>

class QMenu;

#include <functional>

namespace zam {

enum TZamtrelContacterTreeNodeIconButtonType {
    itCamera,
    itTel,
    itMobile,
    itEmail,
    itSMS,
    itHeadImage,
    itAddFriend,
    itSNS
};

using TZamtrelContacterTreeNodeNotifyEvent = std::function<void(TZamtrelEmployee *Employee)>;
using TZamtrelContacterBranchClickNotifyEvent = std::function<void(QObject *Sender, TZamtrelBranch *Branch)>;
using TZamtrelContacterTreeNodeIconButtonEvent = std::function<void(
    QObject *Sender, TZamtrelEmployee *Employee, TZamtrelContacterTreeNodeIconButtonType IconButtonType)>;
using TTreeMouseEvent =
    std::function<void(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;

// The view's branches (keyed by branch id) or employees (keyed by login name), in the order they were added.
template <typename T> class TZamtrelTreeItems
{
public:
    TZamtrelTreeItems(TZamtrelContacterTreeView *view, std::vector<std::unique_ptr<T>> *list)
        : m_view(view)
        , m_list(list)
    {
    }
    int Count() const { return int(m_list->size()); }
    T *Objects(int i) const { return i >= 0 && i < Count() ? (*m_list)[size_t(i)].get() : nullptr; }
    QString Strings(int i) const;
    int IndexOf(const QString &key) const; // letter case ignored
    void Delete(int i);
    void Clear();

private:
    TZamtrelContacterTreeView *m_view;
    std::vector<std::unique_ptr<T>> *m_list;
};

// The organisation tree: branches nested by their parent, employees under their branch, counts of members on line,
// the selected employee at double height with its buttons, optional check boxes that cascade down a branch, hover,
// flashing and hints like the contact list. Drawn by the view itself; names and states come from the source.
class TZamtrelContacterTreeView : public ContactViewBase
{
    Q_OBJECT

public:
    static constexpr int ItemHeight = 26;
    static constexpr int Indent = 19;

    explicit TZamtrelContacterTreeView(QWidget *parent = nullptr);
    ~TZamtrelContacterTreeView() override;

    TZamtrelTreeItems<TZamtrelBranch> BranchItems{this, &m_branches};
    TZamtrelTreeItems<TZamtrelEmployee> EmployeeItems{this, &m_employees};

    TZamtrelBranch *AddBranch(const QString &BranchID);
    TZamtrelEmployee *AddEmployee(const QString &LoginName, const QString &BranchID);
    TZamtrelEmployee *FindEmployee(const QString &LoginName) const;
    TZamtrelBranch *FindBranch(const QString &BranchID) const;
    TZamtrelEmployee *GetSelectedEmployee() const;
    TZamtrelBranch *GetSelectedBranch() const;
    TZamtrelNodeData *Selected() const { return m_selected; }
    void Select(TZamtrelNodeData *node);
    void MoveBranch(const QString &Caption, const QString &TargetCaption);
    void NestBranches();
    void RecountBranch(TZamtrelBranch *Branch);
    int GetEmployeeNodeCount() const { return int(m_employees.size()); }
    // Room for count more employees, so an organisation's tens of thousands are added without regrowing the lists.
    void ReserveEmployees(int count);
    void SetExpanded(TZamtrelBranch *branch, bool expanded);
    void BeginUpdate();
    void EndUpdate();
    void ScrollToTop() { SetTopIndex(0); }
    void Clear();
    int ScrollBarTop() const { return GetTopIndex(); }
    void SetScrollBarTop(int row) { SetTopIndex(row); }

    // Re-reads a user's record for every employee row of it: counts, events, flashing, repaint.
    void ContactChanged(const QString &LoginName);
    // A branch's name or parent changed.
    void BranchChanged(const QString &BranchID);

    bool ShowLoginState = true, ShowOnlineNumber = true, AdjustPosition = false, ShowLine = true;
    bool ShowBranchImage = true, AutoChangeOnlineNumeric = true, ShowHint = true;
    bool ShowCheckBox = false, AllowSelAll = false, MustDrawButton = false, ShowNewSNSButton = false;
    unsigned OnlineNumeric = 0;
    TZamtrelContacterListItemStyle Style = lsSmallHeadImage;
    QImage DefaultPicture, DefaultPictureOffline, DefaultPictureBig, DefaultPictureOfflineBig;
    QImage NewSNSUpdateIcon, CheckFalsePicture, CheckTruePicture;
    QImage BranchExpandedPicture, BranchCollapsedPicture, BranchClosedButtonPicture, BranchOpenedButtonPicture;

    TZamtrelContacterTreeNodeNotifyEvent OnItemChecked, OnSelectItemChanged, OnItemClick, OnItemDoubleClick,
        OnItemMouseEnter, OnItemMouseLeave, OnItemFlashCaption, OnItemOnline, OnItemOffline, OnHeadImageMouseEnter,
        OnHeadImageMouseLeave;
    TZamtrelContacterBranchClickNotifyEvent OnBranchClick;
    TZamtrelContacterTreeNodeIconButtonEvent OnItemIconButtonClick, OnItemIconButtonDblClick;
    TTreeMouseEvent OnItemMouseDown, OnItemMouseUp;
    std::function<void(QObject *Sender, const QStringList &Files)> OnDropFiles;

    // Visible rows: a node, or the lower half of the selected employee (the attached row).
    struct VisibleRow
    {
        TZamtrelNodeData *Node = nullptr;
        bool Attached = false;
    };
    int ExpandedItemCount() const;
    VisibleRow RowAt(int index) const;
    int RowOf(const TZamtrelNodeData *node) const;
    int ItemAt(const QPoint &viewportPos) const;
    // Hit rectangles of a visible row's node, relative to the node's own top (the employee row in the
    // double-height form).
    RowRects NodeRects(int row) const;
    QString BranchText(const TZamtrelBranch *branch) const;
    QString HintText(const TZamtrelEmployee *employee, RowPart part) const;
    bool DoubleHeight(const TZamtrelEmployee *employee) const;

    void RepaintNode(TZamtrelNodeData *node);
    void RefreshView() override;

    // Shown at the pointer when the right button is released over a node (not owned).
    QMenu *PopupMenu = nullptr;

protected:
    int ScrollRowCount() const override { return ExpandedItemCount(); }
    int ScrollItemHeight() const override { return ItemHeight; }
    void ShowPendingHint() override;
    void FilesDropped(const QStringList &files) override;
    bool WantsFileDrops() const override { return bool(OnDropFiles); }
    void ReloadRecords() override;
    void ColorizeExtraPictures(TColor Color) override;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void leaveEvent(QEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    template <typename T> friend class TZamtrelTreeItems;

    void DeleteEmployee(int index);
    void DeleteBranch(int index);
    // Lets go of a node that is about to be freed.
    void ForgetNode(const TZamtrelNodeData *node);
    void Attach(TZamtrelNodeData *node, TZamtrelBranch *parent);
    void Detach(TZamtrelNodeData *node);
    bool IsInside(const TZamtrelBranch *node, const TZamtrelBranch *ancestor) const;
    void ShiftCounts(TZamtrelBranch *from, int online, int total);
    void StateChanged(TZamtrelEmployee *employee);
    void Invalidate();
    const std::vector<VisibleRow> &Rows() const;
    RowRects LayoutNode(const TZamtrelNodeData *node, bool doubleForm, int width) const;
    void PaintNode(QPainter &p, TZamtrelNodeData *node, const QRect &area, bool doubleForm);
    void PaintLines(QPainter &p, const TZamtrelNodeData *node, const QRect &area);
    void SetHot(int row, RowPart part);
    void ClearHot();
    void ToggleBranchCheck(TZamtrelBranch *branch);
    TZamtrelEmployee *HotEmployee() const;

    std::vector<std::unique_ptr<TZamtrelBranch>> m_branches;
    std::vector<std::unique_ptr<TZamtrelEmployee>> m_employees;
    QHash<QString, TZamtrelBranch *> m_branchById;             // lower-case id
    QMultiHash<QString, TZamtrelEmployee *> m_employeeByLogin; // lower-case login name
    std::vector<TZamtrelNodeData *> m_roots;
    mutable std::vector<VisibleRow> m_rows;
    mutable bool m_rowsDirty = true;
    int m_updating = 0;
    TZamtrelNodeData *m_selected = nullptr;
    TZamtrelNodeData *m_hot = nullptr;
    TZamtrelNodeData *m_pressed = nullptr;
    bool m_leftDown = false;
    quint64 m_removals = 0; // nodes removed so far
    // Employees of a cleared tree and their index, freed a slice at a time on the event loop: freeing tens of
    // thousands at once held up the key or answer that cleared the tree.
    std::vector<std::unique_ptr<TZamtrelEmployee>> m_discarded;
    QMultiHash<QString, TZamtrelEmployee *> m_discardedLogins;
    bool m_discardQueued = false;
    void FreeDiscarded();
};

} // namespace zam
