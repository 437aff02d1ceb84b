#pragma once

// The main window as the group service client sees it (IWebGroupMainForm). Subscribing and asking for a group's data
// go out through the main window's group session, the outcome of a join request to the main window's own handler of
// the protocol client's join response, and the service's information texts to the shell's message boxes; lines and
// pictures to the team chat side (IWebGroupLines) when there is one.

#include "client/group/GroupServices.h"

// The team side of the group events, given to the main window by the team windows' assembly: lines for the chat
// windows, the pictures of lines (fetched and uploaded over the service's picture port) and join requests.
class IWebGroupLines
{
public:
    virtual ~IWebGroupLines() = default;
    virtual void ShowWebGroupMessage(const QString &GroupID, const QDateTime &Time, const QString &Sender,
                                     const QString &Text, const QString &Style) = 0;
    virtual void DownloadWebGroupFile(const QString &FileID, const QString &LocalName) = 0;
    virtual void UploadWebGroupFile(const QString &GroupID, const QString &FileName, const QString &Hash,
                                    const TTempFileList &Pending) = 0;
    // Someone asks to join a team the own user manages.
    virtual void WebGroupApplyReceived(const QString &GroupID, const QString &UserID, const QString &Message) = 0;
    // The own user left or was removed (disbanded false), or the team was dissolved; told while the team is still in
    // the group client's list and on the team page.
    virtual void WebGroupEnded(const QString &GroupID, bool Disbanded) = 0;
};

namespace zam::app {

class TMainForm;
class IUserNotices;

class TWebGroupMainForm : public IWebGroupMainForm
{
public:
    TWebGroupMainForm(TMainForm &main, IUserNotices &notices);

    void RequestWebGroupInfo(const QString &GroupID) override;
    void UpdateWebGroupItem(const QString &GroupID) override;
    void WebGroupQuitted(const QString &GroupID) override;
    void WebGroupDisbanded(const QString &GroupID) override;
    void WebGroupApplyReceived(const QString &GroupID, const QString &UserID, const QString &Message) override;
    void DownloadWebGroupFile(const QString &FileID, const QString &LocalName, int Flags) override;
    void UploadWebGroupFile(const QString &GroupID, const QString &FileName, const QString &Hash,
                            const TTempFileList &Pending) override;
    void ShowWebGroupMessage(const QString &GroupID, int64_t Stamp, const QDateTime &Time, const QString &Sender,
                             const QString &Text, const QString &Style, const QString &MessageID) override;
    void SendWebGroupSubscribe() override;
    void ZamtrelClientJoinTeamResponse(QObject *Sender, const QString &ATeamID, const QString &ALoginName,
                                       const QString &ATag, bool AAcceptted) override;
    void SetGroupReconnectTimerEnabled(bool Enabled) override;
    void ShowInformation(const QString &Text, const QString &Caption) override;

private:
    TMainForm &m_main;
    IUserNotices &m_notices;
};

} // namespace zam::app
