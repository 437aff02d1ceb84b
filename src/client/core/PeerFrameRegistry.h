#pragma once

#include "base/Registration.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

// The table of peer-link frames: a transmitter registers a handler for its box and the frame codes it serves, and
// the peer links hand it every such frame that arrives on that box's direct link. The client never knows transmitter
// codes. One handler per (box, code); a second one raises DuplicateRegistration.
//
// A handler runs on the thread the frame arrives on: the receive thread of a transmitter's box, the main thread for
// a user's chat box. What a widget must see it posts to the main thread itself. Dropping the token waits until a
// call running on another thread has returned, so a transmitter that unregisters in its destructor is never called
// afterwards.
class TPeerFrameRegistry
{
public:
    using Handler = std::function<void(uint32_t boxId, uint8_t code, const QByteArray &payload)>;

    TPeerFrameRegistry();
    ~TPeerFrameRegistry();
    TPeerFrameRegistry(const TPeerFrameRegistry &) = delete;
    TPeerFrameRegistry &operator=(const TPeerFrameRegistry &) = delete;

    zam::Registration Register(uint32_t boxId, uint8_t code, Handler handler);
    // Calls the handler of (box, code) on this thread; false when nobody serves it.
    bool Deliver(uint32_t boxId, uint8_t code, const QByteArray &payload) const;
    bool Has(uint32_t boxId, uint8_t code) const;

private:
    struct Entry;
    struct Table;
    std::shared_ptr<Table> m_table;
};
