#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace zam::media {

// Frames of the media transmitters: code, length, the peer's login name (s8, GBK), then the frame's own fields.
QByteArray MediaFrame(uint8_t code, const QString &loginName, const QByteArray &fields = {});

// A received media frame's payload split into the sender's login name (the server put it there) and the fields.
struct MediaPayload
{
    QString sender;
    QByteArray fields;
};
std::optional<MediaPayload> ParseMediaPayload(const QByteArray &payload);

QByteArray U8(uint8_t v);
QByteArray U32(uint32_t v);

} // namespace zam::media
