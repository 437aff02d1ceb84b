/*
 * Answers the views' lookups from tables in memory and lets a test drive the pacers by hand. Both
 * tables are keyed by lower-case names, so a lookup ignores case. A test that edits a record in
 * the table has to notify the view itself.
 */
#pragma once

#include "controls/contacts/ContactArt.h"
#include "controls/contacts/ContactSource.h"
#include "controls/contacts/Pacer.h"

#include <QHash>

// The client's records as the views see them, in a table the test fills.
class FakeContacts : public zam::IContactSource
{
public:
    QHash<QString, zam::ContactRecord> users;
    QHash<QString, zam::BranchRecord> branches;

    bool FindContact(const QString &LoginName, zam::ContactRecord &Record) const override
    {
        const auto it = users.find(LoginName.toLower());
        if (it == users.end())
            return false;
        // The caller gets a copy. On a miss its record stays as it was.
        Record = *it;
        return true;
    }
    bool FindBranch(const QString &BranchID, zam::BranchRecord &Record) const override
    {
        const auto it = branches.find(BranchID.toLower());
        if (it == branches.end())
            return false;
        Record = *it;
        return true;
    }
    // The reference points into the table, so it may be used only until the next insertion. Adding
    // a known login again keeps its other fields.
    zam::ContactRecord &add(const QString &login, const QString &caption,
                            zam::ContactState state = zam::ContactState::Online)
    {
        zam::ContactRecord &r = users[login.toLower()];
        r.Caption = caption;
        r.LoginState = state;
        return r;
    }
};

// Pacers wait for fire() while a test holds this.
struct ManualPacers
{
    ManualPacers() { zam::Pacer::SetManual(true); }
    ~ManualPacers() { zam::Pacer::SetManual(false); }
};
