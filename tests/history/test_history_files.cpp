#include "HistoryFixture.h"

#include "base/Exception.h"
#include "client/history/HistoryQueries.h"
#include "client/history/HistorySchema.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QProcess>

#include <csignal>

namespace {

// The first layout of the file, before private messages and read marks.
const char *const kFirstLayout = R"sql(
CREATE TABLE Messages (ID INTEGER PRIMARY KEY AUTOINCREMENT, TeamID TEXT, Sender TEXT, Receiver TEXT,
    SendDateTime INTEGER, Font TEXT, Message TEXT);
CREATE TABLE SystemMessages (ID INTEGER PRIMARY KEY AUTOINCREMENT, MessageID INTEGER, MessageType INTEGER,
    PositionType INTEGER, "Left" INTEGER, "Top" INTEGER, Width INTEGER, Height INTEGER, Title TEXT, Content TEXT,
    Url TEXT, AutoCloseTime INTEGER, SendDateTime INTEGER);
)sql";

// The key for alice's rows is the first eight hex digits of the MD5 of her login. It must agree
// with the store's own derivation, or the bodies written below could not be read back.
QString aliceKey()
{
    return zam::StringToMD5Hex(QString("alice")).left(8);
}

// A file of the first layout holding one chat row of alice's.
void makeFirstLayoutFile(const QString &file, qint64 when, const QString &body)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    SQLite::Database db(QFile::encodeName(file).toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(kFirstLayout);
    // This mark makes the store accept the file as its own. user_version stays at SQLite's default
    // of 0, which leaves the file looking older than the current schema.
    db.exec("PRAGMA application_id = " + std::to_string(zam::history::kApplicationId));
    SQLite::Statement q(db, "INSERT INTO Messages (TeamID, Sender, Receiver, SendDateTime, Font, Message) "
                            "VALUES ('-1', 'bob', 'alice', ?, '', ?)");
    // The cast picks the 64-bit overload of bind; where qint64 and int64_t are different types,
    // the call would be ambiguous without it.
    q.bind(1, int64_t(when));
    // The body is stored encrypted, as the store expects to find it; the other columns are plain.
    q.bind(2, zam::EncryptStrHex(body, aliceKey()).toStdString());
    q.exec();
}

// Reads one number from the file over a read-only connection, so looking at the file cannot change
// it.
int pragma(const QString &file, const char *name)
{
    SQLite::Database db(QFile::encodeName(file).toStdString(), SQLite::OPEN_READONLY);
    return db.execAndGet(std::string("PRAGMA ") + name).getInt();
}

} // namespace

TEST_F(HistoryTest, FirstLayoutFileGetsPrivateAndReadColumnsOnce)
{
    const QString old = dir.filePath("old.DAT");
    makeFirstLayoutFile(old, at(1).toMSecsSinceEpoch(), "from before");

    zam::TZamtrelDBHistory s;
    s.SetUserID("alice");
    s.Open(old);
    // The single row of the old file was given ID 1 by the autoincrement.
    const auto m = s.GetMessage("1");
    EXPECT_EQ(m.Message, "from before");
    EXPECT_FALSE(m.IsPrivateMessage);
    // The old layout had no read mark. Its rows count as read, so an upgrade does not turn a whole
    // history into unread messages.
    EXPECT_TRUE(m.IsRead);
    const qint64 added = s.AddMessage("-1", "alice", "bob", at(2), "", "after", true);
    // The old row went from bob to alice and the new one from alice to bob; the page has to show
    // both as one conversation.
    EXPECT_EQ(ids(s.SearchMessagePage("-1", "alice", "bob", {}, 0, 1, 10).Items), (QList<qint64>{1, added}));
    s.Close();
    EXPECT_EQ(pragma(old, "user_version"), zam::history::kSchemaVersion);

    // Opening an up-to-date file writes nothing.
    const QByteArray before = zamtest::readFile(old);
    s.Open(old);
    s.Close();
    EXPECT_EQ(zamtest::readFile(old), before);
}

