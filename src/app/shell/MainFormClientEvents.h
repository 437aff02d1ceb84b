#pragma once

// The protocol client's events that the main window handles itself, bound to its handlers (named after the client
// and the event). Unbind before either goes away.

class TZamtrelClient;

namespace zam::app {

class TMainForm;

void BindMainFormClientEvents(TZamtrelClient &client, TMainForm &form);
void UnbindMainFormClientEvents(TZamtrelClient &client);

} // namespace zam::app
