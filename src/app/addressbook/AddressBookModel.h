#pragma once

// The personal address book as the app keeps it, apart from any view: groups under one top group, contacts in
// groups, and the commands the user's changes become. Nothing here changes on a command: each command is recorded
// as pending under its message id and the book changes only when the server's answer confirms it (Answer), so
// what the user sees is always what the server holds. Parent-id loops in the server's data are cut wherever the
// groups are walked, and a group can never be moved under itself.
//
// The page (AddressBookPage) shows the model in a tree and sends the commands the model makes; the tests drive the
// model alone with tables of cases.

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zam::app {

struct AbGroup
{
    QString Id, ParentId, Name;
    int Count = 0;       // contacts of this group alone, as the server counts them
    bool Loaded = false; // its contacts were fetched
};

struct AbContact
{
    QString Key; // the server's entry key; the id sent back is the part after the first "-"
    QString Name, RemarkName, Remark, Tel, Mobile, Email, GroupId;
    QString Id() const;
    QString Caption(bool showRemark = true) const;
};

// One text command to the server (operation, target 0 group / 1 contact, fields joined by line feeds).
struct AbCommand
{
    int Operation = 0;
    int Target = 0;
    QString Text;
    uint32_t MessageId = 0;
};

// What a user action gives: a command to send, or the reason it was refused (shown to the user as it is).
struct AbOutcome
{
    QString Refusal;
    std::optional<AbCommand> Command;
    bool Refused() const { return !Refusal.isEmpty(); }
};

// What an answer did, for the view to follow.
struct AbAnswer
{
    bool Matched = false; // a pending command had this message id
    bool Succeeded = false;
    QString FailureText; // shown when the server refused
    QString ShowGroupId; // a group to open and bring into view
    QString ShowContactKey;
};

class AddressBookModel
{
public:
    static const QString TopGroupName; // "我的通讯录"

    // Message ids: the millisecond tick, raised past the last one so two commands made in one millisecond (an
    // import sends many) never share an id.
    std::function<uint32_t()> Ticks;
    QString OwnLogin;
    int ContactLimit = 0; // the permission record's maximum number of contacts

    // From the server: replaces the book (a new group list empties the contacts too, as the client does).
    void SetGroups(const std::vector<AbGroup> &groups);
    // Contacts of an answer; known keys keep their record. Marks the groups listed as loaded.
    void AddContacts(const std::vector<AbContact> &contacts, const QStringList &loadedGroups = {});
    void Clear();

    const std::vector<AbGroup> &Groups() const { return m_groups; }
    const AbGroup *Group(const QString &id) const;
    const AbContact *Contact(const QString &key) const;
    std::vector<const AbGroup *> Children(const QString &parentId) const;
    std::vector<const AbContact *> ContactsOf(const QString &groupId) const;
    const AbGroup *TopGroup() const; // the group whose parent is "0"
    bool IsTopGroup(const QString &id) const;

    // Names from the top group down to the group, each followed by "\"; a loop ends the walk.
    QString Path(const QString &groupId) const;
    // The group and all groups under it, parent first, each once.
    QStringList SubtreeIds(const QString &groupId) const;
    bool IsInSubtree(const QString &groupId, const QString &rootId) const;
    // The contacts of the group and its subgroups as counted by the server.
    int TotalCount(const QString &groupId) const;
    int ContactCount() const; // of the whole book (the top group's total)
    // Every group's path with its id, top group included, in list order.
    QList<QPair<QString, QString>> GroupPaths() const;
    QString GroupIdOfPath(const QString &path) const;

    // User commands.
    AbOutcome NewGroup(const QString &parentId, const QString &name);
    AbOutcome RenameGroup(const QString &groupId, const QString &newName);
    AbOutcome DeleteGroup(const QString &groupId);
    AbOutcome NewContact(const QString &groupId, const AbContact &fields);
    AbOutcome ChangeContact(const QString &key, const AbContact &edited);
    AbOutcome DeleteContact(const QString &key);
    AbOutcome SetRemarkName(const QString &key, const QString &remarkName);
    // Adds organisation users (login names with their captions and phones) in one command.
    struct KnownUser
    {
        QString LoginName, Caption, Mobile, Tel, Email;
    };
    AbOutcome AddMany(const QString &groupId, const std::vector<KnownUser> &users);

    // Cut and paste: the cut mark is a contact key or a group id.
    AbOutcome CutContact(const QString &key);
    AbOutcome CutGroup(const QString &groupId);
    void ClearCut();
    QString CutContactKey() const { return m_cutContact; }
    QString CutGroupId() const { return m_cutGroup; }
    AbOutcome Paste(const QString &targetGroupId);

    // The server's answer to a command.
    AbAnswer Answer(int modal, int command, uint32_t retValue, uint32_t messageId);

    int PendingCount() const { return int(m_pendingGroups.size() + m_pendingContacts.size()); }

private:
    struct PendingGroup
    {
        int Operation = 0;
        QString GroupId, SecondId, Name;
        QStringList Ids; // a deletion's subtree
    };
    struct PendingContact
    {
        int Operation = 0;
        AbContact Fields;
        QString OldGroupId;
        std::vector<KnownUser> Users; // add many
    };

    uint32_t nextMessageId();
    AbOutcome command(int op, int target, const QStringList &fields, uint32_t id);
    AbGroup *group(const QString &id);
    AbContact *contact(const QString &key);
    void removeContact(const QString &key);
    bool hasChildNamed(const QString &parentId, const QString &name, const QString &except = {}) const;

    std::vector<AbGroup> m_groups;
    std::vector<AbContact> m_contacts;
    QHash<uint32_t, PendingGroup> m_pendingGroups;
    QHash<uint32_t, PendingContact> m_pendingContacts;
    QString m_cutContact, m_cutGroup;
    uint32_t m_lastId = 0;
};

} // namespace zam::app
