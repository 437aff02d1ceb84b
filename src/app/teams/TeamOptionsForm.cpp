/*
 * Shows one team's record in a two-page window and turns the user's edits into requests to the
 * group service. LoadTeam copies the record into the widgets; after that the member tree is the
 * working list, which the picker and the remove button change, and Save sends the difference
 * between its rows and the record. Manager marks and aliases don't wait for Save but are sent at
 * once. Methods look the record up afresh through team() instead of storing it.
 * TTeamOptionsWindows, at the end, tracks the open windows through guarded pointers, because a
 * window deletes itself when it is closed.
 */
#include "app/teams/TeamOptionsForm.h"

#include "app/services/UserNotices.h"
#include "app/teams/TeamRules.h"
#include "app/teams/TeamWindowLook.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zam::app::teams {

namespace {

// Data role on column 0 holding whether the row is marked as a manager. Column 1 keeps the contact
// state under Qt::UserRole, so a row can be redrawn either way without asking the client.
constexpr int kManagerRole = Qt::UserRole + 1;

QIcon managerMark()
{
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xF0, 0xA0, 0x20));
    painter.setPen(QColor(0xA0, 0x60, 0x10));
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(p);
}

QIcon stateIcon(int state)
{
    // The standard contact icons by the state modulo 3: offline, online, away.
    static const QColor colours[3] = {QColor(0x9A, 0x9A, 0x9A), QColor(0x3C, 0xB3, 0x3C), QColor(0xE0, 0xA0, 0x20)};
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    // C++ keeps the sign of the dividend in %, so a negative state would index before the array.
    // Adding 3 and taking the remainder again brings it back into 0..2: -1 gives -1, then 2, the
    // away colour; 4 gives 1, online.
    painter.setBrush(colours[((state % 3) + 3) % 3]);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(2, 2, 8, 8);
    return QIcon(p);
}

QPlainTextEdit *memo(QWidget *parent, const char *name)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(name));
    m->setFixedHeight(54);
    return m;
}

// Keeps a memo's text within max characters as the user types.
void limitMemo(QPlainTextEdit *m, int max)
{
    // setPlainText emits textChanged again, so this handler re-enters itself once. The nested call
    // finds exactly max characters and stops: with max 255, a paste that makes 300 is cut to 255,
    // and 255 is not greater than 255. Replacing the text also resets the cursor, hence the move
    // to the end.
    QObject::connect(m, &QPlainTextEdit::textChanged, m, [m, max] {
        const QString t = m->toPlainText();
        if (t.size() > max) {
            m->setPlainText(t.left(max));
            m->moveCursor(QTextCursor::End);
        }
    });
}

} // namespace

