#pragma once

// The main window as the group service client sees it (IWebGroupMainForm). Subscribing and asking for a group's data
// go out through the main window's group session, the outcome of a join request to the main window's own handler of
// the protocol client's join response, and the service's information texts to the shell's message boxes; the other
// group events have no window of theirs in this program yet and are logged.

#include "client/group/GroupServices.h"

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
