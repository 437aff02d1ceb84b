#pragma once

#include "app/settings/HotKeySettings.h"

#include <QAbstractNativeEventFilter>

#include <map>

namespace zam::app {

// Global hot keys over X11: the key is grabbed on the root window (with and without Caps Lock and Num Lock), and its
// presses arrive through Qt's native event filter. Without an X server (Wayland, offscreen) nothing is grabbed and
// every grab reports failure.
class X11HotKeyGrabber : public IHotKeyGrabber, public QAbstractNativeEventFilter
{
public:
    X11HotKeyGrabber();
    ~X11HotKeyGrabber() override;

    bool Available() const { return m_display != nullptr; }
    bool Grab(int id, int modifiers, char16_t key) override;
    void Release(int id) override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grabbed
    {
        unsigned keycode;
        unsigned modifiers;
    };
    void *m_display = nullptr;
    std::map<int, Grabbed> m_grabs;
};

} // namespace zam::app
