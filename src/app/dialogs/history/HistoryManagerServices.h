#pragma once

// What the message-history manager needs from the rest of the program, and nothing more. The shell's assembly fills
// it in; tests fill it with lambdas over a history file of their own.
//
// The manager reads and writes the login's history file through a store of its own that lives on a worker thread
// (HistoryWorker.h): pages, searches, deletes, exports and imports never run on the main thread. The main window's
// store stays the one that adds messages; SQLite keeps the two connections consistent.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zam::app {

class IHistoryBackupServer;
class IUserNotices;

struct HistoryTeam
{
    QString ID;
    QString Name;
};

// A contact group of the main window, its members in order.
struct HistoryContactGroup
{
    QString Name;
    QStringList Members;
};

// A branch of the own organisation.
struct HistoryBranch
{
    QString ID;
    QString ParentID;
    QString Name;
};

struct HistoryManagerEnv
{
    IUserNotices &notices;
    std::function<QString()> ownLoginName;
    // The login's history file; empty while there is none (not logged in).
    std::function<QString()> historyFileName;
    // The friends of the login, in list order.
    std::function<QStringList()> friendLogins;
    // A known user's caption (remark or display name, may be empty); nothing for a user the client does not know.
    std::function<std::optional<QString>(const QString &login)> userCaption;
    // The teams of the group service, in list order.
    std::function<QList<HistoryTeam>()> teams;
    // A file name chosen by the user (save: for writing); empty when cancelled. None: the desktop's file dialog.
    std::function<QString(const QString &caption, bool save)> chooseFile;
    // The server's keeping of the login's backup; none: the backup and restore buttons say so.
    std::function<IHistoryBackupServer *()> backupServer = {};
    // The main window's contact groups while it shows contacts by group (never on an enterprise-mode server).
    std::function<QList<HistoryContactGroup>()> contactGroups = {};
    // The organisation's branches in list order, and the branch of a user of the user list.
    std::function<QList<HistoryBranch>()> branches = {};
    std::function<QString(const QString &login)> userBranch = {};
    // Opens a system message's details address (its placeholders still in it) in the browser.
    std::function<void(const QString &address)> openSystemMessageDetails = {};
};

} // namespace zam::app