TEST_F(HistoryTest, NewFileIsMarkedAsOursWithItsVersion)
{
    store.Close();
    // Both numbers are stored in the SQLite file itself. The first tells our files from others,
    // the second tells which layout a file has.
    EXPECT_EQ(pragma(path, "application_id"), zam::history::kApplicationId);
    EXPECT_EQ(pragma(path, "user_version"), zam::history::kSchemaVersion);
}

TEST_F(HistoryTest, FilesThatAreNotOursOrNewerAreRefusedUntouched)
{
    // This row must be the only one left in the store after all the failed imports below.
    const qint64 mine = chat("alice", "bob", "mine", 1);
    const QString newer = dir.filePath("newer.DAT");
    {
        zam::TZamtrelDBHistory s;
        s.Open(newer);
        s.AddMessage("-1", "a", "b", at(0), "", "x", false);
    }
    {
        SQLite::Database db(QFile::encodeName(newer).toStdString(), SQLite::OPEN_READWRITE);
        // The file was made by the store itself, so the raised version is the one thing wrong with
        // it.
        db.exec("PRAGMA user_version = 99");
    }
    const QString foreign = dir.filePath("foreign.DAT");
    {
        SQLite::Database db(QFile::encodeName(foreign).toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // A sound SQLite database, but with somebody else's table in it.
        db.exec("CREATE TABLE Contacts (Name TEXT); INSERT INTO Contacts VALUES ('x')");
    }
    const QString lookalike = dir.filePath("lookalike.DAT");
    {
        SQLite::Database db(QFile::encodeName(lookalike).toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The tables are right but application_id is not set, so matching table names are not
        // enough to be accepted.
        db.exec(kFirstLayout);
    }
    const QString text = dir.filePath("text.DAT");
    // The length of 31 is given because the text contains a zero byte, where a plain C string
    // would end. Repeated 200 times it makes 6200 bytes that are no SQLite file.
    ASSERT_TRUE(zamtest::writeFile(text, QByteArray("Standard Jet DB\0 but not really", 31).repeated(200)));

    for (const QString &file : {newer, foreign, lookalike, text}) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray before = zamtest::readFile(file);

        zam::TZamtrelDBHistory s;
        s.SetUserID("alice");
        // A try block is used and not EXPECT_THROW because the message is checked as well: it must
        // name the file.
        try {
            s.Open(file);
            ADD_FAILURE() << "opened";
        } catch (const zam::Exception &e) {
            EXPECT_TRUE(e.message().contains(file)) << e.what();
        }
        EXPECT_FALSE(s.IsOpen());
        // Importing has to refuse the same files as opening does, here through the fixture's
        // store, which stays open.
        EXPECT_THROW(store.ImportFrom(file), zam::Exception);
        EXPECT_EQ(zamtest::readFile(file), before);
        // SQLite makes a rollback journal when it starts to change a file, so one left here would
        // be a trace of an attempted write.
        EXPECT_FALSE(QFile::exists(file + "-journal"));
    }
    EXPECT_THROW(store.ImportFrom(dir.filePath("missing.DAT")), zam::Exception);
    EXPECT_EQ(ids(store.SearchMessages("", "", "", true, "")), (QList<qint64>{mine}));
}

TEST_F(HistoryTest, ImportOfItsOwnBackupAddsNothing)
{
    chat("alice", "bob", "one", 1);
    chat("bob", "alice", "two", 2, "-1", true);
    store.AddSystemMessage(5, 1, 1, 0, 0, 0, 0, "t", "c", "u", 0);
    // Closing first makes the copy complete; Connect then opens the same path again.
    store.Close();
    const QString backup = dir.filePath("backup.DAT");
    ASSERT_TRUE(QFile::copy(path, backup));
    store.Connect();

    // The result counts the rows added, messages and system messages together. All of them are
    // known here, so it is 0.
    EXPECT_EQ(store.ImportFrom(backup), 0);
    // Even the store's own file is accepted as a source and adds nothing.
    EXPECT_EQ(store.ImportFrom(path), 0);
    EXPECT_EQ(store.SearchMessages("", "", "", true, "").size(), 2);
    EXPECT_EQ(store.SearchSystemMessages(1, 10, {}).RecordCount, 1);
}

TEST_F(HistoryTest, ImportEndsOnAFreshConnectionToTheStoresFile)
{
    chat("alice", "bob", "in the old file", 1);
    store.Close();
    const QString backup = dir.filePath("backup.DAT");
    ASSERT_TRUE(QFile::copy(path, backup));
    store.Connect();
    // Another file takes the store's name while the store is open; only a new connection sees it.
    const QString replacement = dir.filePath("replacement.DAT");
    {
        zam::TZamtrelDBHistory r;
        r.SetUserID("alice");
        r.Open(replacement);
        r.AddMessage("-1", "alice", "bob", at(3), "", "in the new file", false);
    }
    // On POSIX systems an open file lives on after its name is removed. The store therefore keeps
    // reading the old file while the path already leads to the new one.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(replacement, path));

    // The result is 0 because the merge still works on the old file, which has the backup's row
    // already. The search after it finds only the new file's row, which shows that the connection
    // was replaced after the merge.
    EXPECT_EQ(store.ImportFrom(backup), 0);
    QStringList bodies;
    for (const auto &m : store.SearchMessages("", "", "", true, ""))
        bodies << m.Message;
    EXPECT_EQ(bodies, QStringList{"in the new file"});

    // A cancelled merge ends on a working connection too.
    EXPECT_THROW(store.ImportFrom(backup, [](qint64, qint64) { return false; }), zam::Exception);
    EXPECT_TRUE(store.IsOpen());
    EXPECT_EQ(store.SearchMessages("", "", "", true, "").size(), 1);
}

TEST_F(HistoryTest, ImportMergesNewRowsOnceAndKeepsTheirMarks)
{
    chat("alice", "bob", "shared", 1);
    store.AddSystemMessage(5, 1, 1, 0, 0, 0, 0, "t", "c", "u", 0);

    // A backup of the same user made elsewhere: one row in common, new rows, one of them private and unread.
    const QString backup = dir.filePath("restore/backup.DAT");
    {
        zam::TZamtrelDBHistory b;
        b.SetUserID("alice");
        b.Open(backup);
        // Sender, receiver, time, font and body all equal those of the row that chat() added
        // above, so this row must be recognised as already present.
        b.AddMessage("-1", "alice", "bob", at(1), "\"Arial\",9,[],0", "shared", false);
        // The quotes in the body would break an SQL statement put together from text.
        b.AddMessage("-1", "bob", "alice", at(2), "", "new 'one'", false);
        b.AddMessage("-1", "bob", "alice", at(3), "", "new secret", true);
        b.AddMessage("12", "carol", "alice", at(4), "", "team news", false);
        b.AddSystemMessage(6, 2, 0, 1, 2, 3, 4, "t6", "c6", "u6", 9);
    }
    // With write permission taken away, the import has to manage by reading alone.
    ASSERT_TRUE(QFile::setPermissions(backup, QFileDevice::ReadOwner));
    const QByteArray before = zamtest::readFile(backup);

    // Three new messages and one system message make 4; the shared row is skipped. The second run
    // finds all of them present.
    EXPECT_EQ(store.ImportFrom(backup), 4);
    EXPECT_EQ(store.ImportFrom(backup), 0);
    EXPECT_EQ(zamtest::readFile(backup), before);

    const auto all = store.SearchMessages("", "", "", true, "");
    QStringList bodies;
    for (const auto &m : all)
        bodies << m.Message;
    EXPECT_EQ(bodies, (QStringList{"shared", "new 'one'", "new secret", "team news"}));
    EXPECT_TRUE(all[2].IsPrivateMessage);
    // A merged row keeps its unread mark, unlike rows of the first layout, which have none to
    // keep.
    EXPECT_FALSE(all[2].IsRead);
    EXPECT_EQ(all[3].TeamID, "12");
    const auto sys = store.SearchSystemMessages(1, 10, {});
    ASSERT_EQ(sys.Items.size(), 2);
    EXPECT_EQ(sys.Items[1].Content, "c6");
    EXPECT_EQ(sys.Items[1].AutoCloseTime, 9);
}

TEST_F(HistoryTest, ImportOfAFirstLayoutBackupLeavesTheBackupAsItWas)
{
    const QString backup = dir.filePath("old-backup.DAT");
    makeFirstLayoutFile(backup, at(7).toMSecsSinceEpoch(), "old backup row");
    const QByteArray before = zamtest::readFile(backup);

    // The backup lacks the private and read columns, and the import must cope with that without
    // upgrading the file in place.
    EXPECT_EQ(store.ImportFrom(backup), 1);
    EXPECT_EQ(zamtest::readFile(backup), before);
    const auto rows = store.SearchMessages("-1", "alice", "bob", false, "");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Message, "old backup row");
    EXPECT_EQ(rows[0].SendDateTime, at(7));
    EXPECT_TRUE(rows[0].IsRead);
}

