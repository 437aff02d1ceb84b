/*
 * Lets one offer run while later ones wait in arrival order; an id of 0 stands for "none", so
 * offers need nonzero ids.
 */
#include "app/chat/files/FaceQueue.h"

namespace zam::app::files {

bool TFaceQueue::Offered(uint32_t offerId)
{
    if (m_running == 0) {
        m_running = offerId;
        return true;
    }
    m_waiting.append(offerId);
    return false;
}

uint32_t TFaceQueue::Ended(uint32_t offerId)
{
    if (offerId != m_running) {
        m_waiting.removeAll(offerId);
        return 0;
    }
    m_running = m_waiting.isEmpty() ? 0 : m_waiting.takeFirst();
    return m_running;
}

} // namespace zam::app::files
