#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace zam::media {

// One input event of remote assistance as it travels in the input-event frame: a window-message record of four
// little-endian 32-bit words (message, WParam, LParam, Result). The other side may run the Windows client, so the
// numbers are the window system's: message numbers, mouse-key flags and virtual-key codes. The viewer's widget builds
// these records; the controlled side replays them.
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
    static constexpr int Size = 16;

    uint32_t Msg = 0;
    uint32_t WParam = 0;
    uint32_t LParam = 0;
    uint32_t Result = 0;

    static RemoteInputRecord Mouse(Message msg, int x, int y);
    static RemoteInputRecord Key(Message msg, uint32_t virtualKey);

    // X in the low 16 bits of LParam, Y in the high 16 bits, both unsigned.
    int X() const { return int(LParam & 0xFFFF); }
    int Y() const { return int(LParam >> 16); }

    // The frame's form: the record-size byte (16) and the record.
    QByteArray ToPayload() const;
    // Reads the size byte and at most 16 bytes of the record, no more than are there; the rest stays zero. nullopt
    // when not even the size byte is there.
    static std::optional<RemoteInputRecord> FromPayload(const QByteArray &payload);

    friend bool operator==(const RemoteInputRecord &, const RemoteInputRecord &) = default;
};

} // namespace zam::media
