/*
 * Shows the address book model in a tree and carries the user's menu commands to the server
 * through the client. Start asks for the groups, opening a group asks for its contacts, and
 * m_requested keeps the order of those requests so that the answers can be assigned. A menu
 * handler collects its input, lets the model make a command and passes it to send. Answers go into
 * the model first and then through rebuildTree, which builds the rows anew. Rows and records can
 * therefore vanish while a dialog is open, so handlers copy ids before they ask and let the model
 * look them up again.
 */
#include "app/addressbook/AddressBookPage.h"

#include "app/addressbook/CsvContacts.h"
#include "app/addressbook/ImportAddrBookForm.h"
#include "app/addressbook/ImportGuideForm.h"
#include "app/services/UserNotices.h"
#include "base/Gbk.h"
#include "base/Logging.h"
#include "controls/contacts/ContacterTreeView.h"

#include <QMenu>
#include <QSaveFile>
#include <QSet>
#include <QVBoxLayout>

namespace zam::app {

// Used as a contact key for the row shown while a group's contacts are on their way. It doubles as
// the row's caption, and selection and double click test for it so that the row is not taken for a
// contact.
const QString AddressBookPage::PlaceholderKey = QStringLiteral("正在下载联系人");

namespace {
const QString kHint = QStringLiteral("提示");
} // namespace

// The tree asks here for what its rows show: group names and parents, contact captions.
class AddressBookTreeSource : public IContactSource
{
public:
    // Keeps a reference, so the model has to outlive the source.
    explicit AddressBookTreeSource(const AddressBookModel &model)
        : m_model(model)
    {
    }
    bool FindContact(const QString &key, ContactRecord &r) const override
    {
        if (key == AddressBookPage::PlaceholderKey) {
            r.Caption = key;
            return true;
        }
        const AbContact *c = m_model.Contact(key);
        if (!c)
            return false;
        r.Caption = c->Caption();
        r.SubCaption = c->Mobile;
        // A fixed value: the model knows no login state, and the page turns its display off in the
        // tree.
        r.LoginState = ContactState::Online;
        r.HasMobilePhone = !c->Mobile.isEmpty();
        r.HasEmail = !c->Email.isEmpty();
        r.HasTelephone = !c->Tel.isEmpty();
        return true;
    }
    // With A under B and B under A, the subtree of each holds the other, so both are reported
    // under "0" and the tree is given no loop.
    bool FindBranch(const QString &id, BranchRecord &r) const override
    {
        const AbGroup *g = m_model.Group(id);
        if (!g)
            return false;
        r.Caption = g->Name;
        // A parent inside the group's own subtree (a loop in the server's data) is not followed.
        r.ParentID = m_model.IsInSubtree(g->ParentId, id) ? QStringLiteral("0") : g->ParentId;
        return true;
    }

private:
    const AddressBookModel &m_model;
};

AddressBookPage::AddressBookPage(IAddressBookClient &client, IAddressBookPrompts &prompts, IUserNotices &notices,
                                 QWidget *parent)
    : QWidget(parent)
    , m_client(client)
    , m_prompts(prompts)
    , m_notices(notices)
    , m_source(std::make_unique<AddressBookTreeSource>(m_model))
{
    setObjectName(QStringLiteral("ScrollBoxAddrBook"));
    m_model.Ticks = [this] { return m_client.Ticks(); };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new TZamtrelContacterTreeView(this);
    m_tree->setObjectName(QStringLiteral("LVAddrbook"));
    m_tree->SetSource(m_source.get());
    m_tree->ShowOnlineNumber = false;
    m_tree->ShowLoginState = false;
    layout->addWidget(m_tree);
    m_tree->OnBranchClick = [this](QObject *, TZamtrelBranch *b) {
        if (b)
            OpenGroup(b->BranchID);
    };
    // A double click on a contact opens it, as its menu entry does.
    m_tree->OnItemDoubleClick = [this](TZamtrelEmployee *e) {
        // Queued, so the dialog opens after the tree has finished with the double click. Opened
        // directly, it would let answers rebuild the tree, and drop this row, while the tree's own
        // handler is still running. If the page is destroyed first, the queued call is dropped.
        if (e && e->LoginName != PlaceholderKey && SelectContact(e->LoginName))
            QMetaObject::invokeMethod(this, &AddressBookPage::miUpdateGroupUserClick, Qt::QueuedConnection);
    };
    buildMenu();
}

// Members such as m_source are destroyed before QWidget deletes its children, so without the
// explicit delete the tree would outlive the source it reads.
AddressBookPage::~AddressBookPage()
{
    // The tree reads the source while it goes.
    delete m_tree;
    m_tree = nullptr;
}

void AddressBookPage::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("ppAddrBookList"));
    // The object name is the handle of an entry. prepareMenu looks entries up by it and uses the
    // result without a null test, so a name changed here has to change there and in Command's
    // table as well.
    auto add = [this](const char *name, const QString &caption, void (AddressBookPage::*slot)()) {
        QAction *a = m_menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
    };
    add("miAddGroup", QStringLiteral("新建组(&N)..."), &AddressBookPage::miAddGroupClick);
    add("miUpdateGroup", QStringLiteral("修改组(&U)..."), &AddressBookPage::miUpdateGroupClick);
    add("miDelGroup", QStringLiteral("删除组(&D)"), &AddressBookPage::miDelGroupClick);
    m_menu->addSeparator();
    add("miImportGroupUser", QStringLiteral("导入联系人(&I)..."), &AddressBookPage::spbImportGroupUserClick);
    add("miExportGroupUser", QStringLiteral("导出联系人(&E)..."), &AddressBookPage::spbExportGroupUserClick);
    add("miAddGroupUser", QStringLiteral("新增联系人(&A)..."), &AddressBookPage::miAddGroupUserClick);
    add("miUpdateGroupUser", QStringLiteral("查看/编辑联系人(&V)..."), &AddressBookPage::miUpdateGroupUserClick);
    add("miDelGroupUser", QStringLiteral("删除联系人(&R)"), &AddressBookPage::miDelGroupUserClick);
    add("miCut", QStringLiteral("剪切(&X)"), &AddressBookPage::miCutClick);
    add("miPaste", QStringLiteral("粘贴(&P)"), &AddressBookPage::miPasteClick);
    add("miSetRemark", QStringLiteral("修改备注名称(&M)..."), &AddressBookPage::miSetRemarkClick);
    connect(m_menu, &QMenu::aboutToShow, this, &AddressBookPage::prepareMenu);
    m_tree->PopupMenu = m_menu;
}

