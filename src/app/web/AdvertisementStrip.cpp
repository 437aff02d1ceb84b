/*
 * Shows a server-chosen page in a strip that stays hidden until the page has loaded.
 * OnReceivedAdversement fills in the address and starts the navigation, and documentComplete then
 * styles the page and shows the strip. The m_first flag links the two: while it is set,
 * navigations pass freely, and once the first document is complete, other addresses go to the
 * desktop's browser instead.
 */
#include "app/web/AdvertisementStrip.h"

#include "app/web/WebServices.h"
#include "controls/web/WebBrowserWithUI.h"

#include <QJsonArray>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace zam::app::web {

AdvertisementStrip::AdvertisementStrip(IWebServices &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_browser = new TWebBrowserWithUI(this);
    TEnhancedWebBrowserUI ui;
    ui.Enable3DBorder = false;
    ui.EnableScrollBars = false;
    ui.EnableContextMenu = false;
    m_browser->SetUISettings(ui);
    // The strip is looked at, never typed into: it takes no keyboard focus from the window's controls.
    m_browser->setFocusPolicy(Qt::NoFocus);
    if (QWebEngineView *view = m_browser->View()) {
        view->setFocusPolicy(Qt::NoFocus);
        view->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    }
    layout->addWidget(m_browser);
    setFixedHeight(0);
    hide();
    connect(m_browser, &TWebBrowserWithUI::documentComplete, this, &AdvertisementStrip::documentComplete);
    // During the first load everything is let through, redirects included. Afterwards only the
    // strip's own address, compared without letter case, may load in place.
    m_browser->OnBeforeNavigate2 = [this](QObject *, const QUrl &url, bool &cancel) {
        if (m_first)
            return;
        if (url.toString().compare(m_address.toString(), Qt::CaseInsensitive) != 0) {
            cancel = true;
            m_services.OpenInDesktopBrowser(url);
        }
    };
    m_browser->OnNewWindow = [this](QObject *, const QUrl &url) { m_services.OpenInDesktopBrowser(url); };
}

// Replaces each occurrence of both placeholders. With the login name "a&b", "?u=[%loginname%]"
// becomes "?u=a%26b".
QString AdvertisementStrip::FillAddress(const QString &address, const QString &loginName, const QString &branchId)
{
    QString out = address;
    const auto fill = [&out](const QString &placeholder, const QString &value) {
        const QString v = QString::fromLatin1(QUrl::toPercentEncoding(value));
        int at = 0;
        while ((at = out.indexOf(placeholder, at, Qt::CaseInsensitive)) >= 0) {
            out.replace(at, placeholder.size(), v);
            // The search goes on behind the inserted value, so the value itself is not searched
            // again.
            at += v.size();
        }
    };
    fill(QStringLiteral("[%LoginName%]"), loginName);
    fill(QStringLiteral("[%BranchID%]"), branchId);
    return out;
}

// An address made only of blanks counts as disabled. The chat advertisements are refreshed in
// either case, without waiting for the page.
void AdvertisementStrip::OnReceivedAdversement(bool enabled, const QString &address, int height)
{
    if (enabled && !address.trimmed().isEmpty()) {
        m_address = QUrl(FillAddress(address.trimmed(), m_services.LoginName(), m_services.BranchID()));
        m_height = qMax(0, height);
        // Must be set before Navigate, or the navigation handler could treat the new address as a
        // followed link.
        m_first = true;
        m_browser->Navigate(m_address);
    } else {
        setFixedHeight(0);
        hide();
    }
    m_services.RefreshChatAdvertisements();
}

// Only the first document after OnReceivedAdversement is styled and announced; later completions
// return at once.
void AdvertisementStrip::documentComplete()
{
    if (!m_first)
        return;
    m_first = false;
    // The page takes the window's font, colour and plain border; errors in a foreign page are its own.
    m_browser->RunWithArguments(
        QStringLiteral("var b=document.body; if(!b) return; b.style.wordBreak='break-all'; b.style.border='0px solid';"
                       "b.style.fontFamily=args[0]; b.style.fontSize='9pt'; b.style.margin='0pt';"
                       "b.style.overflow='hidden'; b.style.backgroundColor=args[1];"),
        QJsonArray{QStringLiteral("宋体"), m_color.name()});
    // The extra 2 is the layout's margin of 1 above and below: a page height of 60 gives a strip
    // of 62.
    setFixedHeight(m_height + 2);
    show();
    emit shown();
}

} // namespace zam::app::web
