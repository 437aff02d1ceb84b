/*
 * Cuts received bytes into frames and hands each payload to the handler registered for its code
 * byte. Both Dispatch overloads run the same loop: frameLength judges the front of the data, the
 * payload is copied out, the frame is counted as used, and then handle looks up and calls the
 * handler. An exception from a handler ends in handle, so one bad payload does not stop the frames
 * behind it. Attach ties the loop to a link's receive event.
 */
#include "client/protocol/CommandDispatcher.h"

#include "client/net/BlockingTCPClient.h"
#include "client/protocol/MessageFrame.h"

#include "base/Logging.h"

#include <QtEndian>

namespace zam {

CommandIndex::CommandIndex()
    : m_handlers(std::make_shared<Table>())
{
}

Registration CommandIndex::Register(uint8_t code, CommandHandler handler)
{
    if (!handler)
        throw std::invalid_argument("empty frame handler");
    // Checked before the slot is written, so the handler already serving the code stays in place
    // when this throws.
    if ((*m_handlers)[code])
        throw DuplicateRegistration(QStringLiteral("frame code %1 has a handler already").arg(code));
    (*m_handlers)[code] = std::move(handler);
    return Registration([table = std::weak_ptr<Table>(m_handlers), code] {
        if (auto t = table.lock())
            (*t)[code] = nullptr;
    });
}

CommandDispatcher::CommandDispatcher(const CommandIndex &index, int bufferCapacity)
    : m_index(index)
    , m_capacity(bufferCapacity)
{
}

int CommandDispatcher::frameLength(const char *data, int available) const
{
    // The length field ends at the third byte; with fewer bytes the frame is incomplete, not
    // malformed.
    if (available < FrameHeaderSize)
        return 0;
    // Read signed, as the peer's buffer would: a set top bit is a length that can never be valid.
    const int total = qFromLittleEndian<int16_t>(data + 1);
    if (total < FrameHeaderSize || total > m_capacity)
        return -1;
    // Total 10 with 7 bytes available gives 0. No valid total is 0, since the header alone counts
    // 3.
    return total <= available ? total : 0;
}

void CommandDispatcher::handle(uint8_t code, const QByteArray &payload)
{
    ++m_frames;
    // A copy: the handler may unregister itself while it runs.
    const CommandHandler h = m_index.Handler(code);
    if (!h) {
        qCDebug(lcNet) << "frame with unknown code" << code << "skipped";
        if (OnUnknownCode)
            OnUnknownCode(code, int(payload.size()) + FrameHeaderSize);
        return;
    }
    try {
        // FrameTruncated derives from std::exception, so its catch has to stand first.
        h(payload);
    } catch (const FrameTruncated &) {
        qCWarning(lcNet) << "frame" << code << "shorter than its fields; ignored";
        if (OnHandlerFailed)
            OnHandlerFailed(code);
    } catch (const std::exception &e) {
        qCWarning(lcNet) << "handler of frame" << code << "failed:" << e.what();
        if (OnHandlerFailed)
            OnHandlerFailed(code);
    } catch (...) {
        if (OnHandlerFailed)
            OnHandlerFailed(code);
    }
}

CommandDispatcher::Status CommandDispatcher::Dispatch(const char *data, int available, int *consumed)
{
    int pos = 0;
    Status status = Status::Ok;
    for (;;) {
        const int len = frameLength(data + pos, available - pos);
        if (len < 0) {
            status = Status::Malformed;
            break;
        }
        if (len == 0)
            break;
        const QByteArray payload(data + pos + FrameHeaderSize, len - FrameHeaderSize);
        const auto code = uint8_t(data[pos]);
        pos += len;
        handle(code, payload);
    }
    // Also set on Malformed: good frames of 5 and 8 bytes before a total of 2 give 13.
    if (consumed)
        *consumed = pos;
    return status;
}

CommandDispatcher::Status CommandDispatcher::Dispatch(StreamReceiver &buffer)
{
    // A handler may end the link; its buffer then belongs to nobody and is left alone.
    while (buffer.isAttached()) {
        const int len = frameLength(buffer.data(), buffer.Available());
        if (len < 0)
            return Status::Malformed;
        if (len == 0)
            break;
        const auto code = uint8_t(buffer.data()[0]);
        const QByteArray payload(buffer.data() + FrameHeaderSize, len - FrameHeaderSize);
        // Comes before the handler runs, which may detach the buffer; code and payload were copied
        // out of these bytes first.
        buffer.consume(len);
        handle(code, payload);
    }
    return Status::Ok;
}

void CommandDispatcher::Attach(TBlockingTCPClient &link)
{
    link.OnReceive = [this](TBlockingTCPClient *sender, TBlockingTCPClientRecvThread *thread, int) {
        if (Dispatch(*thread) == Status::Malformed) {
            qCWarning(lcNet) << "malformed frame length from" << sender->Host() << "; link closed";
            sender->Disconnect();
        }
    };
}

} // namespace zam
