/*
 * Answers the web area's questions from plain fields that a test sets beforehand, and notes what
 * the area does in lists and counters that the test reads afterwards. SaveWebPanels overwrites the
 * same vector that LoadWebPanels returns, so what one object saves is what the next one loads.
 * Nothing touches disk or network, and each call finishes before it returns, the download
 * included.
 */
#pragma once

// The one test stand-in for what the web area asks of the program: records requests, keeps the web-panel file and
// the address lists in memory.

#include "app/web/WebServices.h"

#include <QPair>
#include <QStringList>

#include <map>

namespace zam::test {

using app::TWebPanel;

struct FakeWebServices : app::web::IWebServices
{
    QString login = QStringLiteral("demo");
    QString password = QStringLiteral("demo");
    QString branch = QStringLiteral("7");
    QString webServer = QStringLiteral("http://portal.example");
    QString ownServer = QStringLiteral("10.0.0.1");
    std::vector<TWebPanel> file; // as written: passwords are store texts
    int saves = 0;
    QList<QPair<QString, QString>> procedures;
    QList<QPair<QString, int>> branchRequests;
    QList<QPair<QString, QString>> moreUserServers;
    int onlineReports = 0;
    QList<QUrl> opened;
    // What OpenInDesktopBrowser reports; set it to false to play a desktop that could not open the
    // address. The address is recorded either way.
    bool openResult = true;
    QList<QPair<QUrl, QString>> downloads;
    QStringList weather;
    QList<QPair<bool, QString>> autoReplies;
    int chatAdRefreshes = 0;
    std::vector<app::web::BranchEntry> branches;
    std::vector<app::web::UserEntry> users;
    QString programFolder;
    QString cacheFolder;
    int cacheDays = 0;
    std::map<QString, QStringList> addressLists;

    QString LoginName() const override { return login; }
    QString Password() const override { return password; }
    QString BranchID() const override { return branch; }
    QString WebServerAddress() const override { return webServer; }
    QString LoggedInServerAddress() const override { return ownServer; }
    std::vector<TWebPanel> LoadWebPanels() override { return file; }
    // Replaces the whole list, as a rewritten file would, so a panel left out by the caller is
    // gone. The counter lets a test tell a second identical save from none.
    void SaveWebPanels(const std::vector<TWebPanel> &panels) override
    {
        file = panels;
        ++saves;
    }
    void ExecuteDBProcedure(const QString &name, const QString &argIn) override { procedures.append({name, argIn}); }
    void SendGetMoreBranchList(const QString &address, int id) override { branchRequests.append({address, id}); }
    void ShowMoreUserServer(const QString &address, const QString &name) override
    {
        moreUserServers.append({address, name});
    }
    void StartOnlineReport() override { ++onlineReports; }
    // Reports success from inside the call and writes no file, so a caller sees its callback run
    // before DownloadToFile returns.
    void DownloadToFile(const QUrl &url, const QString &fileName, std::function<void(bool)> done) override
    {
        downloads.append({url, fileName});
        // Calling an empty std::function throws, so a caller that passes no callback is let
        // through here.
        if (done)
            done(true);
    }
    void WeatherDownloaded(const QString &fileName) override { weather << fileName; }
    void SetOfflineAutoResponse(bool enabled, const QString &text) override { autoReplies.append({enabled, text}); }
    void RefreshChatAdvertisements() override { ++chatAdRefreshes; }
    void OpenWebPanelOptions() override {}
    bool OpenInDesktopBrowser(const QUrl &url) override
    {
        opened << url;
        return openResult;
    }
    std::vector<app::web::BranchEntry> Branches() const override { return branches; }
    std::vector<app::web::UserEntry> Users() const override { return users; }
    QString ProgramFolder() const override { return programFolder; }
    QString TabImageFile(const TWebTabRecord &) const override { return {}; }
    QString CacheFolder() const override { return cacheFolder; }
    int CacheDays() const override { return cacheDays; }
    QString mailTemplate;
    QString WebMailLoginTemplate() const override { return mailTemplate; }
    QString WebMailDomain() const override { return QStringLiteral("corp.example"); }
    // The map's index operator adds an empty list for a kind that was not saved yet, so a first
    // read gives an empty list.
    QStringList LoadAddressList(const QString &kind) override { return addressLists[kind]; }
    void SaveAddressList(const QString &kind, const QStringList &list) override { addressLists[kind] = list; }
};

} // namespace zam::test
