#pragma once

#include "app/chat/PersonalRouting.h"
#include "app/chat/TalkingFormHost.h"
#include "app/chat/TalkingFormList.h"
#include "app/chat/TalkingFormTeam.h"
#include "app/chat/TeamRouting.h"
#include "app/chat/WaitingFaces.h"
#include "app/services/ChatServices.h"
#include "app/services/NotReadList.h"
#include "app/services/ShellServices.h"
#include "base/Registration.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QIODevice;
class QTimer;
class TSendFileRequestInfo;
class TTeamList;
class TZamtrelUser;
class TZamtrelClient;
class TZamtrelTeamNew;

namespace zam {
class TZamtrelDBHistory;
}

// The chat windows of the program over the real protocol client: the window list and its opening rules, the
// routing of one-to-one and team messages to a window or the unread queue (with the tray and the unread box), the
// history of the logged-in user, and the services the windows use. The shell holds it as IChatWindows. The options,
// the unread queue and the login's history store are the program's shared state, handed in as IShellServices.
namespace zam::app {

class TClientEvents;
class TTalkingForm;
class TNotReadMessageBoxForm;

class TChatWindows : public QObject, public IChatWindows, public ITalkingFormHost
{
    Q_OBJECT
public:
    // The client's message, typing, file-offer, face and user-information events reach the windows through events.
    TChatWindows(TZamtrelClient &client, IShellServices &shell, TClientEvents &events);
    ~TChatWindows() override;

    // IChatWindows
    bool ShowTalkingForm(const QString &loginName, bool activate) override;
    bool HasTalkingForm(const QString &loginName) const override;
    ITeamChatWindow *FindTeamTalkingForm(const QString &teamId) override;
    int TalkingFormCount() const override { return m_list->Count(); }
    void CloseAllTalkingForms() override;
    void SetTalkingFormsEnabled(bool enabled) override;
    void SetTalkingFormsVisible(bool visible) override;
    void SetSkinOfTalkingForms(const QString &skinName) override;
    void ApplyUIColorToTalkingForms(TColor color) override;
    std::unique_ptr<TFace> ExecuteAddFaceDialog(QWidget *owner, const QString &fileName, const QString &name,
                                                const QString &shortCut) override;

    // ITalkingFormHost
    qint64 NowMs() const override;
    TChatOptions Options() const override;
    const TFaceSource &Faces() const override;
    QList<TDefaultFace> StandardFaces() const override;
    std::optional<TInputFace> InputFace(int index) const override;
    ITalkingFormFaces *FaceTools() override { return m_faceTools; }
    ITalkingFormCommands *Commands() override { return m_commandTools; }
    void SetCommands(ITalkingFormCommands *commands) { m_commandTools = commands; }
    ITalkingFormTeams *TeamTools() override { return m_teamTools; }
    // The file road of the windows (options, questions, file node, team upload); none: files go online only.
    ITalkingFormFiles *FileRoad() override { return m_fileRoad; }
    void SetFileRoad(ITalkingFormFiles *road) { m_fileRoad = road; }
    QString OwnLoginName(const void *client) const override;

