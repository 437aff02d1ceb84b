#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QObject;
class QTranslator;

namespace zam::app {

// "OSBOOT" after "-", "/" or "\" in any letter case: the program was started at logon and waits for the desktop.
bool HasOSBootSwitch(const QStringList &arguments);

// The application title: section "ApplicationInfo", key "Title" of VekConfig.ini beside the program; "Ostravo"
// when the file or the key is missing.
QString ReadApplicationTitle(const QString &vekConfigPath);

// Qt's own texts (the buttons and labels of the dialogs Qt draws) in Simplified Chinese, the program's language:
// the translator is installed on the application and returned; null when Qt's translations are not installed.
QTranslator *InstallQtTranslations(QObject *owner);

// The identity a login leaves on the hidden form: the login name without its prefix up to the first "-".
QString LoginIdentity(const QString &loginName);

} // namespace zam::app

namespace zam::app {

// "--server=HOST:PORT": the messaging server to log in to (it becomes the saved login server). Nothing when the
// switch is missing or its port is not a number from 1 to 65535.
struct ServerSwitch
{
    QString host;
    int port = 0;
};
std::optional<ServerSwitch> ParseServerSwitch(const QStringList &arguments);

// "--login=NAME": log in as that user at start, with the password from the environment variable ZAMTREL_PASSWORD
// (never from the command line, which other users of the machine can read).
QString LoginSwitch(const QStringList &arguments);

} // namespace zam::app
