#include "client/history/HistoryQueries.h"

#include <SQLiteCpp/Statement.h>

namespace zam::history {

const char *const kMessageColumns =
    "ID, TeamID, Sender, Receiver, SendDateTime, Font, Message, IsPrivateMessage, IsRead";
const char *const kSystemColumns = "ID, MessageID, MessageType, PositionType, \"Left\", \"Top\", Width, Height, Title, "
                                   "Content, Url, AutoCloseTime, SendDateTime";

// Each side on its own index, so neither reads more than 1000 rows.
const char *const kRecentContactsSql =
    "SELECT Sender, Receiver FROM ("
    "SELECT * FROM (SELECT ID, Sender, Receiver, SendDateTime FROM Messages WHERE TeamID = '-1' AND Sender = ?1 "
    "ORDER BY SendDateTime DESC, ID DESC LIMIT 1000) "
    "UNION "
    "SELECT * FROM (SELECT ID, Sender, Receiver, SendDateTime FROM Messages WHERE TeamID = '-1' AND Receiver = ?1 "
    "ORDER BY SendDateTime DESC, ID DESC LIMIT 1000)"
    ") ORDER BY SendDateTime DESC, ID DESC LIMIT 1000";

const char *const kDeleteUserHistorySql =
    "DELETE FROM Messages WHERE ID IN (SELECT ID FROM Messages WHERE TeamID = '-1' AND Sender = ?1 "
    "UNION SELECT ID FROM Messages WHERE TeamID = '-1' AND Receiver = ?1)";

std::string chatPeersSql(const char *column)
{
    return std::string("SELECT DISTINCT ") + column + " FROM Messages WHERE TeamID = '-1'";
}

namespace {

// Names compare as the columns do (NOCASE: only A-Z fold).
bool sameName(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    const auto fold = [](char16_t u) { return u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (fold(a[i].unicode()) != fold(b[i].unicode()))
            return false;
    return true;
}

// The two users play symmetric parts. Each direction is one exact range of the conversation index, read as its own
// arm: written as an OR, SQLite gathers the IDs of the whole conversation into a set twice over per page.
void addConversation(Condition &c, const QString &userA, const QString &userB)
{
    const std::string rest = c.sql;
    const std::vector<Param> restParams = c.params;
    c.sql.clear();
    c.params.clear();
    const auto addArm = [&](const QString &sender, const QString &receiver) {
        c.arms.push_back("Sender = ? AND Receiver = ? AND " + rest);
        c.params.insert(c.params.end(), {sender, receiver});
        c.params.insert(c.params.end(), restParams.begin(), restParams.end());
    };
    addArm(userA, userB);
    // A conversation with oneself is one range; reading it twice would count every row twice.
    if (!sameName(userA, userB))
        addArm(userB, userA);
}

} // namespace

std::string idsSql(const char *table, const Condition &cond)
{
    if (cond.arms.empty())
        return std::string("SELECT ID FROM ") + table + " WHERE " + cond.sql;
    std::string sql;
    for (const std::string &arm : cond.arms) {
        if (!sql.empty())
            sql += " UNION ALL ";
        sql += std::string("SELECT ID FROM ") + table + " WHERE " + arm;
    }
    return sql;
}

namespace {

// Only a real limit adds a time term: a term that every row meets still makes the planner read the time of each row
// (or pick the time index over the kind's own).
void addSince(Condition &c, const QDateTime &since)
{
    if (!since.isValid())
        return;
    c.sql += " AND SendDateTime >= ?";
    c.params.push_back(qint64(since.toMSecsSinceEpoch()));
}

} // namespace

Condition messageKindCondition(const QString &kind, const QString &userA, const QString &userB, const QDateTime &since)
{
    Condition c;
    if (kind == QLatin1String("-1")) {
        c.sql = "TeamID IN ('-5', '-1')";
    } else if (kind == QLatin1String("-2")) {
        c.sql = "TeamID IN ('-2', '-1', '-5')";
    } else {
        c.sql = "TeamID = ?";
        c.params.push_back(kind);
    }
    addSince(c, since);
    bool isNumber = false;
    const int k = kind.toInt(&isNumber);
    if (isNumber && k <= 0 && k != -3)
        addConversation(c, userA, userB);
    return c;
}

Condition searchCondition(const QString &teamId, const QString &userA, const QString &userB, bool allMessages)
{
    Condition c;
    bool isNumber = false;
    const int team = teamId.toInt(&isNumber);
    if (allMessages) {
        c.sql = "1";
    } else if (isNumber && team > 0) {
        c.sql = "TeamID = ?";
        c.params.push_back(teamId);
    } else {
        c.sql = "TeamID IN (?, '-5')";
        c.params.push_back(teamId);
        addConversation(c, userA, userB);
    }
    return c;
}

Condition systemMessagesSince(const QDateTime &since)
{
    Condition c;
    c.sql = "1";
    addSince(c, since);
    return c;
}

void addIdRange(Condition &c, qint64 from, qint64 to)
{
    static const std::string term = " AND ID BETWEEN ? AND ?";
    if (c.arms.empty()) {
        c.sql += term;
        c.params.insert(c.params.end(), {from, to});
        return;
    }
    // The arms hold the same number of parameters each, bound arm after arm.
    const size_t perArm = c.params.size() / c.arms.size();
    std::vector<Param> params;
    for (size_t i = 0; i < c.arms.size(); ++i) {
        c.arms[i] += term;
        params.insert(params.end(), c.params.begin() + i * perArm, c.params.begin() + (i + 1) * perArm);
        params.insert(params.end(), {from, to});
    }
    c.params = std::move(params);
}

std::string countSql(const char *table, const Condition &cond)
{
    if (!cond.arms.empty())
        return "SELECT COUNT(*) FROM (" + idsSql(table, cond) + ")";
    return std::string("SELECT COUNT(*) FROM ") + table + " WHERE " + cond.sql;
}

bool coversWholeTable(const Condition &c)
{
    return c.arms.empty() && (c.sql == "1" || c.sql.rfind("1 AND ", 0) == 0);
}

std::string searchSql(const Condition &cond)
{
    // Every row: the table in ID order, an ID range read as a range of the table.
    if (coversWholeTable(cond))
        return std::string("SELECT ") + kMessageColumns + " FROM Messages WHERE " + cond.sql + " ORDER BY ID";
    // The conversation's or team's IDs come from their index first (two lookups for the two directions); only those
    // rows are read from the table, in ID order.
    return std::string("SELECT ") + kMessageColumns + " FROM Messages WHERE ID IN (" + idsSql("Messages", cond) +
           ") ORDER BY ID";
}

std::string windowSql(const char *table, const char *columns, const Condition &cond, bool fromEnd, bool newestFirst)
{
    const std::string ids =
        cond.arms.empty() ? idsSql(table, cond) : "SELECT ID FROM (" + idsSql(table, cond) + ")";
    return std::string("SELECT ") + columns + " FROM " + table + " WHERE ID IN (" + ids + " ORDER BY ID " + (fromEnd ? "DESC" : "ASC") + " LIMIT ? OFFSET ?) ORDER BY ID " +
           (newestFirst ? "DESC" : "ASC");
}

void bindAll(SQLite::Statement &q, const std::vector<Param> &params, int first)
{
    int i = first;
    for (const Param &p : params) {
        if (const qint64 *v = std::get_if<qint64>(&p))
            q.bind(i, int64_t(*v));
        else
            q.bind(i, std::get<QString>(p).toStdString());
        ++i;
    }
}

} // namespace zam::history
