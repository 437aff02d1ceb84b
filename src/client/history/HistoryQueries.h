#pragma once

#include <QDateTime>
#include <QString>

#include <string>
#include <variant>
#include <vector>

namespace SQLite {
class Statement;
}

// The statements of the history searches. Values are always bound: the SQL text holds only fixed words.
namespace zam::history {

using Param = std::variant<qint64, QString>;

// The rows of a search: those of one WHERE clause (sql), or when arms is not empty the union of the disjoint row
// sets of its WHERE clauses; params are bound in the order the clauses' placeholders appear.
struct Condition
{
    std::string sql;
    std::vector<Param> params;
    std::vector<std::string> arms;
};

extern const char *const kMessageColumns;
extern const char *const kSystemColumns;

// Rows of a page kind: "-1" chats, "-2" chats and SMS, any other kind that TeamID; sent since `since` (invalid: no
// limit); kinds that are numbers <= 0, except -3, keep to the conversation of userA and userB.
Condition messageKindCondition(const QString &kind, const QString &userA, const QString &userB, const QDateTime &since);

// Rows of a keyword search: everything, a team (teamId > 0), or a conversation of kind teamId (or the older "-5").
Condition searchCondition(const QString &teamId, const QString &userA, const QString &userB, bool allMessages);

Condition systemMessagesSince(const QDateTime &since);

// Keeps cond to the IDs from..to; every arm of a union takes the range after its own parameters.
void addIdRange(Condition &cond, qint64 from, qint64 to);

// Whether cond takes every row of the table but for ID ranges (a keyword search of all messages).
bool coversWholeTable(const Condition &cond);

// The IDs of cond's rows, in no particular order, read from the indexes alone.
std::string idsSql(const char *table, const Condition &cond);

// The rows of a keyword search in ID order.
std::string searchSql(const Condition &cond);

std::string countSql(const char *table, const Condition &cond);

// The rows of one window of cond: the IDs are picked from an index first (by ascending ID, or descending when
// fromEnd), so only the rows handed out are read from the table. Binds cond's values, then LIMIT and OFFSET.
std::string windowSql(const char *table, const char *columns, const Condition &cond, bool fromEnd, bool newestFirst);

// The one-to-one partners of a user (bound once as ?1): sender and receiver of the newest 1000 rows in which the
// user is either, newest first.
extern const char *const kRecentContactsSql;
// Distinct names on one side ("Sender" or "Receiver") of one-to-one messages, read in index order so that a caller
// that needs only the first names stops early.
std::string chatPeersSql(const char *column);
// Deletes the one-to-one messages that ?1 sent or received.
extern const char *const kDeleteUserHistorySql;

void bindAll(SQLite::Statement &q, const std::vector<Param> &params, int first = 1);

} // namespace zam::history
