/*
 * Builds the window for one system message and runs it from loading to reply. The constructor lays
 * out the controls, fixes size and place, then loads either a web address (kind 1) or HTML put
 * together from the content. A cover panel hides the browser until documentComplete(), which also
 * starts the auto-close timer and is the point from which closeEvent() lets the window go. The
 * close button and the timer end in close(), as does ShowDetail(), so the reply of a kind-2
 * request leaves from one place, closeEvent().
 */
#include "app/alerts/SystemMessageForm.h"

#include "app/alerts/AlertForm.h"
#include "app/alerts/AlertsLogging.h"
#include "app/alerts/AlertsServices.h"

#include "base/Paths.h"
#include "controls/buttons/ZamtrelButton.h"
#include "controls/buttons/ZamtrelRoundBorderPanel.h"
#include "controls/web/WebBrowserWithUI.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPropertyAnimation>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>

namespace zam::app::alerts {

namespace {

constexpr int kMinWidth = 200;
constexpr int kMinHeight = 120;
constexpr int kAnimateMs = 300;

// Used both for navigation inside the page and for addresses handed to the external browser. An
// empty or relative URL has no scheme and fails the test.
bool isHttp(const QUrl &url)
{
    const QString s = url.scheme().toLower();
    return s == QLatin1String("http") || s == QLatin1String("https");
}

} // namespace

QPoint SystemMessagePosition(uint8_t placement, const QSize &size, const QPoint &given, const QRect &workArea)
{
    switch (placement) {
    case 1:
        // Keeps 3 pixels from the right and bottom edges: in a 1920x1040 area at 0,0 a 353x204
        // window stands at 1564,833.
        return {workArea.x() + workArea.width() - size.width() - 3,
                workArea.y() + workArea.height() - size.height() - 3};
    case 2:
        return given;
    default:
        // Any other placement value is centred too; the same window would stand at 783,418, as the
        // integer division drops the half pixel.
        return {workArea.x() + (workArea.width() - size.width()) / 2,
                workArea.y() + (workArea.height() - size.height()) / 2};
    }
}

TSystemMessageForm::TSystemMessageForm(const SystemMessageRequest &request, IAlertsClient &client, IAlertsHost &host,
                                       const QString &skinName, TColor skinColor)
    : TZamtrelSkinForm(nullptr)
    , m_request(request)
    , m_client(client)
    , m_host(host)
{
    setObjectName(QStringLiteral("SystemMessageForm"));
    // An accepted close frees the object, so whoever keeps a pointer to this window needs one that
    // notices its deletion. A close that closeEvent() ignores frees nothing.
    setAttribute(Qt::WA_DeleteOnClose);
    if (m_request.Placement == 1) {
        // The bottom-right kind stays on top like a tool window and cannot be dragged by its caption.
        setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
        SetCaptionDrag(false);
    }
    SetSizeable(false);
    // An empty name leaves the skin the base class set up. A skin that fails to load is only
    // logged, because the message matters more than its look.
    if (!skinName.isEmpty()) {
        try {
            SetSkin(skinName);
        } catch (const std::exception &e) {
            qCInfo(lcAlerts) << "system message keeps its skin:" << e.what();
        }
    }
    setWindowTitle(m_request.Title);
    SetCustomCaption(m_request.Title);

    pnlClient = new QWidget(this);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pnlClient);

    rndContent = new TZamtrelRoundBorderPanel(pnlClient);
    rndContent->setObjectName(QStringLiteral("rndContent"));
    rndContent->SetBorderColor(0xB0B0B0);
    rndContent->SetBackColor(0xFFFFFF);
    rndContent->SetRoundValue(6);

