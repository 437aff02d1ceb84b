#pragma once

// The registration dialog as the program runs it: opened modally from the login panel, the client's three
// registration events routed to it while it lives, the client's registration cancelled when it ends without OK.

#include "app/dialogs/register/RegistrationClientAdapter.h"

#include <functional>

class QWidget;
class TZamtrelClient;

namespace zam::app {

class IUserNotices;
class TClientEvents;
class TRegForm;

// The download dialog of a newer client: the installer goes into the user's Downloads folder, which is opened in the
// desktop's file manager when it is there.
void ShowAutoUpdateDownload(const QString &url, IUserNotices &notices);

class RegistrationAssembly : public IRegistrationServices
{
public:
    RegistrationAssembly(TZamtrelClient &client, TClientEvents &events, IUserNotices &notices,
                         std::function<void()> refreshLoginState, std::function<QWidget *()> owner);

    // Shows the dialog modally unless it is open already; returns when it ends.
    void ShowRegistration();
    TRegForm *Form() const;
    // Tests: runs in place of waiting for the dialog's end (the dialog is open and its events routed).
    std::function<void(TRegForm &)> TestHook;

    // IRegistrationServices
    void ShowAutoUpdate(const QString &url) override;
    void OpenWebPage(const QString &url) override;
    void RefreshLoginState() override;

private:
    TClientEvents &m_events;
    IUserNotices &m_notices;
    RegistrationClientAdapter m_client;
    std::function<void()> m_refresh;
    std::function<QWidget *()> m_owner;
    TRegForm *m_form = nullptr;
};

} // namespace zam::app
