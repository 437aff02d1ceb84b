#pragma once

#include <QString>

namespace zam::app {

// Where the settings files lie: the installed seeds (read-only), the writable machine-wide copies and the user folder.
struct SettingsFolders
{
    QString SeedFolder;    // the assets' XML folder
    QString MachineFolder; // writable machine-wide XML folder (data root + "XML/")
    QString UserFolder;    // the logged-in user's folder

    // The installed layout: the assets' and data root's XML folders; no user folder yet.
    static SettingsFolders Installed();

    QString Seed(const QString &name) const { return SeedFolder + QLatin1Char('/') + name; }
    QString Machine(const QString &name) const { return MachineFolder + QLatin1Char('/') + name; }
    QString User(const QString &name) const { return UserFolder + QLatin1Char('/') + name; }
};

} // namespace zam::app