// Builds the widgets and connections only; no team data is read here, so the fields stay empty
// until LoadTeam runs. The Qt::WA_DeleteOnClose attribute means that whoever keeps a pointer to
// this window must expect it to vanish after a close.
TTeamOptionsForm::TTeamOptionsForm(const TeamsEnv &env, const QString &teamId, QWidget *parent)
    : TZamtrelSkinForm(parent)
    , m_env(env)
    , m_teamId(teamId)
{
    setObjectName(QStringLiteral("TeamOptionsForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("群组详细资料"));
    QWidget *panel = MakeClientPanel(*this);
    panel->setFixedSize(483, 329);

    auto *h = new QHBoxLayout(panel);
    h->setContentsMargins(6, 6, 6, 6);
    LVOptions = new QListWidget(panel);
    LVOptions->setObjectName(QStringLiteral("LVOptions"));
    LVOptions->addItems({QStringLiteral("基本资料"), QStringLiteral("成员列表")});
    LVOptions->setFixedWidth(92);
    h->addWidget(LVOptions);

    auto *right = new QVBoxLayout;
    h->addLayout(right, 1);
    lbOptionIndex = new QLabel(panel);
    lbOptionIndex->setObjectName(QStringLiteral("lbOptionIndex"));
    lbOptionIndex->setTextFormat(Qt::PlainText);
    lbOptionIndex->setAutoFillBackground(true);
    lbOptionIndex->setStyleSheet(QStringLiteral("QLabel{background:#808080;color:white;font-weight:bold;padding:2px}"));
    right->addWidget(lbOptionIndex);
    PageControl = new QStackedWidget(panel);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    right->addWidget(PageControl, 1);

    // Information page.
    auto *info = new QWidget(PageControl);
    info->setObjectName(QStringLiteral("tsTeamInfo"));
    auto *form = new QFormLayout(info);
    form->setContentsMargins(4, 4, 4, 4);
    edTeamCaption = new QLineEdit(info);
    edTeamCaption->setObjectName(QStringLiteral("edTeamCaption"));
    edTeamCaption->setMaxLength(50);
    edTeamID = new QLineEdit(info);
    edTeamID->setObjectName(QStringLiteral("edTeamID"));
    edTeamID->setReadOnly(true);
    edTeamCreater = new QLineEdit(info);
    edTeamCreater->setObjectName(QStringLiteral("edTeamCreater"));
    edTeamCreater->setReadOnly(true);
    cbValidate = new QComboBox(info);
    cbValidate->setObjectName(QStringLiteral("cbValidate"));
    cbValidate->addItems(JoinRuleTexts());
    mmTeamCallBoard = memo(info, "mmTeamCallBoard");
    mmTeamIntro = memo(info, "mmTeamIntro");
    limitMemo(mmTeamCallBoard, 255);
    limitMemo(mmTeamIntro, 255);
    form->addRow(QStringLiteral("群名称:"), edTeamCaption);
    form->addRow(QStringLiteral("群号码:"), edTeamID);
    form->addRow(QStringLiteral("创建人:"), edTeamCreater);
    form->addRow(QStringLiteral("身份验证:"), cbValidate);
    form->addRow(new QLabel(QStringLiteral("群内公告（仅成员可见）:"), info));
    form->addRow(mmTeamCallBoard);
    form->addRow(new QLabel(QStringLiteral("群的简介（任何人可见）:"), info));
    form->addRow(mmTeamIntro);
    PageControl->addWidget(info);

    // Member page.
    auto *members = new QWidget(PageControl);
    members->setObjectName(QStringLiteral("tsTeamMember"));
    auto *mh = new QHBoxLayout(members);
    mh->setContentsMargins(4, 4, 4, 4);
    auto *mv = new QVBoxLayout;
    mh->addLayout(mv, 1);
    Edit1 = new QLineEdit(members);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setPlaceholderText(QStringLiteral("查找联系人..."));
    mv->addWidget(Edit1);
    lvTeamMembers = new QTreeWidget(members);
    lvTeamMembers->setObjectName(QStringLiteral("lvTeamMembers"));
    lvTeamMembers->setRootIsDecorated(false);
    lvTeamMembers->setHeaderLabels({QStringLiteral("登录名"), QStringLiteral("呢称")});
    lvTeamMembers->header()->resizeSection(0, 108);
    lvTeamMembers->setSelectionMode(QAbstractItemView::SingleSelection);
    lvTeamMembers->setContextMenuPolicy(Qt::CustomContextMenu);
    mv->addWidget(lvTeamMembers, 1);
    auto *bv = new QVBoxLayout;
    mh->addLayout(bv);
    // Buttons go into the column in the order of the calls below, and the stretch added after them
    // keeps them at the top.
    auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, members);
        b->setObjectName(QLatin1String(name));
        bv->addWidget(b);
        return b;
    };
    btSelMember = button("btSelMember", QStringLiteral("设置成员>>"));
    btRemoveMember = button("btRemoveMember", QStringLiteral("删除该成员"));
    btAddFriend = button("btAddFriend", QStringLiteral("加为好友"));
    btAddToManagers = button("btAddToManagers", QStringLiteral("设置管理员"));
    btRemoveFromManagers = button("btRemoveFromManagers", QStringLiteral("取消管理员"));
    bv->addStretch();
    PageControl->addWidget(members);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btOK = new QPushButton(QStringLiteral("保存"), panel);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("关闭"), panel);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    right->addLayout(buttons);

    PPForChangAlias = new QMenu(this);
    PPForChangAlias->setObjectName(QStringLiteral("PPForChangAlias"));
    NChangAlias = PPForChangAlias->addAction(QStringLiteral("更改别名"));
    NChangAlias->setObjectName(QStringLiteral("NChangAlias"));

    connect(LVOptions, &QListWidget::currentRowChanged, this, &TTeamOptionsForm::SelectPage);
    // textEdited and activated fire for user input only, so filling these two widgets from code
    // doesn't count as an edit. The two memos have no such signal and report programmatic changes
    // as well, which is why changed() looks at m_loading.
    connect(edTeamCaption, &QLineEdit::textEdited, this, &TTeamOptionsForm::changed);
    connect(cbValidate, &QComboBox::activated, this, &TTeamOptionsForm::changed);
    connect(mmTeamCallBoard, &QPlainTextEdit::textChanged, this, &TTeamOptionsForm::changed);
    connect(mmTeamIntro, &QPlainTextEdit::textChanged, this, &TTeamOptionsForm::changed);
    connect(lvTeamMembers, &QTreeWidget::currentItemChanged, this, &TTeamOptionsForm::updateButtons);
    connect(lvTeamMembers, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item)
            m_env.shell.ShowUserInformation(item->text(0));
    });
    // Whether the alias may be changed depends on the current row, so the action's state is worked
    // out each time just before the menu opens.
    connect(lvTeamMembers, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        NChangAlias->setEnabled(AliasAllowed());
        PPForChangAlias->popup(lvTeamMembers->viewport()->mapToGlobal(pos));
    });
    connect(NChangAlias, &QAction::triggered, this, &TTeamOptionsForm::ChangeAlias);
    connect(btSelMember, &QPushButton::clicked, this, &TTeamOptionsForm::TogglePicker);
    connect(btRemoveMember, &QPushButton::clicked, this, &TTeamOptionsForm::RemoveSelectedMember);
    connect(btAddFriend, &QPushButton::clicked, this, [this] {
        if (QTreeWidgetItem *item = lvTeamMembers->currentItem())
            m_env.shell.ShowAddFriend(this, item->text(0), item->text(1));
    });
    connect(btAddToManagers, &QPushButton::clicked, this, &TTeamOptionsForm::AddSelectedToManagers);
    connect(btRemoveFromManagers, &QPushButton::clicked, this, &TTeamOptionsForm::RemoveSelectedFromManagers);
    connect(Edit1, &QLineEdit::textChanged, this, &TTeamOptionsForm::ApplyFilter);
    connect(btOK, &QPushButton::clicked, this, &TTeamOptionsForm::Save);
    connect(btCancel, &QPushButton::clicked, this, &QWidget::close);

    ApplyTeamWindowLook(*this, m_env.shell.MainSkinName(), m_env.shell.UIMainColor());
    // A new list has no current row, so this emits currentRowChanged and runs SelectPage(0), which
    // sets the first page and its heading. It has to come after the connection above.
    LVOptions->setCurrentRow(0);
}