QAction *AddressBookPage::MenuEntry(const QString &objectName) const
{
    for (QAction *a : m_menu->actions())
        if (a->objectName() == objectName)
            return a;
    return nullptr;
}

// Runs whenever the menu is about to show. A selected contact rules the group entries out,
// although its group is still what SelectedGroupId returns. New group and new contact stay
// enabled, because their handlers deal with a missing selection themselves.
void AddressBookPage::prepareMenu()
{
    const bool contact = !SelectedContactKey().isEmpty();
    const bool group = !contact && m_tree->GetSelectedBranch();
    for (const char *n : {"miUpdateGroup", "miDelGroup", "miImportGroupUser", "miExportGroupUser"})
        MenuEntry(QLatin1String(n))->setEnabled(group);
    for (const char *n : {"miUpdateGroupUser", "miDelGroupUser", "miSetRemark"})
        MenuEntry(QLatin1String(n))->setEnabled(contact);
    MenuEntry(QStringLiteral("miCut"))->setEnabled(group || contact);
    // Paste depends on the cut mark alone; whether the target suits is left to the model.
    MenuEntry(QStringLiteral("miPaste"))
        ->setEnabled(!m_model.CutContactKey().isEmpty() || !m_model.CutGroupId().isEmpty());
}

// The result tells whether the entry name is known, not whether the action did anything. Import
// and export each answer to two names.
bool AddressBookPage::Command(const QString &entry)
{
    static const QHash<QString, void (AddressBookPage::*)()> handlers = {
        {QStringLiteral("miAddGroup"), &AddressBookPage::miAddGroupClick},
        {QStringLiteral("miUpdateGroup"), &AddressBookPage::miUpdateGroupClick},
        {QStringLiteral("miDelGroup"), &AddressBookPage::miDelGroupClick},
        {QStringLiteral("miAddGroupUser"), &AddressBookPage::miAddGroupUserClick},
        {QStringLiteral("miUpdateGroupUser"), &AddressBookPage::miUpdateGroupUserClick},
        {QStringLiteral("miDelGroupUser"), &AddressBookPage::miDelGroupUserClick},
        {QStringLiteral("miSetRemark"), &AddressBookPage::miSetRemarkClick},
        {QStringLiteral("miCut"), &AddressBookPage::miCutClick},
        {QStringLiteral("miPaste"), &AddressBookPage::miPasteClick},
        {QStringLiteral("miExportGroupUser"), &AddressBookPage::spbExportGroupUserClick},
        {QStringLiteral("spbExportGroupUser"), &AddressBookPage::spbExportGroupUserClick},
        {QStringLiteral("miImportGroupUser"), &AddressBookPage::spbImportGroupUserClick},
        {QStringLiteral("spbImportGroupUser"), &AddressBookPage::spbImportGroupUserClick},
    };
    const auto it = handlers.find(entry);
    if (it == handlers.end())
        return false;
    (this->*it.value())();
    return true;
}

