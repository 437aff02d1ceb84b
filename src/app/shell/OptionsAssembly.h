#pragma once

// The options dialog, the change-password window, the about box and the QR code window as the program runs them:
// their store over the client and the shared options, the client's answers routed to them, the main window as their
// owner and look.

#include "app/dialogs/options/OptionsWindows.h"
#include "app/shell/OptionsStoreAdapter.h"
#include "base/Registration.h"

#include <memory>

class TZamtrelClient;
class TZamtrelProtocolParts;

namespace zam::app {

class IUserNotices;
class TClientEvents;
class TMainForm;
class TOptionsStore;

class OptionsAssembly
{
public:
    OptionsAssembly(TZamtrelClient &client, TZamtrelProtocolParts &parts, TOptionsStore &store, IUserNotices &notices,
                    TClientEvents &events, TMainForm &mainForm, const QString &title);
    ~OptionsAssembly();

    options::TOptionsWindows &Windows() { return *m_windows; }
    OptionsStoreAdapter &Store() { return *m_store; }

private:
    class PasswordClient;
    std::unique_ptr<PasswordClient> m_password;
    std::unique_ptr<OptionsStoreAdapter> m_store;
    std::unique_ptr<options::TOptionsWindows> m_windows;
    zam::Registrations m_events;
};

} // namespace zam::app
