#pragma once

// The own user's state as the main window shows and changes it: the state commands with their tags, which of them
// carries the check mark, the tray and state pictures of each state, and the text shown beside the name. The rules
// are pure functions; IOwnStateClient is what they need of the protocol client.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zam::app {

// What the main window reads of the own user.
struct OwnStateInfo
{
    bool known = false; // the own user exists (after the friend list)
    int state = 0;
    QString leaveMessage;
    QString displayName;
    QString watchword;
    QString headImage; // absolute path of the cached head picture; empty when none
};

class IOwnStateClient
{
public:
    virtual ~IOwnStateClient() = default;
    virtual OwnStateInfo OwnState() const = 0;
    // Sends the new state with its text (raises with the client's text when not logged in).
    virtual void ChangeLoginState(int state, const QString &text) = 0;
    // Exactly the password of the running login (letter case counts).
    virtual bool PasswordMatches(const QString &answer) const = 0;
    // Called on the main thread when the own user's state or information changed.
    virtual void SetOwnStateListener(std::function<void()> listener) = 0;
};

// One state command: its action name, caption and the state value it sends.
struct StateCommand
{
    const char *name;
    QString caption;
    int state;
};
// actOnline, actLeave, actRepast, actMeeting, actBusy, actPhone, actMute, actHidden in menu order; actOtherState and
// actOffline are the two further commands of the menu.
const QList<StateCommand> &StateCommands();
inline constexpr const char *kOtherStateAction = "actOtherState";
inline constexpr const char *kOfflineAction = "actOffline";

// The action that carries the check mark for the own state: actOffline without an own user; for leave and busy the
// first command of that state whose caption equals the leave message (ignoring case), else actOtherState.
QString CheckedStateAction(bool ownUserKnown, int state, const QString &leaveMessage);

// The view commands that carry a check mark (UpdateViewMenuChecks): the head-picture size of LVStyle (0 big, 1 middle,
// 2 small, 3 normal), the caption of LVCaptionStyle (0 display name, 1 login name, 2 both) and actShowRemark when the
// client shows remarks. Values outside those ranges check nothing of their group.
QStringList CheckedViewActions(int lvStyle, int captionStyle, bool showRemark);

// The answer of "其它..." trimmed; nothing when only blanks were typed (the state then stays).
std::optional<QString> OtherStateAnswer(const QString &answer);

// Pictures of a state, relative to the program's assets; empty for values outside 0..5 (the icon then stays).
QString TrayStateIconFile(int state);
QString BigStateIconFile(int state);

// The state text beside the name: the leave message for leave and busy, else the client's caption of the state.
QString OwnStateText(int state, const QString &leaveMessage, const QString &stateCaption);
// The watchword, or the invitation to type one.
QString WatchwordCaption(const QString &watchword);

} // namespace zam::app
