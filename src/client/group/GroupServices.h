#pragma once

#include "client/group/GroupTypes.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <vector>

// What the group client needs from the main window and the group dialogs, and nothing more. The shell implements
// these; tests record the calls. Every call comes on the main thread.

// The main window as the group client sees it.
class IWebGroupMainForm
{
public:
    virtual ~IWebGroupMainForm() = default;

    // Asks the service for one group's data (through the group client's RequestGroupInfo).
    virtual void RequestWebGroupInfo(const QString &GroupID) = 0;
    // Refreshes the group's item and an open chat window of it from the group client's TeamList.
    virtual void UpdateWebGroupItem(const QString &GroupID) = 0;
    // The own user left or was removed: drop the item and tell the user. The group is still in TeamList.
    virtual void WebGroupQuitted(const QString &GroupID) = 0;
    // The group was dissolved: drop the item and tell the user. The group is still in TeamList.
    virtual void WebGroupDisbanded(const QString &GroupID) = 0;
    // Someone asks to join a group the own user manages.
    virtual void WebGroupApplyReceived(const QString &GroupID, const QString &UserID, const QString &Message) = 0;
    // Fetches the stored picture FileID (a hex hash) into the group picture folder as LocalName, which is always a
    // bare file name (never a path); Flags is 0.
    virtual void DownloadWebGroupFile(const QString &FileID, const QString &LocalName, int Flags) = 0;
    // Uploads a picture of a sent line; on success the shell sends the group file event.
    virtual void UploadWebGroupFile(const QString &GroupID, const QString &FileName, const QString &Hash,
                                    const TTempFileList &Pending) = 0;
    // A received group line. Text and Sender are plain text (escape them before they go into HTML, see
    // GroupText.h); Style is a font description text; Time is the server's send time in the service's zone (the
    // same wall-clock time for every member) and Stamp the same instant as Unix seconds.
    virtual void ShowWebGroupMessage(const QString &GroupID, int64_t Stamp, const QDateTime &Time,
                                     const QString &Sender, const QString &Text, const QString &Style,
                                     const QString &MessageID) = 0;
    // Sends group.subscribe for the own user through the group client; called when its connection opens.
    virtual void SendWebGroupSubscribe() = 0;
    // The outcome of a join request (the handler of the protocol client's OnJoinTeamResponse).
    virtual void ZamtrelClientJoinTeamResponse(QObject *Sender, const QString &ATeamID, const QString &ALoginName,
                                               const QString &ATag, bool AAcceptted) = 0;
    // The main window's group reconnect timer (TimerForreconnectgroup, see TGroupReconnectTimer).
    virtual void SetGroupReconnectTimerEnabled(bool Enabled) = 0;
    // An information message box.
    virtual void ShowInformation(const QString &Text, const QString &Caption) = 0;
};

// The create-group dialog while it is open.
class ICreateTeamForm
{
public:
    virtual ~ICreateTeamForm() = default;
    virtual void ShowCreateResult(const QString &Reason, const QString &TeamID, bool Success) = 0;
};

// The group-search dialog while it is open. It copies what it needs during the call.
class ISearchTeamForm
{
public:
    virtual ~ISearchTeamForm() = default;
    virtual void ShowSearchResult(const std::vector<TSearchTeamRecord> &Records) = 0;
};

// Where the group client finds the dialogs; each returns nullptr while its dialog is closed.
class IWebGroupDialogs
{
public:
    virtual ~IWebGroupDialogs() = default;
    virtual ICreateTeamForm *CreateTeamForm() = 0;
    virtual ISearchTeamForm *SearchTeamForm() = 0;
};
