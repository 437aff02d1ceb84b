#pragma once

// The web side of the main window in one object the assembly makes once: the multi-web pane, the advertisement strip,
// the web panels and the server events, wired to each other (a panel's new windows open in the pane, the storage
// panel starts its program). The main window places Pane() and Advertisement() and the panel tabs.

#include "app/web/AdvertisementStrip.h"
#include "app/web/MultiWebPane.h"
#include "app/web/ServerEvents.h"
#include "app/web/WebPanelArea.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace zam::app::web {

class WebArea : public QObject
{
public:
    WebArea(IWebServices &services, IUserNotices &notices,
            std::shared_ptr<zam::settings::SavedPasswordStore> store = {}, QObject *parent = nullptr);
    ~WebArea() override;

    MultiWebPane *Pane() const { return m_pane; }
    AdvertisementStrip *Advertisement() const { return m_ad; }
    WebPanelArea &Panels() { return m_panels; }
    ServerEvents &Server() { return m_server; }

    // The pane asks to be shown when a panel's page opens a new window in it.
    std::function<void()> ShowPane;

private:
    QPointer<MultiWebPane> m_pane;
    QPointer<AdvertisementStrip> m_ad;
    WebPanelArea m_panels;
    ServerEvents m_server;
};

} // namespace zam::app::web
