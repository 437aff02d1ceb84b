/*
 * Shows a web page in a strip at the end of a chat window's tool bar and follows changes of what
 * the host offers. Attach creates the strip and calls Load, which either collapses it or puts up
 * the cover and starts navigating; documentComplete then styles the page, swaps it in for the
 * cover and makes room in the window. m_first ties these together: it is true from Load until the
 * first finished document, and only after that are foreign addresses turned away to the desktop's
 * browser.
 */
#include "app/chat/TalkingFormAdvertisement.h"

#include "app/chat/ChatLogging.h"
#include "app/chat/TalkingForm.h"
#include "app/chat/TalkingFormHost.h"
#include "controls/web/WebBrowserWithUI.h"

#include <QApplication>
#include <QBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QStackedWidget>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace zam::app {

namespace {

// The room the rest of the window needs beside the strip.
constexpr int WindowWidthBesideStrip = 288;

} // namespace

// Returns null when the host offers no advertisements or the window has no pnlToolBar with a box
// layout; the window then simply has no strip.
TTalkingFormAdvertisement *TTalkingFormAdvertisement::Attach(TTalkingForm &form, ITalkingFormHost &host)
{
    if (!host.Advertisements())
        return nullptr;
    QWidget *toolBar = form.findChild<QWidget *>(QStringLiteral("pnlToolBar"));
    auto *tools = toolBar ? qobject_cast<QBoxLayout *>(toolBar->layout()) : nullptr;
    if (!tools)
        return nullptr;
    auto *strip = new TTalkingFormAdvertisement(form, host, toolBar);
    // At the right end, after the stretch.
    tools->addWidget(strip);
    strip->Load();
    return strip;
}

// Only strips already attached are reloaded; a window without one is passed over and gets none
// here.
void TTalkingFormAdvertisement::RefreshAll()
{
    // Oldest first, as the windows were opened.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TTalkingForm *>(w))
            if (auto *strip = form->findChild<TTalkingFormAdvertisement *>())
                strip->Load();
}

TTalkingFormAdvertisement::TTalkingFormAdvertisement(TTalkingForm &form, ITalkingFormHost &host, QWidget *parent)
    : QWidget(parent)
    , m_form(form)
    , m_host(host)
{
    setObjectName(QStringLiteral("pnlAdvertisement"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 1);
    m_pages = new QStackedWidget(this);
    m_cover = new QLabel(QStringLiteral("正在加载..."), m_pages);
    m_cover->setObjectName(QStringLiteral("pnlForHideWebBrowserAdvertisement"));
    m_cover->setAlignment(Qt::AlignCenter);
    m_browser = new TWebBrowserWithUI(m_pages);
    m_browser->setObjectName(QStringLiteral("WebBrowserForAdvertisement"));
    TEnhancedWebBrowserUI ui;
    ui.Enable3DBorder = false;
    ui.EnableScrollBars = false;
    ui.EnableContextMenu = false;
    m_browser->SetUISettings(ui);
    // Looked at, never typed into: the strip takes no keyboard focus from the input box.
    setFocusPolicy(Qt::NoFocus);
    m_browser->setFocusPolicy(Qt::NoFocus);
    if (QWebEngineView *view = m_browser->View()) {
        view->setFocusPolicy(Qt::NoFocus);
        view->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    }
    m_pages->addWidget(m_cover);
    m_pages->addWidget(m_browser);
    layout->addWidget(m_pages);
    // The strip starts hidden at zero width and takes no room until Load finds something to show.
    setFixedWidth(0);
    hide();
    connect(m_browser, &TWebBrowserWithUI::documentComplete, this, [this] { documentComplete(); });
    // While the first page is loading, every navigation passes, so a redirect can finish.
    // Afterwards only m_address itself, compared without regard to case, may load in the strip.
    m_browser->OnBeforeNavigate2 = [this](QObject *, const QUrl &url, bool &cancel) {
        if (m_first)
            return;
        // Every other address goes to the desktop's browser; the strip keeps its page.
        if (url.toString().compare(m_address.toString(), Qt::CaseInsensitive) != 0) {
            cancel = true;
            if (ITalkingFormAdvertisements *ads = m_host.Advertisements())
                ads->OpenInDesktopBrowser(url);
        }
    };
    m_browser->OnNewWindow = [this](QObject *, const QUrl &url) {
        if (ITalkingFormAdvertisements *ads = m_host.Advertisements())
            ads->OpenInDesktopBrowser(url);
    };
}

void TTalkingFormAdvertisement::Load()
{
    ITalkingFormAdvertisements *ads = m_host.Advertisements();
    const std::optional<TChatAdvertisement> ad = ads ? ads->Advertisement(m_form.Client()) : std::nullopt;
    // A missing advertisement, an unusable address and a width of zero or less all collapse the
    // strip in the same way.
    if (!ad || !ad->Address.isValid() || ad->Address.isEmpty() || ad->Width <= 0) {
        if (m_width > 0 || isVisible())
            qCInfo(lcChat) << "chat advertisement collapsed";
        m_width = 0;
        m_loaded = false;
        setFixedWidth(0);
        hide();
        // With the address empty, a document that still finishes after the collapse is ignored by
        // documentComplete.
        m_address.clear();
        return;
    }
    m_address = ad->Address;
    m_width = ad->Width;
    m_color = ad->BackColor;
    // Must be set before Navigate, or a redirect of the new page would be sent to the desktop's
    // browser.
    m_first = true;
    m_loaded = false;
    m_pages->setCurrentWidget(m_cover);
    setFixedWidth(m_width);
    show();
    m_browser->Navigate(m_address);
}

void TTalkingFormAdvertisement::documentComplete()
{
    // Runs once for each Load; documents finished later leave the page and the window size alone.
    if (!m_first || m_address.isEmpty())
        return;
    m_first = false;
    // The page takes the window's font, colour and plain border; errors in a foreign page are its own.
    m_browser->RunWithArguments(
        QStringLiteral("var b=document.body; if(!b) return; b.style.wordBreak='break-all'; b.style.border='0px solid';"
                       "b.style.fontFamily=args[0]; b.style.fontSize='9pt'; b.style.margin='0pt';"
                       "b.style.overflow='hidden'; b.style.backgroundColor=args[1];"),
        QJsonArray{QStringLiteral("宋体"), m_color.name()});
    m_pages->setCurrentWidget(m_browser);
    setFixedWidth(m_width);
    // A strip 200 wide keeps the window at 488 or more.
    m_form.setMinimumWidth(m_width + WindowWidthBesideStrip);
    // A window too narrow for the tool bar's buttons and the strip grows once by what is missing.
    if (QWidget *toolBar = parentWidget(); toolBar && toolBar->layout()) {
        // If the tool bar needs 700 and has 640, the window grows by 60. A zero or negative
        // difference changes nothing, and a maximized window keeps its size.
        const int missing = toolBar->layout()->minimumSize().width() - toolBar->width();
        if (missing > 0 && !m_form.isMaximized())
            m_form.resize(m_form.width() + missing, m_form.height());
    }
    m_loaded = true;
    qCInfo(lcChat) << "chat advertisement shown" << m_width << "wide";
    emit shown();
}

} // namespace zam::app
