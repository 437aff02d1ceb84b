#pragma once

// The web panels: tabs of the main window's work area (after its first three pages), each opening a web system and
// logging the user in with one of the panel's accounts: by address (opened in the desktop's browser), by a posted
// form (shown in the tab), or by filling the page's own login form. A form is filled only on a page of the panel
// address's own origin; a redirect elsewhere gets nothing.

#include "app/services/MainRecords.h"
#include "app/web/WebServices.h"
#include "controls/web/WebBrowserWithUI.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class TWebTabRecord;

namespace zam::settings {
class SavedPasswordStore;
}
namespace zam::app {
class IUserNotices;
}

namespace zam::app::web {

// The page of one web-panel tab. Its browser is made anew each time the tab opens.
class WebPanelPage : public QWidget
{
    Q_OBJECT

public:
    explicit WebPanelPage(int panelIndex, QWidget *parent = nullptr);
    int PanelIndex() const { return m_panelIndex; }
    TWebBrowserWithUI *Browser() const { return m_browser; }
    TWebBrowserWithUI *NewBrowser();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_panelIndex;
    QPointer<TWebBrowserWithUI> m_browser;
    QPointer<QLabel> m_loading;
};

struct WebPanelTab
{
    QPointer<WebPanelPage> Page;
    QString Caption;
    QIcon Icon; // null: the work area's standard web picture
    QString ImageFile;
};

class WebPanelArea : public QObject
{
    Q_OBJECT

public:
    WebPanelArea(IWebServices &services, IUserNotices &notices,
                 std::shared_ptr<zam::settings::SavedPasswordStore> store = {}, QObject *parent = nullptr);
    ~WebPanelArea() override;

    // The web-panel file: read (passwords from the keyring; clear ones moved there at once) and written.
    void LoadPanels();
    void SavePanels();
    std::vector<TWebPanel> &Panels() { return m_panels; }

    // Client events.
    void OnGetWebTabs(int ATabCount, const std::vector<std::shared_ptr<TWebTabRecord>> &WebTabRecords);
    void OnDownloadFile(const QString &AFileName);
    // The answer of "GetWebTabAcounts" (the server-procedure handler passes it on).
    void AddAccountsFromServer(const QString &argOut);

    // The tab pages, one for each shown panel, in panel order; rebuilt by CreateWebPanels (tabsRebuilt).
    void CreateWebPanels();
    const std::vector<WebPanelTab> &Tabs() const { return m_tabs; }
    // False while the friend list rebuilds the tabs; no panel opens then.
    void SetReady(bool ready) { m_ready = ready; }

    // The user picked tab (index into Tabs()). With several accounts a chooser pops up at cursor; else it opens.
    void ActivateTab(int tab, const QPoint &globalCursor);
    // Opens a tab: asks for an account when the panel needs one and has none.
    void OpenWebPanel(int tab);
    // Opens a tab's page with an account (-1: none).
    void OpenWebTab(int tab, int accountIndex);
    // Sends every account of every panel to the server.
    void SetWebTabAcounts();
    // The accounts dialog for a panel (from the options dialog's web-panel page); saves and sends when changed.
    bool EditAccounts(int panelIndex, QWidget *parent);

    // The hidden browser that logged in to the web mail (for tests).
    TWebBrowserWithUI *MailBrowser() const { return m_mailBrowser; }

    // Where pages of a panel that ask for a new window go (the multi-web pane); without it they open on the desktop.
    std::function<void(const QUrl &)> OpenInWebPane;
    // The network-storage panel's program (ServerEvents::StartStorageProgram).
    std::function<bool(const QString &fileName)> StartStorageProgram;
    // Asks for a first account of a panel; nullopt when cancelled. By default the account editor.
    std::function<std::optional<TWebTabAcount>(const TWebPanel &)> AskNewAccount;

signals:
    void tabsRebuilt();
    void tabIconChanged(int tab);
    // A login of a tab finished its part: filled is false when nothing was filled (a foreign page, no form).
    void loginDone(int tab, bool filled);

private:
    void inPageLogin(int tab, TWebBrowserWithUI *browser, const QUrl &loaded);
    std::optional<TWebTabAcount> askNewAccountDialog(const TWebPanel &panel);

    IWebServices &m_services;
    IUserNotices &m_notices;
    std::shared_ptr<zam::settings::SavedPasswordStore> m_store;
    std::vector<TWebPanel> m_panels;
    std::vector<WebPanelTab> m_tabs;
    std::vector<int> m_tabAccount;
    bool m_ready = true;
    QPointer<TWebBrowserWithUI> m_mailBrowser;
};

} // namespace zam::app::web
