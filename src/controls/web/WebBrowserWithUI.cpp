/*
 * Shows two kinds of page in one widget, HTML the program writes itself and outside web pages, and
 * decides for each navigation whether it loads here, becomes a program command, goes to the
 * desktop or is refused. The page object passes the engine's questions to the widget. The widget
 * answers from three pieces of state: whether the current page is our own, whether a load of our
 * HTML is pending, and which outside address was just asked for. The load methods therefore set
 * that state before they start the engine. Page scripts are switched off or on along with the kind
 * of page, while the program's own scripts run in a separate world and reach elements by id.
 */
#include "controls/web/WebBrowserWithUI.h"

#include "base/Logging.h"
#include "base/Paths.h"
#include "controls/web/LinkOpener.h"
#include "controls/web/SpareOwnPage.h"
#include "controls/web/ZamtrelUrlScheme.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QJsonDocument>
#include <QMimeData>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace zam {

namespace {

// Nothing is ever loaded from our command scheme: a click is caught before it loads, anything else is denied.
class DenyingSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

void installSchemeHandler(QWebEngineProfile *profile)
{
    // The default profile is shared by many views and each view's constructor comes through here,
    // so the handler is installed only once per profile. The profile is its parent and frees it.
    if (!profile->urlSchemeHandler(ZamtrelScheme))
        profile->installUrlSchemeHandler(ZamtrelScheme, new DenyingSchemeHandler(profile));
}

bool isWebScheme(const QUrl &url)
{
    // Only these two schemes count as web; mailto, file, data and a URL without a scheme all give
    // false.
    const QString s = url.scheme().toLower();
    return s == QLatin1String("http") || s == QLatin1String("https");
}

// The profile of the views that show only our own pages: in memory only, one for all of them, so that their pages
// share one renderer (see ConfigureWebEngineProcesses) without ever sharing it with an outside page.
QWebEngineProfile *ownPagesProfile()
{
    // Made on the first call, so the application object must exist by then: it becomes the parent
    // and frees the profile. A profile constructed without a storage name is off the record, and
    // the scheme handler is in place before any page can use it.
    static QWebEngineProfile *const profile = [] {
        auto *p = new QWebEngineProfile(QCoreApplication::instance());
        installSchemeHandler(p);
        return p;
    }();
    return profile;
}

// The JavaScript switch of the page settings governs the main world only, so scripts run in this
// world still work on our own pages, where it is off.
constexpr quint32 ScriptWorld = QWebEngineScript::ApplicationWorld;

QUrl ownPagesBase()
{
    // The closing slash makes the folder itself the base. With it "img/a.png" resolves inside the
    // asset folder; without it the folder's name would be taken for a file name and replaced,
    // giving a path beside the folder.
    return QUrl::fromLocalFile(paths::assetRoot() + QLatin1Char('/'));
}

} // namespace

// The page of the view: hands every navigation to its host and never opens a window of its own.
class HostedWebPage : public QWebEnginePage
{
public:
    // With a host the page is the host's child and the parent argument is ignored; parent counts
    // only for a page made aside, which has no host yet.
    HostedWebPage(QWebEngineProfile *profile, TWebBrowserWithUI *host, QObject *parent = nullptr)
        : QWebEnginePage(profile, host ? static_cast<QObject *>(host) : parent)
        , m_host(host)
    {
    }

    // A page written aside (TWebBrowserWithUI::NewOwnPageAside) joins the view that takes it.
    void SetHost(TWebBrowserWithUI *host)
    {
        // From here on navigations are answered by the host instead of by the rule for pages
        // without a view, and the view owns the page.
        m_host = host;
        setParent(host);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        // Aside from a view, a page takes nothing but the HTML it was given.
        if (!m_host)
            return isMainFrame && type != NavigationTypeLinkClicked &&
                   (url.scheme() == QLatin1String("data") || url.isLocalFile());
        // The type travels as an int because the widget's header only forward-declares
        // QWebEnginePage, so the nested enum cannot be named there.
        return m_host->acceptNavigation(url, int(type), isMainFrame);
    }

