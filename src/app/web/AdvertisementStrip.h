#pragma once

// The advertisement strip above the main window's bottom bar: the server's page, styled like the window; a link in
// it opens in the desktop's browser and the strip keeps its page.

#include <QColor>
#include <QUrl>
#include <QWidget>

namespace zam {
class TWebBrowserWithUI;
}

namespace zam::app::web {

class IWebServices;

class AdvertisementStrip : public QWidget
{
    Q_OBJECT

public:
    explicit AdvertisementStrip(IWebServices &services, QWidget *parent = nullptr);

    // The client event (also after each friend list): the client's advertisement flag, address and height.
    void OnReceivedAdversement(bool enabled, const QString &address, int height);
    // The skin colour the page's background takes.
    void SetSkinColor(const QColor &color) { m_color = color; }

    QUrl Address() const { return m_address; }
    TWebBrowserWithUI *Browser() const { return m_browser; }

    // The address with "[%LoginName%]" and "[%BranchID%]" filled in (letter case ignored, values percent-encoded).
    static QString FillAddress(const QString &address, const QString &loginName, const QString &branchId);

signals:
    // The page is there (the strip is shown at its height + 2).
    void shown();

private:
    void documentComplete();

    IWebServices &m_services;
    TWebBrowserWithUI *m_browser = nullptr;
    QUrl m_address;
    int m_height = 0;
    bool m_first = true;
    QColor m_color = QColor(0xE8, 0xF0, 0xF8);
};

} // namespace zam::app::web
