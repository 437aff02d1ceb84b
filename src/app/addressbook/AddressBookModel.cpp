/*
 * Holds groups and contacts in two flat lists linked by ids and turns the user's changes into text
 * commands. A change is checked against the lists, stored as a pending record under a new message
 * id and returned as text. Answer later finds the record by that id, looks the groups and contacts
 * up again, since they may have changed meanwhile, and applies it. SetGroups has to come before
 * AddContacts, because it empties the contacts. Lookups hand out pointers into the two vectors, so
 * a pointer must not be kept across a call that adds or removes entries.
 */
#include "app/addressbook/AddressBookModel.h"

#include <QSet>

namespace zam::app {

const QString AddressBookModel::TopGroupName = QStringLiteral("我的通讯录");

namespace {
// Has two uses: it is the result Answer reads as a refusal, and a number nextMessageId must not
// hand out.
constexpr uint32_t kFailure = 0xFFFFFFFFu;
const QString kFull = QStringLiteral("您的通讯录已满或者没有添加联系人的权限！\r请联系系统管理员。");
} // namespace

// Cuts at the first dash alone: "12-345-6" gives "345-6". A key without a dash, such as the plain
// number Answer gives a confirmed new contact, is its own id.
QString AbContact::Id() const
{
    const qsizetype dash = Key.indexOf(QLatin1Char('-'));
    return dash < 0 ? Key : Key.mid(dash + 1);
}

QString AbContact::Caption(bool showRemark) const
{
    return showRemark && !RemarkName.isEmpty() ? RemarkName : Name;
}

// Pending commands and the last message id stay, so an answer to a command sent before a reload
// still finds its record and new ids do not start over.
void AddressBookModel::Clear()
{
    m_groups.clear();
    m_contacts.clear();
    m_cutContact.clear();
    m_cutGroup.clear();
}

void AddressBookModel::SetGroups(const std::vector<AbGroup> &groups)
{
    // The list passed in must not be the model's own Groups(), because this empties it before the
    // loop reads it.
    Clear();
    QSet<QString> seen;
    for (const AbGroup &g : groups)
        if (!g.Id.isEmpty() && !seen.contains(g.Id)) {
            seen.insert(g.Id);
            m_groups.push_back(g);
        }
}

void AddressBookModel::AddContacts(const std::vector<AbContact> &contacts, const QStringList &loadedGroups)
{
    // Testing against the growing list also drops a key repeated within one answer.
    for (const AbContact &c : contacts)
        if (!c.Key.isEmpty() && !contact(c.Key))
            m_contacts.push_back(c);
    for (const QString &id : loadedGroups)
        if (AbGroup *g = group(id))
            g->Loaded = true;
}

AbGroup *AddressBookModel::group(const QString &id)
{
    for (AbGroup &g : m_groups)
        if (g.Id == id)
            return &g;
    return nullptr;
}

const AbGroup *AddressBookModel::Group(const QString &id) const
{
    // The cast lends the search to const callers; group() itself changes nothing.
    return const_cast<AddressBookModel *>(this)->group(id);
}

AbContact *AddressBookModel::contact(const QString &key)
{
    for (AbContact &c : m_contacts)
        if (c.Key == key)
            return &c;
    return nullptr;
}

const AbContact *AddressBookModel::Contact(const QString &key) const
{
    return const_cast<AddressBookModel *>(this)->contact(key);
}

// The key must not refer into m_contacts, since erasing moves the entries while they are being
// compared. Answer passes the key held by its pending record.
void AddressBookModel::removeContact(const QString &key)
{
    std::erase_if(m_contacts, [&](const AbContact &c) { return c.Key == key; });
}

std::vector<const AbGroup *> AddressBookModel::Children(const QString &parentId) const
{
    std::vector<const AbGroup *> out;
    for (const AbGroup &g : m_groups)
        if (g.ParentId == parentId && g.Id != parentId)
            out.push_back(&g);
    return out;
}

std::vector<const AbContact *> AddressBookModel::ContactsOf(const QString &groupId) const
{
    std::vector<const AbContact *> out;
    for (const AbContact &c : m_contacts)
        if (c.GroupId == groupId)
            out.push_back(&c);
    return out;
}

const AbGroup *AddressBookModel::TopGroup() const
{
    for (const AbGroup &g : m_groups)
        if (g.ParentId == QLatin1String("0"))
            return &g;
    return nullptr;
}

// Either sign is enough: a group called TopGroupName counts as top at any depth, and so does a
// group under "0" whatever its name. An unknown id is not a top group.
bool AddressBookModel::IsTopGroup(const QString &id) const
{
    const AbGroup *g = Group(id);
    return g && (g->ParentId == QLatin1String("0") || g->Name == TopGroupName);
}

// Climbs towards the top and puts each name in front, so group B under A gives "A\B\". The
// trailing separator means that a known group's path is never empty, while an unknown id gives an
// empty one.
QString AddressBookModel::Path(const QString &groupId) const
{
    QString path;
    QSet<QString> seen;
    for (const AbGroup *g = Group(groupId); g && !seen.contains(g->Id); g = Group(g->ParentId)) {
        seen.insert(g->Id);
        path = g->Name + QLatin1Char('\\') + path;
    }
    return path;
}

QStringList AddressBookModel::SubtreeIds(const QString &groupId) const
{
    QStringList out;
    // An unknown id yields an empty list rather than itself. So the result holds ids of existing
    // groups alone, and TotalCount can use Group(id) without a null test.
    if (!Group(groupId))
        return out;
    QSet<QString> seen;
    // Depth first, parent before its children, in list order; a group met twice (a loop) is not entered again.
    std::function<void(const QString &)> walk = [&](const QString &id) {
        if (seen.contains(id))
            return;
        seen.insert(id);
        out << id;
        for (const AbGroup *c : Children(id))
            walk(c->Id);
    };
    walk(groupId);
    return out;
}

// A group counts as lying in its own subtree, which is how Paste refuses to put a group into
// itself.
bool AddressBookModel::IsInSubtree(const QString &groupId, const QString &rootId) const
{
    return SubtreeIds(rootId).contains(groupId);
}

int AddressBookModel::TotalCount(const QString &groupId) const
{
    int n = 0;
    // With 2 contacts in the group itself and 3 and 1 in its two subgroups, the total is 6,
    // whether or not those contacts have been fetched.
    for (const QString &id : SubtreeIds(groupId))
        n += Group(id)->Count;
    return n;
}

int AddressBookModel::ContactCount() const
{
    const AbGroup *top = TopGroup();
    return top ? TotalCount(top->Id) : 0;
}

QList<QPair<QString, QString>> AddressBookModel::GroupPaths() const
{
    QList<QPair<QString, QString>> out;
    for (const AbGroup &g : m_groups)
        out.append({Path(g.Id), g.Id});
    return out;
}

// When two groups share a path, the first in list order wins. An unknown or empty path gives an
// empty id, which the page takes as no group chosen.
QString AddressBookModel::GroupIdOfPath(const QString &path) const
{
    for (const auto &p : GroupPaths())
        if (p.first == path)
            return p.second;
    return {};
}

uint32_t AddressBookModel::nextMessageId()
{
    // With the last id at 1000, a tick of 1000 or 900 gives 1001 and a tick of 1500 is taken as it
    // is. When the 32-bit tick has wrapped, say from 0xFFFFFF00 to 5, the distance exceeds
    // 0x80000000 and the small tick is accepted. Without a Ticks function the ids count up from 1.
    uint32_t id = Ticks ? Ticks() : 0;
    // 0 and the failure value are never ids; an id must differ from every earlier one of this run.
    if (id <= m_lastId && m_lastId - id < 0x80000000u)
        id = m_lastId + 1;
    // Adding one can itself land on the failure value, so this test follows the raise.
    if (id == 0 || id == kFailure)
        id = 1;
    m_lastId = id;
    return id;
}

AbOutcome AddressBookModel::command(int op, int target, const QStringList &fields, uint32_t id)
{
    // The message id comes first, then the fields in a fixed order: four for a group, eight for a
    // contact. With id 7, NewGroup's lines are 7, name, 0, parent id and login. Empty fields stay
    // as empty lines so that the later ones keep their places.
    AbOutcome o;
    AbCommand c;
    c.Operation = op;
    c.Target = target;
    c.MessageId = id;
    // Fields are lines of one text: a line break inside a field (a pasted name, a remark imported from a file) would
    // shift every field after it, so it travels as a blank.
    QStringList lines{QString::number(id)};
    for (QString f : fields) {
        // The pair is replaced first, so a CR LF becomes one blank and not two.
        f.replace(QLatin1String("\r\n"), QLatin1String(" "));
        f.replace(QLatin1Char('\r'), QLatin1Char(' '));
        f.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines << f;
    }
    c.Text = lines.join(QLatin1Char('\n'));
    o.Command = c;
    return o;
}

// Compares names exactly, case included. An empty exception excludes nobody, since no stored group
// has an empty id.
bool AddressBookModel::hasChildNamed(const QString &parentId, const QString &name, const QString &except) const
{
    for (const AbGroup *c : Children(parentId))
        if (c->Name == name && c->Id != except)
            return true;
    return false;
}

AbOutcome AddressBookModel::NewGroup(const QString &parentId, const QString &rawName)
{
    const QString name = rawName.trimmed();
    const AbGroup *parent = Group(parentId);
    if (!parent)
        return {QStringLiteral("请选择组！"), {}};
    // An outcome with neither refusal nor command means there is nothing to do; the page then
    // sends and shows nothing.
    if (name.isEmpty())
        return {};
    // A backslash would blur where one name ends in Path, and a line feed would go out as a blank,
    // so that the name sent would differ from the one Answer stores.
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('\n')))
        return {QStringLiteral("组名称不能包含“\\”或换行。"), {}};
    if (hasChildNamed(parentId, name))
        return {QStringLiteral("已存在相同名称的组！"), {}};
    const uint32_t id = nextMessageId();
    // What the record holds depends on the operation. GroupId is the parent for a new group, the
    // group itself for a rename, the joined ids for a deletion and the moved group for a paste;
    // SecondId is the new parent for a paste and the old one for a deletion.
    m_pendingGroups.insert(id, {1, parentId, parent->ParentId, name, {}});
    // The group has no id yet, so "0" takes the place where RenameGroup sends one. The id arrives
    // as the result value in Answer.
    return command(1, 0, {name, QStringLiteral("0"), parentId, OwnLogin}, id);
}

