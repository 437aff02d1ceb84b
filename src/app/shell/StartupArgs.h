#pragma once

#include <QString>
#include <QStringList>

namespace zam::app {

// "OSBOOT" after "-", "/" or "\" in any letter case: the program was started at logon and waits for the desktop.
bool HasOSBootSwitch(const QStringList &arguments);

// The application title: section "ApplicationInfo", key "Title" of VekConfig.ini beside the program; "Ostravo"
// when the file or the key is missing.
QString ReadApplicationTitle(const QString &vekConfigPath);

// The identity a login leaves on the hidden form: the login name without its prefix up to the first "-".
QString LoginIdentity(const QString &loginName);

} // namespace zam::app