TEST_F(HistoryTest, FailedImportLeavesTheStoreAsItWas)
{
    const qint64 mine = chat("alice", "bob", "mine", 1);
    const QString backup = dir.filePath("backup.DAT");
    {
        zam::TZamtrelDBHistory b;
        b.SetUserID("alice");
        b.Open(backup);
        b.AddMessage("-1", "bob", "alice", at(2), "", "good 1", false);
        b.AddMessage("-1", "bob", "alice", at(3), "", "good 2", false);
        b.AddSystemMessage(1, 0, 0, 0, 0, 0, 0, "t", "c", "u", 0);
        // The font marks the row that the trigger below will reject. It is added last, so that
        // good rows come before it.
        b.AddMessage("-1", "bob", "alice", at(4), "poison", "bad", false);
    }
    // A write that fails part way, as a full disk would.
    raw()->exec("CREATE TRIGGER refuse BEFORE INSERT ON Messages WHEN NEW.Font = 'poison' "
                "BEGIN SELECT RAISE(ABORT, 'disk full'); END");

    // ABORT undoes only the statement that failed, so the import must itself roll back what it had
    // written before. The connection that made the trigger was a temporary and is closed by now,
    // so it holds no lock.
    EXPECT_THROW(store.ImportFrom(backup), zam::Exception);
    EXPECT_EQ(ids(store.SearchMessages("", "", "", true, "")), (QList<qint64>{mine}));
    // The system message is part of the same all-or-nothing import and must be absent too.
    EXPECT_EQ(store.SearchSystemMessages(1, 10, {}).RecordCount, 0);

    // The store goes on working, and once the fault is gone the whole backup comes in.
    raw()->exec("DROP TRIGGER refuse");
    EXPECT_EQ(store.ImportFrom(backup), 4);
}

