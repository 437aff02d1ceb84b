#pragma once

#include "app/chat/ChatFaces.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

// The HTML of what the chat view shows: message blocks, the team-share notice, the history rule, the page and its
// body style. Pure functions: the chat view adds the ids, the clock and the faces and appends the result.
namespace zam::app {

struct TMessageBlockInput
{
    QString SenderLogin;
    QString SenderName;
    QString FontText;
    QString Body;
    QDateTime Time;
    bool IsReceipt = false;
    bool IsTimeout = false;
    bool IsGrey = false;
};

// What the window adds: who it is for and how it shows.
struct TMessageBlockContext
{
    QString BlockId;
    QString OwnLogin;
    QString ContactLogin; // the window's contact; empty in a team window
    bool TeamWindow = false;
    bool AllowUrl = false;
    QDateTime Now;
    // The body as HTML (faces converted); when empty the body is escaped as plain text.
    QString BodyHtml;
};

inline constexpr int MaxFontPointSize = 72;

// The name a block shows for its sender: the member's alias in the team when it has one, else the user's caption
// trimmed, else the login (unknown senders too).
QString SenderDisplayName(const QString &login, const std::optional<QString> &caption, const QString &alias = {});

// "HH:mm:ss" today, otherwise the short date and the time.
QString MessageTimeText(const QDateTime &time, const QDateTime &now);
// The header colour: grey for quoted material, green for the contact, blue for the rest.
QString HeaderColor(const TMessageBlockInput &in, const TMessageBlockContext &ctx);
QString MessageBlockHtml(const TMessageBlockInput &in, const TMessageBlockContext &ctx);

// True when the team message is a team-share notice ("<TeamShare>" ... "</TeamShare>").
bool IsTeamShareText(const QString &text);
QString TeamShareHtml(const QString &senderName, const QString &text, bool allowUrl);

QString HistoryRuleHtml();

// The page written into the chat view; the body gets the id "chat" for appending.
inline constexpr const char *ChatBodyId = "chat";
// The sections appended blocks are grouped in (see TChatView::AppendHtml) and the nodes a section holds.
inline constexpr const char *ChatSectionClass = "zs";
inline constexpr int ChatSectionSize = 100;
QString ChatPageHtml();
// The body style for a scroll-bar colour and an optional background picture.
QString ChatBodyStyle(const QColor &barColor, const QString &backgroundImage);

} // namespace zam::app