    // The faces and pictures of the input boxes (the program's, made once the face list is loaded); none: the
    // windows made from then on have no face buttons.
    void SetFaceTools(ITalkingFormFaces *tools) { m_faceTools = tools; }
    // Voice, video and remote assistance of the windows made from then on (the program's media assembly).
    void SetMediaTools(ITalkingFormMedia *tools) { m_mediaTools = tools; }
    ITalkingFormMedia *MediaTools() override { return m_mediaTools; }
    // The advertisement strip of the windows made from then on; none: no strip.
    void SetAdvertisements(ITalkingFormAdvertisements *ads) { m_advertisements = ads; }
    ITalkingFormAdvertisements *Advertisements() override { return m_advertisements; }
    // The contact's window, opened as for an offered file when there is none.
    TTalkingForm *FormForOffer(const QString &login) { return formForOffer(login); }
    // Files a picture of an input box (a copy in the received faces, keyed by its MD5) for this run: the input's
    // face number of it, read back by InputFace.
    int AddPictureCopy(const QString &fileName, const QString &md5Code);
    // Input face numbers from here on are the run's picture copies, never the user's custom faces.
    static constexpr int PictureCopyBase = 500000;
    // The number of built-in faces at the head of the face list.
    int FaceListDefaultCount();
    std::optional<TChatUserFacts> OwnUser(const void *client) const override;
    std::optional<TChatUserFacts> User(const void *client, const QString &login) const override;
    bool Blacklisted(const void *client, const QString &login) const override;
    std::optional<TChatTeamFacts> Team(const QString &teamId) const override;
    QString MemberAlias(const QString &teamId, const QString &login) const override;
    QStringList TeamMembers(const QString &teamId) const override;
    std::optional<QString> SendChatMessage(const void *client, const QString &login, bool signFor,
                                           const QString &fontText, const QString &text) override;
    void SendInputting(const void *client, const QString &login, bool typing) override;
    std::optional<QString> SendTeamMessage(const QString &teamId, const QString &fontText,
                                           const QString &text) override;
    QString ConnectionModeText(const void *client, const QString &login) const override;
    TZamtrelTransferParts *Transfers(const void *client) override;
    QString DownloadFolder() const override;
    int RecvFileSafeLevel() const override;
    void RecordTransfer(const void *client, const QString &login, const QString &text) override;
    QList<TMessageSearchResult> RecentHistory(const QString &teamId, const QString &login, const QString &ownLogin,
                                              int count) override;
    int QueuedCount(const QString &key) const override;
    std::vector<TQueuedChat> TakeQueued(const QString &key) override;
    void Inform(QWidget *owner, const QString &title, const QString &text) override;
    bool Confirm(QWidget *owner, const QString &title, const QString &text) override;
    void Closing(TTalkingForm &form) override;
    std::optional<TClosingTeam> ClosingTeam(const void *client, const QString &teamId) const override;
    void LeaveTeam(const void *client, const QString &teamId, bool disband) override;
    std::optional<QRect> SavedWindowRect() const override;
    void SaveWindowRect(const QRect &frame) override;
    std::optional<QString> AskPassword(QWidget *owner) override;
    bool PasswordMatches(const void *client, const QString &text) const override;
    std::optional<TMessageSearchResult> HistoryMessage(const QString &id) override;
    void SendNoticeMessage(const void *client, const QString &receiver, const QString &text) override;
    QString QualifiedLogin(const void *client, const QString &login) const override;
    void ExecuteDBProcedure(const void *client, const QString &name, const QString &argument) override;
    void PleaseSendFace(const void *client, const QString &login, const QString &md5) override;
    void RequestFaceDownload(const void *client, const QString &login, const QString &md5) override;
    TWaitingFaces *WaitingFaceList() override { return &m_waitingFaces; }
    QString HeadImageFile(const void *client, const QString &login) const override;
    void PlayMessageSound() override
    {
        if (MessageSound)
            MessageSound();
    }

    // The unread box (shown beside the tray; the read-message keys and tests open it).
    TNotReadMessageBoxForm &UnreadBox();
    void PopupUnreadBox(const QPoint &at) override;
    // Opens the window of an unread key and shows its messages.
    void OpenUnreadEntry(const QString &key) override;
    TTalkingForm *FindForm(const QString &loginName) const;
    // The own login's recent chat partners in the local history, newest first.
    QStringList RecentContacts();
    // Where team windows find their team: the group list of the login's group client, filled in by the shell. A
    // source that gives null (no group client) leaves every team unknown.
    void SetTeamSource(std::function<const TTeamList *()> source) { m_teams = std::move(source); }
    // The team windows' sending and team bar (the program's, over the group service); none: team lines cannot go.
    void SetTeamTools(ITalkingFormTeams *tools) { m_teamTools = tools; }
    // A line of a web group arrived (own lines too, once they went out): into the team's window or the unread queue.
    void ShowWebGroupLine(const QString &teamId, const QDateTime &time, const QString &sender, const QString &text,
                          const QString &fontText);
    // The team's record changed: its open window reloads its caption, notice and members.
    void RefreshTeamWindow(const QString &teamId);
    // New basic or extended information of a user: the windows show it (caption, side panel, destination line).
    void UpdateUserInTalkingForms(const QString &login);
    // The placeholders of face pictures on their way, in every chat window.
    TWaitingFaces &WaitingFaces() { return m_waitingFaces; }