AbOutcome AddressBookModel::RenameGroup(const QString &groupId, const QString &rawName)
{
    const AbGroup *g = Group(groupId);
    if (!g)
        return {QStringLiteral("请选择要修改的组！"), {}};
    if (IsTopGroup(groupId))
        return {QStringLiteral("默认组不允许修改！"), {}};
    const QString name = rawName.trimmed();
    if (name.isEmpty() || name == g->Name)
        return {};
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('\n')))
        return {QStringLiteral("组名称不能包含“\\”或换行。"), {}};
    if (hasChildNamed(g->ParentId, name, groupId))
        return {QStringLiteral("已存在相同名称的组！"), {}};
    const uint32_t id = nextMessageId();
    m_pendingGroups.insert(id, {2, groupId, g->ParentId, name, {}});
    return command(2, 0, {name, groupId, g->ParentId, OwnLogin}, id);
}

AbOutcome AddressBookModel::DeleteGroup(const QString &groupId)
{
    const AbGroup *g = Group(groupId);
    if (!g)
        return {QStringLiteral("请选择要删除的组！"), {}};
    if (IsTopGroup(groupId))
        return {QStringLiteral("默认组不可以删除"), {}};
    // The subtree is fixed here for both the command and the record: deleting 5 with subgroups 8
    // and 9 sends "5,8,9", and Answer removes those ids whatever the tree looks like by then.
    const QStringList ids = SubtreeIds(groupId);
    const uint32_t id = nextMessageId();
    m_pendingGroups.insert(id, {3, ids.join(QLatin1Char(',')), g->ParentId, g->Name, ids});
    return command(3, 0, {ids.join(QLatin1Char(',')), groupId, g->ParentId, OwnLogin}, id);
}