    WebBrowser = new TWebBrowserWithUI(rndContent);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    TEnhancedWebBrowserUI ui = WebBrowser->UISettings();
    ui.Enable3DBorder = false;
    ui.EnableContextMenu = false;
    ui.EnableDrops = false;
    WebBrowser->SetUISettings(ui);
    // No kind of system message needs the local files: the server's page reads none.
    WebBrowser->WebPage()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    // Cancels every navigation whose scheme is neither http nor https; for those two, cancel keeps
    // the value it came with.
    WebBrowser->OnBeforeNavigate2 = [](QObject *, const QUrl &url, bool &cancel) {
        if (!isHttp(url))
            cancel = true;
    };

    // White cover with a waiting picture. It is created after the browser, so it stacks above it,
    // and documentComplete() hides it.
    pnlForHideWebBrowser = new QWidget(rndContent);
    pnlForHideWebBrowser->setObjectName(QStringLiteral("pnlForHideWebBrowser"));
    pnlForHideWebBrowser->setAutoFillBackground(true);
    QPalette white = pnlForHideWebBrowser->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlForHideWebBrowser->setPalette(white);
    auto *wait = new QLabel(pnlForHideWebBrowser);
    wait->setObjectName(QStringLiteral("Image1"));
    wait->setFixedSize(36, 36);
    wait->setScaledContents(true);
    auto *waiting = new QMovie(paths::assetPath(QStringLiteral("Images\\progress.gif")), QByteArray(), wait);
    // A missing or unreadable animation leaves the movie invalid; a standard style icon then takes
    // its place.
    if (waiting->isValid()) {
        wait->setMovie(waiting);
        waiting->start();
    } else {
        wait->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(36, 36));
    }
    auto *waitBox = new QVBoxLayout(pnlForHideWebBrowser);
    waitBox->addWidget(wait, 0, Qt::AlignCenter);

    auto *inner = new QGridLayout(rndContent);
    inner->setContentsMargins(3, 3, 3, 3);
    inner->addWidget(WebBrowser, 0, 0);
    // Same grid cell as the browser: the two overlap, and hiding the cover uncovers the page
    // without moving anything.
    inner->addWidget(pnlForHideWebBrowser, 0, 0);

    btShowDetail = new TZamtrelButton(QStringLiteral("查看详情"), pnlClient);
    btShowDetail->setObjectName(QStringLiteral("btShowDetail"));
    btClose = new TZamtrelButton(QStringLiteral("关闭"), pnlClient);
    btClose->setObjectName(QStringLiteral("btClose"));
    for (TZamtrelButton *b : {btShowDetail, btClose})
        b->setFixedSize(75, 22);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(btShowDetail);
    buttons->addWidget(btClose);
    auto *column = new QVBoxLayout(pnlClient);
    column->setContentsMargins(7, 7, 7, 5);
    column->setSpacing(5);
    column->addWidget(rndContent, 1);
    column->addLayout(buttons);

    AutoCloseWindowTimer = new QTimer(this);
    AutoCloseWindowTimer->setSingleShot(true);
    connect(AutoCloseWindowTimer, &QTimer::timeout, this, &TSystemMessageForm::autoClose);
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btShowDetail, &QPushButton::clicked, this, &TSystemMessageForm::ShowDetail);
    connect(WebBrowser, &TWebBrowserWithUI::documentComplete, this, &TSystemMessageForm::documentComplete);

    // The window's size is the message's, within the form's minimum.
    const QSize size(std::max(m_request.Width, kMinWidth), std::max(m_request.Height, kMinHeight));
    setMinimumSize(kMinWidth, kMinHeight);
    resize(size);
    // Uses the size after clamping, not the requested one: a 100x50 request becomes 200x120, and
    // the corner has to be worked out from that to stay in the work area.
    move(SystemMessagePosition(m_request.Placement, size, QPoint(m_request.Left, m_request.Top),
                               TAlertForm::WorkArea()));

    // Must come after the panel, the border panel and both buttons exist, since the override below
    // recolours them.
    ChangeSkinColor(skinColor);

    bool ok = false;
    // Text that is no number gives 0. Ids above 2147483647 turn negative here and return to their
    // value when closeEvent() casts them back to uint32_t.
    m_messageNumber = int32_t(m_request.ID.toLongLong(&ok));
    m_accepted = false;
    // A notice offers the button only if it has something to open; a request to accept has it in
    // every case.
    bool detail = (m_request.Kind == 0 && !m_request.Extra.trimmed().isEmpty()) || m_request.Kind == 2;
    if (m_request.Kind == 2) {
        btShowDetail->setText(QStringLiteral("接受"));
        // For kind 2 Extra holds up to three lines: reply text, first number, second number.
        // "ok\n12\n7" gives "ok", 12 and 7; with "ok" alone both numbers are 0.
        const QStringList reply = m_request.Extra.split(QLatin1Char('\n'));
        m_replyText = reply.value(0);
        m_replyNumber1 = reply.value(1).trimmed().toInt();
        m_replyNumber2 = reply.value(2).trimmed().toInt();
    }
    if (m_request.Kind == 1)
        detail = false;
    btShowDetail->setVisible(detail);
    // Exactly one of the two buttons is the default, so Enter never lands on the hidden details
    // button.
    btShowDetail->setDefault(detail);
    btClose->setDefault(!detail);

    if (m_request.Kind == 1) {
        // The page address gets the full login name, while the details links in ShowDetail() get
        // the part cut by LoginNameAfterDash().
        m_pageAddress = ReplaceWebPlaceholders(m_request.Extra, placeholderValues(false));
        const QUrl url(m_pageAddress);
        if (!WebBrowser->Navigate(url)) {
            // An address we may not open: say so instead of waiting for a page that never comes, so the window
            // can still be closed.
            qCInfo(lcAlerts) << "system message page refused:" << url.scheme();
            m_bodyHtml = QStringLiteral("<body>无法打开此页面。</body>");
            WebBrowser->LoadOwnHtml(m_bodyHtml);
        }
    } else {
        // The body is the server's HTML; it is shown as our own page, where its scripts do not run.
        QString body = QStringLiteral("<body scroll=\"no\" bgcolor=\"#FFFFFF\" link=\"#0000FF\" vlink=\"#0000FF\" "
                                      "alink=\"#0000FF\" hlink=\"#0000FF\" oncontextmenu=\"return false;\" "
                                      "style=\"word-break: break-all; border: 0px solid #ffffff; margin: 0px;");
        if (!m_request.Content.trimmed().isEmpty())
            body += QStringLiteral(" font-family: '宋体'; font-size: 9pt;");
        body += QStringLiteral("\" >") + m_request.Content + QStringLiteral("</body>");
        m_bodyHtml = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>") + body +
                     QStringLiteral("</html>");
        WebBrowser->LoadOwnHtml(m_bodyHtml);
    }
}

