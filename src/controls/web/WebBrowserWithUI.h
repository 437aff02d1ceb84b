#pragma once

#include "controls/util/HtmlView.h"

#include <QFrame>
#include <QJsonArray>
#include <QUrl>
#include <QVariant>

#include <functional>

class QMimeData;
class QWebEnginePage;
class QWebEngineView;

namespace zam {

class HostedWebPage;

// What the program decides about a view's look and input.
struct TEnhancedWebBrowserUI
{
    bool EnableFlatScrollBars = false; // kept for the forms that set it; the engine's scroll bars are always flat
    bool Enable3DBorder = true;
    bool EnableContextMenu = true;
    bool EnableScrollBars = true;
    bool EnableDrops = true; // dropped files and links never navigate (see below); this only refuses the drag
};

// The HTML view of chats, history, system messages and web tabs, on Qt WebEngine.
//
// Two kinds of page:
// - our own pages (LoadOwnHtml): the page's own scripts do not run (JavaScript is off in the page's main world);
//   our scripts (runJavaScript and the element routines) run in a world of their own and share the DOM. A click on
//   a link never leaves the page: command links ("zamtrel:...") reach OnCommand, http, https and mailto links
//   open on the desktop, anything else is refused.
// - outside pages (Navigate): the web as it is, with scripts, navigating within http and https; mailto opens on
//   the desktop; our command links and every other scheme are refused.
// Every navigation but our own loads first passes OnBeforeNavigate2, which can cancel it.
class TWebBrowserWithUI : public QFrame, public IHtmlView
{
    Q_OBJECT

public:
    // Which pages a view shows. A view of our own pages only (a chat view) never opens an outside page; all such views
    // share one profile of their own, kept apart from the outside pages' processes.
    enum class TPages { Any, OwnOnly };
    explicit TWebBrowserWithUI(QWidget *parent = nullptr, TPages pages = TPages::Any);
    ~TWebBrowserWithUI() override;

    const TEnhancedWebBrowserUI &UISettings() const { return m_ui; }
    void SetUISettings(const TEnhancedWebBrowserUI &settings);

    // Shows our own HTML; relative addresses resolve against baseUrl (by default the program's asset folder).
    void LoadOwnHtml(const QString &html, const QUrl &baseUrl = {});
    // Opens an outside page; only http and https. False when refused.
    bool Navigate(const QUrl &url);
    // Posts a form body (application/x-www-form-urlencoded) to an outside page; only http and https.
    bool NavigatePost(const QUrl &url, const QByteArray &formBody);
    bool IsOwnPage() const { return m_ownPage; }
    bool IsLoading() const { return m_loading; }

    // IHtmlView: scripts run in our own world, in the order given.
    void runJavaScript(const QString &script) override;
    QUrl url() const override;
    QString title() const override;

    // The elements by id. Every value is passed to the page as JSON data, never as script text; the callbacks
    // get an invalid QVariant (or false) when there is no such element.
    using ResultCallback = std::function<void(const QVariant &)>;
    void ElementExists(const QString &id, std::function<void(bool)> callback);
    void GetElementText(const QString &id, ResultCallback callback);
    void GetElementHtml(const QString &id, ResultCallback callback);
    void GetElementAttribute(const QString &id, const QString &name, ResultCallback callback);
    // The text is shown as text, whatever markup it contains.
    void SetElementText(const QString &id, const QString &text);
    // The HTML is trusted: only HTML the program made itself.
    void SetElementHtml(const QString &id, const QString &html);
    // Event-handler attributes ("on...") are refused: they would be script.
    bool SetElementAttribute(const QString &id, const QString &name, const QString &value);
    void SetElementVisible(const QString &id, bool visible);

    // Runs a function body with its arguments as "args" (a JSON array) in our world; the callback gets the result.
    void RunWithArguments(const QString &functionBody, const QJsonArray &args, ResultCallback callback = {});

    // A page of the views of our own pages only, with our HTML written (as by LoadOwnHtml with the default base) but
    // no view yet: the next such view may take it (TSpareOwnPage), with its renderer running and its page written.
    static QWebEnginePage *NewOwnPageAside(const QString &html, QObject *parent = nullptr);

    QWebEngineView *View() const { return m_view; }
    QWebEnginePage *WebPage() const;

    // Events.
    std::function<void(QObject *Sender, const QUrl &URL, bool &Cancel)> OnBeforeNavigate2;
    std::function<void(QObject *Sender, const QString &Command)> OnCommand;
    std::function<void(QObject *Sender, const QUrl &URL, bool Ok)> OnDocumentComplete;
    // A link that was refused (scheme not allowed, command link of an outside page).
    std::function<void(QObject *Sender, const QUrl &URL)> OnLinkRefused;
    // A page asked for a new window (a link with a target, a form into a new window). With a handler the address goes
    // to it (it may open a tab of its own); without one it is handled like a click in this page.
    std::function<void(QObject *Sender, const QUrl &URL)> OnNewWindow;
    // Local files or folders dropped on the view; without a handler drops are refused.
    std::function<void(QObject *Sender, const QStringList &Paths)> OnDropFiles;

signals:
    void documentComplete(bool ok);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QStringList droppedFiles(const QMimeData *data);
    friend class HostedWebPage;
    // The page's question for every navigation.
    bool acceptNavigation(const QUrl &url, int type, bool isMainFrame);
    // A link the user opened in a new window: it never opens one; it is handled like a click in this page.
    void openLinkFromNewWindow(const QUrl &url);
    void refuse(const QUrl &url);
    void setScripts(bool enabled);
    static void configurePage(QWebEnginePage *page);

    QWebEngineView *m_view = nullptr;
    HostedWebPage *m_page = nullptr;
    TEnhancedWebBrowserUI m_ui;
    bool m_ownPage = true;
    TPages m_pages = TPages::Any;
    bool m_ownLoadPending = false;
    QUrl m_expectedNavigation;
    bool m_loading = false;
    // The HTML the page taken from aside holds, until the first LoadOwnHtml.
    QString m_asideHtml;
};

} // namespace zam
