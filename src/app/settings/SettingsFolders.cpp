#include "app/settings/SettingsFolders.h"

#include "base/Paths.h"

namespace zam::app {

SettingsFolders SettingsFolders::Installed()
{
    SettingsFolders f;
    f.SeedFolder = paths::assetPath(QStringLiteral("XML"));
    f.MachineFolder = paths::dataPath(QStringLiteral("XML"));
    // The user folder is known only after a login; LoadUserSettings is given it then.
    return f;
}

} // namespace zam::app
