#include "controls/web/SpareOwnPage.h"

#include "base/Logging.h"
#include "controls/web/WebBrowserWithUI.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>

namespace zam {

namespace {

// Idle means the main loop served this many ticks of this period in a row, each within the slack of its time.
constexpr int SpareIdleTickMs = 100;
constexpr int SpareIdleSlackMs = 30;
constexpr int SpareIdleTicks = 3;
constexpr int SpareAfterRendererEndMs = 30000;

// The spare and what it is made of. The application frees the spare as it ends, before its children: a page must
// go before its profile, which is one of them.
class SpareOwnPageKeeper : public QObject
{
public:
    static SpareOwnPageKeeper *Existing() { return s_keeper; }
    static SpareOwnPageKeeper &Instance()
    {
        if (!s_keeper)
            s_keeper = new SpareOwnPageKeeper(QCoreApplication::instance());
        return *s_keeper;
    }

    void Keep(const QString &html, int delayMs)
    {
        // Asked again (the program asks at every list of friends) while one is kept or on its way.
        if (html == m_html && (m_page || m_delay.isActive() || m_idle.isActive()))
            return;
        if (html != m_html)
            drop(true);
        m_html = html;
        m_delay.stop();
        m_idle.stop();
        if (!m_html.isEmpty() && !m_page)
            m_delay.start(delayMs);
    }

    bool IsReady() const { return m_page && m_written; }

    TSpareOwnPage::TTaken Take()
    {
        if (!IsReady())
            return {};
        QWebEnginePage *page = m_page.data();
        disconnect(page, nullptr, this, nullptr);
        page->setParent(nullptr);
        m_page = nullptr;
        m_written = false;
        m_delay.start(TSpareOwnPage::RefillDelayMs);
        qCInfo(lcUi) << "spare page taken";
        return {page, m_html};
    }

private:
    explicit SpareOwnPageKeeper(QObject *parent)
        : QObject(parent)
    {
        m_delay.setSingleShot(true);
        connect(&m_delay, &QTimer::timeout, this, [this] {
            m_onTime = 0;
            m_sinceTick.start();
            m_idle.start(SpareIdleTickMs);
        });
        m_idle.setTimerType(Qt::PreciseTimer);
        connect(&m_idle, &QTimer::timeout, this, [this] {
            m_onTime = m_sinceTick.restart() <= SpareIdleTickMs + SpareIdleSlackMs ? m_onTime + 1 : 0;
            if (m_onTime < SpareIdleTicks)
                return;
            m_idle.stop();
            make();
        });
    }

    void make()
    {
        if (m_page || m_html.isEmpty())
            return;
        m_written = false;
        m_page = TWebBrowserWithUI::NewOwnPageAside(m_html, this);
        // Registered after the engine's own (the page made sure of it): routines run newest first, so the spare goes
        // while the engine is still there.
        static const bool freedAtExit = [] {
            qAddPostRoutine([] {
                if (s_keeper)
                    s_keeper->Keep({}, 0);
            });
            return true;
        }();
        Q_UNUSED(freedAtExit);
        connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
            m_written = ok;
            if (ok)
                qCInfo(lcUi) << "spare page written";
            if (!ok) {
                qCWarning(lcUi) << "the spare page was not written";
                drop();
            }
        });
        // A renderer that ended takes the spare's document with it: another one much later, in a new renderer (not
        // at once: a renderer the system ended for its memory would be started again and again).
        connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] {
            drop();
            m_delay.start(SpareAfterRendererEndMs);
        });
    }

    // From the page's own signals it goes later.
    void drop(bool now = false)
    {
        if (m_page && now)
            delete m_page.data();
        else if (m_page)
            m_page->deleteLater();
        m_page = nullptr;
        m_written = false;
    }

    static inline QPointer<SpareOwnPageKeeper> s_keeper;
    QString m_html;
    QPointer<QWebEnginePage> m_page;
    bool m_written = false;
    QTimer m_delay;
    QTimer m_idle;
    QElapsedTimer m_sinceTick;
    int m_onTime = 0;
};

} // namespace

void TSpareOwnPage::Keep(const QString &html, int delayMs)
{
    SpareOwnPageKeeper::Instance().Keep(html, delayMs);
}

bool TSpareOwnPage::IsReady()
{
    return SpareOwnPageKeeper::Existing() && SpareOwnPageKeeper::Existing()->IsReady();
}

TSpareOwnPage::TTaken TSpareOwnPage::Take()
{
    return SpareOwnPageKeeper::Existing() ? SpareOwnPageKeeper::Existing()->Take() : TSpareOwnPage::TTaken{};
}

} // namespace zam
