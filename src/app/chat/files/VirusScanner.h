#pragma once

#include <QString>

// The virus scanner of the options runs on each file received into a chat window: the configured program is started
// on its own with the file's path as its one argument. No shell sees the path, so a name the peer chose (quotes,
// blanks, "$(...)", ";") is only ever a file name.
namespace zam::app::files {

// False when scanning is off, the program is not an existing file, the file is gone or the start failed. The
// program is not waited for.
bool StartVirusScan(bool enabled, const QString &program, const QString &file);

} // namespace zam::app::files
