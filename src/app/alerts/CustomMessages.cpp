#include "app/alerts/CustomMessages.h"

#include "app/alerts/AlertsLogging.h"
#include "app/alerts/AlertsServices.h"
#include "app/alerts/PortalCounters.h"
#include "app/alerts/SystemMessageQueue.h"

#include "base/TextUtils.h"

namespace zam::app::alerts {

namespace {

const QString kReminderTitle = QStringLiteral("系统提醒");

bool toInt(const QString &s, int &out)
{
    bool ok = false;
    out = s.trimmed().toInt(&ok);
    return ok;
}

} // namespace

const std::vector<CustomMessageHandler::Command> &CustomMessageHandler::Commands()
{
    static const std::vector<Command> table = {
        {"RJOA", 3, &CustomMessageHandler::rjoa},
        {"RDOA", 8, &CustomMessageHandler::rdoa},
        {"CONFIRM_NOTIFY", 8, &CustomMessageHandler::confirmNotify},
        {"QJVEK", 3, &CustomMessageHandler::qjvek},
        {"EMAIL", 3, &CustomMessageHandler::email},
    };
    return table;
}

CustomMessageHandler::CustomMessageHandler(IAlertsClient &client, PortalCounters &counters,
                                           std::function<uint32_t()> tick, Deliver deliver)
    : m_client(client)
    , m_counters(counters)
    , m_tick(std::move(tick))
    , m_deliver(std::move(deliver))
{
}

uint32_t CustomMessageHandler::nextId()
{
    // Ids come from the tick count; two messages built within the same tick would share an id, and the second
    // window would only bring the first forward. Instead of pausing the UI thread the id moves on by one.
    uint32_t id = m_tick ? m_tick() : 0;
    if (m_haveLastId && int32_t(id - m_lastId) <= 0)
        id = m_lastId + 1;
    m_haveLastId = true;
    m_lastId = id;
    return id;
}

void CustomMessageHandler::ZamtrelClientReceivedCustomMessage(const QString &AContent)
{
    if (AContent.compare(QLatin1String("ReGetCountByReceiver"), Qt::CaseInsensitive) == 0) {
        m_client.SendGetNotReadMessageCount(0);
        return;
    }
    if (AContent.compare(QLatin1String("ReGetAnnouncement"), Qt::CaseInsensitive) == 0) {
        m_client.SendGetNotReadMessageCount(1);
        return;
    }
    QString text = AContent;
    text.remove(QLatin1Char('\r'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() < 3)
        return;
    for (const Command &c : Commands()) {
        if (lines[0].compare(QLatin1String(c.word), Qt::CaseInsensitive) != 0)
            continue;
        if (lines.size() >= c.minLines)
            (this->*c.run)(lines);
        else
            qCInfo(lcAlerts) << "custom message" << c.word << "too short:" << lines.size() << "lines";
        return;
    }
    qCInfo(lcAlerts) << "custom message with an unknown command dropped";
}

void CustomMessageHandler::rjoa(const QStringList &l)
{
    auto m = MakePopupMessage(nextId(), 1, 258, 168, kReminderTitle, l[2]);
    if (l.size() >= 7)
        m->Url = l[3];
    // A size that is not a number leaves the rest of these overrides undone; the message still shows.
    [&] {
        int v = 0;
        if (l.size() > 4) {
            if (!toInt(l[4], v))
                return;
            m->Width = int16_t(v);
        }
        if (l.size() > 5) {
            if (!toInt(l[5], v))
                return;
            m->Height = int16_t(v);
        }
        if (l.size() >= 7 && l[6] == QLatin1String("1")) {
            if (StopNoticeTimer)
                StopNoticeTimer();
            m_client.SendGetNotReadMessageCount(1);
        } else {
            m_client.SendGetNotReadMessageCount(0);
        }
        if (l.size() > 7)
            m->Title = l[7];
    }();
    m_deliver(m);
}

void CustomMessageHandler::rdoaLike(const QStringList &l, uint8_t messageType)
{
    auto m = MakePopupMessage(nextId(), 1, 258, 168, kReminderTitle, l[2]);
    m->MessageType = messageType;
    m->Url = l[4];
    if (l[6] == QLatin1String("1"))
        m->Url += l[5];
    m->Title = l[7];
    m_deliver(m);
}

void CustomMessageHandler::rdoa(const QStringList &l)
{
    rdoaLike(l, 0);
}

void CustomMessageHandler::confirmNotify(const QStringList &l)
{
    rdoaLike(l, 1);
}

void CustomMessageHandler::qjvek(const QStringList &l)
{
    auto m = MakePopupMessage(nextId(), 1, 258, 148, l.size() > 3 ? l[3] : kReminderTitle, l[2]);
    m_deliver(m);
}

void CustomMessageHandler::email(const QStringList &l)
{
    if (l[1] == QLatin1String("0")) {
        m_counters.SetEmailCaption(QStringLiteral("(") + l[2] + QStringLiteral(")"));
        return;
    }
    if (l[1] != QLatin1String("1"))
        return;
    if (!m_counters.IncrementEmailCount())
        return;
    if (l.size() < 4)
        return;
    const QString &what = l[2];
    const QString &from = l[3];
    QString content;
    QString url;
    // The sender's texts come from outside: escaped before they go into the page, and only a web address becomes
    // a link.
    if (from.left(7).compare(QLatin1String("http://"), Qt::CaseInsensitive) == 0) {
        content = QStringLiteral("您从 <a href=\"") + HtmlEscape(from) + QStringLiteral("\" target=\"_blank\">") +
                  HtmlEscape(what) + QStringLiteral("</a> 处收到一封新邮件!");
        url = from;
    } else {
        content = QStringLiteral("您从 ") + HtmlEscape(from) + QStringLiteral(" 处收到一封新邮件!");
    }
    auto m = MakePopupMessage(nextId(), 1, 258, 148, kReminderTitle, content);
    m->Url = url;
    m->AutoCloseTime = 15;
    m_deliver(m);
}

void CustomMessageHandler::ZamtrelClientGettedMiniPageSets()
{
    if (!m_client.MiniPageEnabled())
        return;
    QString login = m_client.LoginName();
    const int plus = login.indexOf(QLatin1Char('+'));
    if (plus >= 0)
        login = login.mid(plus + 1);
    auto m = MakePopupMessage(10000, 0, 618, 465, QStringLiteral("每日新闻"), QString());
    m->MessageType = 1;
    m->Url = m_client.WebServerAddress() + QStringLiteral("/Messages/MiniPage.aspx?LoginName=%1").arg(login);
    m->MaxShowCount = m_client.MiniPageEveryTime() ? 0 : 1;
    m_deliver(m);
}

void CustomMessageHandler::ShowMiniPage()
{
    const bool enabled = m_client.MiniPageEnabled();
    const bool everyTime = m_client.MiniPageEveryTime();
    m_client.SetMiniPageFlags(true, true);
    ZamtrelClientGettedMiniPageSets();
    m_client.SetMiniPageFlags(enabled, everyTime);
}

} // namespace zam::app::alerts
