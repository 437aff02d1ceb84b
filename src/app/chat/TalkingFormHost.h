#pragma once

#include "app/chat/ChatCloseRules.h"
#include "app/chat/ChatFaces.h"
#include "app/chat/ChatLayoutRules.h"
#include "client/history/DBHistoryTypes.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class TZamtrelMessage;
class TZamtrelTransferParts;
class TZamtrelTeamMessage;

// What a chat window needs of the program around it: the client's users and teams, sending, the history, the unread
// queue and the options. TChatWindows implements it over the real client; the window's tests give a fake.
namespace zam::app {

class ITalkingFormCommands;
class ITalkingFormTeams;
class ITalkingFormFiles;
class TTalkingForm;
class TWaitingFaces;
class ITalkingFormMedia;
class ITalkingFormAdvertisements;

struct TChatOptions
{
    bool CtrlEnterSends = false;
    bool AutoSaveMessage = true;
    bool ShowHistoryInNewWindow = true;
    bool AllowUrl = false;
    // The chat window's look: stays on top of other windows; head pictures that are GIFs move.
    bool AlwaysOnTop = false;
    bool ShowGIF = false;
    // The font description text the input box starts with (the user's chat font); empty: the program's default.
    QString InputFont;
};

// A face in the input box: its tag when sent, and its picture file.
struct TInputFace
{
    QString Tag;
    QString FileName;
};

// One queued unread item of a window's contact or team, oldest first.
struct TQueuedChat
{
    std::shared_ptr<TZamtrelMessage> Personal;
    std::shared_ptr<TZamtrelTeamMessage> Team;
    bool Failed = false;
};

// The own faces and the pictures of a chat window's input box: the face picker, picture files, the paste and the
// screen capture. The program gives one for all chat windows; without it a window has no face, picture or capture
// button and pastes as a plain input box does.
class ITalkingFormFaces
{
public:
    virtual ~ITalkingFormFaces() = default;
    // The picker at a global point; the picked face goes into the window's input box at the caret.
    virtual void ShowPicker(TTalkingForm &form, const QPoint &globalPos) = 0;
    // A picture file into the input box (checked there; a refused one is told); true when it went in.
    virtual bool InsertPicture(TTalkingForm &form, const QString &fileName) = 0;
    // The clipboard pasted into the input box; false: the input box pastes it itself.
    virtual bool Paste(TTalkingForm &form) = 0;
    // The screen capture; the captured picture goes into the input box.
    virtual void Capture(TTalkingForm &form) = 0;
};

class ITalkingFormHost
{
public:
    virtual ~ITalkingFormHost() = default;

    virtual qint64 NowMs() const = 0;
    virtual TChatOptions Options() const = 0;
    virtual const TFaceSource &Faces() const = 0;
    // The built-in emoticons in list order (shortcut and file), for typed shortcuts and the face buttons.
    virtual QList<TDefaultFace> StandardFaces() const = 0;
    // The tag and file of a face index of the input box (built-in below 10000, custom from 10000).
    virtual std::optional<TInputFace> InputFace(int index) const = 0;
    // The faces and pictures of the input box; none: no face, picture or capture button.
    virtual ITalkingFormFaces *FaceTools() { return nullptr; }
    // The program's side of the menus, colours, backgrounds and shakes; none: those commands reach nothing beyond
    // the window.
    virtual ITalkingFormCommands *Commands() { return nullptr; }
    // The team windows' sending and team bar (TalkingFormTeam.h); none: a team window cannot send.
    virtual ITalkingFormTeams *TeamTools() { return nullptr; }

    virtual QString OwnLoginName(const void *client) const = 0;
    // The own user; nothing while not logged in.
    virtual std::optional<TChatUserFacts> OwnUser(const void *client) const = 0;
    virtual std::optional<TChatUserFacts> User(const void *client, const QString &login) const = 0;
    virtual bool Blacklisted(const void *client, const QString &login) const = 0;
    virtual std::optional<TChatTeamFacts> Team(const QString &teamId) const = 0;
    // The member's alias in the team (empty when none).
    virtual QString MemberAlias(const QString &teamId, const QString &login) const = 0;
    virtual QStringList TeamMembers(const QString &teamId) const = 0;

