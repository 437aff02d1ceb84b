/*
 * Keeps the list of web panels, builds a tab for each shown one and logs in when a tab is opened.
 * OnGetWebTabs merges the server's records with the saved panels, saves the result and rebuilds
 * the tabs. ActivateTab lets the user pick among several accounts or goes on to OpenWebPanel,
 * which may ask for a first account; both paths end in OpenWebTab, which starts the login and
 * reports through loginDone. Tabs refer to panels by index, so m_panels, m_tabs and m_tabAccount
 * have to change together. Opening does nothing until m_ready is set.
 */
#include "app/web/WebPanelArea.h"

#include "app/services/UserNotices.h"
#include "app/web/WebAccountPasswords.h"
#include "app/web/WebAccountsDialog.h"
#include "app/web/WebLogin.h"
#include "base/Logging.h"
#include "client/contacts/AddressBookRecords.h"
#include "controls/web/WebBrowserWithUI.h"

#include <QCursor>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <map>

namespace zam::app::web {

namespace {
const QString kStoragePanel = QStringLiteral("网络存储");
const QString kBlankPage = QStringLiteral("<html><body></body></html>");
} // namespace

WebPanelPage::WebPanelPage(int panelIndex, QWidget *parent)
    : QWidget(parent)
    , m_panelIndex(panelIndex)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

// Each opening gets a new browser. Deleting the old one also ends its connections, so a late
// documentComplete of the earlier page cannot trigger a login in the new one.
TWebBrowserWithUI *WebPanelPage::NewBrowser()
{
    delete m_browser;
    delete m_loading;
    m_browser = new TWebBrowserWithUI(this);
    m_browser->SetUISettings([] {
        TEnhancedWebBrowserUI ui;
        ui.Enable3DBorder = false;
        return ui;
    }());
    layout()->addWidget(m_browser);
    // The text stays over the page until its first document is there.
    m_loading = new QLabel(QStringLiteral("页面加载中..."), this);
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setAutoFillBackground(true);
    // The label is placed by hand, outside the layout, so that it covers the browser instead of
    // sharing the space with it; resizeEvent keeps its size in step.
    m_loading->setGeometry(rect());
    m_loading->raise();
    m_loading->show();
    QLabel *loading = m_loading;
    connect(m_browser, &TWebBrowserWithUI::documentComplete, loading, [loading] { loading->deleteLater(); });
    return m_browser;
}

void WebPanelPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_loading)
        m_loading->setGeometry(rect());
}

