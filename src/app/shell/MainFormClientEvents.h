#pragma once

// The protocol client's events that the main window handles itself, bound to its handlers (named after the client
// and the event) through the event bridge. The binding ends with the returned token, or with the window.

#include "base/Registration.h"

namespace zam::app {

class TClientEvents;
class TMainForm;

[[nodiscard]] zam::Registration BindMainFormClientEvents(TClientEvents &events, TMainForm &form);

} // namespace zam::app
