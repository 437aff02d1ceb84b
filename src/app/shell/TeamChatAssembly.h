#pragma once

// The team chat windows over the group service: a team window's lines go out through the group sender (pictures
// over the service's picture port), the group client's lines reach the chat windows, received pictures replace the
// placeholders waiting for them, and every team window carries the team bar of the team windows. One per run, made
// after the team windows' assembly and the chat windows, and gone before them.

#include "app/chat/TalkingFormTeam.h"
#include "app/shell/WebGroupMainForm.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace zam::app {

class PeopleClientAdapter;
class TAddFriendForms;
class TAddFriendRequestForms;
class TChatWindows;
class TMainForm;
class TeamsAssembly;

class TeamChatAssembly : public ITalkingFormTeams, public IWebGroupLines
{
public:
    TeamChatAssembly(TeamsAssembly &teams, TChatWindows &chats, TMainForm &mainForm);
    ~TeamChatAssembly() override;

    // The join-team window sends its request through the group service, a manager answers one in the request window,
    // invitations pick their users with chooseUsers, and a team's group SMS needs canSendGroupSMS.
    void WirePeopleWindows(PeopleClientAdapter &people, TAddFriendForms &joinForms, TAddFriendRequestForms &requests,
                           std::function<std::optional<QStringList>(QWidget *owner)> chooseUsers,
                           std::function<bool()> canSendGroupSMS);

    // ITalkingFormTeams
    std::optional<QString> SendTeamLine(const QString &teamId, const QString &fontText, const QString &text,
                                        const QStringList &pictureFiles) override;
    void ShowTeamBar(TTalkingForm &form) override;
    bool LeaveTeam(const QString &teamId, bool disband) override;

    // IWebGroupLines
    void ShowWebGroupMessage(const QString &GroupID, const QDateTime &Time, const QString &Sender, const QString &Text,
                             const QString &Style) override;
    void DownloadWebGroupFile(const QString &FileID, const QString &LocalName) override;
    void UploadWebGroupFile(const QString &GroupID, const QString &FileName, const QString &Hash,
                            const TTempFileList &Pending) override;
    void WebGroupApplyReceived(const QString &GroupID, const QString &UserID, const QString &Message) override;
    void WebGroupEnded(const QString &GroupID, bool Disbanded) override;

    // The four texts of a line's "style" (font name, size, colour, styles) from a chat window's font text.
    static QStringList LineStyle(const QString &fontText);

private:
    // The picture port and the received-faces folder of the current login, set again when either changed.
    void ensurePictures();

    TeamsAssembly &m_teams;
    TChatWindows &m_chats;
    TMainForm &m_mainForm;
    QString m_pictureService;
    std::function<void(const QString &)> m_prevChanged;
    PeopleClientAdapter *m_people = nullptr;
    TAddFriendRequestForms *m_requests = nullptr;
    QList<QPointer<QWidget>> m_bars;
    // Answers of downloads that come after this assembly went find it expired.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace zam::app
