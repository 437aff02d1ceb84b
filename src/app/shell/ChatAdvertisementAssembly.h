#pragma once

// The chat windows' advertisement strip over the client's second advertisement panel (shown or not, address, width)
// and the web side's login name, branch and desktop browser.

#include "app/chat/TalkingFormAdvertisement.h"

#include <functional>

class TZamtrelProtocolParts;

namespace zam::app {

namespace web {
class IWebServices;
}

class ChatAdvertisementAssembly : public ITalkingFormAdvertisements
{
public:
    // colour: the main window's skin colour, which the page's background takes.
    ChatAdvertisementAssembly(TZamtrelProtocolParts &parts, web::IWebServices &web, std::function<QColor()> colour);

    std::optional<TChatAdvertisement> Advertisement(const void *client) const override;
    void OpenInDesktopBrowser(const QUrl &url) override;

private:
    TZamtrelProtocolParts &m_parts;
    web::IWebServices &m_web;
    std::function<QColor()> m_colour;
};

} // namespace zam::app
