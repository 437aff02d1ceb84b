#pragma once

// The people windows over the real protocol client: friend requests through its friends part, the friend list from
// its user directory, join-team requests through the group service when the program has one.

#include "app/dialogs/people/PeopleServices.h"
#include "base/Registration.h"

class TZamtrelClient;

namespace zam {
class TZamtrelContacterTreeView;
}

namespace zam::app {

class TClientEvents;

class PeopleClientAdapter : public IPeopleClient, public IUserInformationClient, public ISearchClient
{
public:
    PeopleClientAdapter(TZamtrelClient &client, TClientEvents &events);
    ~PeopleClientAdapter() override;

    // Listens to the client's user-information and server-list events on the event bridge (until Detach).
    void Attach();
    void Detach();
    // A user's basic or extended information or head picture arrived.
    std::function<void(const QString &login)> OnUserChanged;

    UserRelation Relation(const QString &loginName) const override;
    bool FindUser(const QString &loginName, UserInformation &user) const override;
    void RequestUserInformation(const QString &loginName) override;
    void RequestUserExInformation(const QString &loginName) override;
    void ChangeRemark(const QString &loginName, const QString &text) override;
    void ChangeRemarkTel(const QString &loginName, const QString &text) override;
    void ChangeRemarkMobile(const QString &loginName, const QString &text) override;
    QString CurrentServerName() const override { return serverName ? serverName() : QString(); }
    QString UserBranchPath(const QString &loginName) const override
    {
        return branchPath ? branchPath(loginName) : QString();
    }
    void SaveOwnInformation(const UserInformation &edited) override;
    void UploadHeadImage(const QString &jpegFile) override;
    void SearchUsers(int type, const QString &keyword, const QString &area, int sex, int page, bool fuzzy) override;
    void RequestServerList() override;
    QString OwnServerID() const override;
    QString OwnLogin() const override;
    void ListenSearch(std::function<void(int, int, int, const QList<SearchRow> &)> result,
                      std::function<void(const QString &)> serverList) override;

    std::function<QString()> serverName;
    std::function<QString(const QString &)> branchPath;

    // What the main window shows: the tree to find a user's departments in (the own organisation, or the other
    // server's while its page is shown), whether that page is shown, and the server chosen for it.
    struct ShellViews
    {
        std::function<const zam::TZamtrelContacterTreeView *()> tree;
        std::function<bool()> moreUsersShown;
        std::function<QString()> chosenServer;
    };
    // serverName and branchPath over these views and the last server list the client received.
    void ConnectShellLookups(ShellViews views);
    // The (id, name) pairs of the last server list; blank ids are dropped.
    QList<std::pair<QString, QString>> KnownServers() const;

    void AddFriend(const QString &loginName, const QString &note, bool mutual) override;
    void AnswerAddFriendRequest(const QString &loginName, const QString &reason, bool accepted) override;
    bool IsFriend(const QString &loginName) const override;
    void SendWebGroupApply(const QString &teamId, const QString &note) override;
    void SendWebGroupApplyReply(const QString &teamId, const QString &loginName, int result,
                                const QString &reason) override;

    // The group service's calls; without them a join-team request says the service is not there.
    std::function<void(const QString &teamId, const QString &note)> sendWebGroupApply;
    std::function<void(const QString &teamId, const QString &login, int result, const QString &reason)>
        sendWebGroupApplyReply;

private:
    TZamtrelClient &m_client;
    TClientEvents &m_events;
    QString m_serverList;
    // The search window's: the search answers borrowed (only the window hears them), the server list heard beside
    // the others.
    zam::Registration m_searchBorrow, m_searchServerList;
    zam::Registrations m_attached; // last: they go first
};

} // namespace zam::app
