#pragma once

// The web side of the main window as the program runs it: the web area's services over the client, the shared
// options and the user's files; the multi-web pane as a page of the work area; the advertisement strip above the
// work area's bottom row; a tab of the work area for each web panel the server names; and the client's server list,
// procedure answers, weather address, web tabs, tab pictures and advertisement routed to the area.

#include "app/shell/MainForm.h"
#include "app/web/WebArea.h"
#include "base/Registration.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class TZamtrelClient;
class TZamtrelProtocolParts;

namespace zam::app {

class IContactsClient;
class TClientEvents;
class TSharedState;
class IUserNotices;

class WebAssembly
{
public:
    struct Hooks
    {
        // The main window once it stands; null before.
        std::function<TMainForm *()> mainForm;
        // The options dialog on a page.
        std::function<void(int page)> showOptions;
    };

    WebAssembly(TZamtrelClient &client, TZamtrelProtocolParts &parts, TClientEvents &events, TSharedState &state,
                IContactsClient &contacts, IUserNotices &notices, QString programFolder, Hooks hooks);
    ~WebAssembly();

    // The multi-web pane as a page of the work area (made with the main window).
    TMainForm::Environment::WorkAreaPage PanePage();
    // Once the main window stands: the advertisement strip, the web-panel tabs and the client's events.
    void Place(TMainForm &form);

    // Opens an address in a tab of the web pane and brings the pane to the front.
    void OpenInPane(const QUrl &url);
    web::WebArea &Area() { return *m_area; }
    web::IWebServices &Services();

private:
    class ServicesImpl;
    void rebuildPanelTabs();
    void removePanelTabs();
    void tabChosen(int index);

    TZamtrelClient &m_client;
    Hooks m_hooks;
    std::unique_ptr<ServicesImpl> m_services;
    std::unique_ptr<web::WebArea> m_area;
    QPointer<TMainForm> m_form;
    QPointer<QWidget> m_paneSheet;
    std::vector<QPointer<QWidget>> m_panelTabs;
    bool m_rebuilding = false;
    zam::Registrations m_events;
};

} // namespace zam::app
