#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// One input event of the remote-control view as the remote-control transmitter sends it to the controlled side:
// a window-message record of four little-endian 32-bit words. The controlled side may run the Windows client, so
// the codes are the window system's: message numbers, mouse-key flags and virtual-key codes.
namespace zam {

struct TRemoteInputRecord
{
    enum Message : quint32 {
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
    enum MouseKeys : quint32 { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8, MK_MBUTTON = 16 };

    quint32 Msg = 0;
    quint32 WParam = 0;
    quint32 LParam = 0;
    quint32 Result = 0;

    static constexpr int Size = 16;

    // A mouse message at (x, y): LParam = x in the low 16 bits, y in the high 16 bits.
    static TRemoteInputRecord Mouse(Message msg, int x, int y, quint32 keys);
    // A key message with a virtual-key code; LParam holds the repeat count 1 and, for a key-up, the up bits.
    static TRemoteInputRecord Key(Message msg, quint32 virtualKey);

    int X() const { return int(LParam & 0xFFFF); }
    int Y() const { return int(LParam >> 16); }

    QByteArray toBytes() const;
    // At most 16 bytes are read; a shorter record is padded with zeros. nullopt for an empty buffer.
    static std::optional<TRemoteInputRecord> fromBytes(const QByteArray &bytes);

    friend bool operator==(const TRemoteInputRecord &, const TRemoteInputRecord &) = default;
};

// The virtual-key code of a Qt key (letters, digits, function, editing, arrow and modifier keys, the keypad and
// the common punctuation); 0 for a key without one.
quint32 VirtualKeyOf(int qtKey, bool keypad = false);

} // namespace zam
