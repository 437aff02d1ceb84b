#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

// The contact views: how the pieces fit, for whoever adds the next one.
//
// - TZamtrelContacterListView (the contact list) and TZamtrelContacterTreeView (the organisation tree) draw their
//   rows themselves on a QAbstractScrollArea; ContactViewBase holds what both share (colours, pictures, the button
//   switches, the hint, the skinned scroll bar beside the rows). Rows scroll by whole rows: the hidden vertical
//   QScrollBar's value is the first visible row, and TSkinScrollBar (controls/scrollbar) drives it.
// - What they show comes from the client's records, never from a copy kept in the rows: a row holds the key of its
//   record (a login name, a branch id) and asks IContactSource below each time it draws, sorts or answers a hint.
//   The shell implements it over the client's users and branches and calls ContactChanged / BranchChanged when a
//   record changed; the view then re-sorts, counts, fires its events and repaints that row. A row whose record is
//   gone draws nothing and takes no click.
// - Row geometry is computed, not remembered: LayoutRow / LayoutNode give the hit rectangles that drawing and the
//   pointer both use, so a row that was not drawn yet is still hit right.
// - Everything runs on the main thread. Flashing rows, the hint delay and the scroll bar's auto-repeat run on
//   Pacers (a QTimer that tests step by hand), so nothing waits and nothing needs a lock.
// - The pictures are drawn in code (ContactArt) and shipped as files by tools/contactart; the views load the files
//   and draw what is missing.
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
    // The user's state alone, as FindContact would give it; sources that can answer without building the whole
    // record (a tree asks it of each of tens of thousands of employees as they are added) do so.
    virtual bool FindContactState(const QString &LoginName, ContactState &State) const
    {
        ContactRecord record;
        if (!FindContact(LoginName, record))
            return false;
        State = record.LoginState;
        return true;
    }
    // False when the branch is unknown; the tree then shows the branch id alone.
    virtual bool FindBranch(const QString &BranchID, BranchRecord &Record) const
    {
        Q_UNUSED(BranchID);
        Q_UNUSED(Record);
        return false;
    }
};

} // namespace zam
