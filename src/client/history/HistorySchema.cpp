#include "client/history/HistorySchema.h"

#include "base/Exception.h"
#include "base/Logging.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QCoreApplication>

namespace zam::history {

namespace {

// The first layout. Times are milliseconds since 1970-01-01 UTC; login names compare without regard to letter
// case, as everywhere else in the client. AUTOINCREMENT keeps IDs growing and never hands out the ID of a deleted
// row again, since the windows refer to messages by ID.
const char *const kLayout0 = R"sql(
CREATE TABLE Messages (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    TeamID TEXT DEFAULT '',
    Sender TEXT DEFAULT '' COLLATE NOCASE,
    Receiver TEXT DEFAULT '' COLLATE NOCASE,
    SendDateTime INTEGER DEFAULT 0,
    Font TEXT DEFAULT '',
    Message TEXT DEFAULT ''
);
CREATE TABLE SystemMessages (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    MessageID INTEGER DEFAULT 0,
    MessageType INTEGER DEFAULT 0,
    PositionType INTEGER DEFAULT 0,
    "Left" INTEGER DEFAULT 0,
    "Top" INTEGER DEFAULT 0,
    Width INTEGER DEFAULT 0,
    Height INTEGER DEFAULT 0,
    Title TEXT DEFAULT '',
    Content TEXT DEFAULT '',
    Url TEXT DEFAULT '',
    AutoCloseTime INTEGER DEFAULT 0,
    SendDateTime INTEGER DEFAULT 0
);
)sql";

// Indexes of the searches: a conversation (both directions are two lookups); a team or SMS kind in ID order with the
// time filter read from the index; the names on either side of one-to-one messages, newest first per name (recent
// contacts, chat peers, deleting a user's history); the time lookups of restoring a backup; and the system-message
// pages in ID order without reading the enciphered texts of the rows they skip.
const char *const kIndexes2 = R"sql(
CREATE INDEX IF NOT EXISTS MessagesByConversation ON Messages(Sender, Receiver, TeamID, SendDateTime);
CREATE INDEX IF NOT EXISTS MessagesByTeam ON Messages(TeamID, ID, SendDateTime);
CREATE INDEX IF NOT EXISTS MessagesBySender ON Messages(TeamID, Sender, SendDateTime);
CREATE INDEX IF NOT EXISTS MessagesByReceiver ON Messages(TeamID, Receiver, SendDateTime);
CREATE INDEX IF NOT EXISTS MessagesBySendTime ON Messages(SendDateTime);
CREATE INDEX IF NOT EXISTS SystemMessagesBySendTime ON SystemMessages(SendDateTime, MessageID);
CREATE INDEX IF NOT EXISTS SystemMessagesByIdTime ON SystemMessages(ID, SendDateTime);
)sql";

QString notOurs(const QString &fileName)
{
    return QStringLiteral("“%1”不是消息记录文件，或者文件已经损坏。").arg(fileName);
}

int pragmaInt(SQLite::Database &db, const char *name)
{
    return db.execAndGet(std::string("PRAGMA ") + name).getInt();
}

bool hasColumn(SQLite::Database &db, const char *table, const char *column)
{
    SQLite::Statement q(db, std::string("PRAGMA table_info(") + table + ")");
    while (q.executeStep())
        if (QString::fromStdString(q.getColumn(1).getString()).compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int tableCount(SQLite::Database &db)
{
    return db.execAndGet("SELECT COUNT(*) FROM sqlite_master").getInt();
}

struct Header
{
    int applicationId = 0;
    int version = 0;
    bool empty = false;
};

// Reads the marks of the file; a file that is no database at all says so here.
Header readHeader(SQLite::Database &db, const QString &fileName)
{
    try {
        Header h;
        h.applicationId = pragmaInt(db, "application_id");
        h.version = pragmaInt(db, "user_version");
        h.empty = tableCount(db) == 0;
        return h;
    } catch (const SQLite::Exception &e) {
        if (e.getErrorCode() == SQLITE_NOTADB || e.getErrorCode() == SQLITE_CORRUPT)
            throw Exception(notOurs(fileName));
        throw;
    }
}

void checkOurs(SQLite::Database &db, const Header &h, const QString &fileName)
{
    if (h.applicationId != kApplicationId || !db.tableExists("Messages") || !db.tableExists("SystemMessages"))
        throw Exception(notOurs(fileName));
    if (h.version > kSchemaVersion)
        throw Exception(QStringLiteral("消息记录文件“%1”来自更新版本的程序（格式 %2，本程序只认识到格式 %3），"
                                       "请先升级程序。")
                            .arg(fileName)
                            .arg(h.version)
                            .arg(kSchemaVersion));
}

void setVersion(SQLite::Database &db, int version)
{
    db.exec("PRAGMA user_version = " + std::to_string(version));
}

void upgradeTo1(SQLite::Database &db)
{
    // Messages stored before these columns existed were neither private nor unread.
    if (!hasColumn(db, "Messages", "IsPrivateMessage"))
        db.exec("ALTER TABLE Messages ADD COLUMN IsPrivateMessage INTEGER NOT NULL DEFAULT 0");
    if (!hasColumn(db, "Messages", "IsRead"))
        db.exec("ALTER TABLE Messages ADD COLUMN IsRead INTEGER NOT NULL DEFAULT 1");
}

void upgradeTo2(SQLite::Database &db)
{
    db.exec(kIndexes2);
}

using Step = void (*)(SQLite::Database &);
// steps[i] brings version i to version i + 1.
const Step kSteps[kSchemaVersion] = {upgradeTo1, upgradeTo2};

} // namespace

void prepareForWriting(SQLite::Database &db, const QString &fileName)
{
    Header h = readHeader(db, fileName);
    if (!h.empty)
        checkOurs(db, h, fileName);

    // A rollback journal keeps the file a single file that can be copied as a backup once closed; FULL sync makes
    // every committed message survive a crash of the process or of the machine.
    db.exec("PRAGMA journal_mode = DELETE");
    db.exec("PRAGMA synchronous = FULL");

    if (h.empty) {
        SQLite::Transaction tx(db);
        db.exec(kLayout0);
        db.exec("PRAGMA application_id = " + std::to_string(kApplicationId));
        setVersion(db, 0);
        tx.commit();
        h.version = 0;
    }
    for (int v = h.version; v < kSchemaVersion; ++v) {
        SQLite::Transaction tx(db);
        kSteps[v](db);
        setVersion(db, v + 1);
        tx.commit();
        qCInfo(lcHistory) << "history file" << fileName << "now at version" << v + 1;
    }
}

int checkReadable(SQLite::Database &db, const QString &fileName)
{
    const Header h = readHeader(db, fileName);
    checkOurs(db, h, fileName);
    return h.version;
}

} // namespace zam::history
