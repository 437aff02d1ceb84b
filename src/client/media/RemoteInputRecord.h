#pragma once

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace zam::media {

// One input event of remote assistance as it travels in the input-event frame: a window-message record of four
// little-endian 32-bit words (message, WParam, LParam, Result). The other side may run the Windows client, so the
// numbers are the window system's: message numbers, mouse-key flags and virtual-key codes. The viewer's picture
// control builds these records, the viewing transmitter sends them and the sharing side replays them: one record
// for all three, so they cannot drift apart.
//
// Header only, so the controls layer can build records without linking the media area (target
// zam_client_media_wire).
struct RemoteInputRecord
{
    enum Message : uint32_t {
        KeyDown = 256,
        KeyUp = 257,
        MouseMove = 512,
        LButtonDown = 513,
        LButtonUp = 514,
        LButtonDblClk = 515,
        RButtonDown = 516,
        RButtonUp = 517,
    };
    // Mouse-key flags of WParam for mouse messages.
    enum MouseKeys : uint32_t { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8, MK_MBUTTON = 16 };
    static constexpr int Size = 16;

    uint32_t Msg = 0;
    uint32_t WParam = 0;
    uint32_t LParam = 0;
    uint32_t Result = 0;

    // A mouse message at (x, y): x in the low 16 bits of LParam, y in the high 16 bits; a point outside 16 bits is
    // held at the edge rather than wrapped to the other side of the screen.
    static RemoteInputRecord Mouse(Message msg, int x, int y, uint32_t keys = 0)
    {
        const uint32_t ux = uint32_t(std::clamp(x, 0, 0xFFFF)), uy = uint32_t(std::clamp(y, 0, 0xFFFF));
        return {msg, keys, ux | (uy << 16), 0};
    }
    // A key message with a virtual-key code: repeat count 1; a key-up also carries the previous-state and
    // transition bits.
    static RemoteInputRecord Key(Message msg, uint32_t virtualKey)
    {
        return {msg, virtualKey, msg == KeyUp ? 0xC0000001u : 1u, 0};
    }

    int X() const { return int(LParam & 0xFFFF); }
    int Y() const { return int(LParam >> 16); }

    // The 16 bytes of the record.
    QByteArray ToBytes() const
    {
        QByteArray out(Size, '\0');
        qToLittleEndian(Msg, out.data());
        qToLittleEndian(WParam, out.data() + 4);
        qToLittleEndian(LParam, out.data() + 8);
        qToLittleEndian(Result, out.data() + 12);
        return out;
    }
    // At most 16 bytes are read; a shorter record is padded with zeros. nullopt for an empty buffer.
    static std::optional<RemoteInputRecord> FromBytes(const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            return std::nullopt;
        unsigned char raw[Size] = {};
        std::memcpy(raw, bytes.constData(), size_t(std::min(int(bytes.size()), Size)));
        return RemoteInputRecord{qFromLittleEndian<uint32_t>(raw), qFromLittleEndian<uint32_t>(raw + 4),
                                 qFromLittleEndian<uint32_t>(raw + 8), qFromLittleEndian<uint32_t>(raw + 12)};
    }

    // The frame's form: the record-size byte (16) and the record.
    QByteArray ToPayload() const { return char(Size) + ToBytes(); }
    // Reads the size byte and at most 16 bytes of the record, no more than are there and no more than the size byte
    // claims; the rest stays zero. nullopt when not even the size byte is there.
    static std::optional<RemoteInputRecord> FromPayload(const QByteArray &payload)
    {
        if (payload.isEmpty())
            return std::nullopt;
        const int n = std::min({int(uint8_t(payload[0])), Size, int(payload.size()) - 1});
        QByteArray record = payload.mid(1, n);
        record.append(QByteArray(Size - n, '\0'));
        return FromBytes(record);
    }

    friend bool operator==(const RemoteInputRecord &, const RemoteInputRecord &) = default;
};

} // namespace zam::media
