#pragma once

// What the people windows (friend and join-team requests) use of the client and the group service. Every call
// raises zam::Exception (or another std::exception) with a text for the user when it cannot be made.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

namespace zam::app {

class IPeopleClient
{
public:
    virtual ~IPeopleClient() = default;
    // A friend request with its note; mutual answers a request of the other user (no request window on that side).
    virtual void AddFriend(const QString &loginName, const QString &note, bool mutual) = 0;
    virtual void AnswerAddFriendRequest(const QString &loginName, const QString &reason, bool accepted) = 0;
    virtual bool IsFriend(const QString &loginName) const = 0;
    // Join-team requests and their answers (result 0 accepted, 1 refused) go through the group service.
    virtual void SendWebGroupApply(const QString &teamId, const QString &note) = 0;
    virtual void SendWebGroupApplyReply(const QString &teamId, const QString &loginName, int result,
                                        const QString &reason) = 0;
};

// One user as the information window shows it.
struct UserInformation
{
    QString LoginName, Caption, Signature, Remark, RemarkTel, RemarkMobile;
    int Sex = 2;
    int LoginState = 0;
    QString Company, Branch, Duty, Tel, Mobile, ShortMobile, Email, OfficeID, Address;
    QString HeadImageFile;
};

enum class UserRelation { Friend = 0, Stranger = 1, Blacklisted = 2, Own = 3 };

class IUserInformationClient
{
public:
    virtual ~IUserInformationClient() = default;
    virtual UserRelation Relation(const QString &loginName) const = 0;
    // The user from the friend list, the blacklist or the strangers; false while the client has none.
    virtual bool FindUser(const QString &loginName, UserInformation &user) const = 0;
    // Asks the server; does nothing while logged out.
    virtual void RequestUserInformation(const QString &loginName) = 0;
    // Raises "必须先登录" while logged out.
    virtual void RequestUserExInformation(const QString &loginName) = 0;
    virtual void ChangeRemark(const QString &loginName, const QString &text) = 0;
    virtual void ChangeRemarkTel(const QString &loginName, const QString &text) = 0;
    virtual void ChangeRemarkMobile(const QString &loginName, const QString &text) = 0;
    // Stand-ins for an empty company and branch.
    virtual QString CurrentServerName() const = 0;
    virtual QString UserBranchPath(const QString &loginName) const = 0;
    // The own user's information as edited in the window: the display name and signature, and the extended fields
    // (the fields the window does not show travel unchanged). Only what differs is sent; everyone else hears it from
    // the server. Raises "必须先登录" while logged out.
    virtual void SaveOwnInformation(const UserInformation &edited) = 0;
    // Starts the upload of the own head picture (a 96 x 96 JPEG file). Raises "必须先登录" while logged out.
    virtual void UploadHeadImage(const QString &jpegFile) = 0;
};

// One row of the paged user search.
struct SearchRow
{
    QString LoginName, DisplayName, Description;
    int LoginState = 0;
    int Sex = 2;
};

class ISearchClient
{
public:
    virtual ~ISearchClient() = default;
    // Type 0 online now, 1 by login name, 2 by display name; sex 0 male, 1 female, 2 any. Raises "必须先登录".
    virtual void SearchUsers(int type, const QString &keyword, const QString &area, int sex, int page, bool fuzzy) = 0;
    virtual void RequestServerList() = 0;
    virtual QString OwnServerID() const = 0;
    virtual QString OwnLogin() const = 0;
    // The search window takes the result and server-list events while it exists; empty functions give them back.
    virtual void ListenSearch(std::function<void(int records, int pages, int page, const QList<SearchRow> &)> result,
                              std::function<void(const QString &serverList)> serverList) = 0;
};

// Where the next window of a list opens: 20 pixels right of and below the last one, back at the screen's corner
// when it would leave the screen, centred when it is the first.
QPoint NextWindowPosition(const QRect *last, const QSize &size, const QRect &screen);

} // namespace zam::app