TTeamOptionsForm::~TTeamOptionsForm() = default;

// The pointer belongs to the group client and is null once the client no longer holds the team.
// Use it briefly: sends can run handlers that change or drop the record.
const TZamtrelTeamNew *TTeamOptionsForm::team() const
{
    return m_env.client.FindTeam(m_teamId);
}

bool TTeamOptionsForm::IsManager() const
{
    const TZamtrelTeamNew *t = team();
    return t && CanEditTeam(*t, m_env.client.OwnLogin());
}

// Serves both the list's signal and direct calls. A direct call first moves the list's row, which
// re-enters here with the same index; the rows then match, so the recursion ends there and the
// outer call merely repeats the same settings. Leaving the member page closes the picker, since
// its selection feeds that page's rows.
void TTeamOptionsForm::SelectPage(int index)
{
    // The list reports -1 when it has no current row, and there is no page for that.
    if (index < 0)
        return;
    if (LVOptions->currentRow() != index)
        LVOptions->setCurrentRow(index);
    PageControl->setCurrentIndex(index);
    lbOptionIndex->setText(QStringLiteral(" ") + LVOptions->item(index)->text());
    if (index == 1) {
        updateMemberCount();
    } else {
        closePicker();
    }
}

QTreeWidgetItem *TTeamOptionsForm::addRow(const QString &login, const QString &second, int state, bool manager)
{
    auto *item = new QTreeWidgetItem(lvTeamMembers);
    // Plain texts: names from the service never reach a rich-text label.
    item->setText(0, login);
    item->setText(1, second);
    item->setIcon(0, manager ? managerMark() : stateIcon(state));
    item->setData(0, kManagerRole, manager);
    item->setData(1, Qt::UserRole, state);
    return item;
}

