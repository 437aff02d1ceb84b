#pragma once

#include <QList>

#include <cstdint>

// Face pictures a contact's client sends on request come one at a time: the first offer is taken at once, each later
// one waits until the running one completed or failed. Offers are known by their offer id.
namespace zam::app::files {

class TFaceQueue
{
public:
    // A face offer came: true when it is to be accepted now, false when it waits.
    bool Offered(uint32_t offerId);
    // The running face ended (completed or failed), or a waiting one was withdrawn: the offer to accept next, 0 for
    // none.
    uint32_t Ended(uint32_t offerId);
    bool Running() const { return m_running != 0; }
    uint32_t Current() const { return m_running; }
    int Waiting() const { return int(m_waiting.size()); }

private:
    uint32_t m_running = 0;
    QList<uint32_t> m_waiting;
};

} // namespace zam::app::files
