#pragma once

// The contacts side of the main window: how the pieces fit, for whoever adds the next one.
//
//   - IContactsClient (this file) is what the contact pages read of the protocol client: the own login, the user
//     list (friends, or the whole organisation in enterprise mode), the organisation's branches, and three events.
//     ContactsClientAdapter implements it over TZamtrelClient; tests and the benchmark give a fake.
//   - ContactRecordSource turns a user into what a row shows (ContactRecords.h); the views hold login names and ask
//     the source each time they draw, so nothing goes stale.
//   - ContactPages (the widget of the contacts tab) owns the views, registered by their language keys
//     (ViewRegistry.h), the page buttons, the filter box and the popup menu; OrgTree.h builds the trees;
//     ContactFilter.h, MainMenus.h and UserCard.h hold the rules as pure functions with table tests;
//     ContactActions.h is what a click on a row does.
//   - Everything runs on the main thread.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace zam::app {

// What the views and the card read of one user.
struct ContactUser
{
    QString LoginName, DisplayName, Remark, Watchword, LeaveMessage, BranchID, Branch, Company, Duty, TrueName;
    QString Tel, Mobile, Email, RemarkTel, RemarkMobile;
    QString HeadImageFile; // empty, or a file that may not exist yet
    int LoginState = 0;
    int Secret = 1;
    bool HasCamera = false;
    bool SNSUpdate = false;
    // Remark when set and shown, else the display name (the client decides).
    QString Caption;
};

// One branch of the own organisation.
struct ContactBranch
{
    QString ID, ParentID, Name;
    int OnlineCount = 0, TotalCount = 0;
};

class IContactsClient
{
public:
    virtual ~IContactsClient() = default;
    virtual QString OwnLoginName() const = 0;
    virtual QString DomainPrefix() const = 0;
    // The user list in list order: the friends, or the organisation in enterprise mode.
    virtual QStringList UserLogins() const = 0;
    virtual bool FindUser(const QString &loginName, ContactUser &user) const = 0;
    // The user's branch id alone, as FindUser gives it (the organisation tree places every user by it).
    virtual bool FindUserBranch(const QString &loginName, QString &branchId) const
    {
        ContactUser user;
        if (!FindUser(loginName, user))
            return false;
        branchId = user.BranchID;
        return true;
    }
    // The user's login state alone, as FindUser gives it (the trees ask it of every employee they add).
    virtual bool FindUserState(const QString &loginName, int &state) const
    {
        ContactUser user;
        if (!FindUser(loginName, user))
            return false;
        state = user.LoginState;
        return true;
    }
    virtual bool IsFriend(const QString &loginName) const = 0;
    virtual bool IsBlacklisted(const QString &loginName) const = 0;
    virtual bool IsStranger(const QString &loginName) const = 0;
    // The branches of the own server.
    virtual std::vector<ContactBranch> OwnBranches() const = 0;
    // The user's recent chat partners from the history, newest first.
    virtual QStringList RecentContacts() const { return {}; }
    // Details of users outside the organisation: each asked for with force, then the whole list in one name-list
    // batch.
    virtual void RequestUserInformation(const QStringList &loginNames) { (void)loginNames; }
    // The extended information of a user (company, duty, ...), asked for unless it came already.
    virtual void RequestUserExInformation(const QString &loginName) { (void)loginName; }
    // The domain prefix + "+" + the id of the server logged in to (empty before login).
    virtual QString ServerQualifier() const { return {}; }
    // How the server logged in to is named to the user (the company of users who give none); empty when unknown.
    virtual QString CurrentServerName() const { return {}; }
    // The user's personal-space news is seen (OnUserChanged follows).
    virtual void MarkSNSUpdateSeen(const QString &loginName) { (void)loginName; }
    // The users the own user has blacklisted, in list order.
    virtual QStringList BlacklistLogins() const { return {}; }
    // The personal-space page of a user (empty when the server gave no web address).
    virtual QString PersonalSpaceUrl(const QString &loginName) const
    {
        (void)loginName;
        return {};
    }

    // The organisation of another server (a branch server of the server list): its branches as last received, the
    // members fetched so far, and the two requests.
    virtual std::vector<ContactBranch> MoreBranches() const { return {}; }
    virtual QStringList MoreUserLogins() const { return {}; }
    virtual void SendGetMoreBranchList(const QString &server, uint32_t parentBranchId)
    {
        (void)server;
        (void)parentBranchId;
    }
    virtual void SendGetMoreUserList(const QString &branchIds, const QString &server)
    {
        (void)branchIds;
        (void)server;
    }

    // Requests of the own user about one contact. Each raises zam::Exception with a text for the user when it cannot
    // be sent (nobody logged in, already a friend, ...).
    virtual void DeleteFriend(const QString &loginName) { (void)loginName; }
    virtual void ChangeRemark(const QString &loginName, const QString &remark)
    {
        (void)loginName;
        (void)remark;
    }
    virtual void AddFriend(const QString &loginName, const QString &note)
    {
        (void)loginName;
        (void)note;
    }
    // Leaving and dissolving a team through the messaging server's team commands.
    virtual void QuitTeam(const QString &teamId) { (void)teamId; }
    virtual void DisbandTeam(const QString &teamId) { (void)teamId; }
    // The own user may send SMS to many recipients at once (both SMS permissions).
    virtual bool MaySendSMSToMany() const { return false; }
    // The user search of one server (the more-users page): the request, and the users of its answer so far, which
    // FindUser knows from then on.
    virtual void SendSearchUser(const QString &keyword, const QString &server)
    {
        (void)keyword;
        (void)server;
    }
    virtual QStringList SearchUserLogins() const { return {}; }

    // Events, on the main thread. The pages set them; one holder each.
    std::function<void()> OnUserListReady;                     // the friend list of a login is complete
    std::function<void(const QString &login)> OnUserChanged;   // state or details of one user
    std::function<void()> OnLoggedOut;                         // the connection went
    std::function<void()> OnMoreBranchList;                    // a branch list of another server is complete
    std::function<void()> OnMoreUserList;                      // members of its branches arrived
    std::function<void()> OnSearchUserResult;                  // an answer of the user search arrived
    std::function<void(const QString &login)> OnFriendRemoved; // the server took a friend off the list
    std::function<void()> OnBlacklists;                        // the blacklist of the login arrived
    std::function<void(const QString &login)> OnAddedBlacklist; // a user was put on the blacklist
    // Someone asks to become a friend; the answer to the own request (the friend is on the list when accepted).
    std::function<void(const QString &login, const QString &note)> OnAddFriendRequest;
    std::function<void(const QString &login, const QString &note, bool accepted)> OnAddFriendResponse;
    // A message, a file offer or an offline file went to or came from a contact (the latest contacts follow).
    std::function<void(const QString &login)> OnContactTalked;
};

} // namespace zam::app
