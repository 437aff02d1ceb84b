#include "app/settings/SettingsFolders.h"

#include "base/Paths.h"
#include "client/settings/ClientFolders.h"

namespace zam::app {

SettingsFolders SettingsFolders::Installed()
{
    SettingsFolders f;
    f.SeedFolder = paths::assetPath(QStringLiteral("XML"));
    f.MachineFolder = paths::dataPath(QStringLiteral("XML"));
    QString user = TZamtrelClientFolders::GetUserPath();
    if (user.endsWith(QLatin1Char('/')))
        user.chop(1);
    f.UserFolder = user;
    return f;
}

} // namespace zam::app
