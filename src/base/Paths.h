#pragma once

#include <QString>

// Where the program's files live. Paths written the Windows way ("XML\ClientConfig.XML", "Skins\Vista\") map onto
// the read-only asset folder installed with the programs and the writable XDG data folder.
namespace zam::paths {

// Read-only assets (seed XML files, skins, images, sounds, languages). $ZAM_ASSET_DIR, else the installed
// share folder beside the program, else the source tree's assets folder.
QString assetRoot();
void setAssetRoot(const QString &dir);

// Writable machine-wide and per-user files. $ZAM_DATA_DIR, else the XDG data folder of the application.
QString dataRoot();
void setDataRoot(const QString &dir);

// Writable configuration (the registry's stand-in, keys). $ZAM_CONFIG_DIR, else the XDG config folder.
QString configRoot();
void setConfigRoot(const QString &dir);

// Turns "\" into "/", drops a leading "./" and a trailing separator.
QString normalize(const QString &relative);

// Resolves a relative path under root, matching each existing level without regard to letter case; levels that do
// not exist keep the given spelling. Never leaves root: ".." levels and absolute paths are refused (empty result).
QString resolveUnder(const QString &root, const QString &relative);

QString assetPath(const QString &relative);
QString dataPath(const QString &relative);

// For reading a machine-wide file: the writable copy when there is one, else the asset.
QString readablePath(const QString &relative);

// A single folder name made from outside text (a login name): no separators, no "." or "..", no control characters.
QString sanitizeFolderName(const QString &name);

} // namespace zam::paths