TSystemMessageForm::~TSystemMessageForm() = default;

// Reads the client afresh on each call, so a details link carries the values of the moment of the
// click, not those of the window's creation.
PlaceholderValues TSystemMessageForm::placeholderValues(bool cutLogin) const
{
    PlaceholderValues v;
    v.LoginName = cutLogin ? LoginNameAfterDash(m_client.LoginName()) : m_client.LoginName();
    v.Password = m_client.Password();
    v.PasswordMD5 = m_client.PasswordMD5();
    v.BranchID = m_client.BranchID();
    v.WebServerAddress = m_client.WebServerAddress();
    return v;
}

bool TSystemMessageForm::AutoCloseRunning() const
{
    return AutoCloseWindowTimer->isActive();
}

void TSystemMessageForm::ChangeSkinColor(TColor Color)
{
    TZamtrelSkinForm::ChangeSkinColor(Color);
    // The constructor calls SetSkin() before the panel is created; a colour change arriving that
    // early has only the base part to do.
    if (!pnlClient)
        return;
    pnlClient->setAutoFillBackground(true);
    QPalette pal = pnlClient->palette();
    pal.setColor(QPalette::Window, TColorToQColor(FormColor()));
    pnlClient->setPalette(pal);
    // With 0 (no colour) the buttons and the border panel are left alone, but the panel background
    // above has already followed FormColor().
    if (Color != 0) {
        btShowDetail->ChangeSkinColor(Color);
        btClose->ChangeSkinColor(Color);
        rndContent->ChangeSkinColor(Color);
    }
}

