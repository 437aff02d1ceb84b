/*
 * Builds and splits the frames the media calls exchange, and packs the small integers that go into
 * their fields.
 */
#include "client/media/MediaFrames.h"

#include "client/protocol/MessageFrame.h"

#include <QtEndian>

namespace zam::media {

QByteArray MediaFrame(uint8_t code, const QString &loginName, const QByteArray &fields)
{
    return zam::MessageFrameWriter(code).s8(loginName).bytes(fields).frame();
}

std::optional<MediaPayload> ParseMediaPayload(const QByteArray &payload)
{
    // A payload the reader raises on becomes nullopt, so frame handlers can drop it without
    // catching anything.
    try {
        zam::MessageFrameReader r(payload);
        MediaPayload out;
        out.sender = r.s8();
        out.fields = r.restBytes();
        return out;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QByteArray U8(uint8_t v)
{
    return QByteArray(1, char(v));
}

QByteArray U32(uint32_t v)
{
    QByteArray out(4, '\0');
    // Low byte first whatever the machine: 261 gives 05 01 00 00.
    qToLittleEndian(v, out.data());
    return out;
}

} // namespace zam::media