void AddressBookPage::Start()
{
    m_model.Clear();
    m_model.OwnLogin = m_client.OwnLogin();
    m_requested.clear();
    // An export still waiting for contacts is given up, since the groups it waits for have just
    // been cleared.
    m_exportFile.clear();
    rebuildTree();
    m_client.SendGetAddrBookGroups();
}

void AddressBookPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    logRows("address book shown");
}

void AddressBookPage::logRows(const char *what) const
{
    const QPoint at = m_tree->viewport()->mapToGlobal(QPoint(0, 0));
    qCInfo(lcApp).noquote() << what << QStringLiteral("rows at %1 %2").arg(at.x()).arg(at.y());
}

void AddressBookPage::AddrBookGroupsReceived()
{
    m_model.SetGroups(m_client.Groups());
    m_model.OwnLogin = m_client.OwnLogin();
    // With the list empty, no group shows the placeholder row until it is opened again.
    m_requested.clear();
    rebuildTree();
    // The top group is opened at once so that the groups below it are in view.
    if (const AbGroup *top = m_model.TopGroup())
        if (auto *b = m_tree->FindBranch(top->Id))
            m_tree->SetExpanded(b, true);
    logRows("address book groups received,");
}

void AddressBookPage::AddrBookUsersReceived()
{
    // The call does not say which group it answers, so answers are matched to requests by order:
    // after opening 5 and then 8, the first answer belongs to 5. With no request outstanding the
    // id is empty and no group is marked as loaded.
    const QString groupId = m_requested.isEmpty() ? QString() : m_requested.takeFirst();
    std::vector<AbContact> fresh;
    for (const AbContact &c : m_client.Contacts())
        if (c.GroupId == groupId)
            fresh.push_back(c);
    // The group is marked as loaded even when it has no contacts; otherwise it would be asked for
    // at each opening and an export would wait for it without end.
    m_model.AddContacts(fresh, groupId.isEmpty() ? QStringList{} : QStringList{groupId});
    rebuildTree();
    qCInfo(lcApp) << "address book contacts shown:" << groupId << fresh.size();
    finishExportIfReady();
}

void AddressBookPage::AddrBookManageResult(int modal, int command, uint32_t retValue, uint32_t messageId)
{
    const AbAnswer a = m_model.Answer(modal, command, retValue, messageId);
    // An answer that matches no pending command leaves the tree and the selection alone.
    if (!a.Matched)
        return;
    rebuildTree();
    if (!a.ShowContactKey.isEmpty()) {
        // A contact landed in a group never opened: open it, so the new contact is seen with the others.
        if (const AbContact *c = m_model.Contact(a.ShowContactKey);
            c && m_model.Group(c->GroupId) && !m_model.Group(c->GroupId)->Loaded)
            OpenGroup(c->GroupId);
        // If the group has only just been asked for, the contact has no row yet and nothing is
        // selected; the opened group shows the placeholder meanwhile.
        SelectContact(a.ShowContactKey);
    } else if (!a.ShowGroupId.isEmpty())
        SelectGroup(a.ShowGroupId);
    // Logged once the tree shows the outcome, before a refusal's box.
    qCInfo(lcApp).noquote() << "address book answer:" << modal << command << (a.Succeeded ? "ok" : "refused")
                            << (a.ShowContactKey.isEmpty() ? a.ShowGroupId : a.ShowContactKey);
    if (!a.Succeeded)
        m_notices.Information(kHint, a.FailureText);
}

void AddressBookPage::requestGroup(const QString &groupId)
{
    // One entry per request sent: AddrBookUsersReceived takes one entry for each answer, so a
    // second entry for the same group would shift the answers that follow.
    if (m_requested.contains(groupId))
        return;
    // Entered before sending, so the entry is there even if the client answers within the call.
    m_requested << groupId;
    m_client.SendGetAddrBookUsers(groupId);
}

