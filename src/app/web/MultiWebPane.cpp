/*
 * Shows web pages in tabs that share one toolbar, address box and status line. The tab bar and the
 * page stack run in parallel: an index means the same page in both, so OpenMultiWebTab and
 * closePage change the two together, and Browser finds the view inside a page. The toolbar
 * handlers act on the active page, while signals from the pages update the tab titles and the
 * shared controls. The typed and favourite addresses are loaded once from the services, fill the
 * address box, and are saved after an addition.
 */
#include "app/web/MultiWebPane.h"

#include "app/web/WebServices.h"
#include "app/web/WebTabRules.h"
#include "controls/web/LinkOpener.h"
#include "controls/web/WebBrowserWithUI.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEnginePage>

namespace zam::app::web {

namespace {
// The two names under which the address lists are loaded and saved; changing one would lose touch
// with the lists already stored.
const QString kTyped = QStringLiteral("typed");
const QString kFavourites = QStringLiteral("favourites");
const QString kBlank = QStringLiteral("<html><body></body></html>");

QToolButton *toolButton(const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    return b;
}
} // namespace

MultiWebPane::MultiWebPane(IWebServices &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *bar = new QHBoxLayout;
    spbPrev = toolButton(QStringLiteral("后退"), this);
    spbNext = toolButton(QStringLiteral("前进"), this);
    spbRefresh = toolButton(QStringLiteral("刷新"), this);
    spbStop = toolButton(QStringLiteral("停止"), this);
    cbxURLInputer = new QComboBox(this);
    cbxURLInputer->setEditable(true);
    cbxURLInputer->setInsertPolicy(QComboBox::NoInsert);
    cbxURLInputer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    spbGo = toolButton(QStringLiteral("转到"), this);
    spbAddToNA = toolButton(QStringLiteral("收藏"), this);
    spbWebClose = toolButton(QStringLiteral("关闭"), this);
    // The casts give the braced list a single element type, which the range loop needs to deduce
    // it.
    for (QWidget *w :
         {static_cast<QWidget *>(spbPrev), static_cast<QWidget *>(spbNext), static_cast<QWidget *>(spbRefresh),
          static_cast<QWidget *>(spbStop), static_cast<QWidget *>(cbxURLInputer), static_cast<QWidget *>(spbGo),
          static_cast<QWidget *>(spbAddToNA), static_cast<QWidget *>(spbWebClose)})
        bar->addWidget(w);
    layout->addLayout(bar);
    TabSetMuiltWeb = new QTabBar(this);
    TabSetMuiltWeb->setExpanding(false);
    TabSetMuiltWeb->setElideMode(Qt::ElideNone);
    layout->addWidget(TabSetMuiltWeb);
    pgcMultiWeb = new QStackedWidget(this);
    layout->addWidget(pgcMultiWeb, 1);
    lblIEStatus = new QLabel(this);
    layout->addWidget(lblIEStatus);

    // The lists have to be loaded before fillAddressBox, which builds the drop-down from them.
    m_typed = m_services.LoadAddressList(kTyped);
    m_favourites = m_services.LoadAddressList(kFavourites);
    fillAddressBox();

    connect(spbPrev, &QToolButton::clicked, this, &MultiWebPane::spbPrevClick);
    connect(spbNext, &QToolButton::clicked, this, &MultiWebPane::spbNextClick);
    connect(spbRefresh, &QToolButton::clicked, this, &MultiWebPane::spbRefreshClick);
    connect(spbStop, &QToolButton::clicked, this, &MultiWebPane::spbStopClick);
    connect(spbGo, &QToolButton::clicked, this, &MultiWebPane::spbGoClick);
    connect(spbAddToNA, &QToolButton::clicked, this, &MultiWebPane::spbAddToNAClick);
    connect(spbWebClose, &QToolButton::clicked, this, &MultiWebPane::spbWebCloseClick);
    connect(cbxURLInputer->lineEdit(), &QLineEdit::returnPressed, this, &MultiWebPane::spbGoClick);
    connect(TabSetMuiltWeb, &QTabBar::tabBarClicked, this, &MultiWebPane::tabClicked);
    // Keeps the stack on the same page when the current tab changes by a way other than SetActive.
    connect(TabSetMuiltWeb, &QTabBar::currentChanged, pgcMultiWeb, &QStackedWidget::setCurrentIndex);
}

// Clearing the box also wipes what the user is typing, so the text is kept aside and put back at
// the end.
void MultiWebPane::fillAddressBox()
{
    const QString text = cbxURLInputer->currentText();
    cbxURLInputer->clear();
    // Favourites first, then what the user typed; each address once.
    QStringList seen;
    // Favourites win over typed duplicates: if both lists hold an address that differs only in
    // letter case, the favourite's spelling is shown.
    for (const QStringList *list : {&m_favourites, &m_typed})
        for (const QString &a : *list)
            if (!seen.contains(a, Qt::CaseInsensitive)) {
                seen << a;
                cbxURLInputer->addItem(a);
            }
    cbxURLInputer->setEditText(text);
}

int MultiWebPane::PageCount() const
{
    return pgcMultiWeb->count();
}

int MultiWebPane::ActiveIndex() const
{
    return pgcMultiWeb->currentIndex();
}

// Gives null for an index outside the stack, so callers can pass -1 and test the result.
TWebBrowserWithUI *MultiWebPane::Browser(int index) const
{
    QWidget *page = pgcMultiWeb->widget(index);
    return page ? page->findChild<TWebBrowserWithUI *>() : nullptr;
}

TWebBrowserWithUI *MultiWebPane::ActiveBrowser() const
{
    return Browser(ActiveIndex());
}

QString MultiWebPane::TabText(int index) const
{
    return TabSetMuiltWeb->tabText(index);
}

QString MultiWebPane::StatusText() const
{
    return lblIEStatus->text();
}

bool MultiWebPane::IsBlank(int index) const
{
    TWebBrowserWithUI *b = Browser(index);
    return b && b->IsOwnPage();
}

// Returns -1 when the browser is no longer in the stack. Indexes shift when a page is closed, so
// the page handlers look theirs up each time instead of keeping it.
int MultiWebPane::indexOf(const QObject *browser) const
{
    for (int i = 0; i < PageCount(); ++i)
        if (Browser(i) == browser)
            return i;
    return -1;
}

// An index out of range is ignored and the current page stays.
void MultiWebPane::SetActive(int index)
{
    if (index < 0 || index >= PageCount())
        return;
    TabSetMuiltWeb->setCurrentIndex(index);
    pgcMultiWeb->setCurrentIndex(index);
    TWebBrowserWithUI *b = Browser(index);
    // A page the program supplied itself has no address worth showing, so the box is emptied for
    // it.
    cbxURLInputer->setEditText(b && !b->IsOwnPage() ? b->url().toString() : QString());
    lblIEStatus->clear();
}

// Adds a page or reuses the first one, as OpensNewPage decides from the tag and the number of
// pages. The page is made active before it navigates. Returns null when the navigation is refused.
TWebBrowserWithUI *MultiWebPane::OpenMultiWebTab(const QUrl &url, int tag)
{
    TWebBrowserWithUI *browser = nullptr;
    if (OpensNewPage(tag, PageCount())) {
        auto *page = new QWidget;
        page->setAutoFillBackground(true);
        QPalette p = page->palette();
        p.setColor(QPalette::Window, Qt::white);
        page->setPalette(p);
        auto *l = new QVBoxLayout(page);
        l->setContentsMargins(2, 2, 2, 2);
        browser = new TWebBrowserWithUI(page);
        l->addWidget(browser);
        browser->setProperty("tag", tag);
        QWebEnginePage *web = browser->WebPage();
        // The handlers hold a guarded pointer, which turns null when the browser is destroyed, so
        // a late call finds nothing to act on.
        QPointer<TWebBrowserWithUI> guarded(browser);
        connect(web, &QWebEnginePage::linkHovered, this, [this, guarded](const QString &link) {
            // The end of a hover brings an empty link and so clears the line; a link from a page
            // in the background is not shown.
            if (guarded)
                lblIEStatus->setText(indexOf(guarded) == ActiveIndex() ? link : QString());
        });
        connect(web, &QWebEnginePage::titleChanged, this, [this, guarded](const QString &title) {
            const int i = guarded ? indexOf(guarded) : -1;
            if (i < 0)
                return;
            const QFontMetrics fm(TabSetMuiltWeb->font());
            // The title is fitted by its measured width in the tab bar's font, since the number of
            // characters says little about the space it takes.
            TabSetMuiltWeb->setTabText(i,
                                       FitTabTitle(title, [&fm](const QString &s) { return fm.horizontalAdvance(s); }));
        });
        connect(web, &QWebEnginePage::urlChanged, this, [this, guarded](const QUrl &address) {
            // The address box follows the page on view.
            if (guarded && indexOf(guarded) == ActiveIndex() && !guarded->IsOwnPage())
                cbxURLInputer->setEditText(address.toString());
        });
        connect(web, &QWebEnginePage::windowCloseRequested, this, [this, guarded] {
            if (guarded)
                closePage(indexOf(guarded));
        });
        browser->OnNewWindow = [this, guarded](QObject *, const QUrl &target) {
            // A page still loading asks for no windows.
            if (!guarded || guarded->IsLoading())
                return;
            OpenMultiWebTab(target, NewWindowTag);
        };
        // The page enters the stack before its tab exists: the first tab becomes current at once,
        // and the connected signal then selects that index in the stack.
        const int index = pgcMultiWeb->addWidget(page);
        // The address stands in as the tab's text until the page reports a title.
        TabSetMuiltWeb->insertTab(index, url.toString() + QLatin1Char(' '));
        SetActive(index);
    } else {
        // Reuse always takes the first page, whichever is active, and gives it the new tag.
        browser = Browser(0);
        browser->setProperty("tag", tag);
        TabSetMuiltWeb->setTabText(0, url.toString() + QLatin1Char(' '));
        SetActive(0);
    }
    if (!browser->Navigate(url)) {
        // For these two tags the page is closed again after a refused address; with other tags it
        // stays open, though the caller still gets null.
        if (tag == NoPendingLogin || tag == NewWindowTag)
            closePage(indexOf(browser));
        return nullptr;
    }
    return browser;
}

// A click beside the tabs reports -1, which SetActive ignores; the rest then works on the page
// already active.
void MultiWebPane::tabClicked(int index)
{
    SetActive(index);
    TWebBrowserWithUI *b = ActiveBrowser();
    if (b && !b->IsOwnPage()) {
        const QString address = b->url().toString();
        // The address is added if missing, so that findText below has an entry to select. It lasts
        // only until the next fillAddressBox, because neither list receives it.
        if (cbxURLInputer->findText(address) < 0)
            cbxURLInputer->addItem(address);
        cbxURLInputer->setCurrentIndex(cbxURLInputer->findText(address));
    }
}

// Serves both the button and the Enter key. Without an active page it opens one; otherwise the
// active page is reused.
void MultiWebPane::spbGoClick()
{
    const QString text = cbxURLInputer->currentText().trimmed();
    if (text.isEmpty())
        return;
    const QUrl url = WebAddressUrl(text);
    TWebBrowserWithUI *b = ActiveBrowser();
    if (!b) {
        b = OpenMultiWebTab(url, NoPendingLogin);
    } else {
        b->setProperty("tag", NoPendingLogin);
        // The running load is stopped first, so that it does not compete with the new address.
        if (b->IsLoading())
            b->WebPage()->triggerAction(QWebEnginePage::Stop);
        if (!b->Navigate(url))
            b = nullptr;
    }
    if (!b)
        return;
    // Reached only when the navigation was accepted, so refused addresses are not remembered. The
    // complete URL is stored, not the text as typed.
    RememberAddress(m_typed, url.toString());
    m_services.SaveAddressList(kTyped, m_typed);
    fillAddressBox();
    cbxURLInputer->setEditText(url.toString());
}

void MultiWebPane::spbStopClick()
{
    if (TWebBrowserWithUI *b = ActiveBrowser(); b && b->IsLoading())
        b->WebPage()->triggerAction(QWebEnginePage::Stop);
}

void MultiWebPane::spbPrevClick()
{
    if (TWebBrowserWithUI *b = ActiveBrowser()) {
        // Ends a load in progress before moving through the history; spbStopClick does nothing
        // when the page is idle.
        spbStopClick();
        b->WebPage()->triggerAction(QWebEnginePage::Back);
    }
}

void MultiWebPane::spbNextClick()
{
    if (TWebBrowserWithUI *b = ActiveBrowser()) {
        spbStopClick();
        b->WebPage()->triggerAction(QWebEnginePage::Forward);
    }
}

void MultiWebPane::spbRefreshClick()
{
    if (TWebBrowserWithUI *b = ActiveBrowser()) {
        spbStopClick();
        b->WebPage()->triggerAction(QWebEnginePage::Reload);
    }
}

// Pages supplied by the program itself cannot become favourites.
void MultiWebPane::spbAddToNAClick()
{
    TWebBrowserWithUI *b = ActiveBrowser();
    if (!b || b->IsOwnPage())
        return;
    RememberAddress(m_favourites, b->url().toString(), 200);
    m_services.SaveAddressList(kFavourites, m_favourites);
    fillAddressBox();
}

void MultiWebPane::spbWebCloseClick()
{
    closePage(ActiveIndex());
}

// Does nothing for an index without a page, including the -1 that indexOf gives for a browser
// already removed.
void MultiWebPane::closePage(int index)
{
    TWebBrowserWithUI *b = Browser(index);
    if (!b)
        return;
    // In this case the page and its tab stay and only the content is replaced, so the pane is not
    // left without a page.
    if (CloseActionFor(PageCount()) == CloseAction::ShowBlank) {
        b->LoadOwnHtml(kBlank);
        TabSetMuiltWeb->setTabText(index, QStringLiteral("about:blank "));
        return;
    }
    if (b->IsLoading())
        b->WebPage()->triggerAction(QWebEnginePage::Stop);
    QWidget *page = pgcMultiWeb->widget(index);
    TabSetMuiltWeb->removeTab(index);
    pgcMultiWeb->removeWidget(page);
    // Deletion waits for the event loop, because windowCloseRequested can bring us here from
    // within a signal of this very page.
    page->deleteLater();
    // Removing the tab may have moved the stack while it still held the old page, so its index is
    // matched to the tab bar again.
    pgcMultiWeb->setCurrentIndex(TabSetMuiltWeb->currentIndex());
}

} // namespace zam::app::web
