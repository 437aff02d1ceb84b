/*
 * Joins the web area to the client, the main window and the user's files. ServicesImpl answers the
 * area's questions by reading client, contacts and options at each call, so a changed login shows
 * at once. Client events run the other way, through listeners made in the constructor. Tabs appear
 * only after Place has stored the window; panel lists that come earlier stay in the area until
 * then. m_panelTabs remembers which pages were put into the work area, and m_rebuilding keeps the
 * tab changes made by the code itself from opening a panel.
 */
#include "app/shell/WebAssembly.h"

#include "app/chat/TalkingFormAdvertisement.h"
#include "app/contacts/ContactPages.h"
#include "app/contacts/ContactsClient.h"
#include "app/services/ClientEvents.h"
#include "app/settings/FaceSettings.h"
#include "app/shell/SharedState.h"
#include "app/shell/ShellLogging.h"
#include "base/Paths.h"
#include "client/assembly/ProtocolParts.h"
#include "client/contacts/AddressBookRecords.h"
#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelLogin.h"
#include "client/core/ZamtrelRegistration.h"
#include "client/messages/NoticesPart.h"
#include "client/messages/ServerRequestsPart.h"
#include "client/org/OrgPart.h"
#include "client/settings/UserContext.h"
#include "gfx/VclColors.h"

#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSettings>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

namespace zam::app {

namespace {
const QString kPaneSheet = QStringLiteral("tsMultiWeb");
// The pane's tab of the portal's pages (the mail page): opened again in the first tab.
constexpr int kPortalTab = 999;
// The options dialog's page of the web panels.
constexpr int kWebPanelOptionsPage = 10;
} // namespace

// Holds references to everything but the program folder and the network manager, so the client,
// parts, state and contacts must outlive it. A failed read, save or server request is logged here
// and does not reach the web area as an exception.
class WebAssembly::ServicesImpl : public web::IWebServices
{
public:
    ServicesImpl(TZamtrelClient &client, TZamtrelProtocolParts &parts, TSharedState &state, IContactsClient &contacts,
                 QString programFolder, const Hooks &hooks)
        : m_client(client)
        , m_parts(parts)
        , m_state(state)
        , m_contacts(contacts)
        , m_programFolder(std::move(programFolder))
        , m_hooks(hooks)
    {
    }

    QString LoginName() const override { return m_client.OwnLoginName; }
    QString Password() const override
    {
        // A remembered password is only its digest: no web login gets it.
        const TZamtrelLogin &login = m_client.LoginPart();
        return login.PasswordIsDigest ? QString() : QString(login.Password);
    }
    QString BranchID() const override
    {
        // A login name the contacts don't know gives an empty branch rather than an error.
        ContactUser me;
        return m_contacts.FindUser(m_client.OwnLoginName, me) ? me.BranchID : QString();
    }
    QString WebServerAddress() const override
    {
        QString url = m_client.LoginPart().WebServerUrl.trimmed();
        while (url.endsWith(QLatin1Char('/')))
            url.chop(1);
        return url;
    }
    // The server list names each server by the id its login answer gives.
    QString LoggedInServerAddress() const override { return m_client.LoginPart().ServerID; }

    std::vector<TWebPanel> LoadWebPanels() override
    {
        try {
            // The full qualification is needed: inside the class the plain name finds this method
            // and hides the free function that does the reading.
            return zam::app::LoadWebPanels(m_state.Options().UserFolders(), m_client.OwnLoginName);
        } catch (const std::exception &e) {
            qCWarning(lcShell) << "web panels not read:" << e.what();
            return {};
        }
    }
    void SaveWebPanels(const std::vector<TWebPanel> &panels) override
    {
        try {
            zam::app::SaveWebPanels(m_state.Options().UserFolders(), panels, m_client.OwnLoginName);
        } catch (const std::exception &e) {
            qCWarning(lcShell) << "web panels not saved:" << e.what();
        }
    }

