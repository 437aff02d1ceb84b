/*
 * Turns what the server sends after login into calls on the services interface, and carries out
 * the procedures behind a few main-window buttons. Handlers receive raw text, parse or filter it,
 * and pass the result to IWebServices or the web panels; the server list is the one result kept
 * here, and serverListChanged announces it. Portal addresses are built by PortalLoginUrl for both
 * the memo page and the self-service button. Companion programs go through a CompanionLauncher
 * created per call, the backup one after its branch and user file is written.
 */
#include "app/web/ServerEvents.h"

#include "app/web/CompanionLauncher.h"
#include "app/web/WebPanelArea.h"
#include "base/Digests.h"
#include "base/TextUtils.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zam::app::web {

ServerEvents::ServerEvents(IWebServices &services, WebPanelArea *panels, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_panels(panels)
{
}

void ServerEvents::OnReceivedServerList(const QString &AServerList)
{
    m_servers.clear();
    const QStringList lines = AServerList.split(QLatin1Char('\n'));
    // Lines alternate between address and name. The bound drops an address without a name, and
    // also the empty piece after a final newline: "a\nA\n" splits into three parts and gives one
    // server.
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        QString address = lines[i];
        QString name = lines[i + 1];
        // Splitting at "\n" leaves the "\r" of a CRLF text in place, which would make the
        // comparison with the own address below fail.
        address.remove(QLatin1Char('\r'));
        name.remove(QLatin1Char('\r'));
        m_servers.push_back({address, name});
    }
    // Comes after the list is complete, and for an empty list too, so listeners can drop old
    // entries.
    emit serverListChanged();
    const QString own = m_services.LoggedInServerAddress();
    for (const TServerInfo &s : m_servers) {
        // An empty own address must match nothing, not even an entry with a blank address. The
        // break keeps a repeated address from starting the online report twice.
        if (!own.isEmpty() && s.Address.compare(own, Qt::CaseInsensitive) == 0) {
            m_services.ShowMoreUserServer(s.Address, s.Name);
            m_services.SendGetMoreBranchList(s.Address, 0);
            m_services.StartOnlineReport();
            break;
        }
    }
}

QString LoginNameAfterPlus(const QString &loginName)
{
    // Cuts at the first "+" only: "a+b+c" gives "b+c", and a name without "+" comes back whole.
    const int at = loginName.indexOf(QLatin1Char('+'));
    return at < 0 ? loginName : loginName.mid(at + 1);
}

QUrl PortalLoginUrl(const QString &webServer, const QString &loginName, const QString &password, const QString &page)
{
    // The Base64 texts are percent-encoded: a "+" in a query would reach the portal as a blank.
    const auto part = [](const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(Base64EncodeStr(s))); };
    // The three-argument arg fills all places in one pass. Chained calls would take the "%3" in an
    // encoded "=" ("%3D") for the third place. The password travels as the Base64 text of its MD5
    // hex digest.
    return QUrl(webServer + QStringLiteral("/Login.aspx?LoginName=%1&Password=%2&URL=%3")
                                .arg(part(loginName), part(StringToMD5Hex(password)), part(page)));
}

QUrl ServerEvents::MemoPageUrl(const QString &text) const
{
    // The page path, memo text included, is encoded as one value, so an "&" in the text cannot
    // split the login address's own query.
    return PortalLoginUrl(
        m_services.WebServerAddress(), m_services.LoginName(), m_services.Password(),
        QStringLiteral("/Messages/Default.aspx?url=SMSManage.aspx?url=EditMemorandum.aspx?Contents=%1").arg(text));
}

bool ServerEvents::OpenPersonManage()
{
    // Without a server the address would be just a path with no host, so no browser is opened.
    if (m_services.WebServerAddress().trimmed().isEmpty())
        return false;
    return m_services.OpenInDesktopBrowser(
        PortalLoginUrl(m_services.WebServerAddress(), m_services.LoginName(), m_services.Password(), QString()));
}

void ServerEvents::OnGetDBProcedureResult(const QString &DBProcedureName, const QString &, const QString &ArgOut)
{
    // Procedure names match in any letter case, and answers of other procedures are ignored. Here
    // the answer becomes the memo text.
    if (DBProcedureName.compare(QLatin1String("RB_AddTempRemark"), Qt::CaseInsensitive) == 0) {
        m_services.OpenInDesktopBrowser(MemoPageUrl(ArgOut));
    } else if (DBProcedureName.compare(QLatin1String("GetWebTabAcounts"), Qt::CaseInsensitive) == 0) {
        if (m_panels)
            m_panels->AddAccountsFromServer(ArgOut);
    }
}

void ServerEvents::OnGettedWebUrl(const QString &weatherAddress)
{
    if (weatherAddress.trimmed().isEmpty())
        return;
    // An address without a scheme, such as a bare host name, has an empty scheme and is dropped by
    // the check below.
    const QUrl url(weatherAddress.trimmed());
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    const QString file = QDir(m_services.ProgramFolder()).filePath(QStringLiteral("Weather.txt"));
    // The callback captures the services pointer and the path by value, not this object, so the
    // download may end after this object is gone. The services must still exist then.
    IWebServices *services = &m_services;
    m_services.DownloadToFile(url, file, [services, file](bool ok) {
        if (ok)
            services->WeatherDownloaded(file);
    });
}