AbOutcome AddressBookModel::NewContact(const QString &groupId, const AbContact &fields)
{
    if (!Group(groupId))
        return {QStringLiteral("请选择组！"), {}};
    if (IsTopGroup(groupId))
        return {QStringLiteral("默认组下面不允许添加联系人！"), {}};
    // At a limit of 100 a count of 99 passes and 100 is refused. The default limit of 0 refuses
    // every contact, so ContactLimit has to be set beforehand.
    if (ContactCount() + 1 > ContactLimit)
        return {kFull, {}};
    if (fields.Name.trimmed().isEmpty())
        return {};
    const uint32_t id = nextMessageId();
    PendingContact p;
    p.Operation = 1;
    p.Fields = fields;
    p.Fields.GroupId = groupId;
    m_pendingContacts.insert(id, p);
    return command(
        1, 1,
        {QString(), fields.Name, fields.Mobile, fields.Tel, fields.Email, fields.Remark, fields.RemarkName, groupId},
        id);
}

AbOutcome AddressBookModel::ChangeContact(const QString &key, const AbContact &edited)
{
    const AbContact *c = Contact(key);
    if (!c)
        return {QStringLiteral("请选择要修改的联系人!"), {}};
    if (edited.Name.trimmed().isEmpty())
        return {};
    const uint32_t id = nextMessageId();
    PendingContact p;
    p.Operation = 2;
    p.Fields = edited;
    // The key comes from the argument, so whatever the form did to its copy, Answer updates the
    // contact that was opened.
    p.Fields.Key = key;
    p.Fields.GroupId = c->GroupId; // the group of an existing contact changes by cut and paste only
    m_pendingContacts.insert(id, p);
    return command(
        2, 1,
        {c->Id(), edited.Name, edited.Mobile, edited.Tel, edited.Email, edited.Remark, edited.RemarkName, c->GroupId},
        id);
}

