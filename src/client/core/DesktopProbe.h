#pragma once

#include <cstdint>
#include <memory>
#include <optional>

// What the automatic away and busy states ask of the desktop. The real probe asks the X server; tests put in their
// own.
class IDesktopProbe
{
public:
    enum class Foreground { NoWindow, Desktop, Normal, FullScreen };

    virtual ~IDesktopProbe() = default;
    virtual bool ScreenSaverRunning() = 0;
    // Milliseconds since the last keyboard or mouse input; empty when the desktop cannot tell.
    virtual std::optional<uint32_t> IdleMilliseconds() = 0;
    // The window that has the input focus, and whether it covers the whole screen.
    virtual Foreground ForegroundWindow() = 0;
};

// The probe of this desktop: the X screen-saver extension for idle time and screen-saver state and the window
// manager's hints for the full-screen state, reached when an X display and the libraries are there; otherwise a probe
// that reports nothing (no automatic state then changes).
std::unique_ptr<IDesktopProbe> MakeDesktopProbe();
