#pragma once

#include "client/history/DBHistoryTypes.h"
#include "client/history/HistoryQueries.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace SQLite {
class Column;
class Database;
class Statement;
}

namespace zam {
class HexCipherKey;
}

// Reading message rows (kMessageColumns) and the keyword search over them.
namespace zam::history {

QString columnText(const SQLite::Column &c);
// A stored time in the system's time zone.
QDateTime columnTime(const SQLite::Column &c);

// Every field of a Messages row of kMessageColumns but the body.
void readMessageFields(SQLite::Statement &q, TMessageSearchResult &r);

// The rows of q (kMessageColumns) whose body, deciphered with key, contains keyword (case-sensitive; empty: every row
// that deciphers), in the order q gives them.
QList<TMessageSearchResult> keepMatching(SQLite::Statement &q, const HexCipherKey &key, const QString &keyword);

// The keyword search of cond's rows, split into up to `parts` ranges of IDs of about as many rows each, read at once:
// the first on the store's own connection, each other one on a thread of its own with a read-only connection of
// readers (opened on file when missing, kept for the next search). Deciphering costs as much as reading the rows,
// and both split evenly. The result is in ascending ID order.
QList<TMessageSearchResult> searchInParts(SQLite::Database &own, std::vector<std::unique_ptr<SQLite::Database>> &readers,
                                          const std::string &file, const Condition &cond, int parts,
                                          const HexCipherKey &key, const QString &keyword);

} // namespace zam::history
