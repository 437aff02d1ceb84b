#pragma once

// The options the protocol client keeps, mapped onto the page values: page 6 over the client's settings and its
// server link's proxy, the automatic states of page 0 and the run-at-logon flag of page 1. The program's options
// store uses these, so the Part's order of setters lives in one place and is tested against the real settings files.

#include "app/dialogs/options/OptionsValues.h"

namespace zam {
class TProxy;
}
namespace zam::settings {
class TZamtrelClientSettings;
}

namespace zam::app::options {

// The values page 6 shows: the login server and the other settings from the client's settings, the proxy as the
// server link holds it.
ConnectionValues ConnectionOfClient(const settings::TZamtrelClientSettings &settings, const TProxy &proxy);

// Writes page 6 in the page's order: login server address and port, the proxy's type, address, port, user name,
// password and domain (the proxy's change event saves them with the client's settings), reconnect, then the
// listening ports. Raises the proxy's "端口号必须为0-65535之间的数值" for a port it refuses.
void SaveConnectionToClient(settings::TZamtrelClientSettings &settings, TProxy &proxy, const ConnectionValues &values);

PersonalStates PersonalStatesOfClient(const settings::TZamtrelClientSettings &settings);
void SavePersonalStatesToClient(settings::TZamtrelClientSettings &settings, const PersonalStates &states);

} // namespace zam::app::options
