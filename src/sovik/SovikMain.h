#pragma once

namespace zam::sovik {

// The program: one instance per user, the wizard window on the machine's devices, the language file from the only
// argument. Returns the exit code.
int SovikMain(int argc, char **argv);

} // namespace zam::sovik
