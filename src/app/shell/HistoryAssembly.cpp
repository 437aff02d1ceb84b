/*
 * Fills the history manager's environment with callbacks that read the running program when they
 * are called, so a later login or a changed option shows up without wiring again. They capture the
 * client, contacts, options and backup by reference, and these must outlive the environment and
 * its copies.
 */
#include "app/shell/HistoryAssembly.h"

#include "app/alerts/AlertsClientAdapter.h"
#include "app/alerts/WebPlaceholders.h"
#include "app/contacts/ContactsClient.h"
#include "app/dialogs/history/HistoryBackupServer.h"
#include "app/dialogs/history/HistoryManagerServices.h"
#include "app/settings/OptionsStore.h"
#include "app/shell/ShellLogging.h"
#include "client/core/ZamtrelClient.h"

#include <QDesktopServices>
#include <QUrl>

namespace zam::app {

void WireHistoryManager(HistoryManagerEnv &env, TZamtrelClient &client, IContactsClient &contacts,
                        TOptionsStore &options, IHistoryBackupServer &backup)
{
    env.backupServer = [&backup] { return &backup; };
    env.contactGroups = [&client, &options] {
        QList<HistoryContactGroup> groups;
        // Groups are the friends' own order outside an enterprise-mode server, and only while shown.
        if (client.ServerWorkMode == 1 || !options.Groups.ShowGroup)
            return groups;
        for (const FriendGroup &g : options.Groups.GroupOrder)
            groups.append({g.Name, g.Members});
        return groups;
    };
    env.branches = [&contacts] {
        QList<HistoryBranch> branches;
        for (const ContactBranch &b : contacts.OwnBranches())
            branches.append({b.ID, b.ParentID, b.Name});
        return branches;
    };
    // A login the contacts do not know gives an empty branch.
    env.userBranch = [&contacts](const QString &login) {
        ContactUser u;
        return contacts.FindUser(login, u) ? u.BranchID : QString();
    };
    // As the system-message window's details: the password and its digest go only to the configured web server.
    env.openSystemMessageDetails = [&client](const QString &address) {
        const alerts::AlertsClientAdapter me(client);
        alerts::PlaceholderValues v;
        // The placeholders get the name as LoginNameAfterDash returns it, while the portal login
        // below takes the name unchanged.
        v.LoginName = alerts::LoginNameAfterDash(me.LoginName());
        v.Password = me.Password();
        v.PasswordMD5 = me.PasswordMD5();
        v.BranchID = me.BranchID();
        v.WebServerAddress = me.WebServerAddress();
        QUrl url;
        if (alerts::IsWebAddress(address)) {
            url = QUrl(alerts::ReplaceWebPlaceholders(address, v));
        } else {
            // An address that is no web address becomes the url argument of a portal page, which
            // is reached by way of the portal's login.
            const QString page =
                QStringLiteral("/Messages/Default.aspx?url=") + alerts::ReplaceWebPlaceholders(address, v, true);
            url = QUrl(alerts::PortalLoginUrl(v.WebServerAddress, me.LoginName(), v.PasswordMD5, page));
        }
        // Checked on the finished URL of both branches: one whose scheme is empty or "file", for
        // example, ends in the log and not at the desktop.
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(url);
        else
            qCInfo(lcShell) << "system message details not opened: no web address";
    };
}

} // namespace zam::app