// The id is taken by value because callers pass a string that lives in a tree row, and rebuildTree
// clears those rows before the id is used again.
void AddressBookPage::OpenGroup(QString groupId)
{
    const AbGroup *g = m_model.Group(groupId);
    if (!g)
        return;
    // The top group is not asked for, as contacts cannot be placed directly in it.
    if (!g->Loaded && !m_model.IsTopGroup(groupId)) {
        requestGroup(groupId);
        // Puts the placeholder row in before the group is expanded.
        rebuildTree();
    }
    if (auto *b = m_tree->FindBranch(groupId))
        m_tree->SetExpanded(b, true);
}

void AddressBookPage::rebuildTree()
{
    if (!m_tree)
        return;
    // Clear drops the row objects, so open groups and the selection are remembered by id. A group
    // that is gone afterwards finds no row and is simply not restored.
    QSet<QString> expanded;
    for (int i = 0; i < m_tree->BranchItems.Count(); ++i)
        if (TZamtrelBranch *b = m_tree->BranchItems.Objects(i); b && b->Expanded)
            expanded.insert(b->BranchID);
    const QString selectedContact = SelectedContactKey();
    const QString selectedGroup =
        selectedContact.isEmpty() && m_tree->GetSelectedBranch() ? m_tree->GetSelectedBranch()->BranchID : QString();
    m_tree->BeginUpdate();
    m_tree->Clear();
    for (const AbGroup &g : m_model.Groups())
        m_tree->AddBranch(g.Id);
    // Nesting waits until all branches are in, because a group may stand in the list before its
    // parent.
    m_tree->NestBranches();
    for (const AbGroup &g : m_model.Groups()) {
        // A group is in one of three states: loaded shows its contacts, requested shows the
        // placeholder, and neither shows no rows. A contact known in an unloaded group, such as
        // one just created there, stays out of the tree until the group's answer arrives.
        if (g.Loaded) {
            for (const AbContact *c : m_model.ContactsOf(g.Id))
                m_tree->AddEmployee(c->Key, g.Id);
        } else if (m_requested.contains(g.Id)) {
            m_tree->AddEmployee(PlaceholderKey, g.Id);
        }
    }
    // The counts are the server's: a group shows its contacts and those of its subgroups, loaded or not.
    for (int i = 0; i < m_tree->BranchItems.Count(); ++i) {
        TZamtrelBranch *b = m_tree->BranchItems.Objects(i);
        // Set after the rows are in, since the rows present say nothing about groups not yet
        // loaded.
        b->TotalCount = m_model.TotalCount(b->BranchID);
        b->OnlineCount = 0;
        b->Expanded = expanded.contains(b->BranchID);
    }
    // Comes after the expanded states are restored, because selecting opens the groups above the
    // row and the loop would close them again.
    if (!selectedContact.isEmpty())
        SelectContact(selectedContact);
    else if (!selectedGroup.isEmpty())
        SelectGroup(selectedGroup);
    m_tree->EndUpdate();
    // Marks follow the cut.
    if (auto *e = m_tree->FindEmployee(m_model.CutContactKey()))
        e->Marked = true;
    if (auto *b = m_tree->FindBranch(m_model.CutGroupId()))
        b->Marked = true;
    m_tree->viewport()->update();
}

// A selected contact stands for its group, so with a contact of group 5 selected, a paste or a new
// contact goes to 5. The placeholder row counts here as well and gives the group being loaded.
QString AddressBookPage::SelectedGroupId() const
{
    if (TZamtrelEmployee *e = m_tree->GetSelectedEmployee())
        return e->BranchID;
    if (TZamtrelBranch *b = m_tree->GetSelectedBranch())
        return b->BranchID;
    return {};
}

// Empty for a group, for no selection and for the placeholder row, so callers can treat a
// non-empty result as a contact's key.
QString AddressBookPage::SelectedContactKey() const
{
    TZamtrelEmployee *e = m_tree->GetSelectedEmployee();
    return e && e->LoginName != PlaceholderKey ? e->LoginName : QString();
}

bool AddressBookPage::SelectGroup(const QString &groupId)
{
    TZamtrelBranch *b = m_tree->FindBranch(groupId);
    if (!b)
        return false;
    // The groups above are opened so that the row can be seen; the group itself keeps its state.
    for (TZamtrelBranch *p = b->ParentBranch; p; p = p->ParentBranch)
        m_tree->SetExpanded(p, true);
    m_tree->Select(b);
    return true;
}

