#pragma once

// The main window's commands, its signature editor and its answers to sleep and to the end of the desktop session,
// as the program runs them: the main menu and the tray menu filled with the commands, the windows behind them given
// by the program, the signature sent through the client, logind watched on the system bus.

#include "app/shell/MainActions.h"
#include "app/shell/SessionWatch.h"
#include "app/shell/SignatureEditor.h"

#include <memory>

class TZamtrelClient;
class TZamtrelProtocolParts;

namespace zam::app {

class ShellClientAdapter;
class TMainForm;

class MainActionsAssembly
{
public:
    // windows holds the windows' openers; the desktop, the folders and the web site are filled in here.
    MainActionsAssembly(TMainForm &mainForm, TZamtrelClient &client, TZamtrelProtocolParts &parts,
                        ShellClientAdapter &shell, IUserNotices &notices, MainActionHooks windows);
    ~MainActionsAssembly();

    TMainActions &Actions() { return *m_actions; }
    TSignatureEditor *SignatureEditor() const { return m_signature; }
    TSessionWatch &SessionWatch() { return *m_session; }

private:
    std::unique_ptr<TMainActions> m_actions;
    TSignatureEditor *m_signature = nullptr;
    std::unique_ptr<TSessionWatch> m_session;
};

} // namespace zam::app
