#include "app/shell/StartupArgs.h"

#include "base/IniFile.h"

#include <QFileInfo>

namespace zam::app {

bool HasOSBootSwitch(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a.size() == 7 && QStringLiteral("-/\\").contains(a.at(0)) &&
            a.mid(1).compare(QLatin1String("OSBOOT"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString ReadApplicationTitle(const QString &vekConfigPath)
{
    const QString fallback = QStringLiteral("Ostravo");
    if (!QFileInfo::exists(vekConfigPath))
        return fallback;
    zam::IniFile ini(vekConfigPath);
    return ini.readString(QStringLiteral("ApplicationInfo"), QStringLiteral("Title"), fallback);
}

QString LoginIdentity(const QString &loginName)
{
    const qsizetype dash = loginName.indexOf(QLatin1Char('-'));
    return dash < 0 ? loginName : loginName.mid(dash + 1);
}

} // namespace zam::app
