#include "app/shell/ChatAdvertisementAssembly.h"

#include "app/shell/ShellLogging.h"
#include "app/web/AdvertisementStrip.h"
#include "app/web/WebServices.h"
#include "client/assembly/ProtocolParts.h"
#include "client/messages/NoticesPart.h"

namespace zam::app {

ChatAdvertisementAssembly::ChatAdvertisementAssembly(TZamtrelProtocolParts &parts, web::IWebServices &web,
                                                     std::function<QColor()> colour)
    : m_parts(parts)
    , m_web(web)
    , m_colour(std::move(colour))
{
}

std::optional<TChatAdvertisement> ChatAdvertisementAssembly::Advertisement(const void *) const
{
    // The second panel is the chat windows': its size is the strip's width.
    const TZamtrelNoticesPart &n = m_parts.Notices();
    const QString address = n.AdUrl2.trimmed();
    if (!n.AdVisible2 || address.isEmpty() || n.AdSize2 == 0)
        return std::nullopt;
    const QUrl url(web::AdvertisementStrip::FillAddress(address, m_web.LoginName(), m_web.BranchID()));
    // Only a web page: any other address would run or open something on this machine.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        qCWarning(lcShell) << "chat advertisement refused: not a web address";
        return std::nullopt;
    }
    TChatAdvertisement ad;
    ad.Address = url;
    ad.Width = n.AdSize2;
    if (m_colour) {
        const QColor c = m_colour();
        if (c.isValid())
            ad.BackColor = c;
    }
    return ad;
}

void ChatAdvertisementAssembly::OpenInDesktopBrowser(const QUrl &url)
{
    m_web.OpenInDesktopBrowser(url);
}

} // namespace zam::app
