/*
 * Edits a copy of the friend groups in a modal dialog and hands the copy back only when the dialog
 * was accepted. The form turns button clicks into calls on GroupListEdit, which holds the groups
 * and refuses bad indexes and duplicate names. After an edit the form refills the list box from
 * that copy, so list rows and group indexes stay equal, and every handler relies on this. OK
 * starts disabled and is enabled through changed().
 */
#include "app/contacts/GroupManager.h"

#include "app/services/ShellServices.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zam::app {

namespace {
// When set, it runs in place of the modal loop in ExecuteGroupManager; an empty function restores
// the loop.
std::function<void(TGroupManagerForm &)> g_hook;
}

void SetGroupManagerHookForTest(std::function<void(TGroupManagerForm &)> hook)
{
    g_hook = std::move(hook);
}

std::optional<std::vector<FriendGroup>> ExecuteGroupManager(std::vector<FriendGroup> groups, QStringList reserved,
                                                            IUserNotices &notices, TGroupManagerForm::AskText ask,
                                                            QWidget *parent)
{
    // The modal loop serves other events (a logout may rebuild the pages): the form is checked before it is read.
    QPointer<TGroupManagerForm> form =
        new TGroupManagerForm(std::move(groups), std::move(reserved), notices, std::move(ask), parent);
    int result = QDialog::Rejected;
    // The hook works the form directly and may also destroy it, hence the check before the result
    // is read. A hook that neither accepts nor rejects leaves the dialog's initial result, which
    // is Rejected.
    if (g_hook) {
        g_hook(*form);
        result = form ? form->result() : QDialog::Rejected;
    } else {
        result = form->exec();
    }
    std::optional<std::vector<FriendGroup>> out;
    if (form && result == QDialog::Accepted)
        out = form->Groups();
    // The QPointer is null if the form went away with its parent, and deleting null does nothing.
    delete form.data();
    return out;
}

GroupListEdit::GroupListEdit(std::vector<FriendGroup> groups, QStringList reserved)
    : m_groups(std::move(groups))
    , m_reserved(std::move(reserved))
{
}