    // The message sound; by default the user's sound file when the options ask for it. Tests count it.
    std::function<void()> MessageSound;
    // The password box of a sign-for message; tests answer it.
    std::function<std::optional<QString>(QWidget *owner)> PasswordBox;
    std::function<void(const QString &login)> OpenSMS;
    void ShowSMSForm(const QString &login) override
    {
        if (OpenSMS)
            OpenSMS(login);
    }

signals:
    // Something was queued as unread: the tray flashes.
    void UnreadQueued();
    // A contact's first unread message: the contact's rows flash.
    void FirstUnreadFrom(const QString &login);

private:
    void bindClientEvents();
    NotReadList &queue() { return m_shell.NotRead(); }
    void queueChanged();
    void routePersonal(const TZamtrelMessage &message, bool failed);
    void routeTeam(const TZamtrelTeamMessage &message, bool failed);
    void bindTransferEvents();
    // Folder offers to the receive dialog, offline files to their window, face pictures one at a time.
    void bindFileRoadEvents();
    void offlineOffered(const QString &sender, const QString &file, qint64 size, const QDateTime &sendTime, int tries);
    // The contact's window, opened when there is none (without the focus while the own state is an automatic busy).
    TTalkingForm *formForOffer(const QString &login);
    bool activateForOffers() const;
    void bindFaceEvents();
    void shakeArrived(const QString &login);
    // A face picture the contact sends because a message of ours showed it: taken into the received faces at once.
    void acceptFacePicture(const TSendFileRequestInfo &offer);
    void playMessageSound();
    zam::TZamtrelDBHistory *history();
    qint64 store(const QString &teamId, const QString &sender, const QString &receiver, const QDateTime &time,
                 const QString &font, const QString &text, bool isPrivate);
    void refreshFaces();
    const TZamtrelTeamNew *findTeam(const QString &teamId) const;
    // The picture files of a team line's "[IMG:...]" tags, each under the MD5 of its bytes (tags renamed to match);
    // an error text when one is missing or no picture the group service takes.
    std::optional<QString> teamLinePictures(QString &text, QStringList &files);

    TZamtrelClient &m_client;
    IShellServices &m_shell;
    std::unique_ptr<TTalkingFormList> m_list;
    std::unique_ptr<TPersonalRouter> m_personal;
    std::unique_ptr<TTeamRouter> m_team;
    mutable TFaceSource m_faceSource;
    ITalkingFormFaces *m_faceTools = nullptr;
    ITalkingFormMedia *m_mediaTools = nullptr;
    ITalkingFormCommands *m_commandTools = nullptr;
    ITalkingFormAdvertisements *m_advertisements = nullptr;
    ITalkingFormFiles *m_fileRoad = nullptr;
    std::vector<TInputFace> m_pictureCopies;
    TNotReadMessageBoxForm *m_unreadBox = nullptr;
    QTimer *m_refresh = nullptr;
    std::function<const TTeamList *()> m_teams;
    ITalkingFormTeams *m_teamTools = nullptr;
    TWaitingFaces m_waitingFaces;
    QList<QPointer<TTalkingForm>> m_released; // hidden, freed with deleteLater
    TClientEvents &m_events;
    zam::Registrations m_tokens; // last; dropped first thing in the destructor
};

// Whether a window opened for an offer takes the focus: not while the own state is a busy the client chose by
// itself (a full-screen program runs).
bool ActivatesForOffer(bool automaticState, int ownState, const QString &ownLeaveMessage);
// The top folder's name from the item list of a folder offer; empty when the list does not give a plain one.
QString OfferedFolderName(QIODevice *list);

} // namespace zam::app
