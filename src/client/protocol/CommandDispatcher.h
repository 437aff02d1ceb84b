#pragma once

#include "base/Registration.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace zam {

class StreamReceiver;
class TBlockingTCPClient;

// A handler gets the payload of one frame (the frame without its 3 header bytes).
using CommandHandler = std::function<void(const QByteArray &payload)>;

// The command index: which handler serves each command code. The protocol client's parts and the transmitter classes
// register into it, so the client never needs to know who serves a code. One handler per code: registering a taken
// code raises DuplicateRegistration. The handler stays while its token lives. Main thread only.
class CommandIndex
{
public:
    CommandIndex();
    Registration Register(uint8_t code, CommandHandler handler);
    bool Has(uint8_t code) const { return bool((*m_handlers)[code]); }
    const CommandHandler &Handler(uint8_t code) const { return (*m_handlers)[code]; }

private:
    using Table = std::array<CommandHandler, 256>;
    // Shared with the tokens, so a token that outlives the index unregisters from nothing.
    std::shared_ptr<Table> m_handlers;
};

// Cuts a received byte stream into frames and calls the handler of each code, in arrival order.
class CommandDispatcher
{
public:
    enum class Status { Ok, Malformed };

    explicit CommandDispatcher(const CommandIndex &index, int bufferCapacity = 16384);

    // Handles every whole frame at the front of data. *consumed receives the bytes used; a partial frame stays.
    // Malformed: a total length below 3 or above the buffer capacity, which can never complete.
    Status Dispatch(const char *data, int available, int *consumed);
    // The same on a link's receive buffer, consuming frame by frame (handlers may disconnect the link meanwhile).
    Status Dispatch(StreamReceiver &buffer);

    // Makes the dispatcher the link's receive handler; a malformed stream disconnects the link. The dispatcher must
    // outlive the link (or the link's OnReceive be replaced first).
    void Attach(TBlockingTCPClient &link);

    // Called for a frame no handler serves (the frame itself is skipped).
    std::function<void(uint8_t code, int size)> OnUnknownCode;
    // Called for a frame whose handler failed (a short payload, an exception); the next frames still run.
    std::function<void(uint8_t code)> OnHandlerFailed;

    int FramesHandled() const { return m_frames; }

private:
    // Length of the whole frame at data, 0 when not yet complete, -1 when malformed.
    int frameLength(const char *data, int available) const;
    void handle(uint8_t code, const QByteArray &payload);

    const CommandIndex &m_index;
    int m_capacity;
    int m_frames = 0;
};

} // namespace zam
