#pragma once

#include <QColor>
#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;

namespace zam {
class TWebBrowserWithUI;
}

// The advertisement strip at the right of a chat window's tool bar: the server's page when the server configured
// one, styled like the window; a link in it opens in the desktop's browser and the strip keeps its page.
namespace zam::app {

class TTalkingForm;
class ITalkingFormHost;

struct TChatAdvertisement
{
    // The page, its placeholders filled.
    QUrl Address;
    // The strip's width.
    int Width = 0;
    // The page's background: the window's skin colour.
    QColor BackColor = QColor(0xE8, 0xF0, 0xF8);
};

// What the strip needs of the program: the advertisement the server configured for the chat windows, and the
// desktop's browser. The program gives one for all chat windows; without it the windows have no strip.
class ITalkingFormAdvertisements
{
public:
    virtual ~ITalkingFormAdvertisements() = default;
    // Nothing while the server configured none (or none for the window's client).
    virtual std::optional<TChatAdvertisement> Advertisement(const void *client) const = 0;
    virtual void OpenInDesktopBrowser(const QUrl &url) = 0;
};

class TTalkingFormAdvertisement : public QWidget
{
    Q_OBJECT
public:
    // Puts a strip into the window's tool bar and loads it.
    static TTalkingFormAdvertisement *Attach(TTalkingForm &form, ITalkingFormHost &host);
    // The server's advertisement changed: every open chat window loads or collapses its strip.
    static void RefreshAll();

    TTalkingFormAdvertisement(TTalkingForm &form, ITalkingFormHost &host, QWidget *parent);

    // Loads the page (the strip shows "正在加载..." over it until it is there), or collapses the strip to nothing.
    void Load();
    QUrl Address() const { return m_address; }
    bool Loaded() const { return m_loaded; }
    TWebBrowserWithUI *Browser() const { return m_browser; }

signals:
    // The page is there and shown.
    void shown();

private:
    void documentComplete();

    TTalkingForm &m_form;
    ITalkingFormHost &m_host;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_cover = nullptr;
    TWebBrowserWithUI *m_browser = nullptr;
    QUrl m_address;
    int m_width = 0;
    QColor m_color;
    bool m_first = true;
    bool m_loaded = false;
};

} // namespace zam::app
