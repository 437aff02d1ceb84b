/*
 * Reads the program's start-up inputs: command-line switches, the title from an ini file, Qt's
 * translation files and the identity part of a login name. The functions are independent and keep
 * no state between calls; the two "--name=value" switches share switchValue, which gives an empty
 * string for a missing switch.
 */
#include "app/shell/StartupArgs.h"

#include "base/IniFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zam::app {

bool HasOSBootSwitch(const QStringList &arguments)
{
    // Argument 0 is the program itself, so the search starts at 1.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // Seven characters are one sign plus "OSBOOT"; "/osboot" matches, "--osboot" with its
        // eight does not.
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

QTranslator *InstallQtTranslations(QObject *owner)
{
    auto *translator = new QTranslator(owner);
    // qt_zh_CN pulls in qtbase_zh_CN and the other modules' files beside it.
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // A failed load or install leaves nothing behind with the owner.
        delete translator;
        return nullptr;
    }
    return translator;
}

QString LoginIdentity(const QString &loginName)
{
    // Only the first dash counts: "a-b-c" gives "b-c", and a name without a dash comes back whole.
    const qsizetype dash = loginName.indexOf(QLatin1Char('-'));
    return dash < 0 ? loginName : loginName.mid(dash + 1);
}

} // namespace zam::app

namespace zam::app {

namespace {

QString switchValue(const QStringList &arguments, const QString &name)
{
    const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
    // The first matching argument wins, later repeats are ignored.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments.at(i).startsWith(prefix))
            return arguments.at(i).mid(prefix.size());
    return {};
}

} // namespace

std::optional<ServerSwitch> ParseServerSwitch(const QStringList &arguments)
{
    const QString value = switchValue(arguments, QStringLiteral("server"));
    // The last colon separates the port, so a host may hold colons itself. A result of -1 (no
    // colon) or 0 (no host) is refused: "host:8000" passes, ":8000" does not.
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    bool ok = false;
    const int port = value.mid(colon + 1).toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return ServerSwitch{value.left(colon).trimmed(), port};
}

QString LoginSwitch(const QStringList &arguments)
{
    return switchValue(arguments, QStringLiteral("login")).trimmed();
}

} // namespace zam::app