// Rebuilds the rows from the record, dropping whatever was changed in them. Members with a blank
// id, or whom the client can't find as users, get no row. An empty filter accepts everyone;
// otherwise caption, login or alias must contain it, case included.
void TTeamOptionsForm::fillRowsFromTeam(const QString &filter)
{
    lvTeamMembers->setUpdatesEnabled(false);
    lvTeamMembers->clear();
    if (const TZamtrelTeamNew *t = team()) {
        for (const auto &m : t->Members()) {
            if (m->UserID.trimmed().isEmpty())
                continue;
            const auto user = m_env.client.FindUser(m->UserID);
            if (!user)
                continue;
            // The alias wins over the caption when it isn't blank. The filter below still tests
            // both: with alias "Bo" and caption "Robert", the row shows "Bo" but is also found by
            // "Rob".
            const QString second = m->Alias.trimmed().isEmpty() ? user->caption : m->Alias;
            if (!filter.isEmpty() && !user->caption.contains(filter) && !user->login.contains(filter) &&
                !m->Alias.contains(filter))
                continue;
            addRow(user->login, second, user->state, IsManagerOrCreator(*t, user->login));
        }
    }
    lvTeamMembers->setUpdatesEnabled(true);
}

// Overwrites the fields and rows with the record, so edits not yet saved are lost; this happens on
// every Refresh and also when Show is called for a window already open.
void TTeamOptionsForm::LoadTeam()
{
    // Filling the memos emits textChanged; while this flag is set, changed() ignores it. Without
    // it, merely loading a team would enable the save button.
    m_loading = true;
    const TZamtrelTeamNew *t = team();
    if (t) {
        setWindowTitle(QStringLiteral("群组详细资料 - ") + t->Name);
        SetCustomCaption(windowTitle());
        edTeamID->setText(t->ID);
        edTeamCreater->setText(t->Creator);
        edTeamCaption->setText(t->Name);
        cbValidate->setCurrentIndex(JoinRuleIndex(t->Auth));
        mmTeamCallBoard->setPlainText(t->Notice);
        mmTeamIntro->setPlainText(t->Intro);
        fillRowsFromTeam({});
        setPagesEnabled(true);
    } else {
        lvTeamMembers->clear();
        setPagesEnabled(false);
    }
    // IsManager is false for a team that is gone, so in that case the fields also become read-only
    // and the save button is hidden.
    setEditable(IsManager());
    // Selecting the first row gives the member buttons a row to act on straight away.
    if (lvTeamMembers->topLevelItemCount() > 0)
        lvTeamMembers->setCurrentItem(lvTeamMembers->topLevelItem(0));
    updateButtons();
    if (PageControl->currentIndex() == 1)
        updateMemberCount();
    btOK->setEnabled(false);
    m_loading = false;
}

void TTeamOptionsForm::setPagesEnabled(bool on)
{
    PageControl->widget(0)->setEnabled(on);
    PageControl->widget(1)->setEnabled(on);
}