void ServerEvents::OnReceivedOfflineAutoResponseSet(bool AEnabled, const QString &AText)
{
    m_services.SetOfflineAutoResponse(AEnabled, AText);
}

int ServerEvents::CleanCacheFolders(const QString &folder, int days, const QDateTime &now)
{
    // Zero days would take partial files of transfers that are still going on.
    if (days < 1 || folder.isEmpty())
        return 0;
    const QDateTime limit = now.addDays(-days);
    int removed = 0;
    for (const char *suffix : {".DATA", ".RSUM"}) {
        // Subfolders are not entered, and hidden files count as well.
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo &f : files) {
            if (!f.fileName().endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
                continue;
            // With 3 days, a file goes only if it was last changed more than 3 days before now. A
            // file that cannot be deleted is left out of the count.
            if (f.lastModified() < limit && QFile::remove(f.absoluteFilePath()))
                ++removed;
        }
    }
    return removed;
}

int ServerEvents::CleanCacheFolders()
{
    return CleanCacheFolders(m_services.CacheFolder(), m_services.CacheDays(), QDateTime::currentDateTime());
}

bool ServerEvents::SaveBranchUsersXML(const QString &fileName) const
{
    // Starts from the existing file so that other elements under Data survive; only Branchs and
    // Users are rewritten. A missing, unreadable or malformed file is replaced by the empty frame.
    QDomDocument doc;
    QFile in(fileName);
    if (!in.exists() || !in.open(QIODevice::ReadOnly) || !doc.setContent(&in))
        doc.setContent(QStringLiteral("<?xml version=\"1.0\"?><Data><Branchs></Branchs><Users></Users></Data>"));
    in.close();
    QDomElement root = doc.documentElement();
    // Well-formed XML with a different root is replaced too, and root must then be fetched again
    // from the new document.
    if (root.isNull() || root.tagName() != QLatin1String("Data")) {
        doc.setContent(QStringLiteral("<?xml version=\"1.0\"?><Data><Branchs></Branchs><Users></Users></Data>"));
        root = doc.documentElement();
    }
    // Answers the named child of root, created if missing and stripped of its old entries, so
    // repeated saves do not pile up duplicates. The element shares its data with doc, so later
    // appends land in the document.
    const auto emptied = [&](const QString &name) {
        QDomElement e = root.firstChildElement(name);
        if (e.isNull())
            e = root.appendChild(doc.createElement(name)).toElement();
        while (e.hasChildNodes())
            e.removeChild(e.firstChild());
        return e;
    };
    QDomElement branchs = emptied(QStringLiteral("Branchs"));
    QDomElement users = emptied(QStringLiteral("Users"));
    for (const BranchEntry &b : m_services.Branches()) {
        QDomElement e = doc.createElement(QStringLiteral("Branch"));
        e.setAttribute(QStringLiteral("ID"), b.ID);
        e.setAttribute(QStringLiteral("Name"), b.Name);
        e.setAttribute(QStringLiteral("ParentID"), b.ParentID);
        branchs.appendChild(e);
    }
    for (const UserEntry &u : m_services.Users()) {
        QDomElement e = doc.createElement(QStringLiteral("User"));
        e.setAttribute(QStringLiteral("LoginName"), LoginNameAfterPlus(u.LoginName));
        e.setAttribute(QStringLiteral("DisplayName"), u.DisplayName);
        e.setAttribute(QStringLiteral("BranchID"), u.BranchID);
        users.appendChild(e);
    }
    // QSaveFile does not create missing folders.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    // Writes to a temporary file that commit puts in place of the old one, so a failed write
    // leaves the old file as it was and answers false.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(doc.toByteArray());
    return out.commit();
}

bool ServerEvents::StartBackupProgram()
{
    const QString folder = m_services.ProgramFolder();
    SaveBranchUsersXML(QDir(folder).filePath(QStringLiteral("Brandemol/BranchUsers.XML")));
    const CompanionLauncher launcher(folder, CompanionLauncher::DefaultAllowList());
    const QString login = LoginNameAfterPlus(m_services.LoginName());
    // The first name that resolves decides: its start result is returned, and a failed start does
    // not move on to the second name.
    for (const QString &name : {QStringLiteral("Brandemol/Brandemol"), QStringLiteral("Brandemol/Brandemol.exe")})
        if (!launcher.Resolve(name).isEmpty())
            return launcher.Start(name, {login}, login, m_services.Password());
    return false;
}

bool ServerEvents::StartStorageProgram(const QString &fileName)
{
    const CompanionLauncher launcher(m_services.ProgramFolder(), CompanionLauncher::DefaultAllowList());
    // The login name is passed in full here, including any part up to "+" that the backup program
    // does not get.
    return launcher.Start(fileName, {}, m_services.LoginName(), m_services.Password());
}

} // namespace zam::app::web