    QWebEnginePage *createWindow(WebWindowType) override
    {
        // Returning null tells the engine that no window is made.
        if (!m_host)
            return nullptr;
        // A page that only catches the address of the window to be, then goes away.
        auto *catcher = new LinkCatcher(profile(), m_host);
        // The engine loads the new window's address into the page returned here, which is how the
        // address becomes known. It shares this page's profile and belongs to the host.
        return catcher;
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int line,
                                  const QString &) override
    {
        qCDebug(lcUi) << "page script:" << line << message.left(300);
    }

private:
    class LinkCatcher : public QWebEnginePage
    {
    public:
        LinkCatcher(QWebEngineProfile *profile, TWebBrowserWithUI *host)
            : QWebEnginePage(profile, host)
            , m_host(host)
        {
        }

    protected:
        bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
        {
            // Only the first address counts. A further request that comes before the catcher is
            // gone is just declined, so one click is never handled twice.
            if (!m_done) {
                m_done = true;
                QPointer<TWebBrowserWithUI> host(m_host);
                m_host->openLinkFromNewWindow(url);
                deleteLater();
            }
            return false;
        }

    private:
        TWebBrowserWithUI *m_host;
        bool m_done = false;
    };

    // Null while the page is written aside and belongs to no view.
    TWebBrowserWithUI *m_host;
};

TWebBrowserWithUI::TWebBrowserWithUI(QWidget *parent, TPages pages)
    : QFrame(parent)
    , m_pages(pages)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWebEngineProfile *profile = pages == TPages::OwnOnly ? ownPagesProfile() : QWebEngineProfile::defaultProfile();
    installSchemeHandler(profile);
    m_view = new QWebEngineView(this);
    // A view of our own pages takes the page kept written aside when there is one: its renderer runs already.
    if (pages == TPages::OwnOnly) {
        // The caller owns what Take returns. When no spare is ready the page is null, the cast
        // below gives null as well, and the ordinary page is made further down.
        TSpareOwnPage::TTaken spare = TSpareOwnPage::Take();
        if (auto *page = dynamic_cast<HostedWebPage *>(spare.Page)) {
            page->SetHost(this);
            m_page = page;
            m_asideHtml = spare.Html;
        } else {
            delete spare.Page;
        }
    }
    if (!m_page)
        m_page = new HostedWebPage(profile, this);
    m_view->setPage(m_page);
    layout->addWidget(m_view);
    // A page taken from aside was configured when it was made; setting the same values again
    // changes nothing, and both ways end in the same state.
    configurePage(m_page);
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] { m_loading = true; });
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_loading = false;
        if (OnDocumentComplete)
            OnDocumentComplete(this, url(), ok);
        emit documentComplete(ok);
    });
    // Needs both the view and the page, so it comes after they are set up.
    SetUISettings(m_ui);
    // Files dropped on the view reach the program, never the page: the engine would load them as a navigation.
    m_view->installEventFilter(this);
    // Covers the widgets the view has by now; those added later are caught by ChildAdded in
    // eventFilter.
    for (QWidget *child : m_view->findChildren<QWidget *>())
        child->installEventFilter(this);
}

QStringList TWebBrowserWithUI::droppedFiles(const QMimeData *data)
{
    // Keeps only local files: a drop of one file and one web link gives a list of one path, and a
    // drop of links alone gives an empty list, which eventFilter does not treat as a file drop.
    QStringList out;
    if (!data || !data->hasUrls())
        return out;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            out << url.toLocalFile();
    return out;
}

bool TWebBrowserWithUI::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        // The engine puts its drawing widget into the view once the first page renders; it gets the drops then.
        if (watched == m_view)
            if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
                child->installEventFilter(this);
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so this cast holds for both events.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!OnDropFiles || !m_ui.EnableDrops || droppedFiles(drag->mimeData()).isEmpty())
            break;
        // Copy is set explicitly because a source that is told "move" may remove its files after
        // the drop.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList files = droppedFiles(drop->mimeData());
        if (!OnDropFiles || !m_ui.EnableDrops || files.isEmpty())
            break;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        OnDropFiles(this, files);
        // True ends the event here, so the engine's widget never sees the drop.
        return true;
    }
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

