#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// What closing a chat window asks and sends, and where a window opens: pure rules the window applies.
namespace zam::app {

// The client's record of a team, as far as closing its window cares.
struct TClosingTeam
{
    bool IsTemp = false;
    QString Creator;
};

struct TClosePlan
{
    enum class TeamRequest { None, Quit, Disband };
    // Asked in order with OK and Cancel ("提示"); any answer but OK keeps the window open and sends nothing.
    QStringList Questions;
    // Sent once every question was answered OK.
    TeamRequest Request = TeamRequest::None;
};

// A contact window asks while it has unfinished transfers. A team window of a temporary team asks whether to disband
// it (its creator) or leave it (anyone else); a team the client does not hold closes without a question.
TClosePlan PlanClose(bool team, int openMissions, const std::optional<TClosingTeam> &clientTeam,
                     const QString &ownLogin);

// The remembered window frame kept on the work area: a negative left or top becomes 0, a window reaching past the
// right or bottom edge moves back so that it ends there.
QRect KeepOnWorkArea(const QRect &saved, const QSize &workArea);

} // namespace zam::app