// The text fields become read-only rather than disabled, so ordinary members can still select and
// copy from them. A combo box has no such mode for its choice and is disabled instead.
void TTeamOptionsForm::setEditable(bool on)
{
    edTeamCaption->setReadOnly(!on);
    mmTeamCallBoard->setReadOnly(!on);
    mmTeamIntro->setReadOnly(!on);
    cbValidate->setEnabled(on);
}

// Sets the buttons from the user's rights and the selected row. The commands check these enabled
// states before acting, so the conditions here are also their permission rules, and this must run
// after anything that changes the selection or a mark.
void TTeamOptionsForm::updateButtons()
{
    const bool manager = IsManager();
    btSelMember->setEnabled(manager);
    btOK->setVisible(manager);
    QTreeWidgetItem *item = lvTeamMembers->currentItem();
    const TZamtrelTeamNew *t = team();
    if (!item || !t) {
        btRemoveMember->setEnabled(false);
        btAddToManagers->setEnabled(false);
        btRemoveFromManagers->setEnabled(false);
        btAddFriend->setEnabled(false);
        return;
    }
    const QString login = item->text(0);
    const QString own = m_env.client.OwnLogin();
    const bool creator = IsCreator(*t, login);
    const bool self = login.compare(own, Qt::CaseInsensitive) == 0;
    // Read from the row and not from the record, because a mark is changed in the row before the
    // service has answered.
    const bool marked = item->data(0, kManagerRole).toBool();
    // The creator can't be removed, promoted or demoted by anyone, and users can't remove or
    // demote themselves. For a manager who selects an unmarked member, remove and promote are on
    // and demote is off.
    btRemoveMember->setEnabled(manager && !creator && !self);
    btAddToManagers->setEnabled(manager && !creator && !marked);
    btRemoveFromManagers->setEnabled(manager && marked && !creator && !self);
    btAddFriend->setEnabled(!m_env.client.FindUser(login).has_value());
}

// Logins are compared without regard to case, and the search ends at the first match. A user
// without a row here changes nothing.
void TTeamOptionsForm::UpdateMember(const QString &login)
{
    for (int i = 0; i < lvTeamMembers->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lvTeamMembers->topLevelItem(i);
        if (item->text(0).compare(login, Qt::CaseInsensitive) != 0)
            continue;
        if (const auto user = m_env.client.FindUser(login)) {
            item->setText(1, user->caption);
            // A manager's icon is the manager mark, which takes the place of the state dot, so a
            // state change must not overwrite it.
            if (!item->data(0, kManagerRole).toBool())
                item->setIcon(0, stateIcon(user->state));
        }
        return;
    }
}

QStringList TTeamOptionsForm::RowLogins() const
{
    QStringList logins;
    for (int i = 0; i < lvTeamMembers->topLevelItemCount(); ++i)
        logins << lvTeamMembers->topLevelItem(i)->text(0);
    return logins;
}

// A row out of range gives a null item and therefore false.
bool TTeamOptionsForm::RowIsManager(int row) const
{
    QTreeWidgetItem *item = lvTeamMembers->topLevelItem(row);
    return item && item->data(0, kManagerRole).toBool();
}

// Counts the rows on show, not the members in the record, so the heading follows removals, picker
// choices and the filter: a filter that leaves 3 rows shows 3.
void TTeamOptionsForm::updateMemberCount()
{
    lbOptionIndex->setText(QStringLiteral(" %1（已添加 %2 个成员）")
                               .arg(LVOptions->item(1)->text())
                               .arg(lvTeamMembers->topLevelItemCount()));
}

void TTeamOptionsForm::changed()
{
    if (!m_loading)
        btOK->setEnabled(true);
}

// Docks the picker to the window's right edge at the same height. It runs again on every move so
// that the picker follows, and does nothing while none is open.
void TTeamOptionsForm::placePicker()
{
    if (!m_picker || !m_picker->Widget())
        return;
    QWidget *w = m_picker->Widget();
    w->resize(w->width(), frameGeometry().height());
    // QRect::right() is left + width - 1, so one more pixel is needed to sit beside the frame:
    // left 100 and width 500 give 599, and the picker starts at 600.
    w->move(frameGeometry().right() + 1, frameGeometry().top());
    w->show();
    w->raise();
}

