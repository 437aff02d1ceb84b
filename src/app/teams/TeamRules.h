#pragma once

// The rules the team windows share: who manages a team, the join rule's places in the drop-down list, what saving a
// member list sends, the invitation list, the team-share page's address and how a team's row reads.

#include "client/group/GroupTypes.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zam::app::teams {

// The login is one of the team's manager lines (exact comparison).
bool IsListedManager(const QString &managers, const QString &login);
// Listed, or the team's creator (letter case ignored): the alias change, the team-share page and the member marks.
bool IsManagerOrCreator(const TZamtrelTeamNew &team, const QString &login);
// May edit the team in its details window: listed in a non-empty manager text, or the creator.
bool CanEditTeam(const TZamtrelTeamNew &team, const QString &login);
bool IsCreator(const TZamtrelTeamNew &team, const QString &login);

// The join rule of a team and its entry in the details window: 0 -> 0, 1 -> 1, 4 -> 2; any other rule has no entry
// (-1) and is kept as it is when saving.
int JoinRuleIndex(int auth);
int JoinRuleValue(int index, int current);
QStringList JoinRuleTexts();

// The member entries of a team (login names, blank ones left out) in the service's order.
QStringList MemberLogins(const TZamtrelTeamNew &team);
QString MemberAlias(const TZamtrelTeamNew &team, const QString &login);

struct MemberChanges
{
    QStringList added;
    QStringList removed;
};
// What saving the rows sends: rows not among the entries join, entries not among the rows leave (letter case ignored).
// Only entries the window could show (shown, when given) can leave: a member this client cannot resolve has no row,
// and saving must not drop that member unseen.
MemberChanges DiffMembers(const QStringList &rows, const TZamtrelTeamNew &team,
                          const std::function<bool(const QString &login)> &shown = {});

// The invitation of a team window: the current members, in their order, go in front of the chosen users that are not
// already among them.
QStringList TeamInviteList(const QStringList &chosen, const QStringList &members);
// The invitation of a contact window: the own user first, the contact second unless chosen already.
QStringList TalkInviteList(const QStringList &chosen, const QString &own, const QString &contact);

// Form-URL encoding of the UTF-8 bytes: letters, digits and @ ! $ ' ( ) * - . _ kept, space as "+", every other byte
// as "%" and two lowercase hex digits.
QString FormUrlEncode(const QString &text);
QString TeamShareUrl(const QString &server, const QString &ownLogin, const QString &teamId, const QString &displayName,
                     bool isAdmin);

// A team's row in the main window's list.
struct TeamRowText
{
    QString caption;    // the name, or "多人对话" for a temporary talk
    QString secondLine; // the intro; empty for a temporary talk
    QString members;    // member count followed by "个成员"
};
TeamRowText TeamRow(const TZamtrelTeamNew &team);

// The texts of the main window when the own user left a team or a team was dissolved. creatorCaption is the
// creator's remark or display name (may be empty).
QString QuitText(const TZamtrelTeamNew &team);
QString DisbandText(const TZamtrelTeamNew &team, const QString &ownLogin, const QString &creatorCaption);

QString MemberLimitText();

} // namespace zam::app::teams
