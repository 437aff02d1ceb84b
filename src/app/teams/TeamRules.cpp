/*
 * Pure rules behind the team windows: team records, logins and picked users go in; yes/no answers,
 * lists and display texts come out, and nothing is sent from here. Letter case matters in one
 * place only, the manager text, which is matched exactly; creator, alias and member comparisons
 * ignore it. The manager and edit checks both join the manager lookup with the creator test.
 * Comparing members and building invitations rest on one shared case-insensitive list test, so a
 * login differing only in case counts as the same person throughout.
 */
#include "app/teams/TeamRules.h"

#include "app/teams/TeamsServices.h"

namespace zam::app::teams {

bool IsListedManager(const QString &managers, const QString &login)
{
    // An empty login would become two line feeds in the search below, and an empty manager text
    // wrapped the same way is exactly that, so everybody without a login would count as manager.
    if (login.isEmpty())
        return false;
    const QString lf = QStringLiteral("\n");
    // The line feeds around both sides force a whole-line match, first and last line included: in
    // "ann\nbob" the login "bob" is found, "bo" is not.
    return (lf + managers + lf).contains(lf + login + lf);
}

bool IsCreator(const TZamtrelTeamNew &team, const QString &login)
{
    // Without the empty test, an empty login would equal the empty creator of an incomplete
    // record.
    return !login.isEmpty() && team.Creator.compare(login, Qt::CaseInsensitive) == 0;
}

bool IsManagerOrCreator(const TZamtrelTeamNew &team, const QString &login)
{
    return IsListedManager(team.Managers, login) || IsCreator(team, login);
}

bool CanEditTeam(const TZamtrelTeamNew &team, const QString &login)
{
    // A manager text of nothing but white space lists nobody here, which leaves editing to the
    // creator.
    return (!team.Managers.trimmed().isEmpty() && IsListedManager(team.Managers, login)) || IsCreator(team, login);
}

int JoinRuleIndex(int auth)
{
    switch (auth) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 4:
        return 2;
    default:
        return -1;
    }
}

// Inverse of JoinRuleIndex. A team with rule 3 has index -1; saving with -1 falls to the default
// and returns current, so 3 survives.
int JoinRuleValue(int index, int current)
{
    switch (index) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 4;
    default:
        return current;
    }
}

QStringList JoinRuleTexts()
{
    // The order must match the indexes 0, 1 and 2 used by JoinRuleIndex and JoinRuleValue.
    return {QStringLiteral("任何人都可以直接加入该群"), QStringLiteral("需要通过身份验证才能加入该群"),
            QStringLiteral("任何人都不能加入该群")};
}

QStringList MemberLogins(const TZamtrelTeamNew &team)
{
    QStringList logins;
    for (const auto &m : team.Members()) {
        // Trimming serves the blank test only; the login is added exactly as stored.
        if (!m->UserID.trimmed().isEmpty())
            logins << m->UserID;
    }
    return logins;
}

QString MemberAlias(const TZamtrelTeamNew &team, const QString &login)
{
    for (const auto &m : team.Members()) {
        if (m->UserID.compare(login, Qt::CaseInsensitive) == 0)
            return m->Alias;
    }
    // An empty result means either no such member or a member without an alias; callers cannot
    // tell them apart.
    return {};
}

static bool holds(const QStringList &list, const QString &s)
{
    return list.contains(s, Qt::CaseInsensitive);
}

MemberChanges DiffMembers(const QStringList &rows, const TZamtrelTeamNew &team,
                          const std::function<bool(const QString &login)> &shown)
{
    MemberChanges c;
    const QStringList entries = MemberLogins(team);
    for (const QString &r : rows) {
        // The second test drops repeats within the rows: "Ann" and "ann", both new, add only
        // "Ann".
        if (!holds(entries, r) && !holds(c.added, r))
            c.added << r;
    }
    for (const QString &e : entries) {
        // With entries a, b, c and rows a, d, the result is d added and b, c removed; if shown(c)
        // is false, only b is removed. The callback is asked last, just for entries that would
        // otherwise leave.
        if (!holds(rows, e) && !holds(c.removed, e) && (!shown || shown(e)))
            c.removed << e;
    }
    return c;
}

QStringList TeamInviteList(const QStringList &chosen, const QStringList &members)
{
    QStringList list = chosen;
    // Walks backwards because each insertion goes to the front: members A, B and chosen C give B,
    // C and then A, B, C. A member who was also chosen keeps the place in the chosen part.
    for (int i = int(members.size()) - 1; i >= 0; --i) {
        if (!holds(list, members[i]))
            list.insert(0, members[i]);
    }
    return list;
}

QStringList TalkInviteList(const QStringList &chosen, const QString &own, const QString &contact)
{
    QStringList list = chosen;
    list.insert(0, own);
    // Skips index 0, the own login just inserted, so only the chosen users decide whether the
    // contact is already there.
    if (!holds(list.mid(1), contact))
        list.insert(1, contact);
    return list;
}

QString FormUrlEncode(const QString &text)
{
    static const QByteArray kept = QByteArrayLiteral("@!$'()*-._");
    QString out;
    // Escapes bytes, not characters: 中 is E4 B8 AD in UTF-8 and becomes %e4%b8%ad.
    for (const char ch : text.toUtf8()) {
        // Where char is signed, bytes from 0x80 up are negative; the cast keeps the range tests
        // and the two hex digits right.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kept.contains(char(c)))
            out += QChar(c);
        else if (c == ' ')
            out += QLatin1Char('+');
        else
            out += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return out;
}

QString TeamShareUrl(const QString &server, const QString &ownLogin, const QString &teamId, const QString &displayName,
                     bool isAdmin)
{
    // The team id comes from the group service: encoded like the name, so no value can add or change a parameter
    // (plain logins and ids are unchanged by it).
    return QStringLiteral("http://") + server + QStringLiteral("/home/index?loginname=") + FormUrlEncode(ownLogin) +
           QStringLiteral("&teamid=") + FormUrlEncode(teamId) + QStringLiteral("&displayname=") +
           FormUrlEncode(displayName) + QStringLiteral("&isAdmin=") + (isAdmin ? QLatin1Char('1') : QLatin1Char('0'));
}

TeamRowText TeamRow(const TZamtrelTeamNew &team)
{
    TeamRowText r;
    r.caption = team.IsMultiTalk ? QStringLiteral("多人对话") : team.Name;
    r.secondLine = team.IsMultiTalk ? QString() : team.Intro;
    r.members = QString::number(team.Members().size()) + QStringLiteral("个成员");
    return r;
}

QString QuitText(const TZamtrelTeamNew &team)
{
    if (team.IsMultiTalk)
        return QStringLiteral("您 退出了 多人对话");
    return QStringLiteral("您 退出了群组: ") + team.Name;
}

QString DisbandText(const TZamtrelTeamNew &team, const QString &ownLogin, const QString &creatorCaption)
{
    QString actor;
    // An empty own login never matches the creator, so the text then names the creator instead of
    // saying "您".
    if (IsCreator(team, ownLogin))
        actor = QStringLiteral("您");
    else
        actor = creatorCaption.isEmpty() ? team.Creator : creatorCaption;
    if (team.IsMultiTalk)
        return actor + QStringLiteral(" 解散了 多人对话");
    return actor + QStringLiteral(" 解散了群组: ") + team.Name;
}

QString MemberLimitText()
{
    return QStringLiteral("群组的成员人数不允许超过 ") + QString::number(MaxTeamMemberCount) + QStringLiteral(" 人！");
}

} // namespace zam::app::teams
