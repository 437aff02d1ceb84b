#pragma once

#include <QString>

// Which folders the uninstaller may remove.
namespace zam::drevik {

// True when folder may be removed as an installation: it exists, is not a link, holds the configuration file, and is
// neither the root, a home folder, a system folder nor one of the user's standard folders (or a folder above one of
// them). Otherwise false with the reason in *reason.
bool IsRemovableInstallFolder(const QString &folder, QString *reason = nullptr);

// An item of GLink or DLink that can be used below its base folder: not blank, not absolute, no ".." step.
bool IsSafeLinkItem(const QString &item);

} // namespace zam::drevik