// Dropping the pointer destroys the picker; a non-null m_picker is what TogglePicker takes as
// "open". The button's arrows must be turned back here, as the picker can also close through a
// page change or the window closing.
void TTeamOptionsForm::closePicker()
{
    m_picker.reset();
    if (btSelMember)
        btSelMember->setText(QStringLiteral("设置成员>>"));
}

void TTeamOptionsForm::TogglePicker()
{
    if (m_picker) {
        closePicker();
        return;
    }
    m_picker = m_env.pickers.CreatePicker(this);
    if (!m_picker)
        return;
    // The picker starts from the logins now in the rows, so removals not yet saved are carried
    // over into it.
    m_picker->SelectedUsers() = RowLogins();
    m_picker->SetOnSelectionChange([this] { PickerSelectionChanged(); });
    placePicker();
    btSelMember->setText(QStringLiteral("设置成员<<"));
}

// Rebuilds the rows from the picker's selection: the login's own row first, then the chosen users
// in the picker's order, then the creator if not among them. So neither the own row nor the
// creator's can be lost by unticking them, as long as the client knows these users.
void TTeamOptionsForm::PickerSelectionChanged()
{
    if (!m_picker)
        return;
    const TZamtrelTeamNew *t = team();
    const QString own = m_env.client.OwnLogin();
    lvTeamMembers->setUpdatesEnabled(false);
    lvTeamMembers->clear();
    bool creatorShown = false;
    auto isManager = [&](const QString &login) { return t && IsManagerOrCreator(*t, login); };
    if (const auto me = m_env.client.FindUser(own)) {
        addRow(me->login, me->caption, me->state, isManager(me->login));
        creatorShown = t && IsCreator(*t, me->login);
    }
    // Seeded with the own login, whose row is already there. Duplicates are matched without regard
    // to case: with own login "ann", a selection of "Ann", "bob", "Bob" adds only "bob".
    QStringList seen{own};
    for (const QString &login : m_picker->SelectedUsers()) {
        if (seen.contains(login, Qt::CaseInsensitive))
            continue;
        const auto user = m_env.client.FindUser(login);
        if (!user)
            continue;
        seen << login;
        addRow(user->login, user->caption, user->state, isManager(user->login));
        creatorShown = creatorShown || (t && IsCreator(*t, user->login));
    }
    if (t && !creatorShown) {
        if (const auto creator = m_env.client.FindUser(t->Creator))
            addRow(creator->login, creator->caption, creator->state, true);
    }
    lvTeamMembers->setUpdatesEnabled(true);
    updateMemberCount();
    // Enabled even when the choice ends up equal to the record; Save works out the real
    // difference.
    btOK->setEnabled(true);
}

// Takes out the row only; the service hears of it when Save compares the rows with the record.
void TTeamOptionsForm::RemoveSelectedMember()
{
    QTreeWidgetItem *item = lvTeamMembers->currentItem();
    if (!item || !btRemoveMember->isEnabled())
        return;
    const int row = lvTeamMembers->indexOfTopLevelItem(item);
    delete item;
    // The selection stays at the same position, or moves to the new last row. Removing row 2 of
    // three leaves two rows, so min(2, 1) selects row 1. When no rows are left the index is -1,
    // topLevelItem returns null and nothing is selected.
    if (QTreeWidgetItem *next = lvTeamMembers->topLevelItem(std::min(row, lvTeamMembers->topLevelItemCount() - 1)))
        lvTeamMembers->setCurrentItem(next);
    updateButtons();
    btOK->setEnabled(true);
    updateMemberCount();
}

