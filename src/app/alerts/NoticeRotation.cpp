#include "app/alerts/NoticeRotation.h"

#include "app/alerts/AlertsLogging.h"
#include "app/alerts/AlertsServices.h"
#include "app/alerts/WebPlaceholders.h"

#include <QLocale>
#include <QTimer>

namespace zam::app::alerts {

NoticeRotation::NoticeRotation(IAlertsClient &client, std::function<QDateTime()> now, std::function<uint32_t()> ticks,
                               QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_now(std::move(now))
    , m_ticks(std::move(ticks))
{
    m_timer = new QTimer(this);
    m_timer->setInterval(IntervalMs);
    connect(m_timer, &QTimer::timeout, this, &NoticeRotation::TimerTick);
}

bool NoticeRotation::TimerRunning() const
{
    return m_timer->isActive();
}

void NoticeRotation::setBarVisible(bool visible)
{
    m_barVisible = visible;
}

void NoticeRotation::restartTimer()
{
    m_timer->stop();
    if (!m_notices.empty() && !m_hovered)
        m_timer->start();
}

void NoticeRotation::ZamtrelClientGetSystemNoticesCount(
    int iCount, const std::vector<std::shared_ptr<TSystemNotices>> &NoticesRecords)
{
    m_noticeTick = m_ticks();
    m_notices.clear();
    for (const auto &n : NoticesRecords)
        if (n)
            m_notices.push_back(n);
    setBarVisible(iCount > 0 && !m_notices.empty());
    if (m_barVisible && !m_hovered)
        m_timer->start();
    else
        m_timer->stop();
    m_index = 0;
    if (m_barVisible)
        ShowCurrentNotice();
    emit changed();
}

void NoticeRotation::ShowCurrentNotice()
{
    const QDateTime now = m_now();
    for (;;) {
        if (m_notices.empty()) {
            setBarVisible(false);
            m_timer->stop();
            m_titleText.clear();
            m_noticeText.clear();
            m_noticeHint.clear();
            emit changed();
            return;
        }
        m_index = std::clamp(m_index, 0, int(m_notices.size()) - 1);
        if (m_notices[size_t(m_index)]->ValidUntil > now)
            break;
        m_notices.erase(m_notices.begin() + m_index);
    }
    const TSystemNotices &n = *m_notices[size_t(m_index)];
    m_titleText = QStringLiteral("系统公告(%1/%2)").arg(m_index + 1).arg(m_notices.size());
    m_noticeText = n.Title;
    m_noticeHint = n.Title + QStringLiteral("(有效期：") +
                   n.ValidUntil.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral(")");
    restartTimer();
    emit changed();
}

void NoticeRotation::Next()
{
    if (m_notices.empty())
        return ShowCurrentNotice();
    m_index = m_index + 1 >= int(m_notices.size()) ? 0 : m_index + 1;
    ShowCurrentNotice();
}

void NoticeRotation::Previous()
{
    if (m_notices.empty())
        return ShowCurrentNotice();
    m_index = m_index - 1 < 0 ? int(m_notices.size()) - 1 : m_index - 1;
    ShowCurrentNotice();
}

void NoticeRotation::CloseBar()
{
    setBarVisible(false);
    emit changed();
}

void NoticeRotation::TimerTick()
{
    // The timer runs as long as the bar was shown by the last list, even after the user hid the bar.
    Next();
    if (m_ticks() - m_noticeTick > RefreshMs) {
        m_timer->stop();
        m_client.SendGetNotReadMessageCount(1);
    }
}

void NoticeRotation::StopTimer()
{
    m_timer->stop();
}

void NoticeRotation::Clear()
{
    m_timer->stop();
    m_notices.clear();
    m_index = 0;
    setBarVisible(false);
    m_titleText.clear();
    m_noticeText.clear();
    m_noticeHint.clear();
    emit changed();
}

void NoticeRotation::MouseEntered()
{
    m_hovered = true;
    m_timer->stop();
}

void NoticeRotation::MouseLeft()
{
    m_hovered = false;
    if (!m_notices.empty())
        m_timer->start();
}

QString NoticeRotation::NoticeAddress() const
{
    if (!m_barVisible || m_index < 0 || m_index >= int(m_notices.size()))
        return {};
    return m_notices[size_t(m_index)]->Content.trimmed();
}

QUrl NoticeRotation::NoticeUrl() const
{
    const QString address = NoticeAddress();
    if (address.isEmpty())
        return {};
    // The address is one value of the portal's page address: encoded, it cannot add parameters or change the page.
    const QString page =
        QStringLiteral("/Messages/Default.aspx?url=") + QString::fromLatin1(QUrl::toPercentEncoding(address));
    const QUrl url(PortalLoginUrl(m_client.WebServerAddress(), m_client.LoginName(), m_client.PasswordMD5(), page));
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
        url.host().isEmpty())
        return {};
    return url;
}

bool NoticeRotation::OpenCurrentNotice()
{
    if (NoticeAddress().isEmpty())
        return false;
    const QUrl url = NoticeUrl();
    if (url.isEmpty()) {
        qCInfo(lcAlerts) << "no web server address for the page of a notice";
        return false;
    }
    qCInfo(lcAlerts) << "notice opened in the browser";
    if (OpenInBrowser)
        OpenInBrowser(url);
    return true;
}

} // namespace zam::app::alerts
