/*
 * Converts web panels to the options page's tab copies and back, and installs the three hooks that
 * let the options store reach the panel area. Loading copies panels out, the accounts dialog works
 * on such a copy, and only saving writes to the area, after which the panel tabs are built again.
 */
#include "app/shell/OptionsWebTabs.h"

#include "app/shell/OptionsStoreAdapter.h"
#include "app/shell/ShellLogging.h"
#include "app/web/WebAccountsDialog.h"
#include "app/web/WebPanelArea.h"
#include "app/web/WebServices.h"

#include <QPointer>

namespace zam::app {

// Accounts are filled by position, so the order here must match both account structs and the two
// loops that copy them back.
options::WebTab WebTabOfPanel(const TWebPanel &panel)
{
    options::WebTab tab;
    tab.ID = panel.ID;
    tab.Name = panel.Name;
    tab.URL = panel.URL;
    tab.PostFields = panel.PostFields;
    tab.Image = panel.Image;
    tab.MustShow = panel.MustShow;
    tab.Show = panel.Show;
    tab.UserIMLoginName = panel.UserIMLoginName;
    tab.UserIMPassword = panel.UserIMPassword;
    for (const TWebTabAcount &a : panel.Accounts)
        tab.Accounts.push_back({a.ID, a.AccountName, a.LoginName, a.Password, a.Extra});
    return tab;
}

std::vector<TWebPanel> PanelsOfWebTabs(const std::vector<options::WebTab> &tabs, const std::vector<TWebPanel> &old)
{
    std::vector<TWebPanel> panels;
    for (const options::WebTab &tab : tabs) {
        TWebPanel p;
        // Matching goes by id, not position: with old panels 1, 2, 3 and tabs 3, 1 the result is
        // 3, 1 and panel 2 is gone. A tab with an unknown id starts from a default panel.
        for (const TWebPanel &o : old)
            if (o.ID == tab.ID) {
                p = o;
                break;
            }
        p.ID = tab.ID;
        p.Name = tab.Name;
        p.URL = tab.URL;
        p.PostFields = tab.PostFields;
        p.Image = tab.Image;
        p.MustShow = tab.MustShow;
        p.Show = tab.Show;
        p.UserIMLoginName = tab.UserIMLoginName;
        p.UserIMPassword = tab.UserIMPassword;
        // The panel copied from the old list brings its accounts along; without clearing them, two
        // saved accounts would be added to the two old ones and make four.
        p.Accounts.clear();
        for (const options::WebTabAccount &a : tab.Accounts)
            p.Accounts.push_back({a.ID, a.AccountName, a.LoginName, a.Password, a.Extra});
        panels.push_back(std::move(p));
    }
    return panels;
}

void ConnectOptionsWebTabs(OptionsStoreAdapter &store, web::WebPanelArea &panels, web::IWebServices &services,
                           IUserNotices &notices)
{
    OptionsStoreAdapter::Hooks hooks;
    // Reads the panels at each call, not when connecting. The lambdas hold references, so the
    // area, services and notices must live as long as the hooks.
    hooks.WebTabs = [&panels] {
        std::vector<options::WebTab> tabs;
        for (const TWebPanel &p : panels.Panels())
            tabs.push_back(WebTabOfPanel(p));
        return tabs;
    };
    hooks.SaveWebTabs = [&panels](const std::vector<options::WebTab> &tabs) {
        // The new list is complete before it replaces the old one it was built from. It must be in
        // place first, since the calls below are given no list.
        panels.Panels() = PanelsOfWebTabs(tabs, panels.Panels());
        panels.SetWebTabAcounts();
        panels.SavePanels();
        // No panel opens while its tab is being made again.
        panels.SetReady(false);
        panels.CreateWebPanels();
        panels.SetReady(true);
        qCInfo(lcShell) << "web panels saved from the options:" << panels.Panels().size();
    };
    // The dialog edits the page's copy; the panels change only when the page is saved.
    hooks.EditWebTabAccounts =
        [&panels, &services,
         &notices](QWidget *parent, const options::WebTab &tab) -> std::optional<std::vector<options::WebTabAccount>> {
        // One tab in gives one panel out, so front() is valid. The panel carries the page's
        // unsaved accounts.
        const TWebPanel panel = PanelsOfWebTabs({tab}, panels.Panels()).front();
        // On the heap: the options dialog that owns it may go while it is open.
        QPointer<web::TWebTabAcountsForm> form =
            new web::TWebTabAcountsForm(panel, services.LoginName(), services.Password(), notices, parent);
        const bool ok = form->exec() == QDialog::Accepted;
        // exec() runs its own event loop, in which the parent may be destroyed together with the
        // form. The QPointer is then null and the form must not be touched.
        if (!form)
            return std::nullopt;
        // Deletion waits for the event loop, so the form can still be read below.
        form->deleteLater();
        if (!ok || !form->Changed())
            return std::nullopt;
        std::vector<options::WebTabAccount> accounts;
        for (const TWebTabAcount &a : form->Accounts())
            accounts.push_back({a.ID, a.AccountName, a.LoginName, a.Password, a.Extra});
        return accounts;
    };
    store.SetWebTabHooks(std::move(hooks));
}

} // namespace zam::app
