#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

// What the contact views draw comes from the client's records, never from a copy kept in the rows: a row holds the key
// of its record (a login name, a branch id) and asks this interface each time it draws, sorts or answers a hint. The
// shell implements it over the client's users and branches and tells the views when a record changed
// (ContactChanged / BranchChanged); tests implement it over a small table.
namespace zam {

// The online state of a user, numbered as on the wire: offline and hidden do not count as online.
enum class ContactState : uint8_t { Offline = 0, Online = 1, Leave = 2, Busy = 3, Mute = 4, Hidden = 5 };

inline bool IsOnlineLike(ContactState state)
{
    return state != ContactState::Offline && state != ContactState::Hidden;
}

// The fixed state names ("离线", "在线", ...), by value 0..5; empty outside.
QString ContactStateName(int state);

// One user as a row shows it.
struct ContactRecord
{
    QString Caption;    // display name
    QString SubCaption; // second text (signature)
    ContactState LoginState = ContactState::Offline;
    QString LeaveMessage; // text of the leave and busy states
    QImage HeadPicture;   // may be null: the view's default picture is drawn
    bool HasCamera = false, HasTelephone = false, HasMobilePhone = false, HasEmail = false, HasSMS = false;
    bool HasAddFriend = false, HasNewSNSUpdate = false;
};

// One organisation branch.
struct BranchRecord
{
    QString Caption;
    QString ParentID;
};

class IContactSource
{
public:
    virtual ~IContactSource() = default;
    // False when the user is gone: its row then draws nothing and takes no click.
    virtual bool FindContact(const QString &LoginName, ContactRecord &Record) const = 0;
    // False when the branch is unknown; the tree then shows the branch id alone.
    virtual bool FindBranch(const QString &BranchID, BranchRecord &Record) const
    {
        Q_UNUSED(BranchID);
        Q_UNUSED(Record);
        return false;
    }
};

} // namespace zam
