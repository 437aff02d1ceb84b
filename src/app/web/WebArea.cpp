/*
 * Builds the parts of the web side and joins them with callbacks; m_panels must stay declared
 * before m_server, whose constructor gets its address.
 */
#include "app/web/WebArea.h"

#include "app/web/WebTabRules.h"

namespace zam::app::web {

WebArea::WebArea(IWebServices &services, IUserNotices &notices,
                 std::shared_ptr<zam::settings::SavedPasswordStore> store, QObject *parent)
    : QObject(parent)
    , m_pane(new MultiWebPane(services))
    , m_ad(new AdvertisementStrip(services))
    , m_panels(services, notices, std::move(store))
    , m_server(services, &m_panels)
{
    QPointer<MultiWebPane> pane(m_pane);
    // ShowPane is looked up when a page opens a window, so it may be set after construction; once
    // the pane is deleted, the url is dropped.
    m_panels.OpenInWebPane = [this, pane](const QUrl &url) {
        if (!pane)
            return;
        pane->OpenMultiWebTab(url, NewWindowTag);
        if (ShowPane)
            ShowPane();
    };
    m_panels.StartStorageProgram = [this](const QString &file) { return m_server.StartStorageProgram(file); };
}

WebArea::~WebArea()
{
    // The widgets belong to the main window once placed; unplaced ones go with us.
    if (m_pane && !m_pane->parent())
        delete m_pane;
    if (m_ad && !m_ad->parent())
        delete m_ad;
}

} // namespace zam::app::web
