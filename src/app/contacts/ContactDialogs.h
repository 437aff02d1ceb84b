#pragma once

// The dialogs the contact pages open: the user's information card and the answer to a friend request. The assembly
// gives the people windows behind them; NoContactDialogs stands in where there are none; tests record them with
// tests/app_contacts/FakeContactDialogs.h.

#include <QString>

namespace zam::app {

class IContactDialogs
{
public:
    virtual ~IContactDialogs() = default;
    virtual void ShowUserInformation(const QString &loginName) = 0;
    // A friend request that arrived, with its note: the window that answers it.
    virtual void ShowAddFriendRequest(const QString &loginName, const QString &note) = 0;
};

// Opens nothing.
class NoContactDialogs : public IContactDialogs
{
public:
    void ShowUserInformation(const QString &) override {}
    void ShowAddFriendRequest(const QString &, const QString &) override {}
};

} // namespace zam::app