bool AddressBookPage::SelectContact(const QString &key)
{
    TZamtrelEmployee *e = m_tree->FindEmployee(key);
    if (!e)
        return false;
    // Starts at the contact's own group, which has to be open for the row to show.
    for (TZamtrelBranch *p = e->ParentBranch; p; p = p->ParentBranch)
        m_tree->SetExpanded(p, true);
    m_tree->Select(e);
    return true;
}

// Shows a refusal if there is one and reports whether there was, so callers can stop on it.
bool AddressBookPage::refuse(const AbOutcome &o)
{
    if (o.Refused())
        m_notices.Information(kHint, o.Refusal);
    return o.Refused();
}

// An outcome has three forms: a refusal is shown, a command is sent, and one with neither, such as
// a rename to the same name, ends here silently.
void AddressBookPage::send(const AbOutcome &o)
{
    if (refuse(o) || !o.Command)
        return;
    // The message id is not passed separately, as it is the first line of the text. The model
    // stored the pending record before this call, so an answer can be matched as soon as it comes.
    m_client.SendManageAddrBook(o.Command->Operation, o.Command->Target, o.Command->Text);
}

void AddressBookPage::miAddGroupClick()
{
    // A dialog runs its own event loop, in which the page can be destroyed. The guarded pointer
    // turns null then, and it is tested before a member is touched again; the other handlers that
    // ask do the same.
    QPointer<AddressBookPage> self(this);
    QString parentId = SelectedGroupId();
    // With nothing selected the new group goes under the top group. If there is none either, the
    // groups have not arrived yet.
    if (parentId.isEmpty() && m_model.TopGroup())
        parentId = m_model.TopGroup()->Id;
    if (parentId.isEmpty()) {
        m_notices.Information(kHint, QStringLiteral("通讯录还没有下载，请稍后再试。"));
        return;
    }
    QStringList paths;
    for (const auto &p : m_model.GroupPaths())
        paths << p.first;
    const QString answer = m_prompts.AddGroupDialog(QStringLiteral("新建组"), m_model.Path(parentId), paths);
    if (!self || answer.isEmpty())
        return;
    // The answer is the parent's path, a line feed and the name. "A\B\", line feed, "Sales" makes
    // Sales under B. Without a line feed both parts become the whole text: "Sales" matches no
    // path, since paths end in a backslash, so it is taken as the name under the group selected
    // before.
    const qsizetype lf = answer.indexOf(QLatin1Char('\n'));
    const QString parentPath = answer.left(lf);
    const QString name = answer.mid(lf + 1);
    const QString chosen = m_model.GroupIdOfPath(parentPath);
    send(m_model.NewGroup(chosen.isEmpty() ? parentId : chosen, name));
}

void AddressBookPage::miUpdateGroupClick()
{
    QPointer<AddressBookPage> self(this);
    TZamtrelBranch *b = SelectedContactKey().isEmpty() ? m_tree->GetSelectedBranch() : nullptr;
    const AbGroup *g = b ? m_model.Group(b->BranchID) : nullptr;
    if (!g) {
        m_notices.Information(kHint, QStringLiteral("请选择要修改的组！"));
        return;
    }
    if (m_model.IsTopGroup(g->Id)) {
        m_notices.Information(kHint, QStringLiteral("默认组不允许修改！"));
        return;
    }
    // Copied before the box opens, because g points into the model and an answer arriving
    // meanwhile may replace the group list.
    const QString id = g->Id;
    QString name = g->Name;
    if (!m_prompts.InputBox(QStringLiteral("修改组"), QStringLiteral("组名称"), name, 500) || !self)
        return;
    // The model repeats the checks, since the group may have been removed while the box was open.
    send(m_model.RenameGroup(id, name));
}

void AddressBookPage::miDelGroupClick()
{
    QPointer<AddressBookPage> self(this);
    TZamtrelBranch *b = SelectedContactKey().isEmpty() ? m_tree->GetSelectedBranch() : nullptr;
    if (!b) {
        m_notices.Information(kHint, QStringLiteral("请选择要删除的组！"));
        return;
    }
    // Copied out of the row, which a rebuild during the question would clear.
    const QString id = b->BranchID;
    if (m_model.IsTopGroup(id)) {
        m_notices.Information(kHint, QStringLiteral("默认组不可以删除"));
        return;
    }
    if (!m_notices.Confirm(QStringLiteral("确认删除"), QStringLiteral("确定要将选中的组删除吗？")) || !self)
        return;
    send(m_model.DeleteGroup(id));
}

