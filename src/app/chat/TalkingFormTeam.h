#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What a team chat window has of the team windows: its lines go out through the group service, and it carries the
// team bar (call board, members and the team commands). The program gives one for all chat windows; without it a
// team window cannot send (it says so) and shows its plain member list.
namespace zam::app {

class TTalkingForm;

class ITalkingFormTeams
{
public:
    virtual ~ITalkingFormTeams() = default;
    // Sends a team line with its picture files (each checked, named by the MD5 of its bytes); nothing when it went
    // out, else a text for the user.
    virtual std::optional<QString> SendTeamLine(const QString &teamId, const QString &fontText, const QString &text,
                                                const QStringList &pictureFiles) = 0;
    // The window is bound to a team it knows: its team bar is built, or reloaded when it has one.
    virtual void ShowTeamBar(TTalkingForm &form) = 0;
    // Closing a temporary team's window: the own user leaves it, or (its creator) ends it. False when the team is not
    // one of these tools' (the messaging server's then).
    virtual bool LeaveTeam(const QString &teamId, bool disband)
    {
        (void)teamId;
        (void)disband;
        return false;
    }
};

} // namespace zam::app
