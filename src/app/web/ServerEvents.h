#pragma once

// The client events that set up the main window's web side after login, and the main window's procedures around
// them: the server list, answers of server procedures, the weather address, the server-side automatic reply, the
// clean-up of old partial-transfer files, and the two companion-program buttons.

#include "app/services/MainRecords.h"
#include "app/web/WebServices.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <vector>

namespace zam::app::web {

class WebPanelArea;

class ServerEvents : public QObject
{
    Q_OBJECT

public:
    ServerEvents(IWebServices &services, WebPanelArea *panels, QObject *parent = nullptr);

    // Client events.
    void OnReceivedServerList(const QString &AServerList);
    void OnGetDBProcedureResult(const QString &DBProcedureName, const QString &ArgIn, const QString &ArgOut);
    void OnGettedWebUrl(const QString &weatherAddress);
    void OnReceivedOfflineAutoResponseSet(bool AEnabled, const QString &AText);

    // Address and name pairs of the server list, in order (the main window's server menu is built from them).
    const std::vector<TServerInfo> &ServerList() const { return m_servers; }

    // Deletes partial-transfer files (".DATA", ".RSUM") of the cache folder older than days before now. Nothing is
    // deleted for days below 1. Answers how many files went.
    static int CleanCacheFolders(const QString &folder, int days, const QDateTime &now);
    // With the folder and days of the services.
    int CleanCacheFolders();

    // The network backup button: writes the branch and user file, then starts the backup program.
    bool StartBackupProgram();
    // The list of branches and users for the backup program.
    bool SaveBranchUsersXML(const QString &fileName) const;
    // The network-storage program (relative to the program folder).
    bool StartStorageProgram(const QString &fileName);

    // The self-service button ("自助管理平台"): the portal's login page in the desktop's browser.
    bool OpenPersonManage();

    // The portal page of the memo editor for the text.
    QUrl MemoPageUrl(const QString &text) const;

signals:
    void serverListChanged();

private:
    IWebServices &m_services;
    WebPanelArea *m_panels;
    std::vector<TServerInfo> m_servers;
};

// The login name without everything up to and including its first "+".
QString LoginNameAfterPlus(const QString &loginName);
// The portal's login address that leads to a page.
QUrl PortalLoginUrl(const QString &webServer, const QString &loginName, const QString &password, const QString &page);

} // namespace zam::app::web
