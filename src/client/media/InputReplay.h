#pragma once

#include "client/media/RemoteInputRecord.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace zam::media {

// What the controlled side does with the viewer's input: the XTest replayer on the desktop, a recorder in tests.
class IInputReplayer
{
public:
    enum Button { Left = 1, Right = 3 };
    virtual ~IInputReplayer() = default;
    virtual void MoveTo(int x, int y) = 0;
    // At the current pointer position.
    virtual void Press(Button button, bool down) = 0;
    // A key by its virtual-key code.
    virtual void Key(uint32_t virtualKey, bool down) = 0;
};

// Replays one record: moves set the pointer, button messages act where the pointer is (they carry no move), a
// double click is two clicks, key messages take the low byte of WParam. Other messages are ignored.
void ReplayInputRecord(const RemoteInputRecord &record, IInputReplayer &replayer);

// The X keysym of a virtual-key code (letters, digits, function, editing, arrow, modifier and keypad keys and the
// common punctuation); 0 for a code without one.
unsigned long KeysymOfVirtualKey(uint32_t virtualKey);

// Replays through the XTest extension of an X display.
class TXTestInputReplayer : public IInputReplayer
{
public:
    // An empty name takes $DISPLAY. Raises when the display cannot be opened or has no XTest.
    explicit TXTestInputReplayer(const QString &display = {});
    ~TXTestInputReplayer() override;
    void MoveTo(int x, int y) override;
    void Press(Button button, bool down) override;
    void Key(uint32_t virtualKey, bool down) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zam::media
