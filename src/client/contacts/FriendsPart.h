#pragma once

#include "base/Registration.h"
#include "client/contacts/SearchResultRecord.h"
#include "client/core/ZamtrelClient.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TUserDirectory;
class TZamtrelUser;
class IZamtrelChatHost;

// What the own user asks the server about other users and the own account: the paged and the incremental user
// search, friend requests and their answers, private remarks, the password, display name and signature.
class TZamtrelFriendsPart : public TZamtrelClientPart
{
public:
    TZamtrelFriendsPart(TZamtrelClient &client, TUserDirectory &users, IZamtrelChatHost &userHost);
    ~TZamtrelFriendsPart() override;

    // The keyword of the last incremental search sent.
    const QString &KeyWord() const { return m_keyWord; }
    // The users the incremental search found (duplicates kept, as the server sent them).
    const std::vector<std::unique_ptr<TZamtrelUser>> &SearchUserList() const { return m_searchUsers; }
    // Who asked to become the own user's friend during this run.
    const QStringList &FriendRequestList() const { return m_friendRequests; }

    // SearchType: 0 users online now, 1 by login name, 2 by display name; Sex 0 male, 1 female, 2 any.
    void SearchUsers(uint8_t SearchType, const QString &Keyword, const QString &Area, uint8_t Sex, uint32_t PageIndex,
                     bool Fuzzy);
    void SendSearchUser(const QString &Keyword, const QString &ServerID);
    void AddFriend(const QString &LoginName, const QString &Tag, bool Mutual);
    void SendAddFriend(const QString &LoginName, const QString &Tag, bool Mutual);
    void AnswerAddFriendRequest(const QString &LoginName, const QString &Tag, bool Accepted);
    void SendAnswerAddFriend(const QString &LoginName, const QString &Tag, bool Accepted);
    void ChangeRemark(const QString &LoginName, const QString &Remark);
    void ChangeRemarkTel(const QString &LoginName, const QString &RemarkTel);
    void ChangeRemarkMobile(const QString &LoginName, const QString &RemarkMobile);
    // Only the digests of the two passwords travel.
    void ChangePassword(const QString &OldPassword, const QString &NewPassword);
    void ChangeWatchword(const QString &DisplayName, const QString &Watchword);
    void RequestStrangerInfo(const QString &LoginName);
    void SendQueryUser(const QString &LoginName);

    // Frame handlers (payload only).
    void HandleSearchResult(const QByteArray &payload);
    void HandleSearchUser(const QByteArray &payload);
    void HandleAddFriendRequest(const QByteArray &payload);
    void HandleAddFriendResponse(const QByteArray &payload);
    void HandleRemark(const QByteArray &payload);
    void HandleChangePasswordResult(const QByteArray &payload);

    // The refusal sent to a blacklisted requester.
    static QString BlockedTag();

private:
    void send(const QByteArray &frame) { client.SendServerFrame(frame); }
    void sendRemarks(const QString &LoginName, int which, const QString &value);

    TUserDirectory &m_users;
    IZamtrelChatHost &m_userHost;
    QString m_keyWord;
    std::vector<std::unique_ptr<TZamtrelUser>> m_searchUsers;
    QStringList m_friendRequests;
    zam::Registrations m_frameHandlers;
};
