#pragma once

// What the web area needs of the rest of the program. The assembly implements it; NullWebServices stands in where
// nothing is wired, and tests have one fake (tests/web/FakeWebServices.h).

#include "app/services/MainRecords.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <vector>

class TWebTabRecord;

namespace zam::app::web {

// One branch and one user of the own server, as the backup program's file lists them.
struct BranchEntry
{
    QString ID;
    QString Name;
    QString ParentID;
};
struct UserEntry
{
    QString LoginName;
    QString DisplayName;
    QString BranchID;
};

class IWebServices
{
public:
    virtual ~IWebServices() = default;

    // The own login as typed at login (the password is the clear one, used only for web logins and companions).
    virtual QString LoginName() const = 0;
    virtual QString Password() const = 0;
    virtual QString BranchID() const = 0;
    // The client's web server ("http://host[:port]"), the address of the server it is logged in to.
    virtual QString WebServerAddress() const = 0;
    virtual QString LoggedInServerAddress() const = 0;

    // The web-panel file (WebPanels.XML of the user's folder): read and written by the settings area. Account
    // passwords in it are the stored texts of WebAccountPasswords, never clear passwords.
    virtual std::vector<TWebPanel> LoadWebPanels() = 0;
    virtual void SaveWebPanels(const std::vector<TWebPanel> &panels) = 0;

    // Server requests.
    virtual void ExecuteDBProcedure(const QString &name, const QString &argIn) = 0;
    virtual void SendGetMoreBranchList(const QString &serverAddress, int branchId) = 0;

    // The more-users page: the server whose organisation it shows, its name in the server box, waiting picture on.
    virtual void ShowMoreUserServer(const QString &address, const QString &name) = 0;
    // The online report (with the update engine's process watch when it is installed).
    virtual void StartOnlineReport() = 0;
    // Downloads url to the file; done(ok) on the main thread.
    virtual void DownloadToFile(const QUrl &url, const QString &fileName, std::function<void(bool ok)> done) = 0;
    // The weather file arrived (the update area shows it).
    virtual void WeatherDownloaded(const QString &fileName) = 0;
    // The server-side automatic reply switch: the main menu's check mark and an open options window.
    virtual void SetOfflineAutoResponse(bool enabled, const QString &text) = 0;
    // The advertisement panels of all chat windows.
    virtual void RefreshChatAdvertisements() = 0;
    // The options dialog on its web-panel page (modal).
    virtual void OpenWebPanelOptions() = 0;
    // Opens a web address in the desktop's browser; false when refused.
    virtual bool OpenInDesktopBrowser(const QUrl &url) = 0;

    // The own server's branches and users, in list order.
    virtual std::vector<BranchEntry> Branches() const = 0;
    virtual std::vector<UserEntry> Users() const = 0;

    // The program's folder (companions start only from it).
    virtual QString ProgramFolder() const = 0;
    // The local file of a web tab's picture (TWebTabRecord::GetLocalFileName with the user's context).
    virtual QString TabImageFile(const TWebTabRecord &record) const = 0;
    // The cache folder of received files and the number of days after which partial files go.
    virtual QString CacheFolder() const = 0;
    virtual int CacheDays() const = 0;

    // The web mail's login address with three "%s" (user, mail domain, password, in that order) and the mail domain:
    // settings of the installation; an empty template means no web mail.
    virtual QString WebMailLoginTemplate() const = 0;
    virtual QString WebMailDomain() const = 0;

    // The address box's own lists (typed addresses and favourites), kept per user.
    virtual QStringList LoadAddressList(const QString &kind) = 0;
    virtual void SaveAddressList(const QString &kind, const QStringList &addresses) = 0;
};

// Knows nothing and does nothing.
class NullWebServices : public IWebServices
{
public:
    QString LoginName() const override { return {}; }
    QString Password() const override { return {}; }
    QString BranchID() const override { return {}; }
    QString WebServerAddress() const override { return {}; }
    QString LoggedInServerAddress() const override { return {}; }
    std::vector<TWebPanel> LoadWebPanels() override { return {}; }
    void SaveWebPanels(const std::vector<TWebPanel> &) override {}
    void ExecuteDBProcedure(const QString &, const QString &) override {}
    void SendGetMoreBranchList(const QString &, int) override {}
    void ShowMoreUserServer(const QString &, const QString &) override {}
    void StartOnlineReport() override {}
    void DownloadToFile(const QUrl &, const QString &, std::function<void(bool)>) override {}
    void WeatherDownloaded(const QString &) override {}
    void SetOfflineAutoResponse(bool, const QString &) override {}
    void RefreshChatAdvertisements() override {}
    void OpenWebPanelOptions() override {}
    bool OpenInDesktopBrowser(const QUrl &) override { return false; }
    std::vector<BranchEntry> Branches() const override { return {}; }
    std::vector<UserEntry> Users() const override { return {}; }
    QString ProgramFolder() const override { return {}; }
    QString TabImageFile(const TWebTabRecord &) const override { return {}; }
    QString CacheFolder() const override { return {}; }
    int CacheDays() const override { return 0; }
    QString WebMailLoginTemplate() const override { return {}; }
    QString WebMailDomain() const override { return {}; }
    QStringList LoadAddressList(const QString &) override { return {}; }
    void SaveAddressList(const QString &, const QStringList &) override {}
};

} // namespace zam::app::web