    // Sending; nothing when the message went out, else a text for the user.
    virtual std::optional<QString> SendChatMessage(const void *client, const QString &login, bool signFor,
                                                   const QString &fontText, const QString &text) = 0;
    virtual void SendInputting(const void *client, const QString &login, bool typing) = 0;
    virtual std::optional<QString> SendTeamMessage(const QString &teamId, const QString &fontText,
                                                   const QString &text) = 0;
    virtual QString ConnectionModeText(const void *client, const QString &login) const = 0;
    // The SMS window for a contact (the hint bar's link); nothing where the program has none.
    virtual void ShowSMSForm(const QString &login) { (void)login; }
    // The file and folder transfers of the window's client; nil when it has none (nothing is sent then).
    virtual TZamtrelTransferParts *Transfers(const void *) { return nullptr; }
    // The folder accepted files go to; empty when none is set (the save dialog asks).
    virtual QString DownloadFolder() const { return {}; }
    // 0 refuses every offered file, 1 refuses programs (".exe", ".com"), 2 lets the user decide.
    virtual int RecvFileSafeLevel() const { return 2; }
    // A finished transfer's row of the message history.
    virtual void RecordTransfer(const void *, const QString &, const QString &) {}

    // Newest first: the last rows of the conversation (team id, or "-1" with the contact's login).
    virtual QList<TMessageSearchResult> RecentHistory(const QString &teamId, const QString &login,
                                                      const QString &ownLogin, int count) = 0;
    virtual int QueuedCount(const QString &key) const = 0;
    // Takes the window's queued items out of the unread queue (the unread box and the item flashing follow).
    virtual std::vector<TQueuedChat> TakeQueued(const QString &key) = 0;

    // Message boxes of the window ("提示").
    virtual void Inform(QWidget *owner, const QString &title, const QString &text) = 0;
    virtual bool Confirm(QWidget *owner, const QString &title, const QString &text) = 0;
    // The window is going away (it leaves the window list).
    virtual void Closing(TTalkingForm &form) = 0;

    // The frame of the last chat window that went away not maximised; nothing before the first.
    virtual std::optional<QRect> SavedWindowRect() const { return std::nullopt; }
    virtual void SaveWindowRect(const QRect &) {}
    // The client's record of a team for the close question; nothing when the client does not hold it.
    virtual std::optional<TClosingTeam> ClosingTeam(const void *, const QString &) const { return std::nullopt; }
    // Leaves a team, or disbands it.
    virtual void LeaveTeam(const void *, const QString &, bool /*disband*/) {}

    // Sign-for messages: the password box ("输入密码"; nothing when cancelled), whether a text is the password of the
    // current login, a stored message by its history id (nothing when there is none; marks it read), and the notice
    // that tells its sender it was read.
    virtual std::optional<QString> AskPassword(QWidget *) { return std::nullopt; }
    virtual bool PasswordMatches(const void *, const QString &) const { return false; }
    virtual std::optional<TMessageSearchResult> HistoryMessage(const QString &) { return std::nullopt; }
    virtual void SendNoticeMessage(const void *, const QString &, const QString &) {}
    // A login with the client's domain prefix when it has none.
    virtual QString QualifiedLogin(const void *, const QString &login) const { return login; }
    // A procedure of the server (usage counters, the memo); raises with a text for the user when not logged in.
    virtual void ExecuteDBProcedure(const void *, const QString &, const QString &) {}
    // Asks for a face picture that is not here: the contact of a one-to-one window, or the server for a team author.
    virtual void PleaseSendFace(const void *, const QString &, const QString &) {}
    virtual void RequestFaceDownload(const void *, const QString &, const QString &) {}
    // The message sound, when the user wants one (an offer for a window not in front).
    virtual void PlayMessageSound() {}
    // The contact's head picture file; empty when there is none here.
    virtual QString HeadImageFile(const void *, const QString &) const { return {}; }
    // The placeholders of pictures on their way, shared by all chat windows; nil: none are written.
    virtual TWaitingFaces *WaitingFaceList() { return nullptr; }
    // Voice, video and remote assistance of one-to-one windows (TalkingFormMedia.h); none: no media commands.
    virtual ITalkingFormMedia *MediaTools() { return nullptr; }
    // The file road's options, questions, file node and team upload; nil: files go online only.
    virtual ITalkingFormFiles *FileRoad() { return nullptr; }
    // The advertisement of the chat windows' tool bar (TalkingFormAdvertisement.h); none: no strip.
    virtual ITalkingFormAdvertisements *Advertisements() { return nullptr; }
};

} // namespace zam::app