void AddressBookPage::miAddGroupUserClick()
{
    QPointer<AddressBookPage> self(this);
    const QString groupId = SelectedGroupId();
    if (groupId.isEmpty()) {
        m_notices.Information(kHint, QStringLiteral("请选择组！"));
        return;
    }
    // The same tests the model makes, before the dialog: nobody should fill a form that cannot be sent.
    if (m_model.IsTopGroup(groupId)) {
        m_notices.Information(kHint, QStringLiteral("默认组下面不允许添加联系人！"));
        return;
    }
    // The limit is fetched anew before the test, as the model keeps whatever was set last.
    m_model.ContactLimit = m_client.ContactLimit();
    if (m_model.ContactCount() + 1 > m_model.ContactLimit) {
        m_notices.Information(kHint, QStringLiteral("您的通讯录已满或者没有添加联系人的权限！\r请联系系统管理员。"));
        return;
    }
    // The selected group's path leads the list. Top groups are left out, because the model refuses
    // contacts in them.
    QStringList paths{m_model.Path(groupId)};
    for (const auto &p : m_model.GroupPaths())
        if (p.second != groupId && !m_model.IsTopGroup(p.second))
            paths << p.first;
    AbContact c;
    QString path;
    if (!m_prompts.ContactDialog(QStringLiteral("新增联系人"), c, path, paths, false) || !self)
        return;
    // The group chosen in the dialog decides; the selected one stands when the choice is not a group.
    const QString chosen = m_model.GroupIdOfPath(path);
    m_model.OwnLogin = m_client.OwnLogin();
    send(m_model.NewContact(chosen.isEmpty() ? groupId : chosen, c));
}

void AddressBookPage::miUpdateGroupUserClick()
{
    QPointer<AddressBookPage> self(this);
    const AbContact *c = m_model.Contact(SelectedContactKey());
    if (!c) {
        m_notices.Information(kHint, QStringLiteral("请选择要修改的联系人!"));
        return;
    }
    // The dialog works on a copy, so a cancelled edit leaves the model as it was and c is not
    // needed once the dialog is open.
    AbContact edited = *c;
    QString path = m_model.Path(c->GroupId);
    // The contact's own path is the one choice offered, and what comes back in it is not used: an
    // edit does not move a contact to another group.
    if (!m_prompts.ContactDialog(QStringLiteral("查看/编辑联系人"), edited, path, {path}, true) || !self)
        return;
    send(m_model.ChangeContact(edited.Key, edited));
}

void AddressBookPage::miDelGroupUserClick()
{
    const QString key = SelectedContactKey();
    if (key.isEmpty()) {
        m_notices.Information(kHint, QStringLiteral("请选择要删除的联系人"));
        return;
    }
    send(m_model.DeleteContact(key));
}

void AddressBookPage::miSetRemarkClick()
{
    QPointer<AddressBookPage> self(this);
    const AbContact *c = m_model.Contact(SelectedContactKey());
    if (!c) {
        m_notices.Information(kHint, QStringLiteral("请选择要修改的联系人!"));
        return;
    }
    // Key and remark are copied because c points into the model's list, which can change while the
    // box is open.
    const QString key = c->Key;
    QString remark = c->RemarkName;
    if (!m_prompts.InputBox(QStringLiteral("修改备注名称"), QStringLiteral("新备注名称"), remark, 50) || !self)
        return;
    send(m_model.SetRemarkName(key, remark));
}

void AddressBookPage::miCutClick()
{
    const QString key = SelectedContactKey();
    AbOutcome o;
    if (!key.isEmpty())
        o = m_model.CutContact(key);
    else if (TZamtrelBranch *b = m_tree->GetSelectedBranch())
        o = m_model.CutGroup(b->BranchID);
    // The tree is rebuilt before a refusal is shown, so the mark of an earlier cut, which a
    // refused cut clears as well, is gone by the time the box appears.
    rebuildTree();
    refuse(o);
}

