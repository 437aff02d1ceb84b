#pragma once

// Names that come from the disk server or a file node decide where bytes land here. Only a plain base name is taken:
// no folder parts, no "." or "..", no control characters, no drive or root; the result stays inside the folder.

#include <QString>

namespace zam::app::disk {

struct LocalTarget
{
    QString path;  // the file or folder inside the chosen folder; empty when refused
    QString error; // why the name was refused
    bool ok() const { return error.isEmpty() && !path.isEmpty(); }
};

LocalTarget LocalChild(const QString &folder, const QString &name);

// The download address of an offline file: http or https, on the configured file node's host, nothing else.
bool OfflineUrlAllowed(const QString &url, const QString &nodeHost);

// The name an offline-file offer shows: its address with "\" turned to "/", cut after each "?".
QString OfflineShownName(const QString &url);

} // namespace zam::app::disk