WebPanelArea::WebPanelArea(IWebServices &services, IUserNotices &notices,
                           std::shared_ptr<zam::settings::SavedPasswordStore> store, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_notices(notices)
    , m_store(std::move(store))
{
}

// Pages that were placed in a window have a parent that deletes them; only those never placed are
// deleted here.
WebPanelArea::~WebPanelArea()
{
    delete m_mailBrowser;
    for (WebPanelTab &t : m_tabs)
        if (t.Page && !t.Page->parent())
            delete t.Page;
}

void WebPanelArea::LoadPanels()
{
    m_panels = m_services.LoadWebPanels();
    WebAccountPasswords passwords(m_store);
    if (passwords.FromFile(m_panels))
        SavePanels(); // clear passwords of an older file move into the keyring now
}

// The file gets the list ForFile returns, not m_panels directly, because the passwords are kept
// apart from the file. Changes to accounts have to be saved through this method.
void WebPanelArea::SavePanels()
{
    WebAccountPasswords passwords(m_store);
    m_services.SaveWebPanels(passwords.ForFile(m_panels));
}

// The server decides which panels exist, their order, name, address and fields; the saved panel
// with the same ID contributes the rest, such as its accounts and Show. A saved panel without a
// record is dropped by the save at the end. With A and B saved and records for B and C, the result
// is B with its accounts and a new, hidden C, unless C has MustShow.
void WebPanelArea::OnGetWebTabs(int, const std::vector<std::shared_ptr<TWebTabRecord>> &WebTabRecords)
{
    LoadPanels();
    std::map<QString, TWebPanel> old;
    for (TWebPanel &p : m_panels)
        old[p.ID] = std::move(p);
    m_panels.clear();
    for (const auto &record : WebTabRecords) {
        if (!record)
            continue;
        TWebPanel panel;
        auto found = old.find(record->ID);
        if (found != old.end()) {
            panel = std::move(found->second);
            // The entry has been moved from and must not be found again; a second record with the
            // same ID starts as a new panel.
            old.erase(found);
        } else {
            panel.UserIMLoginName = true;
            panel.UserIMPassword = true;
            panel.Show = false;
        }
        // MustShow turns Show on but its absence does not turn it off, so a panel once forced on
        // stays visible when a later record clears the flag.
        panel.MustShow = record->MustShow;
        if (panel.MustShow)
            panel.Show = true;
        panel.ID = record->ID;
        panel.Name = record->Name;
        panel.URL = record->URL;
        panel.PostFields = record->PostFields;
        panel.Unsaved = record->Extra;
        panel.Image = m_services.TabImageFile(*record);
        panel.NavigateType = NavigateTypeFromMethod(record->NavigateType);
        m_panels.push_back(std::move(panel));
    }
    SavePanels();
    CreateWebPanels();
}

// Changes m_panels in memory without saving. The tabs need no rebuild, since the accounts are read
// from the panel at each opening.
void WebPanelArea::AddAccountsFromServer(const QString &argOut)
{
    AddWebTabAcounts(m_panels, argOut);
}

namespace {
// A missing or unreadable image gives a null icon, which OnDownloadFile replaces once the file has
// arrived.
QIcon tabIcon(const QString &file)
{
    if (file.isEmpty() || !QFileInfo::exists(file))
        return {};
    const QPixmap pixmap(file);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
} // namespace

// Hidden panels get no tab, so tab and panel numbers differ: with panel 1 of 0 to 2 hidden, tab 1
// belongs to panel 2. Code that has a tab number must go through PanelIndex. Old pages are deleted
// later rather than at once, as a rebuild may happen while one of them is still handling an event.
void WebPanelArea::CreateWebPanels()
{
    for (WebPanelTab &t : m_tabs)
        if (t.Page)
            t.Page->deleteLater();
    m_tabs.clear();
    m_tabAccount.clear();
    for (int i = 0; i < int(m_panels.size()); ++i) {
        const TWebPanel &p = m_panels[size_t(i)];
        if (!p.Show && !p.MustShow)
            continue;
        // This happens on every rebuild, without waiting for the tab to be opened; the hidden
        // browser is reused. An incomplete template only skips this login, and the panel still
        // gets its normal tab.
        if (IsMailPanel(p) && p.MustShow) {
            // The mail panel logs in to the web mail in a browser of its own that is never shown.
            const QUrl mail = WebMailLoginUrl(
                m_services.WebMailLoginTemplate(), p.UserIMLoginName ? m_services.LoginName() : p.CustomLoginName,
                m_services.WebMailDomain(), p.UserIMPassword ? m_services.Password() : p.CustomPassword);
            if (mail.isValid()) {
                if (!m_mailBrowser)
                    m_mailBrowser = new TWebBrowserWithUI;
                m_mailBrowser->Navigate(mail);
            }
        }
        WebPanelTab tab;
        tab.Page = new WebPanelPage(i);
        tab.Caption = p.Name;
        tab.ImageFile = p.Image;
        tab.Icon = tabIcon(p.Image);
        m_tabs.push_back(tab);
        m_tabAccount.push_back(0);
    }
    emit tabsRebuilt();
}

// Several tabs may use the same image, so the search goes on after a match.
void WebPanelArea::OnDownloadFile(const QString &AFileName)
{
    for (int i = 0; i < int(m_tabs.size()); ++i) {
        WebPanelTab &t = m_tabs[size_t(i)];
        if (t.ImageFile.compare(AFileName, Qt::CaseInsensitive) != 0)
            continue;
        const QIcon icon = tabIcon(AFileName);
        if (icon.isNull())
            continue;
        t.Icon = icon;
        emit tabIconChanged(i);
    }
}

void WebPanelArea::ActivateTab(int tab, const QPoint &globalCursor)
{
    if (tab < 0 || tab >= int(m_tabs.size()) || !m_tabs[size_t(tab)].Page)
        return;
    const TWebPanel &panel = m_panels[size_t(m_tabs[size_t(tab)].Page->PanelIndex())];
    // The menu only makes sense when the choice has an effect; without placeholders the accounts
    // would all lead to the same page.
    if (panel.Accounts.size() > 1 && PanelNeedsAccount(panel)) {
        auto *picker = new QMenu;
        picker->setAttribute(Qt::WA_DeleteOnClose);
        picker->setTitle(QStringLiteral("请选择登录帐号"));
        for (int i = 0; i < int(panel.Accounts.size()); ++i) {
            const TWebTabAcount &a = panel.Accounts[size_t(i)];
            const QString text =
                a.Extra.isEmpty() ? a.AccountName : a.AccountName + QStringLiteral("  (") + a.Extra + QLatin1Char(')');
            QPointer<WebPanelArea> self(this);
            // popup returns at once, so the choice arrives later, when the tabs may have been
            // rebuilt. That is why only numbers are captured and OpenWebTab checks them again.
            picker->addAction(text, this, [self, tab, i] {
                if (self)
                    self->OpenWebTab(tab, i);
            });
        }
        picker->popup(globalCursor - QPoint(0, 20));
        return;
    }
    OpenWebPanel(tab);
}

std::optional<TWebTabAcount> WebPanelArea::askNewAccountDialog(const TWebPanel &panel)
{
    TAddWebTabForm editor(m_services.LoginName(), m_services.Password(), m_notices, true);
    // Centres the editor on the cursor: with a width of 400 it starts 200 to the left and 10
    // above.
    editor.move(QCursor::pos() - QPoint(editor.sizeHint().width() / 2, 10));
    if (editor.exec() != QDialog::Accepted)
        return std::nullopt;
    return TWebTabAcount{panel.ID.trimmed().toInt(), editor.edTitle->text().trimmed(), editor.AcountLoginName,
                         editor.AcountPassword, editor.edExplain->text().trimmed()};
}

// Account 0 is used unless the user dismisses the editor; then -1 makes AccountAt return none and
// the page opens without a login name. A panel without placeholders is opened without asking.
void WebPanelArea::OpenWebPanel(int tab)
{
    if (!m_ready || tab < 0 || tab >= int(m_tabs.size()) || !m_tabs[size_t(tab)].Page)
        return;
    const int index = m_tabs[size_t(tab)].Page->PanelIndex();
    int selected = 0;
    if (m_panels[size_t(index)].Accounts.empty() && PanelNeedsAccount(m_panels[size_t(index)])) {
        QPointer<WebPanelArea> self(this);
        const std::optional<TWebTabAcount> account =
            AskNewAccount ? AskNewAccount(m_panels[size_t(index)]) : askNewAccountDialog(m_panels[size_t(index)]);
        // The editor runs an event loop in which this object may be deleted or the panels
        // reloaded, so both are checked before members are used again.
        if (!self || index >= int(m_panels.size()))
            return;
        if (account) {
            m_panels[size_t(index)].Accounts.push_back(*account);
            SavePanels();
            SetWebTabAcounts();
        } else {
            selected = -1;
        }
    }
    OpenWebTab(tab, selected);
}

void WebPanelArea::OpenWebTab(int tab, int accountIndex)
{
    if (!m_ready || tab < 0 || tab >= int(m_tabs.size()) || !m_tabs[size_t(tab)].Page)
        return;
    WebPanelPage *page = m_tabs[size_t(tab)].Page;
    const int index = page->PanelIndex();
    // A copy, so the data stays valid if one of the calls below changes m_panels.
    const TWebPanel panel = m_panels[size_t(index)];
    // inPageLogin runs only after the page has loaded and finds the chosen account here.
    m_tabAccount[size_t(tab)] = accountIndex;
    m_services.ExecuteDBProcedure(QStringLiteral("Inc_Log_WebTabClickTimes"), panel.ID);
    const std::optional<LoginValues> account = AccountAt(panel, accountIndex);

    TWebBrowserWithUI *browser = page->NewBrowser();
    if (OpenInWebPane) {
        // The handler holds its own copy of the callback and so does not depend on this object.
        const auto open = OpenInWebPane;
        browser->OnNewWindow = [open](QObject *, const QUrl &url) { open(url); };
    }
    if (panel.Name == kStoragePanel) {
        // Not a web page: the panel's address names the storage program.
        browser->LoadOwnHtml(kBlankPage);
        if (StartStorageProgram)
            StartStorageProgram(panel.URL);
        // Reports false because no web login takes place, whatever the program does.
        emit loginDone(tab, false);
        return;
    }
    switch (LoginTypeOf(panel)) {
    case PanelLoginType::Get: {
        // The login page opens in the desktop browser and the tab stays blank. loginDone then
        // tells whether that browser was started, not whether the site accepted the login.
        browser->LoadOwnHtml(kBlankPage);
        const QUrl url = GetLoginUrl(panel, account);
        const bool opened = m_services.OpenInDesktopBrowser(url);
        emit loginDone(tab, opened);
        break;
    }
    case PanelLoginType::Post: {
        const QUrl url(panel.URL.trimmed());
        QPointer<WebPanelArea> self(this);
        // Connected before navigating so the first document cannot be missed. A true loginDone
        // means that a document arrived, not that the login was accepted.
        QObject::connect(
            browser, &TWebBrowserWithUI::documentComplete, this,
            [self, tab](bool) {
                if (self)
                    emit self->loginDone(tab, true);
            },
            Qt::SingleShotConnection);
        if (!browser->NavigatePost(url, PostLoginBody(panel, account)))
            emit loginDone(tab, false);
        break;
    }
    case PanelLoginType::InPage: {
        QPointer<WebPanelArea> self(this);
        QPointer<TWebBrowserWithUI> guarded(browser);
        // The login runs once, on the first page that loads; later navigation in the tab is the user's.
        QObject::connect(
            browser, &TWebBrowserWithUI::documentComplete, this,
            [self, guarded, tab](bool) {
                if (self && guarded)
                    self->inPageLogin(tab, guarded, guarded->url());
            },
            Qt::SingleShotConnection);
        if (!browser->Navigate(QUrl(panel.URL.trimmed())))
            emit loginDone(tab, false);
        break;
    }
    }
}

// Second half of the InPage login, called when the first document is complete. The tabs may have
// changed since OpenWebTab, so the tab number is checked and the panel looked up again.
void WebPanelArea::inPageLogin(int tab, TWebBrowserWithUI *browser, const QUrl &loaded)
{
    if (tab >= int(m_tabs.size()) || !m_tabs[size_t(tab)].Page)
        return;
    const TWebPanel &panel = m_panels[size_t(m_tabs[size_t(tab)].Page->PanelIndex())];
    // Scheme and port count as well: a redirect from http to https on the same host already
    // withholds the login.
    if (!SameOrigin(loaded, QUrl(panel.URL.trimmed()))) {
        // The panel's address sent us elsewhere: that site gets no login of ours.
        qCInfo(lcApp) << "web login withheld from a page of another origin:" << loaded.host();
        emit loginDone(tab, false);
        return;
    }
    const InPageLogin login = MakeInPageLogin(panel, AccountAt(panel, m_tabAccount[size_t(tab)]));
    QPointer<WebPanelArea> self(this);
    browser->RunWithArguments(InPageLoginScript(), QJsonArray{login.Fields, login.SubmitName},
                              [self, tab](const QVariant &v) {
                                  if (self)
                                      emit self->loginDone(tab, v.isValid() && v.toInt() >= 0);
                              });
}

// Sends the accounts of all panels at once, not just the changed one.
void WebPanelArea::SetWebTabAcounts()
{
    m_services.ExecuteDBProcedure(QStringLiteral("SetWebTabAcounts"), WebTabAcountsText(m_panels));
}

// The form edits its own list, so m_panels stays untouched on cancel. True is returned only when
// OK was pressed and the list did change; then the file is saved before the server gets the
// accounts.
bool WebPanelArea::EditAccounts(int panelIndex, QWidget *parent)
{
    if (panelIndex < 0 || panelIndex >= int(m_panels.size()))
        return false;
    QPointer<WebPanelArea> self(this);
    TWebTabAcountsForm form(m_panels[size_t(panelIndex)], m_services.LoginName(), m_services.Password(), m_notices,
                            parent);
    const bool ok = form.exec() == QDialog::Accepted;
    if (!self || !ok || !form.Changed() || panelIndex >= int(m_panels.size()))
        return false;
    m_panels[size_t(panelIndex)].Accounts = form.Accounts();
    SavePanels();
    SetWebTabAcounts();
    return true;
}

} // namespace zam::app::web