void AddressBookPage::miPasteClick()
{
    const QString target = SelectedGroupId();
    if (target.isEmpty())
        return;
    const AbOutcome o = m_model.Paste(target);
    if (o.Refused())
        rebuildTree(); // the cut mark went with the refusal
    // After an accepted paste the row stays marked until the server's answer clears the cut and
    // rebuilds the tree.
    send(o);
}

void AddressBookPage::ImportOrganisationUsers(const std::vector<AddressBookModel::KnownUser> &users)
{
    m_model.ContactLimit = m_client.ContactLimit();
    m_model.OwnLogin = m_client.OwnLogin();
    // A missing selection gives an empty id, which the model answers with a refusal that send then
    // shows.
    send(m_model.AddMany(SelectedGroupId(), users));
}

void AddressBookPage::AddAddrBookContact(const QString &name, const QString &mobile, const QString &tel,
                                         const QString &email, const QString &remark, const QString &groupId)
{
    TContacter c;
    c.Name = name;
    c.Mobile = mobile;
    c.Tel = tel;
    c.Email = email;
    c.Comment = remark;
    // A single contact takes the same way as an imported list of one. ImportContacters returns its
    // refusal instead of showing it, so the box is opened here.
    const QString refusal = ImportContacters(groupId, {c});
    if (!refusal.isEmpty())
        m_notices.Information(kHint, refusal);
}

// Sends one command per record. An empty result means the batch was accepted for sending; the
// server's answers arrive one by one in AddrBookManageResult.
QString AddressBookPage::ImportContacters(const QString &groupId, const std::vector<TContacter> &records)
{
    m_model.ContactLimit = m_client.ContactLimit();
    if (!m_model.Group(groupId))
        return QStringLiteral("请先选择要导入的通讯录组！");
    if (m_model.IsTopGroup(groupId))
        return QStringLiteral("默认组下面不允许添加联系人！");
    // The batch goes whole or not at all: with a limit of 100 and 95 contacts, six records make
    // 101 and none is sent. It is tested ahead of the loop because the count moves when answers
    // arrive, not when commands are made.
    if (m_model.ContactCount() + int(records.size()) > m_model.ContactLimit)
        return QStringLiteral("导入的用户超出通讯录上人数上限，\n请联系管理员");
    m_model.OwnLogin = m_client.OwnLogin();
    for (const TContacter &r : records) {
        AbContact c;
        c.Name = r.Name;
        c.Mobile = r.Mobile;
        c.Tel = r.Tel;
        c.Email = r.Email;
        c.Remark = r.Comment;
        const AbOutcome o = m_model.NewContact(groupId, c);
        // A record with a blank name gives no command and is passed over without a message.
        if (o.Command)
            m_client.SendManageAddrBook(o.Command->Operation, o.Command->Target, o.Command->Text);
    }
    return {};
}

void AddressBookPage::spbImportGroupUserClick()
{
    if (SelectedGroupId().isEmpty()) {
        m_notices.Information(kHint, QStringLiteral("请在通讯录中选择组！"));
        return;
    }
    // One start window, kept for later use.
    if (!m_guide) {
        m_guide = new TImportGuideFrom(this);
        m_guide->OnImportFromVek = [this] { ImportFromOrganisation(); };
        m_guide->OnImportFromAddrbook = [this] { OpenImportWindow(); };
    }
    // Set at each opening, since the picker may have been assigned or removed since the last time.
    m_guide->SetOrganisationImportAvailable(bool(PickOrganisationUsers));
    m_guide->show();
    m_guide->raise();
    m_guide->activateWindow();
}

void AddressBookPage::ImportFromOrganisation()
{
    QPointer<AddressBookPage> self(this);
    const QString groupId = SelectedGroupId();
    if (groupId.isEmpty()) {
        m_notices.Information(kHint, QStringLiteral("请先选择要导入的通讯录组！"));
        return;
    }
    // The model would refuse these cases too, but testing here spares the user picking people for
    // a group that cannot take them.
    if (m_model.IsTopGroup(groupId)) {
        m_notices.Information(kHint, QStringLiteral("默认组下面不允许添加联系人！"));
        return;
    }
    if (!PickOrganisationUsers)
        return;
    const std::vector<AddressBookModel::KnownUser> users = PickOrganisationUsers();
    if (!self || users.empty())
        return;
    // The selection may have moved while the picker was open; the group asked for stays the target.
    m_model.ContactLimit = m_client.ContactLimit();
    m_model.OwnLogin = m_client.OwnLogin();
    send(m_model.AddMany(groupId, users));
}

