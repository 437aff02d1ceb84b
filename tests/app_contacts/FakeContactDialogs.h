#pragma once

// The one test stand-in for the dialogs the contact pages open: records each as the login (cards) or "login:note"
// (friend requests), and hands a request on to `answerRequest` when a test gives the window that answers it.

#include "app/contacts/ContactDialogs.h"

#include <QStringList>

#include <functional>

namespace zam::test {

struct FakeContactDialogs : app::IContactDialogs
{
    void ShowUserInformation(const QString &login) override { information << login; }
    void ShowAddFriendRequest(const QString &login, const QString &note) override
    {
        requests << login + QLatin1Char(':') + note;
        if (answerRequest)
            answerRequest(login, note);
    }
    QStringList information;
    QStringList requests;
    std::function<void(const QString &login, const QString &note)> answerRequest;
};

} // namespace zam::test
