#pragma once

#include <QString>

// Names that come from a peer or a server (an offered file name, a folder item's relative path, a file the server
// pushes) decide where bytes land on this disk. They are checked here before anything is created: split on both
// separators, no "..", ".", empty part, NUL, drive or root, and the final path must stay below the chosen folder
// even through symbolic links that already exist there. Other control characters (below 0x20, and 0x7F) become '_'.
namespace zam::transfer {

struct TSafePath
{
    QString path;  // absolute target below the folder; empty when refused
    QString error; // why the name was refused; empty when accepted
    bool ok() const { return error.isEmpty(); }
};

// A relative path (parts separated by '/' or '\') placed below folder. With fullWidthColon, ':' in a part becomes
// the full-width colon, as folder items from another system carry drive names such as "C:".
TSafePath ResolveBelow(const QString &folder, const QString &relative, bool fullWidthColon = false);

// One plain file name (no folder parts at all) placed in folder.
TSafePath ResolveFileName(const QString &folder, const QString &name);

} // namespace zam::transfer