void AddressBookPage::OpenImportWindow()
{
    const QString groupId = SelectedGroupId();
    if (!m_import) {
        // Without a parent the window can stay open after the page is gone. The callback therefore
        // holds a guarded pointer and returns a text saying that the address book is closed.
        m_import = new TImportAddrBookForm(m_notices, nullptr);
        m_import->setAttribute(Qt::WA_DeleteOnClose);
        m_import->OnImport = [self = QPointer<AddressBookPage>(this)](const QString &gid,
                                                                      const std::vector<TContacter> &records) {
            return self ? self->ImportContacters(gid, records) : QStringLiteral("通讯录已关闭");
        };
    }
    QList<QPair<QString, QString>> groups;
    for (const auto &p : m_model.GroupPaths())
        if (!m_model.IsTopGroup(p.second))
            groups << p;
    // The list is handed over again at each call, also to a window that is already open, so groups
    // added since appear. With nothing selected the path is empty.
    m_import->SetGroups(groups, m_model.Path(groupId));
    m_import->show();
    m_import->raise();
    m_import->activateWindow();
}

void AddressBookPage::spbExportGroupUserClick()
{
    QPointer<AddressBookPage> self(this);
    TZamtrelBranch *b = SelectedContactKey().isEmpty() ? m_tree->GetSelectedBranch() : nullptr;
    if (!b) {
        m_notices.Information(kHint, QStringLiteral("请在通讯录中选择组！"));
        return;
    }
    const QString groupId = b->BranchID;
    if (m_model.IsTopGroup(groupId)) {
        m_notices.Information(kHint, QStringLiteral("默认组下面不允许导出联系人！"));
        return;
    }
    const QString name = m_model.Group(groupId)->Name + QStringLiteral(".csv");
    const QString file = m_prompts.SaveFileName(QStringLiteral("导出通讯录另存为"), name, QStringLiteral("CSV(*.csv)"));
    if (!self || file.isEmpty())
        return;
    // File and group are noted before the requests go out, so that answers find the export
    // waiting. A later export replaces one that is still waiting.
    m_exportFile = file;
    m_exportGroup = groupId;
    // Groups whose contacts were never fetched are asked for now; the file is written once all are here.
    for (const QString &id : m_model.SubtreeIds(groupId))
        if (!m_model.Group(id)->Loaded)
            requestGroup(id);
    rebuildTree();
    // Writes the file at once when the whole subtree is already loaded; otherwise this returns,
    // and each later contact answer tries again.
    finishExportIfReady();
}

void AddressBookPage::finishExportIfReady()
{
    if (m_exportFile.isEmpty())
        return;
    // The subtree is worked out anew at each try, so groups added or deleted during the wait are
    // taken into account. One unloaded group is enough to keep waiting.
    const QStringList ids = m_model.SubtreeIds(m_exportGroup);
    for (const QString &id : ids)
        if (!m_model.Group(id)->Loaded)
            return;
    const QString file = m_exportFile;
    // Cleared before writing, because answers can arrive while one of the boxes below is open and
    // would otherwise write the file again.
    m_exportFile.clear();
    QStringList lines{CsvLine({QStringLiteral("姓名"), QStringLiteral("手机"), QStringLiteral("电话"),
                               QStringLiteral("电子邮箱"), QStringLiteral("备注")})};
    int count = 0;
    for (const QString &id : ids)
        for (const AbContact *c : m_model.ContactsOf(id)) {
            // The name column holds the caption, so a remark name replaces the name where one is
            // set.
            lines << CsvLine({c->Caption(), c->Mobile, c->Tel, c->Email, c->Remark});
            ++count;
        }
    // GBK without a byte-order mark, CR LF after every record: what spreadsheet programs here open directly.
    QSaveFile out(file);
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure in any of
    // the three steps leaves an existing file as it was. The join puts line ends between records
    // and the last one is added here: a heading and two contacts give three.
    if (!out.open(QIODevice::WriteOnly) || out.write(gbkEncode(lines.join(QLatin1String("\r\n")) + "\r\n")) < 0 ||
        !out.commit()) {
        m_notices.Information(QStringLiteral("错误"), QStringLiteral("无法写入文件：%1").arg(file));
        return;
    }
    qCInfo(lcApp) << "address book exported:" << count;
    m_notices.Information(kHint, QStringLiteral("已导出 %1 个联系人到 %2").arg(count).arg(file));
}

} // namespace zam::app
