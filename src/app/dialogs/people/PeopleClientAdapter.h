#pragma once

// The people windows over the real protocol client: friend requests through its friends part, the friend list from
// its user directory, join-team requests through the group service when the program has one.

#include "app/dialogs/people/PeopleServices.h"

class TZamtrelClient;

namespace zam::app {

class PeopleClientAdapter : public IPeopleClient
{
public:
    explicit PeopleClientAdapter(TZamtrelClient &client);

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
};

} // namespace zam::app
