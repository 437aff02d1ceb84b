/*
 * Edits a private copy of the friend groups, m_groups, and shows it in ListBox, where row i stands
 * for element i. Each button handler changes m_groups first and then calls refill, which rebuilds
 * the list, picks the row to select and has ListBoxClick set the buttons to match. Nothing reaches
 * the caller while the dialog is open: the edited copy is there to be read through Groups() after
 * "确定", and "取消" simply leaves it unused.
 */
#include "app/addressbook/GroupManagerForm.h"

#include "app/addressbook/AddressBookServices.h"
#include "app/services/UserNotices.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zam::app {

// The groups and reserved names are copied, but the prompts and notices are kept as references, so
// both must outlive the form.
TGroupManagerForm::TGroupManagerForm(const std::vector<FriendGroup> &groups, const QStringList &reservedNames,
                                     IAddressBookPrompts &prompts, IUserNotices &notices, QWidget *parent)
    : QDialog(parent)
    , m_groups(groups)
    , m_reserved(reservedNames)
    , m_prompts(prompts)
    , m_notices(notices)
{
    setObjectName(QStringLiteral("GroupManagerForm"));
    setWindowTitle(QStringLiteral("管理组"));
    setFixedSize(408, 296);
    auto *root = new QHBoxLayout(this);
    ListBox = new QListWidget(this);
    root->addWidget(ListBox, 1);
    auto *side = new QVBoxLayout;
    // Takes the member pointer by reference to fill it in; the order of the calls is the order of
    // the buttons from top to bottom.
    auto button = [&](QPushButton *&b, const QString &caption) {
        b = new QPushButton(caption, this);
        side->addWidget(b);
    };
    button(btAdd, QStringLiteral("添加组"));
    button(btDel, QStringLiteral("删除组"));
    button(btRename, QStringLiteral("重命名组"));
    button(btUp, QStringLiteral("上移"));
    button(btDown, QStringLiteral("下移"));
    side->addStretch(1);
    button(btOK, QStringLiteral("确定"));
    button(btCancel, QStringLiteral("取消"));
    btOK->setDefault(true);
    btOK->setEnabled(false);
    root->addLayout(side);
    connect(btAdd, &QPushButton::clicked, this, &TGroupManagerForm::btAddClick);
    connect(btDel, &QPushButton::clicked, this, &TGroupManagerForm::btDelClick);
    connect(btRename, &QPushButton::clicked, this, &TGroupManagerForm::btRenameClick);
    connect(btUp, &QPushButton::clicked, this, &TGroupManagerForm::btUpClick);
    connect(btDown, &QPushButton::clicked, this, &TGroupManagerForm::btDownClick);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBox, &QListWidget::currentRowChanged, this, &TGroupManagerForm::ListBoxClick);
    refill(-1);
}

// Compares without case, so "Work" collides with "work". The group being renamed is compared too,
// which is why btRenameClick rules out its own name before asking here.
bool TGroupManagerForm::taken(const QString &name) const
{
    for (const QString &r : m_reserved)
        if (!r.isEmpty() && r.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    for (const FriendGroup &g : m_groups)
        if (g.Name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TGroupManagerForm::refill(int select)
{
    // Clearing and selecting would fire currentRowChanged while the list is half built, so signals
    // are held back and ListBoxClick is called by hand at the end.
    ListBox->blockSignals(true);
    ListBox->clear();
    for (const FriendGroup &g : m_groups)
        ListBox->addItem(g.Name);
    ListBox->setCurrentRow(select);
    ListBox->blockSignals(false);
    ListBoxClick();
}

void TGroupManagerForm::ListBoxClick()
{
    const int row = ListBox->currentRow();
    const bool any = row >= 0;
    btDel->setEnabled(any);
    btRename->setEnabled(any);
    btUp->setEnabled(any && row > 0);
    // The size is made an int before 1 is taken off; as an unsigned value an empty list would wrap
    // round to a huge number.
    btDown->setEnabled(any && row < int(m_groups.size()) - 1);
}

void TGroupManagerForm::btAddClick()
{
    // The form may be destroyed while the prompt or the notice is open, so self is tested before
    // members are touched again.
    QPointer<TGroupManagerForm> self(this);
    QString name;
    if (!m_prompts.InputBox(QStringLiteral("添加组"), QStringLiteral("请输入组名称"), name, 30) || !self)
        return;
    name = name.trimmed();
    if (name.isEmpty())
        return;
    if (taken(name)) {
        m_notices.Information(QStringLiteral("提示"), QStringLiteral("指定的组已存在"));
        if (!self)
            return;
    } else {
        m_groups.push_back({name, {}});
        // The new group goes to the end, so the selected row still means the same group; with
        // nothing selected it stays -1.
        refill(ListBox->currentRow());
    }
    btOK->setEnabled(true);
}

void TGroupManagerForm::btRenameClick()
{
    QPointer<TGroupManagerForm> self(this);
    const int row = ListBox->currentRow();
    if (row < 0)
        return;
    const QString old = m_groups[size_t(row)].Name;
    QString name = old;
    if (!m_prompts.InputBox(QStringLiteral("重命名组"), QStringLiteral("请输入组名称"), name, 30) || !self)
        return;
    name = name.trimmed();
    // A name that differs from the old one only in case counts as unchanged.
    if (name.isEmpty() || name.compare(old, Qt::CaseInsensitive) == 0)
        return;
    if (taken(name)) {
        m_notices.Information(QStringLiteral("提示"), QStringLiteral("指定的组已存在"));
        return;
    }
    m_groups[size_t(row)].Name = name;
    refill(row);
    btOK->setEnabled(true);
}

void TGroupManagerForm::btDelClick()
{
    const int row = ListBox->currentRow();
    if (row < 0)
        return;
    m_groups.erase(m_groups.begin() + row);
    // The group that moves up into the gap is selected, or the new last one: deleting row 2 of 3
    // selects min(2, 1) = 1, and deleting the only group gives -1, no selection.
    refill(std::min(row, int(m_groups.size()) - 1));
    btOK->setEnabled(true);
}

void TGroupManagerForm::btUpClick()
{
    const int row = ListBox->currentRow();
    if (row <= 0)
        return;
    // Whole entries are swapped, so members travel with the name, and the selection follows the
    // group so that repeated clicks carry it further.
    std::swap(m_groups[size_t(row)], m_groups[size_t(row - 1)]);
    refill(row - 1);
    btOK->setEnabled(true);
}

void TGroupManagerForm::btDownClick()
{
    const int row = ListBox->currentRow();
    if (row < 0 || row + 1 >= int(m_groups.size()))
        return;
    std::swap(m_groups[size_t(row)], m_groups[size_t(row + 1)]);
    refill(row + 1);
    btOK->setEnabled(true);
}

} // namespace zam::app
