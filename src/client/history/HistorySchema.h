#pragma once

#include <QString>

namespace SQLite {
class Database;
}

// Layout of the history file and its versions. The version lives in PRAGMA user_version and our files carry
// PRAGMA application_id, so a file of another program is never taken for ours.
namespace zam::history {

// "ZMHS"
constexpr int kApplicationId = 0x5A4D4853;

// 0: the first layout; 1: private messages and read marks; 2: indexes of the searches.
constexpr int kSchemaVersion = 2;

// Makes a new file's tables, or brings an older file of ours up to kSchemaVersion, one version per transaction.
// A file of another program, a damaged file or a file newer than this program raises zam::Exception and is left as
// it was. Sets the journal and sync settings that keep every committed message through a crash.
void prepareForWriting(SQLite::Database &db, const QString &fileName);

// Checks, without writing, that db is a history file this program can read; returns its version.
int checkReadable(SQLite::Database &db, const QString &fileName);

} // namespace zam::history