AbOutcome AddressBookModel::DeleteContact(const QString &key)
{
    const AbContact *c = Contact(key);
    if (!c)
        return {QStringLiteral("请选择要删除的联系人"), {}};
    const uint32_t id = nextMessageId();
    PendingContact p;
    p.Operation = 3;
    p.Fields = *c;
    m_pendingContacts.insert(id, p);
    return command(3, 1, {c->Id(), c->Caption(), c->Mobile, {}, {}, {}, {}, c->GroupId}, id);
}

AbOutcome AddressBookModel::SetRemarkName(const QString &key, const QString &raw)
{
    const AbContact *c = Contact(key);
    if (!c)
        return {QStringLiteral("请选择要修改的联系人!"), {}};
    const QString remark = raw.trimmed();
    // An empty remark differs from a set one and is sent, which is how a remark is removed.
    if (remark == c->RemarkName)
        return {};
    const uint32_t id = nextMessageId();
    PendingContact p;
    p.Operation = 6;
    p.Fields = *c;
    p.Fields.RemarkName = remark;
    m_pendingContacts.insert(id, p);
    return command(6, 1, {c->Id(), p.Fields.Caption(), c->Mobile, c->Tel, c->Email, c->Remark, remark, c->GroupId}, id);
}

AbOutcome AddressBookModel::AddMany(const QString &groupId, const std::vector<KnownUser> &users)
{
    if (!Group(groupId))
        return {QStringLiteral("请先选择要导入的通讯录组！"), {}};
    if (IsTopGroup(groupId))
        return {QStringLiteral("默认组下面不允许添加联系人！"), {}};
    // The whole selection counts here, including users dropped below because the group already has
    // them.
    if (ContactCount() + int(users.size()) > ContactLimit)
        return {kFull, {}};
    std::vector<KnownUser> fresh;
    QStringList full, shortForms;
    QSet<QString> inGroup;
    for (const AbContact *c : ContactsOf(groupId))
        inGroup.insert(c->Key.toLower());
    // Names are compared in lower case and join the set as they pass, so "7-ann" and "7-Ann" in
    // one selection give one contact.
    for (const KnownUser &u : users) {
        if (u.LoginName.isEmpty() || inGroup.contains(u.LoginName.toLower()))
            continue;
        inGroup.insert(u.LoginName.toLower());
        fresh.push_back(u);
        full << u.LoginName;
        const qsizetype dash = u.LoginName.indexOf(QLatin1Char('-'));
        // The command carries "ann" for "7-ann", while the pending users keep the full login name,
        // which becomes the contact's key.
        shortForms << (dash < 0 ? u.LoginName : u.LoginName.mid(dash + 1));
    }
    if (fresh.empty())
        return {};
    const uint32_t id = nextMessageId();
    PendingContact p;
    p.Operation = 4;
    p.Fields.Key = full.join(QLatin1Char(','));
    p.Fields.GroupId = groupId;
    p.Users = fresh;
    m_pendingContacts.insert(id, p);
    return command(4, 1, {shortForms.join(QLatin1Char(',')), {}, {}, {}, {}, {}, {}, groupId}, id);
}