TEST_F(HistoryTest, ImportReportsProgressAndCanBeCancelled)
{
    const qint64 mine = chat("alice", "bob", "mine", 0);
    const QString backup = dir.filePath("big-backup.DAT");
    {
        zam::TZamtrelDBHistory b;
        b.SetUserID("alice");
        b.Open(backup);
        // One transaction around all the rows avoids a separate commit for each of the 1200
        // messages.
        b.RunInTransaction([&] {
            for (int i = 1; i <= 1200; ++i)
                b.AddMessage("-1", "bob", "alice", at(i), "", QString("row %1").arg(i), false);
            b.AddSystemMessage(1, 0, 0, 0, 0, 0, 0, "t", "c", "u", 0);
        });
    }

    int calls = 0;
    // The first call makes calls 1 and returns true, the second makes it 2 and returns false. The
    // count must stay at 2, so the import may not ask again once it has been told to stop.
    EXPECT_THROW(store.ImportFrom(backup, [&](qint64, qint64) { return ++calls < 2; }), zam::Exception);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ids(store.SearchMessages("", "", "", true, "")), (QList<qint64>{mine}));

    QList<std::pair<qint64, qint64>> seen;
    // 1200 messages and one system message make 1201. Getting the full number also shows that the
    // cancelled run left no rows behind.
    EXPECT_EQ(store.ImportFrom(backup,
                               [&](qint64 done, qint64 total) {
                                   seen.append({done, total});
                                   return true;
                               }),
              1201);
    // At least one report must come between the first at 0 and the last at the total, and the
    // numbers may never go back.
    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(seen.first(), std::make_pair(qint64(0), qint64(1201)));
    EXPECT_EQ(seen.last(), std::make_pair(qint64(1201), qint64(1201)));
    for (int i = 1; i < seen.size(); ++i)
        EXPECT_LE(seen[i - 1].first, seen[i].first);
}

