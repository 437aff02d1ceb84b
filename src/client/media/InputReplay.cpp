/*
 * Replays recorded mouse and keyboard messages on an X display. ReplayInputRecord turns a record
 * into calls on an IInputReplayer, and TXTestInputReplayer carries them out as XTest events. Keys
 * take two more steps, from virtual key to keysym and from keysym to the display's keycode.
 * Messages and keys without a counterpart have no effect.
 */
#include "client/media/InputReplay.h"

#include <QByteArray>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <stdexcept>

namespace zam::media {

// Keeps no state between records: a button or key that goes down stays down until its up record is
// replayed.
void ReplayInputRecord(const RemoteInputRecord &r, IInputReplayer &replayer)
{
    using M = RemoteInputRecord;
    switch (r.Msg) {
    case M::MouseMove:
        replayer.MoveTo(r.X(), r.Y());
        break;
    case M::LButtonDown:
        replayer.Press(IInputReplayer::Left, true);
        break;
    case M::LButtonUp:
        replayer.Press(IInputReplayer::Left, false);
        break;
    case M::LButtonDblClk:
        // One record stands for the whole double click, so it becomes press, release, press,
        // release and leaves the button up.
        for (int i = 0; i < 2; ++i) {
            replayer.Press(IInputReplayer::Left, true);
            replayer.Press(IInputReplayer::Left, false);
        }
        break;
    case M::RButtonDown:
        replayer.Press(IInputReplayer::Right, true);
        break;
    case M::RButtonUp:
        replayer.Press(IInputReplayer::Right, false);
        break;
    case M::KeyDown:
        // Only the low byte is the key code, so 0x10041 is replayed as 0x41, the A key.
        replayer.Key(r.WParam & 0xFF, true);
        break;
    case M::KeyUp:
        replayer.Key(r.WParam & 0xFF, false);
        break;
    default:
        break;
    }
}

// Translates a Windows virtual key code to an X keysym, or to 0 when there is none, which Key
// takes as nothing to do.
unsigned long KeysymOfVirtualKey(uint32_t vk)
{
    // Letters give the lower-case keysym because Shift comes as a key of its own: 0x43 (C) becomes
    // XK_a + 2, which is XK_c.
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    // The keysyms run in the same order as the codes: 0x74 becomes XK_F1 + 4, which is XK_F5.
    if (vk >= 0x70 && vk <= 0x87) // F1..F24
        return XK_F1 + (vk - 0x70);
    if (vk >= 0x60 && vk <= 0x69) // keypad digits
        return XK_KP_0 + (vk - 0x60);
    switch (vk) {
    case 0x08:
        return XK_BackSpace;
    case 0x09:
        return XK_Tab;
    case 0x0C:
        return XK_Clear;
    case 0x0D:
        return XK_Return;
    // Codes 0x10 to 0x12 do not tell left from right, so the left key is used; 0xA0 to 0xA5 below
    // name the side.
    case 0x10:
        return XK_Shift_L;
    case 0x11:
        return XK_Control_L;
    case 0x12:
        return XK_Alt_L;
    case 0x13:
        return XK_Pause;
    case 0x14:
        return XK_Caps_Lock;
    case 0x1B:
        return XK_Escape;
    case 0x20:
        return XK_space;
    case 0x21:
        return XK_Prior;
    case 0x22:
        return XK_Next;
    case 0x23:
        return XK_End;
    case 0x24:
        return XK_Home;
    case 0x25:
        return XK_Left;
    case 0x26:
        return XK_Up;
    case 0x27:
        return XK_Right;
    case 0x28:
        return XK_Down;
    case 0x2C:
        return XK_Print;
    case 0x2D:
        return XK_Insert;
    case 0x2E:
        return XK_Delete;
    case 0x5B:
        return XK_Super_L;
    case 0x5C:
        return XK_Super_R;
    case 0x5D:
        return XK_Menu;
    case 0x6A:
        return XK_KP_Multiply;
    case 0x6B:
        return XK_KP_Add;
    case 0x6D:
        return XK_KP_Subtract;
    case 0x6E:
        return XK_KP_Decimal;
    case 0x6F:
        return XK_KP_Divide;
    case 0x90:
        return XK_Num_Lock;
    case 0x91:
        return XK_Scroll_Lock;
    case 0xA0:
        return XK_Shift_L;
    case 0xA1:
        return XK_Shift_R;
    case 0xA2:
        return XK_Control_L;
    case 0xA3:
        return XK_Control_R;
    case 0xA4:
        return XK_Alt_L;
    case 0xA5:
        return XK_Alt_R;
    // Punctuation is mapped as on a US keyboard, by the character the key gives without Shift.
    case 0xBA:
        return XK_semicolon;
    case 0xBB:
        return XK_equal;
    case 0xBC:
        return XK_comma;
    case 0xBD:
        return XK_minus;
    case 0xBE:
        return XK_period;
    case 0xBF:
        return XK_slash;
    case 0xC0:
        return XK_grave;
    case 0xDB:
        return XK_bracketleft;
    case 0xDC:
        return XK_backslash;
    case 0xDD:
        return XK_bracketright;
    case 0xDE:
        return XK_apostrophe;
    default:
        return 0;
    }
}

// Keeps the Xlib types out of the class declaration.
struct TXTestInputReplayer::Impl
{
    Display *display = nullptr;
};

TXTestInputReplayer::TXTestInputReplayer(const QString &display)
    : d(std::make_unique<Impl>())
{
    const QByteArray name = display.toLocal8Bit();
    // A null name makes Xlib use the DISPLAY environment variable.
    d->display = XOpenDisplay(display.isEmpty() ? nullptr : name.constData());
    if (!d->display)
        throw std::runtime_error("cannot open the X display");
    int event = 0, error = 0, major = 0, minor = 0;
    // The call needs the four outputs, but only its result matters here. The display is closed by
    // hand because the destructor does not run when the constructor throws.
    if (!XTestQueryExtension(d->display, &event, &error, &major, &minor)) {
        XCloseDisplay(d->display);
        throw std::runtime_error("the X server has no XTest extension");
    }
}

TXTestInputReplayer::~TXTestInputReplayer()
{
    XCloseDisplay(d->display);
}

void TXTestInputReplayer::MoveTo(int x, int y)
{
    // Screen -1 is the one the pointer is on, and x and y are absolute positions there. Xlib
    // buffers requests, so without the flush the movement could wait for a later call.
    XTestFakeMotionEvent(d->display, -1, x, y, CurrentTime);
    XFlush(d->display);
}

void TXTestInputReplayer::Press(Button button, bool down)
{
    // The enumerator is sent as the X button number, so Button has to keep X's numbering, where 1
    // is left and 3 is right.
    XTestFakeButtonEvent(d->display, unsigned(button), down ? True : False, CurrentTime);
    XFlush(d->display);
}

void TXTestInputReplayer::Key(uint32_t virtualKey, bool down)
{
    const unsigned long sym = KeysymOfVirtualKey(virtualKey);
    if (!sym)
        return;
    // XTest presses keycodes, not keysyms. The result is 0 when the display's keyboard mapping has
    // no key for the symbol, and the key is then skipped.
    const KeyCode code = XKeysymToKeycode(d->display, sym);
    if (!code)
        return;
    XTestFakeKeyEvent(d->display, code, down ? True : False, CurrentTime);
    XFlush(d->display);
}

} // namespace zam::media