    void ExecuteDBProcedure(const QString &name, const QString &argIn) override
    {
        // Without a login the request is dropped, not kept for later; the caller gets no sign of
        // it.
        if (!m_client.Logined())
            return;
        try {
            m_parts.ServerRequests().ExecuteDBProcedure(name, argIn);
        } catch (const std::exception &e) {
            qCWarning(lcShell) << "server procedure" << name << "not asked:" << e.what();
        }
    }
    void SendGetMoreBranchList(const QString &serverAddress, int branchId) override
    {
        // The more-users page asks for the departments itself when it is given its server.
        ContactPages *pages = contactPages();
        // The comparison ignores case because the address may be written differently in the list
        // and on the page. With the page already on this server, asking here would request the
        // same departments twice.
        if (pages && pages->MoreUser().Server().compare(serverAddress, Qt::CaseInsensitive) == 0)
            return;
        if (!m_client.Logined())
            return;
        try {
            m_parts.Org().SendGetMoreBranchList(serverAddress, uint32_t(branchId));
        } catch (const std::exception &e) {
            qCWarning(lcShell) << "departments of" << serverAddress << "not asked:" << e.what();
        }
    }
    void ShowMoreUserServer(const QString &address, const QString &name) override
    {
        qCInfo(lcShell) << "more-users page shows the server" << address << name;
        if (ContactPages *pages = contactPages())
            pages->MoreUser().SetServer(address);
    }
    // The update area sends the online report when the server list comes.
    void StartOnlineReport() override {}
    void DownloadToFile(const QUrl &url, const QString &fileName, std::function<void(bool ok)> done) override
    {
        // The reply is its own context object, so the handler lives no longer than the reply. The
        // method returns at once; done is called later from the event loop, with false on a
        // network error as well as on a failed write.
        QNetworkReply *reply = m_net.get(QNetworkRequest(url));
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, fileName, done = std::move(done)] {
            reply->deleteLater();
            bool ok = reply->error() == QNetworkReply::NoError;
            if (ok) {
                QSaveFile out(fileName);
                // QSaveFile writes to a temporary file and puts it in place at commit, so a failed
                // write leaves an earlier file as it was. An empty answer writes 0 bytes, which
                // passes the test for >= 0 and counts as success.
                ok = out.open(QIODevice::WriteOnly) && out.write(reply->readAll()) >= 0 && out.commit();
            }
            if (done)
                done(ok);
        });
    }
    void WeatherDownloaded(const QString &fileName) override { qCInfo(lcShell) << "weather downloaded to" << fileName; }
    // The options area hears the automatic-reply event itself.
    void SetOfflineAutoResponse(bool, const QString &) override {}
    void RefreshChatAdvertisements() override { TTalkingFormAdvertisement::RefreshAll(); }
    void OpenWebPanelOptions() override
    {
        // The number equals kWebPanelOptionsPage, which the button beside the tabs uses; the two
        // must change together.
        if (m_hooks.showOptions)
            m_hooks.showOptions(10);
    }
    bool OpenInDesktopBrowser(const QUrl &url) override
    {
        // Links come from web pages, so only the two web schemes go on to the desktop; "file" or
        // "mailto", for example, return false and start nothing.
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return false;
        // Host and path only: the query, which can carry login data, stays out of the log.
        qCInfo(lcShell) << "opened in the desktop's browser:" << url.host() + url.path();
        return QDesktopServices::openUrl(url);
    }

    std::vector<web::BranchEntry> Branches() const override
    {
        std::vector<web::BranchEntry> out;
        for (const ContactBranch &b : m_contacts.OwnBranches())
            out.push_back({b.ID, b.Name, b.ParentID});
        return out;
    }
    std::vector<web::UserEntry> Users() const override
    {
        std::vector<web::UserEntry> out;
        for (const QString &login : m_contacts.UserLogins()) {
            ContactUser u;
            // A login that has no contact record is left out, so the result can be shorter than
            // the list of logins.
            if (m_contacts.FindUser(login, u))
                out.push_back({u.LoginName, u.Caption, u.BranchID});
        }
        return out;
    }

    QString ProgramFolder() const override { return m_programFolder; }
    QString TabImageFile(const TWebTabRecord &record) const override
    {
        // The picture's path depends on the user, so the context is made from the present login
        // name each time.
        return record.GetLocalFileName(TUserContext(m_client.OwnLoginName));
    }
    QString CacheFolder() const override { return m_state.Options().ReceiveFile.CacheDir; }
    int CacheDays() const override { return m_state.Options().ReceiveFile.CacheFileDays; }

    // The web mail is a customer's system: its login address and domain are settings of the installation.
    QString WebMailLoginTemplate() const override { return installation(QStringLiteral("WebMail/LoginTemplate")); }
    QString WebMailDomain() const override { return installation(QStringLiteral("WebMail/Domain")); }

    QStringList LoadAddressList(const QString &kind) override
    {
        // A kind that was never saved gives an empty list. The kind is the key within the
        // Addresses group: "x" is read from "Addresses/x".
        return addressFile().value(QStringLiteral("Addresses/") + kind).toStringList();
    }
    void SaveAddressList(const QString &kind, const QStringList &addresses) override
    {
        // The settings object is local: its destructor writes the file when the method returns, so
        // the next LoadAddressList, which opens the file afresh, finds the new list.
        QSettings file(addressFileName(), QSettings::IniFormat);
        file.setValue(QStringLiteral("Addresses/") + kind, addresses);
    }

