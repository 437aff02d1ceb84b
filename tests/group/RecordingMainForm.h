/*
 * Stands in for the main window, the dialog provider and both dialogs in one object, so a single
 * ordered list shows what the client did across them. An override writes its line first and then
 * runs its hook, if one is set, which puts calls caused by the hook after the call that led to
 * them. Details too long for a line are kept in separate fields, and two flags decide whether the
 * dialogs count as open.
 */
#pragma once

#include "client/group/GroupServices.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <vector>

// Records what the group client asks of the main window and the group dialogs, one line per call, and lets a test
// plug in what the real main window would do next (request the group's data, download a picture ...).
class RecordingMainForm : public IWebGroupMainForm,
                          public IWebGroupDialogs,
                          public ICreateTeamForm,
                          public ISearchTeamForm
{
public:
    struct Message
    {
        QString groupId;
        int64_t stamp = 0;
        QDateTime time;
        QString sender, text, style, id;
    };

    QStringList calls;
    std::vector<Message> messages;
    std::vector<TSearchTeamRecord> searchResult;
    bool reconnectEnabled = false;
    bool createDialogOpen = true;
    bool searchDialogOpen = true;

    std::function<void(const QString &)> onRequestInfo;
    std::function<void()> onSubscribe;
    std::function<void(bool)> onReconnectTimer;
    std::function<void(const QString &, const QString &)> onDownload;
    std::function<void(const QString &, const QString &, const QString &)> onUpload;
    TTempFileList lastUpload; // the pending entry of the latest UploadWebGroupFile

    // Matches the whole line including its arguments: "UpdateWebGroupItem(7)" does not count a
    // call for group 70.
    int count(const QString &call) const { return int(calls.count(call)); }
    // Forgets the calls and messages but keeps the hooks, the dialog flags, searchResult,
    // lastUpload and reconnectEnabled, so a test that reuses the form still sees their earlier
    // values.
    void clear()
    {
        calls.clear();
        messages.clear();
    }

    void RequestWebGroupInfo(const QString &GroupID) override
    {
        calls << QStringLiteral("RequestWebGroupInfo(%1)").arg(GroupID);
        if (onRequestInfo)
            onRequestInfo(GroupID);
    }
    void UpdateWebGroupItem(const QString &GroupID) override
    {
        calls << QStringLiteral("UpdateWebGroupItem(%1)").arg(GroupID);
    }
    void WebGroupQuitted(const QString &GroupID) override
    {
        calls << QStringLiteral("WebGroupQuitted(%1)").arg(GroupID);
    }
    void WebGroupDisbanded(const QString &GroupID) override
    {
        calls << QStringLiteral("WebGroupDisbanded(%1)").arg(GroupID);
    }
    void WebGroupApplyReceived(const QString &GroupID, const QString &UserID, const QString &Message) override
    {
        // The three values go in through one arg call, which fills the places in a single pass. A
        // "%1" inside the message text therefore stays as it is and is not replaced by a later
        // value.
        calls << QStringLiteral("WebGroupApplyReceived(%1,%2,%3)").arg(GroupID, UserID, Message);
    }
    void DownloadWebGroupFile(const QString &FileID, const QString &LocalName, int Flags) override
    {
        calls << QStringLiteral("DownloadWebGroupFile(%1,%2,%3)").arg(FileID, LocalName).arg(Flags);
        if (onDownload)
            onDownload(FileID, LocalName);
    }
    void UploadWebGroupFile(const QString &GroupID, const QString &FileName, const QString &Hash,
                            const TTempFileList &Pending) override
    {
        calls << QStringLiteral("UploadWebGroupFile(%1,%2,%3)").arg(GroupID, FileName, Hash);
        // Stored before the hook runs, so the hook can already look at lastUpload.
        lastUpload = Pending;
        if (onUpload)
            onUpload(GroupID, FileName, Hash);
    }
    void ShowWebGroupMessage(const QString &GroupID, int64_t Stamp, const QDateTime &Time, const QString &Sender,
                             const QString &Text, const QString &Style, const QString &MessageID) override
    {
        // The line names just the group; sender, text, style and times are compared through
        // messages.
        calls << QStringLiteral("ShowWebGroupMessage(%1)").arg(GroupID);
        messages.push_back({GroupID, Stamp, Time, Sender, Text, Style, MessageID});
    }
    void SendWebGroupSubscribe() override
    {
        calls << QStringLiteral("SendWebGroupSubscribe");
        if (onSubscribe)
            onSubscribe();
    }
    void ZamtrelClientJoinTeamResponse(QObject *, const QString &ATeamID, const QString &ALoginName,
                                       const QString &ATag, bool AAcceptted) override
    {
        calls << QStringLiteral("JoinTeamResponse(%1,%2,%3,%4)")
                     .arg(ATeamID, ALoginName, ATag,
                          AAcceptted ? QStringLiteral("accepted") : QStringLiteral("refused"));
    }
    void SetGroupReconnectTimerEnabled(bool Enabled) override
    {
        // Set before the hook, which may start or stop a real timer that relies on the same state.
        reconnectEnabled = Enabled;
        calls << QStringLiteral("ReconnectTimer(%1)").arg(Enabled ? QStringLiteral("on") : QStringLiteral("off"));
        if (onReconnectTimer)
            onReconnectTimer(Enabled);
    }
    void ShowInformation(const QString &Text, const QString &Caption) override
    {
        calls << QStringLiteral("ShowInformation(%1,%2)").arg(Text, Caption);
    }

    // A closed dialog is a null pointer, and the client has to test for it before showing a
    // result. An open one is this same object, so the result lands in calls.
    ICreateTeamForm *CreateTeamForm() override { return createDialogOpen ? this : nullptr; }
    ISearchTeamForm *SearchTeamForm() override { return searchDialogOpen ? this : nullptr; }

    void ShowCreateResult(const QString &Reason, const QString &TeamID, bool Success) override
    {
        calls << QStringLiteral("ShowCreateResult(%1,%2,%3)")
                     .arg(Reason, TeamID, Success ? QStringLiteral("ok") : QStringLiteral("failed"));
    }
    void ShowSearchResult(const std::vector<TSearchTeamRecord> &Records) override
    {
        calls << QStringLiteral("ShowSearchResult(%1)").arg(Records.size());
        searchResult = Records;
    }
};