TWebBrowserWithUI::~TWebBrowserWithUI()
{
    // The page goes before the view that shows it.
    m_view->setPage(nullptr);
    // As a child the page would otherwise be deleted by the base class, after this class's members
    // and callbacks are gone, while its signals and navigation questions still lead to them.
    delete m_page;
}

QWebEnginePage *TWebBrowserWithUI::WebPage() const
{
    // The conversion to the base class needs the full definition of HostedWebPage, which exists
    // only in this source file.
    return m_page;
}

void TWebBrowserWithUI::SetUISettings(const TEnhancedWebBrowserUI &settings)
{
    // Kept as well as applied, because eventFilter reads EnableDrops from it at each drag and
    // drop.
    m_ui = settings;
    m_view->setContextMenuPolicy(settings.EnableContextMenu ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, settings.EnableScrollBars);
    setFrameStyle(settings.Enable3DBorder ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
    m_view->setAcceptDrops(settings.EnableDrops);
}

void TWebBrowserWithUI::configurePage(QWebEnginePage *page)
{
    QWebEngineSettings *s = page->settings();
    // Our pages never open windows, reach the clipboard or run plug-ins by themselves.
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // Scripts start switched off; acceptNavigation turns them on only when it lets an outside page
    // in.
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
}

QWebEnginePage *TWebBrowserWithUI::NewOwnPageAside(const QString &html, QObject *parent)
{
    // Without a host the page accepts only the data or local file load that setHtml causes. It is
    // configured before that load so that scripts are off from the start. Writing is asynchronous:
    // the page is usable once loadFinished reports success.
    auto *page = new HostedWebPage(ownPagesProfile(), nullptr, parent);
    configurePage(page);
    page->setHtml(html, ownPagesBase());
    return page;
}

void TWebBrowserWithUI::setScripts(bool enabled)
{
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, enabled);
}

void TWebBrowserWithUI::LoadOwnHtml(const QString &html, const QUrl &baseUrl)
{
    const QUrl base = baseUrl.isValid() ? baseUrl : ownPagesBase();
    // The page taken from aside holds this very document: it is complete as soon as the caller hears of it.
    const bool written = !m_asideHtml.isNull() && base == ownPagesBase() && html == m_asideHtml;
    // Cleared whether it matched or not: after the first load the page no longer surely holds that
    // document, so a later call with the same HTML must write it again.
    m_asideHtml = QString();
    if (written) {
        m_ownPage = true;
        setScripts(false);
        // No load starts, so the engine sends no loadFinished, and completion is reported from
        // here. It is queued so that the caller hears of it after this call has returned, as with
        // a real load; if the view is destroyed first, the queued call is dropped.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (OnDocumentComplete)
                    OnDocumentComplete(this, url(), true);
                emit documentComplete(true);
            },
            Qt::QueuedConnection);
        return;
    }
    // Set before setHtml, because acceptNavigation recognises the resulting navigation by this
    // flag.
    m_ownLoadPending = true;
    m_ownPage = true;
    setScripts(false);
    m_page->setHtml(html, base);
}

bool TWebBrowserWithUI::Navigate(const QUrl &url)
{
    // The host check refuses addresses that have a web scheme but name no server. A view of own
    // pages only refuses every address.
    if (!isWebScheme(url) || url.host().isEmpty() || m_pages == TPages::OwnOnly) {
        refuse(url);
        return false;
    }
    // Remembered before loading: while our own page is shown, acceptNavigation would otherwise
    // take this for a clicked link and send it to the desktop. True means the load was started,
    // not that it succeeded.
    m_expectedNavigation = url;
    m_page->load(url);
    return true;
}

bool TWebBrowserWithUI::NavigatePost(const QUrl &url, const QByteArray &formBody)
{
    if (!isWebScheme(url) || url.host().isEmpty() || m_pages == TPages::OwnOnly) {
        refuse(url);
        return false;
    }
    QWebEngineHttpRequest request(url, QWebEngineHttpRequest::Post);
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
    // The body is sent as given, so the caller must already have form-encoded it.
    request.setPostData(formBody);
    m_expectedNavigation = url;
    m_page->load(request);
    return true;
}

