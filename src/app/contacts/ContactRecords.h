#pragma once

#include "app/contacts/ContactsClient.h"
#include "controls/contacts/ContactSource.h"

#include <QHash>
#include <QImage>

namespace zam::app {

// The row of a user: signature, state, state text, head picture and which icon buttons it has.
ContactRecord MakeContactRecord(const ContactUser &user);

// The description hint of a row: remark phone, phone and mobile; "*" for a user whose privacy hides them (level 2
// from everyone but himself, level 0 from everyone but his friends).
QString ContactHintText(const ContactUser &user, bool isOwn, bool isFriend);
// The SMS button's hint, hidden the same way.
QString ContactSMSHint(const ContactUser &user, bool isOwn, bool isFriend);

// What the views of the main window show, read from the client each time: users by login name, branches of the own
// organisation by id (kept here, as the client's list is rebuilt at each login).
class ContactRecordSource : public IContactSource
{
public:
    explicit ContactRecordSource(IContactsClient &client);
    bool FindContact(const QString &LoginName, ContactRecord &Record) const override;
    bool FindContactState(const QString &LoginName, ContactState &State) const override;
    bool FindBranch(const QString &BranchID, BranchRecord &Record) const override;

    // Branches that views show besides the client's: the root of the friends tree, the custom groups.
    void SetExtraBranch(const QString &id, const QString &caption, const QString &parentId);
    void ClearExtraBranches();
    void SetBranches(const std::vector<ContactBranch> &branches);
    const QHash<QString, ContactBranch> &Branches() const { return m_branches; }

private:
    IContactsClient &m_client;
    QHash<QString, ContactBranch> m_branches; // lower-case id
    mutable QHash<QString, QImage> m_heads;   // file -> picture (null when unreadable)
};

} // namespace zam::app
