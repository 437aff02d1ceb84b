#pragma once

// The shell side of the main program, for the chat windows and dialogs built against it, and the narrow view of the
// protocol client the shell itself works through.
//
//   - IShellClient: what the shell reads and asks of TZamtrelClient. ShellClientAdapter implements it over the real
//     client; tests give a fake, so start-up, requests and quit run without a server.
//   - IShellServices: the program's shared state as the chat windows and the shell's requests read it: the options,
//     the faces, the unread queue and the login's history store. TSharedState (SharedState.h) holds it; the
//     assembly makes it before any window and hands it to each.

#include "app/services/UserNotices.h"
#include "gfx/VclColors.h"

#include <QRect>
#include <QString>

#include <optional>

namespace zam::app {

struct TFace;
class InputConfigFile;
struct StyleOptions;
struct SafeOptions;
struct ReceiveFileOptions;
struct HintAndSoundOptions;
class NotReadList;
class TLoginHistory;

class IShellClient
{
public:
    virtual ~IShellClient() = default;
    virtual bool Connected() const = 0;
    virtual bool Logined() const = 0;
    // Logged in, connected and the own user known: the state in which chats may be opened.
    virtual bool ReadyForChats() const = 0;
    virtual QString OwnLoginName() const = 0;
    // The caption a user is shown with; nothing when the client has no user of that name.
    virtual std::optional<QString> UserCaption(const QString &loginName) = 0;
    virtual void RequestStrangerInfo(const QString &loginName) = 0;
    virtual bool IsFriend(const QString &loginName) const = 0;
    virtual bool EnterpriseMode() const = 0;
    virtual void Logout() = 0;
    // Automatic login at start: the option is on and a password is saved.
    virtual bool CanAutoLogin() const = 0;
    virtual void AutoLogin() = 0;
    // Remarks shown in place of display names (the client's personal option).
    virtual bool ShowRemark() const { return false; }
    virtual void SetShowRemark(bool on) { (void)on; }
};

class IShellServices
{
public:
    virtual ~IShellServices() = default;
    virtual const StyleOptions &Style() const = 0;
    virtual const SafeOptions &Safety() const = 0;
    virtual const ReceiveFileOptions &ReceiveFile() const = 0;
    virtual const HintAndSoundOptions &HintAndSound() const = 0;
    virtual InputConfigFile &Faces() = 0;
    virtual void SaveCustomFaces() = 0;
    // The frame the last chat window closed at; none while none is stored.
    virtual std::optional<QRect> TalkingFormBounds() const = 0;
    virtual void SetTalkingFormBounds(const QRect &frame) = 0;
    // The unread queue of the program.
    virtual NotReadList &NotRead() = 0;
    // The history store of the login.
    virtual TLoginHistory &History() = 0;
};

} // namespace zam::app