void TWebBrowserWithUI::refuse(const QUrl &url)
{
    // User info and query are left out of the log since they can carry passwords or session data;
    // the handler below gets the whole URL.
    qCInfo(lcUi) << "navigation refused:" << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery).left(200);
    if (OnLinkRefused)
        OnLinkRefused(this, url);
}

bool TWebBrowserWithUI::acceptNavigation(const QUrl &url, int type, bool isMainFrame)
{
    qCDebug(lcUi) << "navigation" << url.toString(QUrl::RemoveUserInfo).left(200) << type << isMainFrame << m_ownPage;
    // Command links count only as a click in the main frame of a page we wrote.
    if (IsZamtrelCommandUrl(url)) {
        // A command is refused when it comes from a frame, from an outside page, while our next
        // HTML is still on its way, or from anything but a click, such as a redirect. An accepted
        // command with no OnCommand handler is silently dropped.
        if (isMainFrame && m_ownPage && !m_ownLoadPending && type == QWebEnginePage::NavigationTypeLinkClicked) {
            if (OnCommand)
                OnCommand(this, ZamtrelCommand(url));
        } else {
            refuse(url);
        }
        return false;
    }
    if (!isMainFrame)
        return true; // frames inside a page follow the page's own rules

    // Our own HTML arrives as the data of setHtml.
    if (m_ownLoadPending && (url.scheme() == QLatin1String("data") || url.isLocalFile())) {
        // The flag serves one navigation; a later data or file address goes through the ordinary
        // checks below.
        m_ownLoadPending = false;
        m_ownPage = true;
        setScripts(false);
        return true;
    }

    bool cancel = false;
    if (OnBeforeNavigate2)
        OnBeforeNavigate2(this, url, cancel);
    if (cancel)
        return false;

    // Tells our own Navigate from a link in the page. With our page shown, Navigate to an address
    // matches here and replaces the page; a click on a link to that same address later finds
    // nothing expected and opens on the desktop.
    const bool expected = m_expectedNavigation.isValid() && url == m_expectedNavigation;
    m_expectedNavigation = QUrl();
    if (m_ownPage && !expected) {
        // Nothing but our own loads replaces our page: links open on the desktop.
        if (!OpenLink(url))
            refuse(url);
        return false;
    }
    if (isWebScheme(url)) {
        // The outside page takes over, so a data address it navigates to must not pass for our
        // HTML. With m_ownPage false, its further links and redirects within http and https load
        // here.
        m_ownLoadPending = false;
        m_ownPage = false;
        setScripts(true);
        return true;
    }
    if (!OpenLink(url)) // mailto opens on the desktop; the rest is refused
        refuse(url);
    return false;
}

void TWebBrowserWithUI::openLinkFromNewWindow(const QUrl &url)
{
    // Commands count only as plain clicks, so one aimed at a new window is refused even from our
    // own page.
    if (IsZamtrelCommandUrl(url)) {
        refuse(url);
        return;
    }
    // A handler takes web addresses without OnBeforeNavigate2 being asked. Other addresses, such
    // as mailto, go on below, where nothing loads in this view: they open on the desktop or are
    // refused.
    if (OnNewWindow && isWebScheme(url)) {
        OnNewWindow(this, url);
        return;
    }
    bool cancel = false;
    if (OnBeforeNavigate2)
        OnBeforeNavigate2(this, url, cancel);
    if (!cancel && !OpenLink(url))
        refuse(url);
}

void TWebBrowserWithUI::runJavaScript(const QString &script)
{
    m_page->runJavaScript(script, ScriptWorld);
}

QUrl TWebBrowserWithUI::url() const
{
    return m_page->url();
}

QString TWebBrowserWithUI::title() const
{
    return m_page->title();
}