// Goes to the service at once instead of waiting for Save. The row is marked first, so that
// updateButtons swaps the promote and demote buttons without waiting for an answer.
void TTeamOptionsForm::AddSelectedToManagers()
{
    QTreeWidgetItem *item = lvTeamMembers->currentItem();
    if (!item || !btAddToManagers->isEnabled())
        return;
    item->setData(0, kManagerRole, true);
    item->setIcon(0, managerMark());
    // The item must not be used after this call: a send may run the group client's handlers, and a
    // reload from there would delete the rows.
    m_env.sender.SendWebGroupManagerAdd(m_teamId, item->text(0));
    btOK->setEnabled(true);
    updateButtons();
}

void TTeamOptionsForm::RemoveSelectedFromManagers()
{
    QTreeWidgetItem *item = lvTeamMembers->currentItem();
    if (!item || !btRemoveFromManagers->isEnabled())
        return;
    item->setData(0, kManagerRole, false);
    // The dot is redrawn from the state that addRow stored in column 1, as the manager mark had
    // replaced it.
    item->setIcon(0, stateIcon(item->data(1, Qt::UserRole).toInt()));
    m_env.sender.SendWebGroupManagerRemove(m_teamId, item->text(0));
    btOK->setEnabled(true);
    updateButtons();
}

// Managers may change the alias of whichever row is selected, other members only their own.
bool TTeamOptionsForm::AliasAllowed() const
{
    if (IsManager())
        return true;
    QTreeWidgetItem *item = lvTeamMembers->currentItem();
    return item && item->text(0) == m_env.client.OwnLogin();
}

void TTeamOptionsForm::ChangeAlias()
{
    QTreeWidgetItem *item = lvTeamMembers->currentItem();
    if (!item || !AliasAllowed())
        return;
    // Copied before the dialog opens, because the rows may be rebuilt and this item deleted while
    // the user is typing.
    const QString login = item->text(0);
    // The window may be closed and destroyed while the dialog is up. The guarded pointer turns
    // null then, and it must be tested before m_env or another member is touched.
    QPointer<TTeamOptionsForm> self(this);
    const auto alias =
        m_env.shell.InputBox(this, QStringLiteral("更改别名"), QStringLiteral("请输入您喜欢的别名"), QString(), 20);
    if (!self || !alias || alias->isEmpty())
        return;
    // The row isn't changed here; a new alias shows once the team is loaded again.
    m_env.sender.SendWebGroupMemberUpdate(m_teamId, login, *alias);
}

void TTeamOptionsForm::ApplyFilter()
{
    if (m_loading)
        return;
    fillRowsFromTeam(Edit1->text().trimmed());
    if (lvTeamMembers->topLevelItemCount() > 0)
        lvTeamMembers->setCurrentItem(lvTeamMembers->topLevelItem(0));
    updateButtons();
    if (PageControl->currentIndex() == 1)
        updateMemberCount();
}

// Sends up to three separate requests, for added members, removed members and the team's
// information, each only when there is something to report. Rights are checked again here because
// they may have changed since the button was shown.
void TTeamOptionsForm::Save()
{
    const TZamtrelTeamNew *t = team();
    if (!t || !IsManager())
        return;
    // Exactly MaxTeamMemberCount rows are still accepted. Above that nothing is sent, not even
    // changed information, and the save button stays enabled.
    if (lvTeamMembers->topLevelItemCount() > MaxTeamMemberCount) {
        m_env.notices.Information(QStringLiteral("提示"), MemberLimitText());
        return;
    }
    // Copies: the sends may run the group client's handlers, which may change or drop the record.
    const QString id = m_teamId;
    const MemberChanges changes =
        DiffMembers(RowLogins(), *t, [this](const QString &login) { return m_env.client.FindUser(login).has_value(); });
    const QString name = edTeamCaption->text().trimmed();
    const QString notice = mmTeamCallBoard->toPlainText().trimmed();
    const QString intro = mmTeamIntro->toPlainText().trimmed();
    const int auth = JoinRuleValue(cbValidate->currentIndex(), t->Auth);
    // Everything that depends on the record is worked out before the first send; from there on t
    // may dangle and must not be read. The edited texts are compared trimmed, so a space typed at
    // the end of the name alone is no change.
    const bool infoChanged = name != t->Name || notice != t->Notice || intro != t->Intro || auth != int(t->Auth);
    if (!changes.added.isEmpty())
        m_env.sender.SendWebGroupMemberAdd(id, changes.added);
    if (!changes.removed.isEmpty())
        m_env.sender.SendWebGroupMemberRemove(id, changes.removed);
    if (infoChanged)
        m_env.sender.SendWebGroupUpdate(id, intro, notice, name, auth);
    btOK->setEnabled(false);
}

