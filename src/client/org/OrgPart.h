#pragma once

#include "base/Registration.h"
#include "client/core/ZamtrelClient.h"
#include "client/org/BranchList.h"
#include "client/protocol/PagedList.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class TUserDirectory;
class TZamtrelUser;
class IZamtrelChatHost;

// The organisation: the branch lists the server sends (the whole tree, a second tree, the user's own branches) and
// the members of branches, which go into the users' friend and branch-member lists. The main window asks for
// sub-branches and members lazily when a branch is opened.
class TZamtrelOrgPart : public TZamtrelClientPart
{
public:
    TZamtrelOrgPart(TZamtrelClient &client, TUserDirectory &users, IZamtrelChatHost &userHost);

    TZamtrelBranchList BranchList;
    TZamtrelBranchList BranchList2;
    TZamtrelBranchList UserBranchList;

    // Sub-branches of a branch (0: the top) from the server of that server-list entry.
    void SendGetMoreBranchList(const QString &ServerID, uint32_t ParentBranchID);
    // Members of one branch or several (ids joined with commas).
    void SendGetMoreUserList(const QString &BranchIDs, const QString &ServerID);
    // The user's own branches (enterprise mode, after login).
    void SendGetUserBranches();

    // A member's head image is named but not in the user's folder: the user-information part fetches it.
    std::function<void(const QString &loginName)> OnHeadImageMissing;

    // Frame handlers (payload only).
    void HandleBranchList(const QByteArray &payload, bool secondTree);
    void HandleUserBranches(const QByteArray &payload);
    void HandleFriendMembers(const QByteArray &payload);
    void HandleBranchMembers(const QByteArray &payload);
    void HandleUsersBranch(const QByteArray &payload);

private:
    void sendFrame(const QByteArray &frame);
    template <typename Event> void fire(const Event &event);
    // One member of a friend-style member list; nil (and the rest of the frame abandoned) when a line is missing or
    // a number is not one.
    std::unique_ptr<TZamtrelUser> readFriendMember(zam::LineCursor &lines, bool &ok);
    std::unique_ptr<TZamtrelUser> readBranchMember(const std::vector<QStringView> &lines, size_t at);
    void checkHeadImage(TZamtrelUser *user);

    TUserDirectory &m_users;
    IZamtrelChatHost &m_userHost;
    // The member list frame being read; its buffers serve every frame of the list.
    zam::PagedListText m_memberPage;
    zam::Registrations m_frameHandlers;
};