// The body "return args[0];" with the array ["a"] becomes (function(args){try{return
// args[0];}catch(e){return undefined;}})(["a"]); so an exception in the body looks like a missing
// result. The body itself is code and must come from the program; it must not end in a line
// comment, which would swallow the catch part.
void TWebBrowserWithUI::RunWithArguments(const QString &functionBody, const QJsonArray &args, ResultCallback callback)
{
    // The arguments travel as a JSON literal: data, never code.
    const QString script = QStringLiteral("(function(args){try{") + functionBody +
                           QStringLiteral("}catch(e){return undefined;}})(") +
                           QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)) + QStringLiteral(");");
    // The result arrives later, not before this method returns, so whatever the callback captures
    // must still be alive then.
    if (callback)
        m_page->runJavaScript(script, ScriptWorld, [callback](const QVariant &v) { callback(v); });
    else
        m_page->runJavaScript(script, ScriptWorld);
}

void TWebBrowserWithUI::ElementExists(const QString &id, std::function<void(bool)> callback)
{
    // A script that failed gives an invalid QVariant, which converts to false, the same as a
    // missing element.
    RunWithArguments(QStringLiteral("return document.getElementById(args[0]) !== null;"), QJsonArray{id},
                     [callback](const QVariant &v) { callback(v.toBool()); });
}

void TWebBrowserWithUI::GetElementText(const QString &id, ResultCallback callback)
{
    // An element without text gives an empty string, a missing one an invalid QVariant, so the
    // caller can tell them apart.
    RunWithArguments(QStringLiteral("var e=document.getElementById(args[0]); return e ? e.textContent : undefined;"),
                     QJsonArray{id}, std::move(callback));
}

void TWebBrowserWithUI::GetElementHtml(const QString &id, ResultCallback callback)
{
    RunWithArguments(QStringLiteral("var e=document.getElementById(args[0]); return e ? e.innerHTML : undefined;"),
                     QJsonArray{id}, std::move(callback));
}

void TWebBrowserWithUI::GetElementAttribute(const QString &id, const QString &name, ResultCallback callback)
{
    // hasAttribute is asked first so that an attribute set to an empty string is reported as such
    // and an absent one as invalid.
    RunWithArguments(QStringLiteral("var e=document.getElementById(args[0]);"
                                    "return e && e.hasAttribute(args[1]) ? e.getAttribute(args[1]) : undefined;"),
                     QJsonArray{id, name}, std::move(callback));
}

void TWebBrowserWithUI::SetElementText(const QString &id, const QString &text)
{
    // Setting textContent replaces all children of the element with one piece of text. A missing
    // id is silently ignored.
    RunWithArguments(QStringLiteral("var e=document.getElementById(args[0]); if (e) e.textContent = args[1];"),
                     QJsonArray{id, text});
}

void TWebBrowserWithUI::SetElementHtml(const QString &id, const QString &html)
{
    RunWithArguments(QStringLiteral("var e=document.getElementById(args[0]); if (e) e.innerHTML = args[1];"),
                     QJsonArray{id, html});
}

bool TWebBrowserWithUI::SetElementAttribute(const QString &id, const QString &name, const QString &value)
{
    // HTML attribute names ignore case, so "OnClick" is refused like "onclick", and surrounding
    // blanks do not hide the prefix. Every name starting with "on" is refused, whether or not it
    // is a real event.
    if (name.trimmed().startsWith(QLatin1String("on"), Qt::CaseInsensitive)) {
        qCWarning(lcUi) << "event-handler attribute refused:" << name;
        return false;
    }
    RunWithArguments(QStringLiteral("var e=document.getElementById(args[0]); if (e) e.setAttribute(args[1], args[2]);"),
                     QJsonArray{id, name, value});
    // True means the script was sent; it does not tell whether the element exists.
    return true;
}

void TWebBrowserWithUI::SetElementVisible(const QString &id, bool visible)
{
    // An empty display value removes the inline setting and lets the style sheet decide, so an
    // element laid out as flex returns as flex. One that the style sheet itself hides stays
    // hidden.
    RunWithArguments(
        QStringLiteral("var e=document.getElementById(args[0]); if (e) e.style.display = args[1] ? '' : 'none';"),
        QJsonArray{id, visible});
}

} // namespace zam