private:
    ContactPages *contactPages() const
    {
        // The window is asked for at each call, since the services are made before it stands. Null
        // means no window or no contact pages yet, and callers must test for it.
        TMainForm *form = m_hooks.mainForm ? m_hooks.mainForm() : nullptr;
        return form ? form->Contacts() : nullptr;
    }
    static QString installation(const QString &key)
    {
        // A missing file or key gives an empty string. The file is opened again at each call, so
        // nothing is kept between calls.
        const QSettings file(paths::readablePath(QStringLiteral("VekConfig.ini")), QSettings::IniFormat);
        return file.value(key).toString().trimmed();
    }
    QString addressFileName() const
    {
        return QDir(TUserContext(m_client.OwnLoginName).UserPath()).filePath(QStringLiteral("WebAddresses.ini"));
    }
    // QSettings can't be copied or moved; returning it works because the object is built directly
    // in the caller's place.
    QSettings addressFile() const { return QSettings(addressFileName(), QSettings::IniFormat); }

    TZamtrelClient &m_client;
    TZamtrelProtocolParts &m_parts;
    TSharedState &m_state;
    IContactsClient &m_contacts;
    QString m_programFolder;
    // Refers to the hooks of the owning WebAssembly, which therefore must be declared before
    // m_services and so destroyed after it.
    const Hooks &m_hooks;
    QNetworkAccessManager m_net;
};

// The order of the members carries the construction: the services refer to m_hooks, and the area
// refers to the services. Passing the parameter hooks on instead of m_hooks would leave the
// services with a reference to an object that ends with the constructor.
WebAssembly::WebAssembly(TZamtrelClient &client, TZamtrelProtocolParts &parts, TClientEvents &events,
                         TSharedState &state, IContactsClient &contacts, IUserNotices &notices, QString programFolder,
                         Hooks hooks)
    : m_client(client)
    , m_hooks(std::move(hooks))
    , m_services(std::make_unique<ServicesImpl>(client, parts, state, contacts, std::move(programFolder), m_hooks))
    , m_area(std::make_unique<web::WebArea>(*m_services, notices))
{
    // The listeners below keep this plain pointer; it holds good because the destructor clears
    // m_events before m_area goes.
    web::WebArea *area = m_area.get();
    m_area->ShowPane = [this] {
        // The pane can be asked for before the window is placed or its page made; then nothing is
        // brought to the front.
        if (!m_form || !m_form->WorkAreaTabs() || !m_paneSheet)
            return;
        m_form->WorkAreaTabs()->setCurrentWidget(m_paneSheet);
        qCInfo(lcShell) << "web pane shows" << m_area->Pane()->PageCount() << "pages";
    };
    // The panels are both sender and context, so these connections end with them. The lambdas use
    // this, which owns the area.
    QObject::connect(&m_area->Panels(), &web::WebPanelArea::tabsRebuilt, &m_area->Panels(),
                     [this] { rebuildPanelTabs(); });
    QObject::connect(&m_area->Panels(), &web::WebPanelArea::tabIconChanged, &m_area->Panels(), [this](int tab) {
        QTabWidget *tabs = m_form ? m_form->WorkAreaTabs() : nullptr;
        const auto &panelTabs = m_area->Panels().Tabs();
        if (!tabs || tab < 0 || size_t(tab) >= panelTabs.size())
            return;
        // The signal gives the panel's place in Tabs(), not its place in the tab widget. With
        // three other tabs in front, panel 0 stands at 3; the page is what links the two. A panel
        // that has no tab gives -1 and is passed over.
        const int at = tabs->indexOf(panelTabs[size_t(tab)].Page);
        if (at >= 0)
            tabs->setTabIcon(at, panelTabs[size_t(tab)].Icon);
    });
    QObject::connect(&m_area->Panels(), &web::WebPanelArea::loginDone, &m_area->Panels(), [](int tab, bool filled) {
        qCInfo(lcShell) << "web panel" << tab << (filled ? "logged in" : "opened without a login");
    });

    m_events += events.Listen(&TZamtrelClientEvents::OnReceivedServerList,
                              [area](QObject *, const QString &list) { area->Server().OnReceivedServerList(list); });
    m_events += events.Listen(&TZamtrelClientEvents::OnGetDBProcedureResult,
                              [area](QObject *, const QString &name, const QString &argIn, const QString &argOut) {
                                  area->Server().OnGetDBProcedureResult(name, argIn, argOut);
                              });
    // The event carries no address, so the weather address is read from the registration part when
    // the event comes. Capturing a reference parameter by reference binds to the client itself, so
    // the lambda stays valid after the constructor returns.
    m_events += events.Listen(&TZamtrelClientEvents::OnGettedWebUrl, [area, &client](QObject *) {
        area->Server().OnGettedWebUrl(client.Registration().WeatherUrl);
    });
    m_events += events.Listen(&TZamtrelClientEvents::OnGetWebTabs,
                              [area](QObject *, int count, const std::vector<std::shared_ptr<TWebTabRecord>> &records) {
                                  // No panel opens while its tabs are made again.
                                  area->Panels().SetReady(false);
                                  area->Panels().OnGetWebTabs(count, records);
                                  area->Panels().SetReady(true);
                                  qCInfo(lcShell) << "web panels:" << area->Panels().Tabs().size();
                              });
    m_events += events.Listen(&TZamtrelClientEvents::OnDownloadFile,
                              [area](QObject *, const QString &file) { area->Panels().OnDownloadFile(file); });
    // Shared by the two listeners below, each with its own copy. It reads the notice fields at the
    // moment of the call, so a repeated call shows the latest values the notices part holds.
    const auto advertisement = [area, &parts] {
        const TZamtrelNoticesPart &n = parts.Notices();
        area->Advertisement()->OnReceivedAdversement(n.AdVisible1, n.AdUrl1, n.AdSize1);
    };
    m_events +=
        events.Listen(&TZamtrelClientEvents::OnReceivedAdversement, [advertisement](QObject *) { advertisement(); });
    // After each friend list: the advertisement again and the old partial-transfer files cleaned away.
    m_events += events.Listen(&TZamtrelClientEvents::OnGettedFriendList, [area, advertisement](QObject *) {
        advertisement();
        if (const int removed = area->Server().CleanCacheFolders())
            qCInfo(lcShell) << "old partial transfer files removed:" << removed;
    });
    // The login ended: its panels go.
    m_events += events.Listen(&TZamtrelClientEvents::OnLoginStateChanged, [this](QObject *) {
        // The event comes for a login as well; only the state without a login takes the tabs away.
        if (!m_client.Logined())
            removePanelTabs();
    });
}

