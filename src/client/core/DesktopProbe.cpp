#include "client/core/DesktopProbe.h"

namespace {

// A desktop we cannot ask: no input is ever idle, no window full-screen.
class TSilentDesktopProbe : public IDesktopProbe
{
public:
    bool ScreenSaverRunning() override { return false; }
    std::optional<uint32_t> IdleMilliseconds() override { return std::nullopt; }
    Foreground ForegroundWindow() override { return Foreground::None; }
};

} // namespace

std::unique_ptr<IDesktopProbe> MakeDesktopProbe()
{
    return std::make_unique<TSilentDesktopProbe>();
}
