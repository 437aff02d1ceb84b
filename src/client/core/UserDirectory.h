#pragma once

#include "base/Registration.h"

#include "client/core/UserList.h"
#include "client/core/UserRef.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

class IZamtrelChatHost;
namespace zam {
class CommandIndex;
}

// The client's users: the friend, branch, address-book, black, stranger and temporary lists, the lookup of a login
// name across them, the friend list and blacklist frames and the presence frames.
class TUserDirectory : public IUserLookup
{
public:
    explicit TUserDirectory(IZamtrelChatHost &host);

    void RegisterHandlers(zam::CommandIndex &index);

    TZamtrelUserList FriendList;
    TZamtrelUserList BranchUserList;
    TZamtrelUserList AddrBookUserList;
    TZamtrelUserList Blacklist;
    TZamtrelUserList StrangerList;
    TZamtrelUserList TempUserList;

    // The user of a login name (the domain prefix added when the name has none); nil while not online.
    TZamtrelUser *GetUser(const QString &LoginName);
    // The user in the first list that holds the name, else a stranger or temporary user made for it.
    TZamtrelUser *FindUser(const QString &LoginName, bool AddAsStranger);
    TZamtrelUser *GetMyUser() const;
    // The user of that name in any list, temporary ones included; never makes one.
    TZamtrelUser *FindExisting(const QString &LoginName) const override;
    // The own user once the friend list is complete; nil before.
    TZamtrelUser *GetCurrentUser() const { return m_currentUser; }

    // Sends the own state when online; clears the automatic-state mark.
    void ChangeLoginState(uint8_t State, const QString &LeaveMessage);
    void SendChangeLoginState(uint8_t State, const QString &LeaveMessage);
    // Raises "必须先登录" unless online; removes the friend and tells the server.
    void DeleteFriend(const QString &LoginName);
    void SendDeleteFriend(const QString &LoginName);
    void SendRemoveFromBlacklist(const QString &LoginName);
    void SendGetBlacklists();

    uint8_t CurrentLoginState() const { return m_state; }
    const QString &CurrentLeaveMessage() const { return m_leaveMessage; }
    bool AutoStateChosen = false;
    bool AutoStateActive = false;

    // Frame handlers (payload only).
    void HandleFriendList(const QByteArray &payload);
    void HandleUserStateChanged(const QByteArray &payload);
    void HandleFriendRemoved(const QByteArray &payload);
    void HandleBlacklist(const QByteArray &payload);
    void HandleAddedBlacklist(const QByteArray &payload);
    void HandleRemovedBlacklist(const QByteArray &payload);

    // The friend list is complete and its event fired: the client sends its follow-up requests and starts the
    // housekeeping thread.
    std::function<void()> OnFriendListComplete;
    // A user went offline: the owner frees that user's peer-link boxes.
    std::function<void(TZamtrelUser *user)> OnUserOffline;

    // Everything of the connection goes: the friend, black, stranger and temporary lists are emptied and there is no
    // current user. Organisation members and address-book contacts stay: they are fetched on demand and views hold
    // them across a reconnection.
    void ClearConnection();
    // Every list emptied (the client goes away).
    void Clear();

    // A remark as it travels: the marker the sender appended at the end removed.
    static QString StripRemarkMarker(const QString &value);

private:
    zam::Registrations m_frameHandlers;
    void fireUserInformationReady(TZamtrelUser *user);
    void fireRemovedUser(const QString &loginName);
    void requestBasicInformation(const QString &loginName);
    // What the friend list reads from the user's folder once for all its users and frames, instead of once per user.
    struct UserFiles;
    // Reads one friend's 17 lines into a new user; nil when the entry is malformed.
    std::unique_ptr<TZamtrelUser> readFriend(const std::vector<QStringView> &lines, size_t first,
                                             const UserFiles &files);
    void friendListComplete();
    void saveStrangers();
    void loadStrangers();

    IZamtrelChatHost &m_host;
    // The users of the friend list being replaced, until the new list is complete.
    TZamtrelUserList m_previousFriends;
    // Branch ids and leave messages repeat across thousands of users: the friends of a list share one copy of each.
    QSet<QString> m_repeatedTexts;
    // The folder's files as the list's first frame found them, until the list is complete (an organisation comes in
    // a thousand frames and more).
    std::shared_ptr<const UserFiles> m_listFiles;
    // The frame being read: its text and views of its lines, the room kept for the next frame.
    QString m_frameText;
    std::vector<QStringView> m_frameLines;
    // How many frames the list took and how long reading them did (the debug log's figures for the start-up).
    int m_listFrames = 0;
    qint64 m_listBusyNs = 0;
    TZamtrelUser *m_currentUser = nullptr;
    uint8_t m_state = 0;
    QString m_leaveMessage;
};
