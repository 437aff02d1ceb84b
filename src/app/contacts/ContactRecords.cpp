/*
 * Turns users and branches into what the contact rows show. A row lookup fetches the ContactUser
 * from the client, maps it to a ContactRecord and adds a head picture from an image cache;
 * branches come from a local table that the caller fills. User data is read anew at each lookup,
 * so only pictures and branches are held here.
 */
#include "app/contacts/ContactRecords.h"

#include "controls/contacts/ContacterTreeNodes.h"

#include <QFileInfo>

namespace zam::app {

ContactRecord MakeContactRecord(const ContactUser &u)
{
    ContactRecord r;
    r.Caption = u.Caption.isEmpty() ? u.LoginName : u.Caption;
    r.SubCaption = u.Watchword;
    // The range is checked before the cast, so a number such as 7 or -1 shows as offline instead
    // of becoming a state the views don't know.
    r.LoginState = u.LoginState >= 0 && u.LoginState <= 5 ? ContactState(u.LoginState) : ContactState::Offline;
    r.LeaveMessage = u.LeaveMessage;
    r.HasCamera = u.HasCamera;
    r.HasTelephone = !u.RemarkTel.trimmed().isEmpty() || !u.Tel.trimmed().isEmpty();
    r.HasMobilePhone = !u.Mobile.trimmed().isEmpty() || !u.RemarkMobile.trimmed().isEmpty();
    r.HasEmail = !u.Email.trimmed().isEmpty();
    r.HasSMS = r.HasMobilePhone;
    r.HasNewSNSUpdate = u.SNSUpdate;
    return r;
}

namespace {

bool hidden(const ContactUser &u, bool isOwn, bool isFriend)
{
    // Level 1 passes both tests and is shown to everybody, as is any other level besides 0 and 2.
    return (u.Secret == 2 && !isOwn) || (u.Secret == 0 && !isFriend);
}

} // namespace

QString ContactHintText(const ContactUser &u, bool isOwn, bool isFriend)
{
    if (hidden(u, isOwn, isFriend))
        return QStringLiteral("*");
    QStringList parts;
    if (!u.RemarkTel.trimmed().isEmpty())
        parts << QStringLiteral("备注:") + u.RemarkTel.trimmed();
    if (!u.Tel.trimmed().isEmpty())
        parts << QStringLiteral("电话:") + u.Tel.trimmed();
    if (!u.Mobile.trimmed().isEmpty())
        parts << QStringLiteral("手机:") + u.Mobile.trimmed();
    return parts.join(QLatin1Char(' '));
}

QString ContactSMSHint(const ContactUser &u, bool isOwn, bool isFriend)
{
    if (hidden(u, isOwn, isFriend))
        return QStringLiteral("*");
    // The remark number wins over the user's own; one made of blanks counts as empty.
    const QString mobile = u.RemarkMobile.trimmed().isEmpty() ? u.Mobile.trimmed() : u.RemarkMobile.trimmed();
    return mobile + QStringLiteral("(双击发送手机短信息)");
}

ContactRecordSource::ContactRecordSource(IContactsClient &client)
    : m_client(client)
{
}

bool ContactRecordSource::FindContact(const QString &LoginName, ContactRecord &Record) const
{
    // The placeholder is no user, so it is answered before the client is asked: a default record
    // with the name as its caption.
    if (LoginName == DownloadingPlaceholderName()) {
        Record = ContactRecord();
        Record.Caption = LoginName;
        return true;
    }
    ContactUser user;
    if (!m_client.FindUser(LoginName, user))
        return false;
    Record = MakeContactRecord(user);
    if (!user.HeadImageFile.isEmpty()) {
        auto it = m_heads.find(user.HeadImageFile);
        // Only pictures that loaded enter the cache, so a missing or unreadable file is tried
        // again at each lookup.
        if (it == m_heads.end()) {
            QImage image;
            if (QFileInfo::exists(user.HeadImageFile))
                image.load(user.HeadImageFile);
            // A file that is not there yet is looked at again when the user's information arrives.
            if (!image.isNull())
                it = m_heads.insert(user.HeadImageFile, image);
        }
        if (it != m_heads.end())
            Record.HeadPicture = *it;
    }
    return true;
}

bool ContactRecordSource::FindContactState(const QString &LoginName, ContactState &State) const
{
    if (LoginName == DownloadingPlaceholderName()) {
        State = ContactRecord().LoginState;
        return true;
    }
    int state = 0;
    if (!m_client.FindUserState(LoginName, state))
        return false;
    // The same range rule as in MakeContactRecord, so both lookups agree on a user's state.
    State = state >= 0 && state <= 5 ? ContactState(state) : ContactState::Offline;
    return true;
}

bool ContactRecordSource::FindBranch(const QString &BranchID, BranchRecord &Record) const
{
    // Ids are lowered on insert and on lookup, so "AB1" and "ab1" are one branch.
    const auto it = m_branches.constFind(BranchID.toLower());
    if (it == m_branches.constEnd())
        return false;
    Record.Caption = it->Name;
    Record.ParentID = it->ParentID;
    return true;
}

void ContactRecordSource::SetExtraBranch(const QString &id, const QString &caption, const QString &parentId)
{
    ContactBranch b;
    b.ID = id;
    b.Name = caption;
    b.ParentID = parentId;
    m_branches.insert(id.toLower(), b);
}

void ContactRecordSource::ClearExtraBranches()
{
    m_branches.clear();
}

void ContactRecordSource::SetBranches(const std::vector<ContactBranch> &branches)
{
    // Merges into the table: an equal id is replaced, the others stay until ClearExtraBranches.
    for (const ContactBranch &b : branches)
        m_branches.insert(b.ID.toLower(), b);
}

} // namespace zam::app
