#pragma once

// The system-message window: a small skinned window with the message's page, a close button and, by kind, a
// button that opens the details in the web browser or accepts the request. Kinds: 0 a notice (HTML body, optional
// details link), 1 a web page (an address with placeholders), 2 a request to accept (HTML body; the answer goes back
// to the server when the window closes). Placements: 0 centred on the work area, 1 sliding in at the bottom right
// (topmost), 2 at the given position. One window exists per message id (SystemMessageWindows keeps them).
//
// Pages: the bodies of kinds 0 and 2 are the server's HTML shown as our own page, where no script of the page runs
// and no local file is read; a web page (kind 1) runs its scripts, as web pages need, but still reads no local file.
// Links leave only as http or https.

#include "app/alerts/WebPlaceholders.h"
#include "controls/skin/ZamtrelSkinForm.h"

#include <QString>

#include <cstdint>

class QLabel;
class QTimer;
class QWidget;

namespace zam {
class TWebBrowserWithUI;
class TZamtrelButton;
class TZamtrelRoundBorderPanel;
} // namespace zam

namespace zam::app::alerts {

class IAlertsClient;
class IAlertsHost;

struct SystemMessageRequest
{
    QString ID;
    uint8_t Kind = 0;
    uint8_t Placement = 0;
    int Left = 0, Top = 0, Width = 353, Height = 204;
    QString Title;
    QString Content;
    QString Extra;
    int AutoCloseSeconds = 0;
};

// Where a window of that placement and size stands in the work area (top-left corner).
QPoint SystemMessagePosition(uint8_t placement, const QSize &size, const QPoint &given, const QRect &workArea);

class TSystemMessageForm : public TZamtrelSkinForm
{
    Q_OBJECT
public:
    TSystemMessageForm(const SystemMessageRequest &request, IAlertsClient &client, IAlertsHost &host,
                       const QString &skinName, TColor skinColor);
    ~TSystemMessageForm() override;

    uint8_t Kind() const { return m_request.Kind; }
    uint8_t Placement() const { return m_request.Placement; }
    QString MessageId() const { return m_request.ID; }
    const SystemMessageRequest &Request() const { return m_request; }
    bool Accepted() const { return m_accepted; }
    bool PageComplete() const { return m_complete; }
    // Closed and about to be freed: a new message of its id opens a new window.
    bool Closing() const { return m_closing; }
    // The address a kind-1 window loads (placeholders filled).
    QString PageAddress() const { return m_pageAddress; }
    // The body written for kinds 0 and 2.
    QString BodyHtml() const { return m_bodyHtml; }
    bool AutoCloseRunning() const;

    void ChangeSkinColor(TColor Color) override;

    // The buttons' actions, as a click runs them.
    void ShowDetail();

    TWebBrowserWithUI *WebBrowser = nullptr;
    TZamtrelButton *btClose = nullptr;
    TZamtrelButton *btShowDetail = nullptr;
    QWidget *pnlForHideWebBrowser = nullptr;

signals:
    void pageCompleted();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void documentComplete();
    void autoClose();
    PlaceholderValues placeholderValues(bool cutLogin) const;

    SystemMessageRequest m_request;
    IAlertsClient &m_client;
    IAlertsHost &m_host;
    QWidget *pnlClient = nullptr;
    TZamtrelRoundBorderPanel *rndContent = nullptr;
    QTimer *AutoCloseWindowTimer = nullptr;
    bool m_complete = false;
    bool m_accepted = false;
    bool m_replySent = false;
    bool m_closing = false;
    bool m_shownOnce = false;
    QString m_replyText;
    int32_t m_replyNumber1 = 0;
    int32_t m_replyNumber2 = 0;
    int32_t m_messageNumber = 0;
    QString m_pageAddress;
    QString m_bodyHtml;
};

} // namespace zam::app::alerts
