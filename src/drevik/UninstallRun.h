#pragma once

#include <QString>
#include <QStringList>

#include "drevik/RemovalScript.h"
#include "drevik/UninstallUi.h"
#include "toolkit/InstallLayout.h"
#include "toolkit/Processes.h"
#include "toolkit/Services.h"
#include "toolkit/ToolClock.h"

// The uninstall run: saves the data the configuration names, removes the desktop shortcuts and menu groups that
// start programs of the installation, stops and deletes every file, deletes the subfolders and registry entries,
// reports, and finally removes the installation folder. Every step that fails is passed over.
namespace zam::drevik {

struct UninstallEnvironment
{
    QString programFolder; // the installation, ending in "/"
    QString selfFile;      // the running uninstaller (never stopped; deleted with the folder at the end)
    // Special folders, each ending in "/": the machine's and the user's menu, the desktop, documents, app data.
    QString commonPrograms, userPrograms, desktop, documents, appData;
    // The user's autostart folder (ending in "/"): entries that start a program of the installation go with it.
    QString autostart;
    QString reportHost; // host[:port] of the uninstall report
    QString version = QStringLiteral("1.0.0.1010");
    Switches switches;
    RemovalScript script;
    tools::ToolClock *clock = nullptr;
    tools::ProcessControl *processes = nullptr;
    tools::ServiceControl *services = nullptr;
    UninstallUi *ui = nullptr;

    // The folders of this user and machine (GetSpecialFolder).
    void useSystemFolders();
};

class UninstallRun
{
public:
    enum class Result { Done, Cancelled, Refused };

    explicit UninstallRun(const UninstallEnvironment &env);

    Result run();
    // Why the installation folder was refused.
    QString refusal() const { return m_refusal; }

    // The report's URL (values percent-encoded as UTF-8).
    QString reportUrl(const QString &uid) const;
    // The id of the product id file, made and written when missing.
    QString productId() const;
    QString productIdFile() const;

    // True when path is one of the Exp entries (any case).
    bool IsKeptPath(const QString &path) const;

private:
    bool step(int ms);
    void status(const QString &text);
    void advance();
    void saveData();
    void removeShortcuts();
    void removeGroups();
    void removeGroupIn(const QString &base, const QString &item);
    void removeFiles(const QStringList &files);
    void removeSubfolders();
    void removeRegistryEntries();
    void sendReport();
    void removeInstallation();
    void removeAutostartEntries();
    // The files of the program folder that belong to the installation: all of them in a folder of its own; in the
    // split layout, where the program folder may be shared, only the programs and files it installed.
    QStringList installedFiles() const;
    bool isInstalledEntry(const QString &path) const;
    // The other parts of the split layout: assets, library, bus activation file, and the prefix's folders when empty.
    void removeSharedParts();
    void deleteFile(const QString &path);
    bool isOwnProgram(const QString &desktopFile) const;

    UninstallEnvironment m_env;
    tools::InstallLayout m_layout;
    QStringList m_recorded;    // what the update engine installed into the program folder (cleaned paths)
    bool m_ownBusFile = false; // the bus activation file starts a program of this installation
    QString m_refusal;
    int m_value = 0;
    int m_max = 100;
};

} // namespace zam::drevik
