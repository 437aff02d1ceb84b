/*
 * Passes each call of the group service client on to the main window, keeping no state of its own
 * beyond two references. The targets are optional: the group session's client, the WebGroupLines
 * object and the window's callbacks are tested at every call, so events that come before they are
 * set, or without a team side, are dropped or only logged.
 */
#include "app/shell/WebGroupMainForm.h"

#include "app/shell/MainForm.h"
#include "app/shell/ShellLogging.h"
#include "client/group/Group.h"

#include <QTimer>

namespace zam::app {

// Both objects are kept by reference and must outlive this one.
TWebGroupMainForm::TWebGroupMainForm(TMainForm &main, IUserNotices &notices)
    : m_main(main)
    , m_notices(notices)
{
}

void TWebGroupMainForm::RequestWebGroupInfo(const QString &GroupID)
{
    if (TGroup *group = m_main.GroupSession().Client())
        group->RequestGroupInfo(GroupID);
}

void TWebGroupMainForm::UpdateWebGroupItem(const QString &GroupID)
{
    qCInfo(lcShell) << "group" << GroupID << "changed";
    if (m_main.OnWebGroupChanged)
        m_main.OnWebGroupChanged(GroupID);
}

void TWebGroupMainForm::WebGroupQuitted(const QString &GroupID)
{
    qCInfo(lcShell) << "left group" << GroupID;
    // The team side is told before OnWebGroupGone, while it can still look the group up; the other
    // order would take the group away first. False stands for leaving or being removed.
    if (m_main.WebGroupLines)
        m_main.WebGroupLines->WebGroupEnded(GroupID, false);
    if (m_main.OnWebGroupGone)
        m_main.OnWebGroupGone(GroupID);
}

void TWebGroupMainForm::WebGroupDisbanded(const QString &GroupID)
{
    qCInfo(lcShell) << "group" << GroupID << "disbanded";
    // Same order as in WebGroupQuitted, with true for a dissolved group.
    if (m_main.WebGroupLines)
        m_main.WebGroupLines->WebGroupEnded(GroupID, true);
    if (m_main.OnWebGroupGone)
        m_main.OnWebGroupGone(GroupID);
}

void TWebGroupMainForm::WebGroupApplyReceived(const QString &GroupID, const QString &UserID, const QString &Message)
{
    qCInfo(lcShell) << UserID << "asks to join group" << GroupID;
    // Without a team side the request leaves only the log line; no answer is sent from here.
    if (m_main.WebGroupLines)
        m_main.WebGroupLines->WebGroupApplyReceived(GroupID, UserID, Message);
}

// The flags are not passed on: the team side fetches by file and local name alone.
void TWebGroupMainForm::DownloadWebGroupFile(const QString &FileID, const QString &LocalName, int)
{
    if (m_main.WebGroupLines)
        m_main.WebGroupLines->DownloadWebGroupFile(FileID, LocalName);
    else
        qCInfo(lcShell) << "group picture" << FileID << "not fetched";
}

void TWebGroupMainForm::UploadWebGroupFile(const QString &GroupID, const QString &FileName, const QString &Hash,
                                           const TTempFileList &Pending)
{
    if (m_main.WebGroupLines)
        m_main.WebGroupLines->UploadWebGroupFile(GroupID, FileName, Hash, Pending);
    else
        qCInfo(lcShell) << "group picture" << FileName << "for" << GroupID << "not uploaded";
}

// The stamp and the message ID end here; the team side gets the time, sender, text and style.
void TWebGroupMainForm::ShowWebGroupMessage(const QString &GroupID, int64_t, const QDateTime &Time,
                                            const QString &Sender, const QString &Text, const QString &Style,
                                            const QString &)
{
    if (m_main.WebGroupLines)
        m_main.WebGroupLines->ShowWebGroupMessage(GroupID, Time, Sender, Text, Style);
    else
        qCInfo(lcShell) << "group line of" << Sender << "in" << GroupID << "not shown";
}

void TWebGroupMainForm::SendWebGroupSubscribe()
{
    m_main.SendWebGroupSubscribe();
}

void TWebGroupMainForm::ZamtrelClientJoinTeamResponse(QObject *Sender, const QString &ATeamID,
                                                      const QString &ALoginName, const QString &ATag, bool AAcceptted)
{
    m_main.ZamtrelClientJoinTeamResponse(Sender, ATeamID, ALoginName, ATag, AAcceptted);
}

void TWebGroupMainForm::SetGroupReconnectTimerEnabled(bool Enabled)
{
    // The timer is found by its name, and an unknown name does nothing. Enabling a timer that
    // already runs starts its interval from the beginning.
    if (QTimer *timer = m_main.Timer(QStringLiteral("TimerForreconnectgroup"))) {
        if (Enabled)
            timer->start();
        else
            timer->stop();
    }
}

void TWebGroupMainForm::ShowInformation(const QString &Text, const QString &Caption)
{
    // The notices take the caption first, the reverse of this method's order.
    m_notices.Information(Caption, Text);
}

} // namespace zam::app