// Reserved names are checked first, with empty ones skipped, then the groups. The index in except
// is left out of the comparison so that a group does not clash with itself; -1 matches no index
// and so checks them all.
bool GroupListEdit::taken(const QString &name, int except) const
{
    for (const QString &r : m_reserved)
        if (!r.isEmpty() && r.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (int(i) != except && m_groups[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool GroupListEdit::Add(const QString &name)
{
    if (taken(name, -1))
        return false;
    // The new group goes to the end without members; btAddClick relies on this when it selects the
    // last row.
    m_groups.push_back({name, {}});
    return true;
}

bool GroupListEdit::Rename(int index, const QString &name)
{
    // The index is tested before taken(). With groups A and B, renaming index 0 to "b" fails
    // because of B, while "a" passes because index 0 itself is skipped.
    if (index < 0 || index >= int(m_groups.size()) || taken(name, index))
        return false;
    // The members stay with the group.
    m_groups[size_t(index)].Name = name;
    return true;
}

void GroupListEdit::Delete(int index)
{
    if (index >= 0 && index < int(m_groups.size()))
        m_groups.erase(m_groups.begin() + index);
}

// Swaps the group with the one delta places away and does nothing if either position is outside
// the list. With A, B, C, Move(2, -1) gives A, C, B, while Move(0, -1) changes nothing.
void GroupListEdit::Move(int index, int delta)
{
    const int to = index + delta;
    if (index < 0 || index >= int(m_groups.size()) || to < 0 || to >= int(m_groups.size()))
        return;
    std::swap(m_groups[size_t(index)], m_groups[size_t(to)]);
}

TGroupManagerForm::TGroupManagerForm(std::vector<FriendGroup> groups, QStringList reserved, IUserNotices &notices,
                                     AskText ask, QWidget *parent)
    : QDialog(parent)
    , m_edit(std::move(groups), std::move(reserved))
    , m_notices(notices)
    , m_ask(std::move(ask))
{
    setObjectName(QStringLiteral("TGroupManagerForm"));
    setWindowTitle(QStringLiteral("管理组"));
    setFixedSize(408, 296);
    auto *row = new QHBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListBox"));
    row->addWidget(m_list, 1);
    auto *buttons = new QVBoxLayout;
    auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    m_add = button("btAdd", QStringLiteral("添加组"));
    m_del = button("btDel", QStringLiteral("删除组"));
    m_rename = button("btRename", QStringLiteral("重命名组"));
    m_up = button("btUp", QStringLiteral("上移"));
    m_down = button("btDown", QStringLiteral("下移"));
    buttons->addStretch(1);
    m_ok = button("btOK", QStringLiteral("确定"));
    m_cancel = button("btCancel", QStringLiteral("取消"));
    row->addLayout(buttons);
    m_ok->setDefault(true);
    m_ok->setEnabled(false);
    connect(m_add, &QPushButton::clicked, this, &TGroupManagerForm::btAddClick);
    connect(m_del, &QPushButton::clicked, this, &TGroupManagerForm::btDelClick);
    connect(m_rename, &QPushButton::clicked, this, &TGroupManagerForm::btRenameClick);
    connect(m_up, &QPushButton::clicked, this, &TGroupManagerForm::btUpClick);
    connect(m_down, &QPushButton::clicked, this, &TGroupManagerForm::btDownClick);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::currentRowChanged, this, &TGroupManagerForm::updateButtons);
    // The first fill comes last because updateButtons uses the list and the buttons created above.
    fill(-1);
}

QPushButton *TGroupManagerForm::Button(const char *name) const
{
    return findChild<QPushButton *>(QLatin1String(name));
}

// Rebuilds the rows from the edited groups and selects one, or none for -1.
void TGroupManagerForm::fill(int select)
{
    m_list->clear();
    for (const FriendGroup &g : m_edit.Groups())
        m_list->addItem(g.Name);
    m_list->setCurrentRow(select);
    // Called explicitly because selecting -1 in a list that has no current row emits no
    // currentRowChanged.
    updateButtons();
}

void TGroupManagerForm::updateButtons()
{
    const int row = m_list->currentRow();
    const bool selected = row >= 0;
    m_del->setEnabled(selected);
    m_rename->setEnabled(selected);
    // The first row cannot go up and the last cannot go down; in a list of three, row 0 allows
    // only down and row 2 only up.
    m_up->setEnabled(selected && row > 0);
    m_down->setEnabled(selected && row < m_list->count() - 1);
}

void TGroupManagerForm::changed()
{
    m_ok->setEnabled(true);
}

void TGroupManagerForm::btAddClick()
{
    const std::optional<QString> answer = m_ask(QStringLiteral("添加组"), QStringLiteral("请输入组名称"), {}, 30);
    // A cancelled prompt and a blank answer both become an empty name, which leaves the list and
    // the OK button as they were.
    const QString name = answer ? answer->trimmed() : QString();
    if (name.isEmpty())
        return;
    if (m_edit.Add(name))
        fill(int(m_edit.Groups().size()) - 1);
    else
        m_notices.Information(QStringLiteral("提示"), QStringLiteral("指定的组已存在"));
    changed();
}

void TGroupManagerForm::btRenameClick()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    // The name is copied because it is still needed after the prompt, for the comparison with the
    // answer.
    const QString old = m_edit.Groups()[size_t(row)].Name;
    const std::optional<QString> answer = m_ask(QStringLiteral("重命名组"), QStringLiteral("请输入组名称"), old, 30);
    const QString name = answer ? answer->trimmed() : QString();
    // An answer that differs from the old name only in case counts as no change here, before
    // Rename is asked.
    if (name.isEmpty() || name.compare(old, Qt::CaseInsensitive) == 0)
        return;
    if (m_edit.Rename(row, name))
        fill(row);
    else
        m_notices.Information(QStringLiteral("提示"), QStringLiteral("指定的组已存在"));
    changed();
}

void TGroupManagerForm::btDelClick()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    m_edit.Delete(row);
    // The row is gone, so nothing stays selected and the buttons that need a selection are
    // disabled.
    fill(-1);
    changed();
}

void TGroupManagerForm::btUpClick()
{
    const int row = m_list->currentRow();
    m_edit.Move(row, -1);
    // The selection follows the moved group: from row 2 it goes to row 1, while row 0 stays.
    fill(row > 0 ? row - 1 : row);
    changed();
}

void TGroupManagerForm::btDownClick()
{
    const int row = m_list->currentRow();
    m_edit.Move(row, 1);
    // The list box still shows the old order here, but a move does not change the count, so the
    // last-row test holds. Of three rows, row 1 moves to 2 and row 2 stays.
    fill(row >= 0 && row < m_list->count() - 1 ? row + 1 : row);
    changed();
}

} // namespace zam::app
