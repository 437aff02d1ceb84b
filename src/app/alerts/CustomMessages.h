#pragma once

// Custom messages: text commands that the server, or an office system through it, sends to the client. Two bare
// words ask for the portal counters again; everything else is lines, the first being the command word (letter case
// ignored), looked up in a table. The commands build pop-up system messages, which go to the system-message queue,
// and keep the mail counter. The daily mini page is built here too.

#include "client/messages/SystemRecords.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zam::app::alerts {

class IAlertsClient;
class PortalCounters;

class CustomMessageHandler
{
public:
    using Deliver = std::function<void(std::shared_ptr<TZamtrelSystemMessage>)>;
    // tick: the tick count the message ids come from; deliver: the system-message handler of the queue.
    CustomMessageHandler(IAlertsClient &client, PortalCounters &counters, std::function<uint32_t()> tick,
                         Deliver deliver);

    // Stops the notice timer (an announcement that the server will send again).
    std::function<void()> StopNoticeTimer;

    void ZamtrelClientReceivedCustomMessage(const QString &AContent);

    // The client's mini-page settings arrived: the daily page, when the server enables it.
    void ZamtrelClientGettedMiniPageSets();
    // The mini-page button: the page is shown whatever the flags say.
    void ShowMiniPage();

    // The table of commands, for the record: each word and the least number of lines it needs.
    struct Command
    {
        const char *word;
        int minLines;
        void (CustomMessageHandler::*run)(const QStringList &lines);
    };
    static const std::vector<Command> &Commands();

private:
    uint32_t nextId();
    void rjoa(const QStringList &l);
    void rdoa(const QStringList &l);
    void confirmNotify(const QStringList &l);
    void qjvek(const QStringList &l);
    void email(const QStringList &l);
    void rdoaLike(const QStringList &l, uint8_t messageType);

    IAlertsClient &m_client;
    PortalCounters &m_counters;
    std::function<uint32_t()> m_tick;
    Deliver m_deliver;
    bool m_haveLastId = false;
    uint32_t m_lastId = 0;
};

} // namespace zam::app::alerts