// Events stop first, so that no listener reaches the area during the teardown. The tabs go next,
// while m_area still exists; if the main window is already gone, m_form is null and only the list
// is emptied.
WebAssembly::~WebAssembly()
{
    m_events.clear();
    removePanelTabs();
}

web::IWebServices &WebAssembly::Services()
{
    return *m_services;
}

TMainForm::Environment::WorkAreaPage WebAssembly::PanePage()
{
    return {kPaneSheet, QStringLiteral("网页"),
            [this](QWidget *parent) -> QWidget * {
                // ShowPane needs the sheet, not the pane, because the sheet is what it selects in
                // the tab widget. The pointer is empty until this function has run and becomes
                // null again when the sheet is destroyed.
                m_paneSheet = parent;
                web::MultiWebPane *pane = m_area->Pane();
                pane->setParent(parent);
                return pane;
            },
            [] { qCInfo(lcShell) << "web pane shown"; }};
}

// Meant for one call per window: each call connects the tab signals again and makes another corner
// button. The window is stored first because rebuildPanelTabs at the end finds the tab widget
// through it.
void WebAssembly::Place(TMainForm &form)
{
    m_form = &form;
    web::AdvertisementStrip *ad = m_area->Advertisement();
    ad->SetSkinColor(TColorToQColor(form.UIMainColor()));
    form.PlaceWorkAreaBar(ad);
    QObject::connect(ad, &web::AdvertisementStrip::shown, ad, [] { qCInfo(lcShell) << "advertisement shown"; });
    if (QTabWidget *tabs = form.WorkAreaTabs()) {
        QObject::connect(tabs, &QTabWidget::currentChanged, &m_area->Panels(), [this](int index) { tabChosen(index); });
        // The web panels' own button beside the tabs: the options dialog on its web-panel page. The button rests
        // while the dialog is open, so a second click opens no second dialog.
        auto *manage = new QToolButton(tabs);
        manage->setObjectName(QStringLiteral("WebPanelButton"));
        manage->setText(QStringLiteral("标签管理"));
        manage->setToolTip(QStringLiteral("标签管理"));
        manage->setAutoRaise(true);
        tabs->setCornerWidget(manage, Qt::TopRightCorner);
        // Where it stands, for the end-to-end runs: logged when the user changes tabs.
        QObject::connect(tabs, &QTabWidget::currentChanged, manage, [manage] {
            const QPoint at = manage->mapToGlobal(QPoint(0, 0));
            qCDebug(lcShell).noquote()
                << QStringLiteral("web-panel button at %1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(manage->width()).arg(manage->height());
        });
        QObject::connect(manage, &QToolButton::clicked, manage, [this, button = QPointer<QToolButton>(manage)] {
            if (!m_hooks.showOptions)
                return;
            button->setEnabled(false);
            qCInfo(lcShell) << "web-panel button: options on the web-panel page";
            m_hooks.showOptions(kWebPanelOptionsPage);
            // The window and its button may be destroyed while the options dialog is open, so the
            // button is looked at again before it is enabled.
            if (button)
                button->setEnabled(true);
        });
    }
    // Panels that came before the window stood had no tab widget to go to; they get their tabs
    // now.
    rebuildPanelTabs();
}

void WebAssembly::OpenInPane(const QUrl &url)
{
    // The pane comes to the front only if the page was opened; a refused address leaves the user
    // on the present tab.
    if (m_area->Pane()->OpenMultiWebTab(url, kPortalTab) && m_area->ShowPane)
        m_area->ShowPane();
}

// Works from the pages remembered in m_panelTabs and not from the area's present list, which may
// already hold other panels. removeTab leaves the pages themselves alive.
void WebAssembly::removePanelTabs()
{
    QTabWidget *tabs = m_form ? m_form->WorkAreaTabs() : nullptr;
    // Removing the current tab makes the widget choose another and emit currentChanged; without
    // the flag tabChosen would open a panel nobody clicked.
    m_rebuilding = true;
    for (const QPointer<QWidget> &page : m_panelTabs)
        if (tabs && page) {
            // The place is looked up for each page because every removal moves the later tabs:
            // with panels at 3 and 4, the second stands at 3 once the first is gone.
            const int at = tabs->indexOf(page);
            if (at >= 0)
                tabs->removeTab(at);
        }
    m_rebuilding = false;
    m_panelTabs.clear();
}

void WebAssembly::rebuildPanelTabs()
{
    removePanelTabs();
    QTabWidget *tabs = m_form ? m_form->WorkAreaTabs() : nullptr;
    if (!tabs)
        return;
    // Set only after removePanelTabs, which leaves the flag false. It is needed again here because
    // adding the first tab to an empty widget also emits currentChanged.
    m_rebuilding = true;
    const QIcon standard = tabs->style()->standardIcon(QStyle::SP_DriveNetIcon);
    for (const web::WebPanelTab &t : m_area->Panels().Tabs()) {
        // A panel without a page gets no tab but keeps its place in Tabs(), so tab positions and
        // panel numbers can differ even among the panels.
        if (!t.Page)
            continue;
        t.Page->setObjectName(QStringLiteral("tsWebPanel%1").arg(t.Page->PanelIndex()));
        tabs->addTab(t.Page, t.Icon.isNull() ? standard : t.Icon, t.Caption);
        m_panelTabs.emplace_back(t.Page);
    }
    m_rebuilding = false;
}

// Translates the chosen tab into a panel number by comparing pages. The index is -1 when no tab is
// left. A tab that belongs to no panel, such as the web pane, matches nothing and is ignored.
void WebAssembly::tabChosen(int index)
{
    QTabWidget *tabs = m_form ? m_form->WorkAreaTabs() : nullptr;
    if (m_rebuilding || !tabs || index < 0)
        return;
    QWidget *page = tabs->widget(index);
    const auto &panelTabs = m_area->Panels().Tabs();
    for (size_t i = 0; i < panelTabs.size(); ++i)
        if (panelTabs[i].Page == page) {
            qCInfo(lcShell).noquote() << "web panel opened:" << panelTabs[i].Caption;
            // The panel gets its place in Tabs(), not the tab index, together with the mouse
            // position at the moment of the choice.
            m_area->Panels().ActivateTab(int(i), QCursor::pos());
            return;
        }
}

} // namespace zam::app