void TTeamOptionsForm::moveEvent(QMoveEvent *event)
{
    TZamtrelSkinForm::moveEvent(event);
    placePicker();
}

// The picker is a separate window placed beside this one, so it is taken down first and isn't left
// standing alone.
void TTeamOptionsForm::closeEvent(QCloseEvent *event)
{
    closePicker();
    TZamtrelSkinForm::closeEvent(event);
}

// ---- the window list ----------------------------------------------------------------------------------------------

TTeamOptionsWindows::TTeamOptionsWindows(const TeamsEnv &env)
    : m_env(env)
{
}

// Show creates the windows without a parent, so no other widget would destroy them.
TTeamOptionsWindows::~TTeamOptionsWindows()
{
    CloseAll();
}

// Entries of windows that have closed themselves are null and are skipped. Ids are compared
// exactly, case included.
TTeamOptionsForm *TTeamOptionsWindows::Find(const QString &teamId) const
{
    for (const auto &w : m_windows) {
        if (w && w->TeamID() == teamId)
            return w;
    }
    return nullptr;
}

TTeamOptionsForm *TTeamOptionsWindows::Show(const QString &teamId)
{
    // Clears out windows closed since the last call. Besides tidying the list, this ensures that
    // the last entry used for cascading below is a live window.
    m_windows.removeAll(nullptr);
    TTeamOptionsForm *form = Find(teamId);
    if (!form) {
        form = new TTeamOptionsForm(m_env, teamId);
        form->adjustSize();
        PlaceCascaded(*form, m_windows.isEmpty() ? nullptr : m_windows.last().data());
        m_windows << form;
    }
    form->show();
    form->raise();
    form->activateWindow();
    form->LoadTeam();
    return form;
}

void TTeamOptionsWindows::Refresh(const QString &teamId)
{
    if (TTeamOptionsForm *form = Find(teamId))
        form->LoadTeam();
}

void TTeamOptionsWindows::UpdateMember(const QString &login)
{
    for (const auto &w : m_windows) {
        if (w)
            w->UpdateMember(login);
    }
}

void TTeamOptionsWindows::Close(const QString &teamId)
{
    // Deletes directly instead of calling close(), so the window is gone on return and closeEvent
    // doesn't run. The guarded entry becomes null by itself and is then dropped from the list.
    if (TTeamOptionsForm *form = Find(teamId))
        delete form;
    m_windows.removeAll(nullptr);
}

void TTeamOptionsWindows::SetSkin(const QString &mainSkinName)
{
    for (const auto &w : m_windows) {
        if (w)
            SetTeamWindowSkin(*w, mainSkinName);
    }
}

void TTeamOptionsWindows::ChangeColor(TColor color)
{
    for (const auto &w : m_windows) {
        if (w)
            w->ChangeSkinColor(color);
    }
}

void TTeamOptionsWindows::CloseAll()
{
    // Deleting a window only nulls its entry and leaves the list's size alone, so the indexes stay
    // valid; deleting an entry that is already null does nothing. The newest window goes first.
    for (int i = int(m_windows.size()) - 1; i >= 0; --i)
        delete m_windows[i].data();
    m_windows.clear();
}

void TTeamOptionsForm::ChangeSkinColor(TColor Color)
{
    TZamtrelSkinForm::ChangeSkinColor(Color);
    ColourClientPanel(*this);
}

} // namespace zam::app::teams