TEST_F(HistoryTest, SearchesOfALargeFileUseIndexes)
{
    store.RunInTransaction([&] {
        for (int i = 0; i < 20000; ++i) {
            // Even rows come from the peer and odd rows from alice, spread over 97 names. Every
            // fifth row belongs to a team: row 10 is from user10 to alice in team "10", while row
            // 11 is a plain chat from alice to user11.
            const QString peer = QString("user%1").arg(i % 97);
            chat(i % 2 ? "alice" : peer, i % 2 ? peer : "alice", "m", i % 1000, i % 5 ? "-1" : QString::number(i % 13));
        }
    });
    namespace h = zam::history;
    // Each case is a condition as the store's searches build it, with the table it applies to.
    const struct
    {
        const char *name, *table;
        h::Condition cond;
    } cases[] = {
        {"chat page", "Messages", h::messageKindCondition("-1", "alice", "user5", {})},
        {"chat and sms page", "Messages", h::messageKindCondition("-2", "user5", "alice", at(3))},
        {"sms page", "Messages", h::messageKindCondition("-3", "alice", "user5", {})},
        {"team page", "Messages", h::messageKindCondition("7", "", "", at(10))},
        {"conversation search", "Messages", h::searchCondition("-1", "alice", "user5", false)},
        {"team search", "Messages", h::searchCondition("7", "", "", false)},
        {"system page", "SystemMessages", h::systemMessagesSince(at(3))},
    };
    auto db = raw(SQLite::OPEN_READONLY);
    // EXPLAIN QUERY PLAN describes a statement without running it, so even the delete statement
    // further down removes nothing. Column 3 of each row holds the description of one step.
    const auto planOf = [&](const std::string &sql, const std::vector<h::Param> &params) {
        SQLite::Statement plan(*db, "EXPLAIN QUERY PLAN " + sql);
        h::bindAll(plan, params);
        QStringList steps;
        while (plan.executeStep())
            steps << QString::fromStdString(plan.getColumn(3).getString());
        return steps;
    };
    for (const auto &c : cases) {
        // Paging needs both the count and the rows, so each condition is tried in the counting
        // query and in the window query with its two flags off and on.
        for (const std::string &sql : {h::countSql(c.table, c.cond), h::windowSql(c.table, "*", c.cond, false, false),
                                       h::windowSql(c.table, "*", c.cond, true, true)}) {
            SCOPED_TRACE(std::string(c.name) + ": " + sql);
            // A full read appears as exactly "SCAN Messages", while a walk over an index has more
            // text after the table name. That is why whole steps are compared and not searched for
            // a part.
            const QStringList steps = planOf(sql, c.cond.params);
            const QString all = steps.join(" | ");
            // Walking a covering index in ID order is fine; reading the whole table is not.
            for (const QString &step : steps)
                EXPECT_NE(step, QString("SCAN %1").arg(c.table)) << all.toStdString();
            EXPECT_TRUE(all.contains("USING COVERING INDEX")) << all.toStdString();
        }
    }

    // A user's partners: each side looked up by name, never every one-to-one row sorted by time.
    for (const std::string &sql : {std::string(h::kRecentContactsSql), std::string(h::kDeleteUserHistorySql)}) {
        // Both lookups have to appear in the plan; if one were missing, that side of the
        // conversations would be found by a wider read.
        const QString all = planOf(sql, {QString("alice")}).join(" | ");
        EXPECT_TRUE(all.contains("Sender=?") && all.contains("Receiver=?")) << sql << "\n" << all.toStdString();
    }
    // Distinct names come out of an index in order, so the caller can stop after the first hundred.
    for (const char *column : {"Sender", "Receiver"}) {
        const QString all = planOf(h::chatPeersSql(column), {}).join(" | ");
        EXPECT_TRUE(all.contains("COVERING INDEX")) << all.toStdString();
        // A temporary B-tree would mean that the names are first collected or sorted, so stopping
        // early would save little.
        EXPECT_FALSE(all.contains("TEMP B-TREE")) << all.toStdString();
    }
}

