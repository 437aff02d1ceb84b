#pragma once

#include <QString>

#include <functional>
#include <optional>

// What the chat window's destination line and hint bar say, and whether the window may be used: who the messages go
// to (name, state, signature or team intro), and why they may not arrive or cannot be sent. Pure rules; the window
// measures texts and applies the result on every resize and login-state change.
namespace zam::app {

// A user as the rules need it.
struct TChatUserFacts
{
    QString LoginName;
    QString Caption;
    int State = 0;
    QString LeaveMessage;
    QString Signature;
    bool OnTrip = false;
    QString TripText;
};

struct TChatTeamFacts
{
    QString ID;
    QString Name;
    QString Intro;
    QString Notice;
    bool IsTemp = false;
};

struct TChatLayoutInput
{
    bool Team = false;
    // Contact window: the contact's user (nothing while the client does not know it) and the blacklist.
    std::optional<TChatUserFacts> Contact;
    bool ContactBlacklisted = false;
    // Team window: the team (nothing when the team list no longer holds it) and the window caption.
    std::optional<TChatTeamFacts> TeamInfo;
    QString WindowCaption;
    // The own user; nothing while not logged in.
    std::optional<TChatUserFacts> Own;
    // The last full destination text and hint bar, kept while the user or team is missing.
    QString PreviousDestination;
    bool PreviousHintVisible = false;
    QString PreviousHint;
};

struct TChatLayout
{
    QString Destination;
    bool HintVisible = false;
    QString Hint;
    // The hint ends with the SMS link "发送手机短信".
    bool SmsLink = false;
    bool ClientEnabled = true;
};

// "离线" "在线" "离开" "忙碌" "勿扰" "隐身".
QString LoginStateName(int state);
// The state text shown for a user: its own text for away and busy, else the state's name (hidden counts as offline
// for a contact).
QString ContactStateText(const TChatUserFacts &user);

TChatLayout ComputeChatLayout(const TChatLayoutInput &in);

// The destination line cut to fit: characters are dropped from the end and "..." put in their place while the text
// does not fit and has more than 3 characters. cut tells whether the full text must show as a tool tip.
struct TElidedText
{
    QString Text;
    bool Cut = false;
};
TElidedText ElideDestination(const QString &text, const std::function<bool(const QString &)> &fits);

inline const QString SendSmsLinkText = QStringLiteral("发送手机短信");

} // namespace zam::app
