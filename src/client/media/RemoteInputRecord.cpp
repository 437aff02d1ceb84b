#include "client/media/RemoteInputRecord.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace zam::media {

RemoteInputRecord RemoteInputRecord::Mouse(Message msg, int x, int y)
{
    return {msg, 0, (uint32_t(y & 0xFFFF) << 16) | uint32_t(x & 0xFFFF), 0};
}

RemoteInputRecord RemoteInputRecord::Key(Message msg, uint32_t virtualKey)
{
    // Repeat count 1; a key-up also carries the previous-state and transition bits.
    return {msg, virtualKey, msg == KeyUp ? 0xC0000001u : 1u, 0};
}

QByteArray RemoteInputRecord::ToPayload() const
{
    QByteArray out(1 + Size, '\0');
    out[0] = char(Size);
    qToLittleEndian(Msg, out.data() + 1);
    qToLittleEndian(WParam, out.data() + 5);
    qToLittleEndian(LParam, out.data() + 9);
    qToLittleEndian(Result, out.data() + 13);
    return out;
}

std::optional<RemoteInputRecord> RemoteInputRecord::FromPayload(const QByteArray &payload)
{
    if (payload.isEmpty())
        return std::nullopt;
    // The size byte may claim more than the frame holds: copy only what is both claimed and there, at most 16.
    const int n = std::min({int(uint8_t(payload[0])), Size, int(payload.size()) - 1});
    unsigned char raw[Size] = {};
    std::memcpy(raw, payload.constData() + 1, size_t(n));
    RemoteInputRecord r;
    r.Msg = qFromLittleEndian<uint32_t>(raw);
    r.WParam = qFromLittleEndian<uint32_t>(raw + 4);
    r.LParam = qFromLittleEndian<uint32_t>(raw + 8);
    r.Result = qFromLittleEndian<uint32_t>(raw + 12);
    return r;
}

} // namespace zam::media