TEST_F(HistoryTest, KilledWriterLeavesEveryReturnedMessage)
{
    // The fixture's own connection is closed so that the writer is the only one using the file.
    store.Close();
    QProcess writer;
    writer.start(HISTORY_BURST_EXE, {path, "alice"});
    ASSERT_TRUE(writer.waitForStarted());
    QByteArray out;
    // The writer prints a line only after a store call has returned, so sixty lines mean at least
    // sixty messages it was told are stored.
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            out += writer.readAllStandardOutput();
            return out.count('\n') >= 60;
        },
        60000))
        << writer.readAllStandardError().toStdString();
    ::kill(pid_t(writer.processId()), SIGKILL);
    ASSERT_TRUE(writer.waitForFinished(10000));
    // Shows that the kill ended the writer, and not its own loop running out.
    EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);
    // Lines printed just before the kill may still wait in the pipe, and they count as promises
    // too.
    out += writer.readAllStandardOutput();

    // Only whole lines: a line cut by the kill was not returned as a whole.
    QList<QByteArray> lines = out.split('\n');
    // The part after the last line break is either empty or a cut line: "5 4\n6" splits into "5 4"
    // and "6", and the "6" is dropped.
    lines.removeLast();
    ASSERT_GE(lines.size(), 60);

    {
        auto db = raw(SQLite::OPEN_READWRITE); // rolls back whatever the kill left half done
        EXPECT_EQ(db->execAndGet("PRAGMA integrity_check").getString(), "ok");
    }
    store.Open(path);
    for (const QByteArray &line : lines) {
        const QList<QByteArray> parts = line.split(' ');
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        const auto m = store.GetMessage(QString::fromLatin1(parts[0]));
        // The writer gives every message a sender, so an empty one means that the row was not
        // found.
        ASSERT_FALSE(m.Sender.isEmpty()) << line.toStdString();
        EXPECT_EQ(m.Message, "burst message " + QString::fromLatin1(parts[1]));
    }
}

// An export is a history file of ours: another store of the same user merges it whole, the exporting store adds
// nothing from it, and a second export replaces the first.
TEST_F(HistoryTest, ExportIsABackupThatImportTakesBack)
{
    chat("alice", "bob", "one", 1);
    chat("bob", "alice", "two", 2, "-1", true);
    store.AddSystemMessage(5, 1, 1, 0, 0, 0, 0, "t", "c", "u", 0);
    const QString exported = dir.filePath("out/export.DAT");
    // The folder "out" does not exist yet, so the export has to create it. The check after it
    // shows that no ".part" file stays behind.
    store.ExportTo(exported);
    EXPECT_FALSE(QFile::exists(exported + ".part"));
    EXPECT_EQ(store.ImportFrom(exported), 0);

    zam::TZamtrelDBHistory other;
    other.SetUserID("alice");
    other.Open(dir.filePath("other/MessageHistory.DAT"));
    // Two messages and one system message are new to the other store.
    EXPECT_EQ(other.ImportFrom(exported), 3);
    const QList<zam::TMessageSearchResult> rows = other.SearchMessages("", "", "", true, "");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1).Message, "two");
    EXPECT_TRUE(rows.at(1).IsPrivateMessage);

    chat("alice", "bob", "three", 3);
    store.ExportTo(exported);
    // The second export holds the whole history again, but only "three" is new to the other store.
    EXPECT_EQ(other.ImportFrom(exported), 1);
    // Exporting onto the store's own file is refused, since the target would be the very file
    // being read.
    EXPECT_THROW(store.ExportTo(path), zam::Exception);
}