AbOutcome AddressBookModel::CutContact(const QString &key)
{
    // Dropping the old mark first means that at most one of the two marks is set, and that cutting
    // an unknown key leaves none.
    ClearCut();
    if (!Contact(key))
        return {};
    m_cutContact = key;
    return {};
}

AbOutcome AddressBookModel::CutGroup(const QString &groupId)
{
    ClearCut();
    if (!Group(groupId))
        return {};
    if (IsTopGroup(groupId))
        return {QStringLiteral("默认组不允许剪切！"), {}};
    m_cutGroup = groupId;
    return {};
}

void AddressBookModel::ClearCut()
{
    m_cutContact.clear();
    m_cutGroup.clear();
}

AbOutcome AddressBookModel::Paste(const QString &targetId)
{
    const AbGroup *target = Group(targetId);
    if (!target)
        return {};
    // An unset mark is empty and finds nothing, because contacts and groups are not stored with
    // empty keys or ids.
    if (const AbContact *c = Contact(m_cutContact)) {
        // Keys are unique in the book, so this matches just when the target is the group the
        // contact is already in.
        for (const AbContact *other : ContactsOf(targetId))
            if (other->Key == c->Key) {
                ClearCut();
                return {QStringLiteral("已存在名称相同的联系人！"), {}};
            }
        if (IsTopGroup(targetId)) {
            ClearCut();
            return {QStringLiteral("默认组下面不允许添加联系人！"), {}};
        }
        const uint32_t id = nextMessageId();
        PendingContact p;
        p.Operation = 5;
        p.Fields = *c;
        p.OldGroupId = c->GroupId;
        p.Fields.GroupId = targetId;
        m_pendingContacts.insert(id, p);
        // The old group travels in the sixth field, where the other contact commands have the
        // remark, and the new one in the last. The cut mark stays set until Answer clears it.
        return command(5, 1, {c->Id(), c->Caption(), c->Mobile, {}, {}, c->GroupId, {}, targetId}, id);
    }
    if (const AbGroup *g = Group(m_cutGroup)) {
        // A group under itself would make the parent chain a loop: the tree, the paths and the deletion of its
        // subgroups all walk that chain.
        if (IsInSubtree(targetId, g->Id)) {
            ClearCut();
            return {QStringLiteral("不能把组粘贴到它自己或它的子组中！"), {}};
        }
        // With no exception passed, pasting a group back under its present parent is refused too,
        // because it meets its own name.
        if (hasChildNamed(targetId, g->Name)) {
            ClearCut();
            return {QStringLiteral("已存在名称相同的组！"), {}};
        }
        const uint32_t id = nextMessageId();
        m_pendingGroups.insert(id, {4, g->Id, targetId, g->Name, {}});
        return command(4, 0, {g->Name, g->Id, targetId, OwnLogin}, id);
    }
    return {};
}

