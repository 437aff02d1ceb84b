#pragma once

// Starts the companion programs (the network backup and the network-storage program) with the user's credentials.
// Only programs of the installation folder on the allow-list start; arguments go as a list (never through a shell);
// the login name and password go over the program's standard input ("login name" LF "password" LF), never on the
// command line where every local user could read them.

#include <QString>
#include <QStringList>

namespace zam::app::web {

class CompanionLauncher
{
public:
    // allowList: paths relative to programFolder ("/" separated).
    CompanionLauncher(QString programFolder, QStringList allowList);

    // The programs the installation may carry.
    static QStringList DefaultAllowList();

    // The program's full path when relativePath names an allowed, existing, executable file inside the program
    // folder (after resolving "..", links and letter case of the list entry); empty otherwise.
    QString Resolve(const QString &relativePath) const;

    // Starts it detached. False when refused or it could not start.
    bool Start(const QString &relativePath, const QStringList &arguments, const QString &loginName,
               const QString &password) const;

private:
    QString m_folder;
    QStringList m_allow;
};

} // namespace zam::app::web