void TSystemMessageForm::showEvent(QShowEvent *event)
{
    TZamtrelSkinForm::showEvent(event);
    // Show events can come again, for example after the window was hidden; only the first one
    // animates.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (m_request.Placement == 1) {
        // Slides in upwards from the bottom edge.
        auto *a = new QPropertyAnimation(this, "pos", this);
        a->setDuration(kAnimateMs);
        // Starts one window height lower: a window meant for y 833 and 204 high travels from 1037
        // to 833.
        a->setStartValue(QPoint(x(), y() + height()));
        a->setEndValue(pos());
        a->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        auto *a = new QPropertyAnimation(this, "windowOpacity", this);
        a->setDuration(kAnimateMs);
        a->setStartValue(0.0);
        a->setEndValue(1.0);
        a->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void TSystemMessageForm::documentComplete()
{
    // Later completions, such as after a link followed in the page, neither restart the timer nor
    // emit the signal again.
    if (m_complete)
        return;
    m_complete = true;
    pnlForHideWebBrowser->hide();
    // The seconds count from the finished page, so loading time does not shorten reading time.
    // Zero or less means the window stays until it is closed.
    if (m_request.AutoCloseSeconds > 0)
        AutoCloseWindowTimer->start(m_request.AutoCloseSeconds * 1000);
    emit pageCompleted();
}

void TSystemMessageForm::autoClose()
{
    if (m_request.Placement != 1) {
        close();
        return;
    }
    WebBrowser->hide();
    auto *a = new QPropertyAnimation(this, "pos", this);
    a->setDuration(kAnimateMs);
    a->setStartValue(pos());
    a->setEndValue(QPoint(x(), y() + height()));
    // The real close waits for the end of the slide. It passes through closeEvent(), so a kind-2
    // request that times out still gets its reply.
    connect(a, &QPropertyAnimation::finished, this, &QWidget::close);
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

void TSystemMessageForm::ShowDetail()
{
    if (m_request.Kind == 2) {
        // Set before close(), because closeEvent() sends this flag with the reply.
        m_accepted = true;
        close();
        return;
    }
    const QString extra = m_request.Extra;
    if (IsWebAddress(extra)) {
        const QUrl url(ReplaceWebPlaceholders(extra, placeholderValues(true)));
        if (isHttp(url))
            m_host.OpenInBrowser(url);
    } else {
        // A page of the portal: the portal logs the user in and leads there.
        const QString page = QStringLiteral("/Messages/Default.aspx?url=") +
                             ReplaceWebPlaceholders(extra, placeholderValues(true), true);
        // Without a usable server address the result is not an http address; that is logged and
        // the window closes all the same.
        const QUrl url(PortalLoginUrl(m_client.WebServerAddress(), m_client.LoginName(), m_client.PasswordMD5(), page));
        if (isHttp(url))
            m_host.OpenInBrowser(url);
        else
            qCInfo(lcAlerts) << "no web server address for the details of a system message";
    }
    close();
}

void TSystemMessageForm::closeEvent(QCloseEvent *event)
{
    if (!m_complete) {
        // The page is still loading: the window stays until it is there.
        event->ignore();
        return;
    }
    if (m_request.Kind == 2 && !m_replySent) {
        // Marked before sending, so that a further close event cannot send a second reply.
        m_replySent = true;
        m_client.SendSystemMessageRead(uint32_t(m_messageNumber), uint32_t(m_replyNumber1), uint32_t(m_replyNumber2),
                                       m_replyText, m_accepted);
    }
    TZamtrelSkinForm::closeEvent(event);
    // Deletion follows a little later than the close. Until then this flag makes
    // SystemMessageWindows::Find() pass over the window; it stays false if the base class refused
    // the close.
    m_closing = event->isAccepted();
}

} // namespace zam::app::alerts