AbAnswer AddressBookModel::Answer(int modal, int op, uint32_t ret, uint32_t messageId)
{
    // The pending record knows its operation; the answer's echo of it is not needed.
    Q_UNUSED(op);
    AbAnswer a;
    const bool failed = ret == kFailure;
    if (modal == 0 && m_pendingGroups.contains(messageId)) {
        // Taking the record out means that a second answer with the same id is unmatched and
        // changes nothing.
        const PendingGroup p = m_pendingGroups.take(messageId);
        a.Matched = true;
        if (failed) {
            static const char *words[] = {"", "新建", "修改", "删除", "粘贴"};
            a.FailureText = QString::fromUtf8(words[p.Operation]) + QStringLiteral("组失败");
        } else if (p.Operation == 1) {
            AbGroup g;
            g.Id = QString::number(ret);
            g.ParentId = p.GroupId;
            g.Name = p.Name;
            g.Loaded = true; // a new group has no contacts to fetch
            // A group list fetched since may already hold the new group or no longer hold its
            // parent; nothing is added then.
            if (!Group(g.Id) && Group(p.GroupId)) {
                m_groups.push_back(g);
                a.ShowGroupId = g.Id;
            }
        } else if (p.Operation == 2) {
            if (AbGroup *g = group(p.GroupId)) {
                g->Name = p.Name;
                a.ShowGroupId = g->Id;
            }
        } else if (p.Operation == 3) {
            for (const QString &id : p.Ids) {
                std::erase_if(m_contacts, [&](const AbContact &c) { return c.GroupId == id; });
                std::erase_if(m_groups, [&](const AbGroup &g) { return g.Id == id; });
            }
            // Groups above need no new count: each group holds its own, and the totals are summed
            // when asked for.
            a.ShowGroupId = p.SecondId;
        } else if (p.Operation == 4) {
            // Checked again: other answers may have moved groups since the paste was sent.
            if (group(p.GroupId) && group(p.SecondId) && !IsInSubtree(p.SecondId, p.GroupId)) {
                group(p.GroupId)->ParentId = p.SecondId;
                a.ShowGroupId = p.GroupId;
            }
        }
        // Reports the server's verdict, so it is true even when the targets had vanished and
        // nothing changed here.
        a.Succeeded = !failed;
    } else if (modal == 1 && m_pendingContacts.contains(messageId)) {
        const PendingContact p = m_pendingContacts.take(messageId);
        a.Matched = true;
        if (failed) {
            switch (p.Operation) {
            case 5:
                a.FailureText = QStringLiteral("粘贴联系人失败");
                break;
            case 6:
                a.FailureText = QStringLiteral("修改联系人备注失败");
                break;
            default: {
                // Operations 5 and 6 are handled above, which keeps the index within these five
                // entries.
                static const char *words[] = {"", "新建", "修改", "删除", "批量添加"};
                a.FailureText = QString::fromUtf8(words[p.Operation]) + QStringLiteral("联系人失败");
            }
            }
        } else if (p.Operation == 1) {
            AbContact c = p.Fields;
            c.Key = QString::number(ret);
            // Count and list move together or not at all, when the group is gone or the key
            // already known.
            if (AbGroup *g = group(c.GroupId); g && !contact(c.Key)) {
                ++g->Count;
                m_contacts.push_back(c);
                a.ShowContactKey = c.Key;
            }
        } else if (p.Operation == 2 || p.Operation == 6) {
            if (AbContact *c = contact(p.Fields.Key)) {
                // The record was copied when the command was made. If a paste was confirmed in
                // between, its group is out of date, so the current one is kept while the other
                // fields are replaced.
                const QString groupId = c->GroupId;
                *c = p.Fields;
                c->GroupId = groupId;
                a.ShowContactKey = c->Key;
            }
        } else if (p.Operation == 3) {
            if (const AbContact *c = contact(p.Fields.Key)) {
                // The count is the server's and need not match the contacts held here, so it is
                // kept from falling below zero.
                if (AbGroup *g = group(c->GroupId))
                    g->Count = std::max(0, g->Count - 1);
                removeContact(p.Fields.Key);
            }
        } else if (p.Operation == 4) {
            if (AbGroup *g = group(p.Fields.GroupId)) {
                for (const KnownUser &u : p.Users) {
                    // Looked up in the whole book, not in this group, so a user held elsewhere is
                    // neither added nor counted again.
                    if (contact(u.LoginName))
                        continue;
                    AbContact c;
                    c.Key = u.LoginName;
                    c.Name = u.Caption;
                    c.Mobile = u.Mobile;
                    c.Tel = u.Tel;
                    c.Email = u.Email;
                    c.GroupId = g->Id;
                    m_contacts.push_back(c);
                    ++g->Count;
                }
                a.ShowGroupId = g->Id;
            }
        } else if (p.Operation == 5) {
            AbContact *c = contact(p.Fields.Key);
            AbGroup *to = group(p.Fields.GroupId);
            if (c && to) {
                // The group left behind is read from the contact as it is now, so the count comes
                // off the right group even after another move.
                if (AbGroup *from = group(c->GroupId))
                    from->Count = std::max(0, from->Count - 1);
                ++to->Count;
                c->GroupId = to->Id;
                a.ShowContactKey = c->Key;
            }
        }
        a.Succeeded = !failed;
    }
    // A matched answer to any command, refused or not, ends a cut in progress.
    if (a.Matched)
        ClearCut();
    return a;
}

} // namespace zam::app
