#pragma once

namespace zam {

// The web engine's process and drawing choices for a program whose pages are mostly its own (chat views, message
// windows, panels). Call before the application object exists; what the environment already says stands.
void ConfigureWebEngineProcesses();

} // namespace zam
