/*
 * Keeps chat and system messages in an SQLite file, with the message bodies and the system-message
 * texts stored as enciphered hex of their GBK bytes. Open connects to the file and then derives
 * the cipher; from there the Add methods encipher and insert, while paged reads build a Condition,
 * count its rows, plan a window and decipher row by row through a callback. Keyword searches hand
 * the condition, the cipher and the reader connections to searchInParts instead. Database errors
 * leave as zam Exceptions through guarded or local handlers. The connection, the cipher, the
 * scratch buffer and the savepoint depth are shared by the methods without a lock.
 */
#include "client/history/ZamtrelDBHistory.h"

#include "base/Digests.h"
#include "base/Exception.h"
#include "base/Gbk.h"
#include "base/HexCipher.h"
#include "base/Logging.h"
#include "client/history/HistoryPaging.h"
#include "client/history/HistoryQueries.h"
#include "client/history/HistorySearch.h"
#include "client/history/HistorySchema.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <string>

namespace zam {

namespace {

using history::Condition;
using history::readMessageFields;
using history::kMessageColumns;
using history::kSystemColumns;

std::string utf8(const QString &s)
{
    return s.toStdString();
}

void bindAll(SQLite::Statement &q, const std::vector<history::Param> &params)
{
    history::bindAll(q, params);
}

// Copies a value between files as it is stored.
void bindColumn(SQLite::Statement &q, int index, const SQLite::Column &c)
{
    // The storage class is kept, NULL included, which goes to the last branch. ImportFrom needs
    // this for its duplicate check too: it compares with IS, under which a NULL matches a NULL.
    if (c.isInteger())
        q.bind(index, int64_t(c.getInt64()));
    else if (c.isFloat())
        q.bind(index, c.getDouble());
    else if (c.isText())
        q.bind(index, c.getString());
    else if (c.isBlob())
        q.bind(index, c.getBlob(), c.getBytes());
    else
        q.bind(index);
}


// Times are stored as milliseconds since the epoch in UTC, so one second past it is 1000. An
// invalid time becomes 0 and is then the same as the epoch itself.
qint64 storedTime(const QDateTime &t)
{
    return t.isValid() ? t.toMSecsSinceEpoch() : 0;
}
QString pageSizeError()
{
    return QStringLiteral("每页显示的条数必须大于零。");
}

} // namespace

// Runs f and turns an SQLite error into a zam Exception with a text for the user. A zam Exception
// raised inside, such as the one from db(), passes through unchanged, so guarded calls can be
// nested. The return type follows f, which lets void work through as well.
template <typename F> auto TZamtrelDBHistory::guarded(F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const SQLite::Exception &e) {
        throw Exception(QStringLiteral("读写消息记录文件失败：%1").arg(QString::fromUtf8(e.what())));
    }
}

// The key belongs to the current UserID: it is derived again before and after each search, so a search right after
// SetUserID reads (and later writes encipher) under the new login's key.
struct TZamtrelDBHistory::KeyScope
{
    explicit KeyScope(TZamtrelDBHistory &store)
        : store(store)
    {
        // Costs one comparison when the login has not changed, because deriveKey then returns at
        // once.
        store.deriveKey();
    }
    ~KeyScope() { store.deriveKey(); }
    KeyScope(const KeyScope &) = delete;
    KeyScope &operator=(const KeyScope &) = delete;
    TZamtrelDBHistory &store;
};

// One stripe per processor within 1 to 4: two processors give 2, sixteen give 4.
TZamtrelDBHistory::TZamtrelDBHistory()
    : m_searchParts(std::clamp(QThread::idealThreadCount(), 1, 4))
{
}

// A value of parts below 1 is taken as 1, which reads without further threads. fromRows is
// compared with the largest message ID, not with a row count, so IDs of deleted rows count towards
// it.
void TZamtrelDBHistory::SetSearchParts(int parts, qint64 fromRows)
{
    m_searchParts = std::max(1, parts);
    m_searchPartsFromRows = fromRows;
}

TZamtrelDBHistory::~TZamtrelDBHistory()
{
    Close();
}

// Cuts at the first plus sign: "ab+lee" gives "lee", "a+b+c" gives "b+c", and a login without one
// is kept whole. The cipher is not touched here; until deriveKey runs again, encipher goes on
// using the previous login's key.
void TZamtrelDBHistory::SetUserID(const QString &loginName)
{
    const qsizetype plus = loginName.indexOf(QLatin1Char('+'));
    m_userId = plus >= 0 ? loginName.mid(plus + 1) : loginName;
}

// The name is stored before connecting, so after a failed open FileName already gives the new file
// while the store is closed.
void TZamtrelDBHistory::Open(const QString &fileName)
{
    m_fileName = fileName;
    Connect();
    deriveKey();
}

void TZamtrelDBHistory::deriveKey()
{
    // The test of m_cipher covers the first call, when both logins may still be empty and
    // therefore equal.
    if (m_cipher && m_keyUserId == m_userId)
        return;
    // The first 8 characters of the login's MD5 text; files written under another rule would not read back.
    m_messageKey = StringToMD5Hex(m_userId).left(8);
    m_cipher = std::make_unique<HexCipherKey>(m_messageKey.toLatin1());
    // Recorded last: if making the cipher throws, the logins still differ and the next call tries
    // again.
    m_keyUserId = m_userId;
}

void TZamtrelDBHistory::Connect()
{
    // The former connection goes first, so a failure further down leaves the store closed rather
    // than on the old file.
    Close();
    if (m_fileName.isEmpty())
        throw Exception(QStringLiteral("没有指定消息记录文件。"));
    // SQLite creates a missing file but not its folders. A folder that cannot be made shows up as
    // an error of the open below.
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    try {
        // The connection waits up to 5000 ms for a lock held by another one. It stays in a local
        // until prepareForWriting has accepted the file, so a refused file does not make IsOpen
        // true.
        auto d = std::make_unique<SQLite::Database>(QFile::encodeName(m_fileName).toStdString(),
                                                    SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 5000);
        history::prepareForWriting(*d, m_fileName);
        m_db = std::move(d);
    } catch (const SQLite::Exception &e) {
        throw Exception(QStringLiteral("无法打开消息记录文件“%1”：%2").arg(m_fileName, QString::fromUtf8(e.what())));
    }
}

// Can be called on a closed store, where it resets members that are already empty. The depth
// returns to 0 because savepoints end with their connection.
void TZamtrelDBHistory::Close()
{
    m_readers.clear();
    m_db.reset();
    m_savepointDepth = 0;
}

// The reference holds until the next Close or Connect, which destroy the connection behind it.
SQLite::Database &TZamtrelDBHistory::db()
{
    if (!m_db)
        throw Exception(QStringLiteral("消息记录文件没有打开。"));
    return *m_db;
}

// Needs m_cipher, which Open makes. The Add methods call db() before coming here, so a store that
// was never opened raises there first.
QString TZamtrelDBHistory::encipher(const QString &plain) const
{
    return m_cipher->EncryptHex(gbkEncode(plain));
}

bool TZamtrelDBHistory::decipherBytes(const char *stored, qsizetype size, QByteArray &plain) const
{
    return m_cipher->DecryptHex(stored, size, plain);
}

// Works through the shared m_plainBytes, which saves an allocation per row but allows one
// decipherment at a time on a store. When it returns false, plain keeps its former value.
bool TZamtrelDBHistory::decipherColumn(const SQLite::Column &stored, QString &plain)
{
    // The text first: the size is that of the text form.
    const char *hex = stored.getText();
    if (!decipherBytes(hex, stored.getBytes(), m_plainBytes))
        return false;
    plain = gbkDecode(m_plainBytes);
    return true;
}


qint64 TZamtrelDBHistory::AddMessage(const QString &teamId, const QString &sender, const QString &receiver,
                                     const QDateTime &sendDateTime, const QString &font, const QString &message,
                                     bool isPrivateMessage)
{
    return guarded([&] {
        SQLite::Database &d = db();
        SQLite::Statement q(d, "INSERT INTO Messages (TeamID, Sender, Receiver, SendDateTime, Font, Message, "
                               "IsPrivateMessage, IsRead) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        // The two marks start as opposites: a private message is stored as 1, 0 (private, unread)
        // and a public one as 0, 1 (already read). Names, team and font are trimmed, the message
        // text is not.
        bindAll(q, {teamId.trimmed(), sender.trimmed(), receiver.trimmed(), storedTime(sendDateTime), font.trimmed(),
                    encipher(message), qint64(isPrivateMessage ? 1 : 0), qint64(isPrivateMessage ? 0 : 1)});
        q.exec();
        return qint64(d.getLastInsertRowid());
    });
}

// The kind of SMS goes into TeamID as text, so -3 is stored as "-3" and can be found by the same
// column as a team. The private and read marks are left to the defaults of the table.
qint64 TZamtrelDBHistory::AddSMSMessage(const QString &sender, const QString &receiver, const QDateTime &sendDateTime,
                                        const QString &message, int teamId)
{
    return guarded([&] {
        SQLite::Database &d = db();
        SQLite::Statement q(d, "INSERT INTO Messages (TeamID, Sender, Receiver, SendDateTime, Font, Message) "
                               "VALUES (?, ?, ?, ?, '', ?)");
        bindAll(q, {QString::number(teamId), sender.trimmed(), receiver.trimmed(), storedTime(sendDateTime),
                    encipher(message)});
        q.exec();
        return qint64(d.getLastInsertRowid());
    });
}

qint64 TZamtrelDBHistory::AddSystemMessage(int messageId, int messageType, int positionType, int left, int top,
                                           int width, int height, const QString &title, const QString &content,
                                           const QString &url, int autoCloseTime)
{
    return guarded([&] {
        SQLite::Database &d = db();
        SQLite::Statement q(d, "INSERT INTO SystemMessages (MessageID, MessageType, PositionType, \"Left\", \"Top\", "
                               "Width, Height, Title, Content, Url, AutoCloseTime, SendDateTime) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // Message type and position type keep their low byte, since readSystemMessage hands them
        // back as quint8: 300 is stored as 44. The time is this machine's clock at the insert, not
        // one given by the caller.
        bindAll(q, {qint64(messageId), qint64(messageType & 0xFF), qint64(positionType & 0xFF), qint64(left),
                    qint64(top), qint64(width), qint64(height), encipher(title), encipher(content), encipher(url),
                    qint64(autoCloseTime), storedTime(QDateTime::currentDateTime())});
        q.exec();
        // This is the row's own ID, which DeleteSystemMessage takes, and not the messageId passed
        // in.
        return qint64(d.getLastInsertRowid());
    });
}

qint64 TZamtrelDBHistory::GetMaxMessageID()
{
    // MAX over an empty table is NULL, which COALESCE turns into 0. After deletions the result can
    // be larger than the number of rows.
    return guarded([&] { return qint64(db().execAndGet("SELECT COALESCE(MAX(ID), 0) FROM Messages").getInt64()); });
}

TMessageSearchResult TZamtrelDBHistory::GetMessage(const QString &id)
{
    return guarded([&] {
        TMessageSearchResult r;
        SQLite::Database &d = db();
        bool ok = false;
        const qint64 key = id.trimmed().toLongLong(&ok);
        // Text that is no number, such as "" or "12a", gives the same blank result as an unknown
        // ID; blanks around a number are accepted.
        if (!ok)
            return r;
        SQLite::Statement q(d,
                            "SELECT Sender, Receiver, SendDateTime, Font, Message, IsRead FROM Messages WHERE ID = ?");
        q.bind(1, int64_t(key));
        if (!q.executeStep())
            return r;
        // Only what the message window shows: ID, TeamID and the private mark stay empty.
        r.Sender = history::columnText(q.getColumn(0));
        r.Receiver = history::columnText(q.getColumn(1));
        r.SendDateTime = history::columnTime(q.getColumn(2));
        r.Font = history::columnText(q.getColumn(3));
        // Raised before the update below, so a message that could not be shown keeps its unread
        // mark.
        if (!decipherColumn(q.getColumn(4), r.Message))
            throw Exception(QStringLiteral("消息 %1 的内容已经损坏，无法读出。").arg(key));
        r.IsRead = q.getColumn(5).getInt() != 0;
        // Ends the SELECT, so that its read lock is not held while the same row is updated.
        q.reset();
        if (!r.IsRead) {
            SQLite::Statement u(d, "UPDATE Messages SET IsRead = 1 WHERE ID = ?");
            u.bind(1, int64_t(key));
            u.exec();
        }
        return r;
    });
}

// An ID that matches no row is not an error: the statement then deletes nothing.
void TZamtrelDBHistory::DeleteMessage(qint64 id)
{
    guarded([&] {
        SQLite::Statement q(db(), "DELETE FROM Messages WHERE ID = ?");
        q.bind(1, int64_t(id));
        q.exec();
    });
}

void TZamtrelDBHistory::DeleteSystemMessage(qint64 id)
{
    guarded([&] {
        SQLite::Statement q(db(), "DELETE FROM SystemMessages WHERE ID = ?");
        q.bind(1, int64_t(id));
        q.exec();
    });
}

void TZamtrelDBHistory::DeleteUserHistory(const QString &userId)
{
    guarded([&] {
        SQLite::Statement q(db(), history::kDeleteUserHistorySql);
        q.bind(1, utf8(userId));
        q.exec();
    });
}

// The ID is compared as given, while AddMessage stores it trimmed, so it has to arrive without
// surrounding blanks.
void TZamtrelDBHistory::DeleteTeamHistory(const QString &teamId)
{
    guarded([&] {
        SQLite::Statement q(db(), "DELETE FROM Messages WHERE TeamID = ?");
        q.bind(1, utf8(teamId));
        q.exec();
    });
}

void TZamtrelDBHistory::DeleteAllSystemMessages()
{
    guarded([&] { db().exec("DELETE FROM SystemMessages"); });
}

namespace {

// The deciphered body of a Messages row of kMessageColumns; false when it cannot be deciphered.
template <typename Decipher> bool readBody(SQLite::Statement &q, QString &body, Decipher decipher)
{
    // Tied to the order of kMessageColumns: column 6 must be the stored body and column 0 the ID
    // named in the log.
    if (decipher(q.getColumn(6), body))
        return true;
    qCWarning(lcHistory) << "skipping message" << q.getColumn(0).getInt64() << "whose body cannot be deciphered";
    return false;
}

template <typename Decipher> bool readMessage(SQLite::Statement &q, TMessageSearchResult &r, Decipher decipher)
{
    // The body comes first, so a row that will be dropped costs no reading of its other fields.
    if (!readBody(q, r.Message, decipher))
        return false;
    readMessageFields(q, r);
    return true;
}

template <typename Decipher>
bool readSystemMessage(SQLite::Statement &q, TSystemMessageSearchResult &r, Decipher decipher)
{
    // One text that cannot be deciphered drops the whole row. The numbers here and below follow
    // the order of kSystemColumns, so a column added or moved there must be moved here as well.
    if (!decipher(q.getColumn(8), r.Title) || !decipher(q.getColumn(9), r.Content) ||
        !decipher(q.getColumn(10), r.Url)) {
        qCWarning(lcHistory) << "skipping system message" << q.getColumn(0).getInt64()
                             << "whose texts cannot be deciphered";
        return false;
    }
    r.ID = q.getColumn(0).getInt64();
    r.MessageID = q.getColumn(1).getInt();
    r.MessageType = quint8(q.getColumn(2).getInt());
    r.PositionType = quint8(q.getColumn(3).getInt());
    r.Left = q.getColumn(4).getInt();
    r.Top = q.getColumn(5).getInt();
    r.Width = q.getColumn(6).getInt();
    r.Height = q.getColumn(7).getInt();
    r.AutoCloseTime = q.getColumn(11).getInt();
    r.SendDateTime = history::columnTime(q.getColumn(12));
    return true;
}

// Reads the rows of one window of cond in ascending ID order (descending for the newest-rows form). The IDs are
// picked from the index first, so only the rows handed out are read from the table.
template <typename Item, typename ReadRow>
QList<Item> readWindow(SQLite::Database &db, const char *table, const char *columns, const Condition &cond,
                       bool fromEnd, qint64 offset, qint64 limit, bool newestFirst, ReadRow readRow)
{
    const std::string sql = history::windowSql(table, columns, cond, fromEnd, newestFirst);
    SQLite::Statement q(db, sql);
    bindAll(q, cond.params);
    // Limit and offset take the two placeholders after those of the condition, in this order: with
    // three parameters the limit is number 4 and the offset number 5.
    q.bind(int(cond.params.size()) + 1, int64_t(limit));
    q.bind(int(cond.params.size()) + 2, int64_t(offset));
    QList<Item> items;
    items.reserve(limit);
    while (q.executeStep()) {
        Item item;
        // A dropped row still uses up its place in the window: a limit of 20 with two unreadable
        // rows gives 18 items, and no later rows are fetched to fill up.
        if (readRow(q, item))
            items.append(std::move(item));
    }
    return items;
}

template <typename Item, typename ReadRow>
TDBHistorySearchResult<Item> readPage(SQLite::Database &db, const char *table, const char *columns,
                                      const Condition &cond, int pageIndex, int pageSize, ReadRow readRow)
{
    TDBHistorySearchResult<Item> result;
    // Counts first, because the window can only be planned from the number of rows that match. The
    // count query and the window query use the same condition and parameters.
    SQLite::Statement count(db, history::countSql(table, cond));
    bindAll(count, cond.params);
    count.executeStep();
    const qint64 n = count.getColumn(0).getInt64();
    count.reset();
    if (n == 0)
        return result;
    history::PageWindow w = history::planPage(n, pageSize, pageIndex);
    if (!cond.arms.empty() && w.fromEnd && w.pageIndex != w.pageCount) {
        // The IDs of a union are sorted whatever the end: the ranges hand them over mostly ascending, which a sort
        // that keeps the largest rows must take in one by one, so it costs less to cut all but the last page from
        // the start.
        w.fromEnd = false;
        // With 95 rows in pages of 20, page 3 of 5 skips (3 - 1) * 20 = 40 rows and takes 20.
        // Taking a full pageSize is right because just the last page, excluded above, can be
        // short. The product is formed in 64 bits, as a far page of a large size would overflow an
        // int.
        w.offset = qint64(w.pageIndex - 1) * pageSize;
        w.limit = pageSize;
    }
    // Counts the matching rows as stored, including those whose texts turn out unreadable, so the
    // items of all pages together can be fewer.
    result.RecordCount = int(n);
    result.PageCount = w.pageCount;
    result.PageIndex = w.pageIndex;
    result.Items = readWindow<Item>(db, table, columns, cond, w.fromEnd, w.offset, w.limit, false, readRow);
    return result;
}

} // namespace

QList<TMessageSearchResult> TZamtrelDBHistory::SearchMessages(const QString &teamId, const QString &userA,
                                                              const QString &userB, bool allMessages,
                                                              const QString &keyword)
{
    return SearchMessages(teamId, userA, userB, allMessages, keyword, 0, 0);
}

QList<TMessageSearchResult> TZamtrelDBHistory::SearchMessages(const QString &teamId, const QString &userA,
                                                              const QString &userB, bool allMessages,
                                                              const QString &keyword, qint64 fromId, qint64 toId)
{
    const KeyScope key(*this);
    return guarded([&] {
        Condition cond = history::searchCondition(teamId, userA, userB, allMessages);
        // 0..0: no limit.
        if (fromId != 0 || toId != 0)
            history::addIdRange(cond, fromId, toId);
        SQLite::Database &own = db();
        // Inside a transaction only the own connection sees its rows; a small file is read faster than threads start.
        const bool parallel = m_searchParts > 1 && m_savepointDepth == 0 && own.getHandle() &&
                              sqlite3_get_autocommit(own.getHandle()) && GetMaxMessageID() >= m_searchPartsFromRows;
        // SQL cannot match the keyword against enciphered bodies, so the cipher goes along with
        // the condition. The reader connections live in m_readers, which Close empties.
        return history::searchInParts(own, m_readers, QFile::encodeName(m_fileName).toStdString(), cond,
                                      parallel ? m_searchParts : 1, *m_cipher, keyword);
    });
}

TMessagePage TZamtrelDBHistory::SearchMessagePage(const QString &kind, const QString &userA, const QString &userB,
                                                  const QDateTime &sinceDate, int topCount, int pageIndex, int pageSize)
{
    // pageSize matters just when topCount is not positive: 10 and 0 is a valid pair, 0 and 0
    // raises before the file is touched.
    if (topCount <= 0 && pageSize <= 0)
        throw Exception(pageSizeError());
    const KeyScope key(*this);
    return guarded([&] {
        SQLite::Database &d = db();
        const Condition cond = history::messageKindCondition(kind, userA, userB, sinceDate);
        auto readRow = [this](SQLite::Statement &q, TMessageSearchResult &r) {
            return readMessage(q, r, [this](const SQLite::Column &c, QString &out) { return decipherColumn(c, out); });
        };
        if (topCount > 0) {
            TMessagePage page;
            // Takes the window from the end with offset 0, newest row first, and skips the count
            // query; pageIndex and pageSize play no part.
            page.Items = readWindow<TMessageSearchResult>(d, "Messages", kMessageColumns, cond, true, 0, topCount, true,
                                                          readRow);
            return page;
        }
        return readPage<TMessageSearchResult>(d, "Messages", kMessageColumns, cond, pageIndex, pageSize, readRow);
    });
}

TSystemMessagePage TZamtrelDBHistory::SearchSystemMessages(int pageIndex, int pageSize, const QDateTime &sinceDate)
{
    // There is no newest-rows form here, so a positive pageSize is required in each call.
    if (pageSize <= 0)
        throw Exception(pageSizeError());
    const KeyScope key(*this);
    return guarded([&] {
        const Condition cond = history::systemMessagesSince(sinceDate);
        auto readRow = [this](SQLite::Statement &q, TSystemMessageSearchResult &r) {
            return readSystemMessage(q, r, [this](const SQLite::Column &c, QString &out) { return decipherColumn(c, out); });
        };
        return readPage<TSystemMessageSearchResult>(db(), "SystemMessages", kSystemColumns, cond, pageIndex, pageSize,
                                                    readRow);
    });
}

QStringList TZamtrelDBHistory::GetChatPeers()
{
    return guarded([&] {
        QStringList names;
        for (const char *column : {"Sender", "Receiver"}) {
            SQLite::Statement q(db(), history::chatPeersSql(column));
            while (q.executeStep()) {
                const QString name = history::columnText(q.getColumn(0));
                // The first spelling met is kept: "Lee" followed by "lee" stays "Lee".
                if (!names.contains(name, Qt::CaseInsensitive))
                    names.append(name);
                // Leaves the inner loop alone. With 100 senders collected, the pass over receivers
                // still reads one row before it stops, so the list can reach 101 names.
                if (names.size() >= 100)
                    break;
            }
        }
        return names;
    });
}

QStringList TZamtrelDBHistory::GetRecentContacts(const QString &userId)
{
    return guarded([&] {
        QStringList names;
        SQLite::Statement q(db(), history::kRecentContactsSql);
        q.bind(1, utf8(userId));
        while (q.executeStep()) {
            for (int c = 0; c < 2; ++c) {
                const QString name = history::columnText(q.getColumn(c));
                if (!names.contains(name, Qt::CaseInsensitive))
                    names.append(name);
            }
            // Tested after both names of a row have been taken, so 19 names plus two new ones give
            // 21.
            if (names.size() >= 20)
                break;
        }
        return names;
    });
}

// Opens the backup read-only, copies its rows inside one transaction, then closes it and
// reconnects the store. Messages come before system messages, and both go through copyRows.
int TZamtrelDBHistory::ImportFrom(const QString &fileName, const ImportProgress &progress)
{
    // Refers to the connection that reopen replaces, so it must not be used after reopen has run.
    SQLite::Database &own = db();
    if (!QFileInfo(fileName).isFile())
        throw Exception(QStringLiteral("找不到消息记录文件“%1”。").arg(fileName));
    std::unique_ptr<SQLite::Database> source;
    int version = 0;
    try {
        source =
            std::make_unique<SQLite::Database>(QFile::encodeName(fileName).toStdString(), SQLite::OPEN_READONLY, 5000);
        version = history::checkReadable(*source, fileName);
    } catch (const SQLite::Exception &e) {
        throw Exception(QStringLiteral("无法读取消息记录文件“%1”：%2").arg(fileName, QString::fromUtf8(e.what())));
    }

    int added = 0;
    qint64 done = 0;
    qint64 total = 0;
    // Advances done and calls progress at each 500th row or when forced. A backup of 1200 rows is
    // reported at 0, 500, 1000 and 1200. Cancelling throws, which makes RunInTransaction roll back
    // what was copied.
    const auto report = [&](bool force) {
        ++done;
        if (progress && (force || done % 500 == 0) && !progress(std::min(done, total), total))
            throw Exception(QStringLiteral("恢复消息记录已取消，消息记录没有改动。"));
    };
    // Copies every row of read that exists finds no match for (the match is on two of its columns), counting them.
    const auto copyRows = [&](SQLite::Statement &read, SQLite::Statement &exists, SQLite::Statement &insert,
                              int columns, int keyA, int keyB) {
        while (read.executeStep()) {
            report(false);
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            exists.reset();
            bindColumn(exists, 1, read.getColumn(keyA));
            bindColumn(exists, 2, read.getColumn(keyB));
            // Rows inserted earlier in this merge are visible to this query, so a pair repeated
            // within the backup is added once.
            if (exists.executeStep())
                continue;
            insert.reset();
            // Result columns count from 0 and placeholders from 1. The ID is not among the
            // columns, so copied rows get new IDs, in the order of the backup.
            for (int c = 0; c < columns; ++c)
                bindColumn(insert, c + 1, read.getColumn(c));
            insert.exec();
            ++added;
        }
    };
    const auto merge = [&] {
        RunInTransaction([&] {
            guarded([&] {
                if (progress)
                    total = source
                                ->execAndGet("SELECT (SELECT COUNT(*) FROM Messages) + (SELECT COUNT(*) FROM "
                                             "SystemMessages)")
                                .getInt64();
                // report adds one before it calls progress, so the forced call gives 0.
                done = -1;
                report(true);
                // Bodies are copied as stored: a backup of this user is enciphered under this user's key already.
                // Files from before the private-message columns hold only public, read messages.
                SQLite::Statement read(
                    *source, version >= 1 ? "SELECT TeamID, Sender, Receiver, SendDateTime, Font, Message, "
                                            "IsPrivateMessage, IsRead FROM Messages ORDER BY ID"
                                          : "SELECT TeamID, Sender, Receiver, SendDateTime, Font, Message, 0, 1 "
                                            "FROM Messages ORDER BY ID");
                SQLite::Statement exists(own,
                                         "SELECT 1 FROM Messages WHERE SendDateTime IS ? AND Message IS ? LIMIT 1");
                SQLite::Statement insert(own, "INSERT INTO Messages (TeamID, Sender, Receiver, SendDateTime, Font, "
                                              "Message, IsPrivateMessage, IsRead) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
                // Columns 3 and 5 are SendDateTime and Message, in the order of the placeholders
                // in exists.
                copyRows(read, exists, insert, 8, 3, 5);
            });
            guarded([&] {
                SQLite::Statement read(*source,
                                       "SELECT MessageID, MessageType, PositionType, \"Left\", \"Top\", Width, "
                                       "Height, Title, Content, Url, AutoCloseTime, SendDateTime "
                                       "FROM SystemMessages ORDER BY ID");
                SQLite::Statement exists(
                    own, "SELECT 1 FROM SystemMessages WHERE SendDateTime IS ? AND MessageID IS ? LIMIT 1");
                SQLite::Statement insert(own,
                                         "INSERT INTO SystemMessages (MessageID, MessageType, PositionType, \"Left\", "
                                         "\"Top\", Width, Height, Title, Content, Url, AutoCloseTime, SendDateTime) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
                // Columns 11 and 0 are SendDateTime and MessageID, again in the order exists
                // expects.
                copyRows(read, exists, insert, 12, 11, 0);
                done = total - 1;
                report(true);
            });
        });
    };
    // The merge ends with the backup closed and the store on a fresh connection of its own, whatever happened.
    const auto reopen = [&] {
        source.reset();
        Connect();
    };
    try {
        merge();
    } catch (...) {
        try {
            reopen();
        } catch (const Exception &e) {
            // Logged and not thrown, so the caller gets the error that stopped the merge and not
            // this later one.
            qCWarning(lcHistory) << "reopening the history file failed:" << e.message();
        }
        throw;
    }
    reopen();
    return added;
}

void TZamtrelDBHistory::ExportTo(const QString &fileName)
{
    SQLite::Database &d = db();
    // SQLite does not run VACUUM inside a transaction, and an open savepoint is one.
    if (m_savepointDepth > 0)
        throw Exception(QStringLiteral("正在写入消息记录，请稍后再导出。"));
    const QFileInfo target(fileName);
    if (target.absoluteFilePath() == QFileInfo(m_fileName).absoluteFilePath())
        throw Exception(QStringLiteral("不能导出到正在使用的消息记录文件。"));
    QDir().mkpath(target.absolutePath());
    // Lying in the target's own folder keeps both names on one file system, which the rename below
    // depends on.
    const QString temp = target.absoluteFilePath() + QStringLiteral(".part");
    // A leftover from an interrupted export would make VACUUM INTO fail, as it does not write into
    // a file that has content.
    QFile::remove(temp);
    try {
        // VACUUM INTO copies pages under one read transaction, header fields (our application id and version)
        // included, so the copy opens as a history file of ours.
        SQLite::Statement q(d, "VACUUM INTO ?");
        q.bind(1, QFile::encodeName(temp).toStdString());
        q.exec();
    } catch (const SQLite::Exception &e) {
        QFile::remove(temp);
        throw Exception(QStringLiteral("无法写入消息记录副本：%1").arg(QString::fromUtf8(e.what())));
    }
    // rename(2) replaces an older export in one step.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) !=
        0) {
        QFile::remove(temp);
        throw Exception(QStringLiteral("无法写入文件“%1”。").arg(fileName));
    }
}

// Nests through savepoints named by depth: the outer call uses zam_history_0, one inside it
// zam_history_1. An inner failure undoes the inner work, and the outer call can go on if it
// catches the exception. work must not call Close or Connect, because d and the savepoint belong
// to the present connection.
void TZamtrelDBHistory::RunInTransaction(const std::function<void()> &work)
{
    SQLite::Database &d = db();
    const std::string name = "zam_history_" + std::to_string(m_savepointDepth);
    guarded([&] { d.exec("SAVEPOINT " + name); });
    // Raised after SAVEPOINT has succeeded, so a failure there leaves the depth as it was.
    ++m_savepointDepth;
    auto undo = [&] {
        try {
            d.exec("ROLLBACK TO " + name);
            // ROLLBACK TO undoes the changes but keeps the savepoint open; RELEASE is what ends it
            // and, at the outermost level, the transaction.
            d.exec("RELEASE " + name);
        } catch (const SQLite::Exception &e) {
            // Swallowed so that the error which led here still reaches the caller.
            qCWarning(lcHistory) << "rolling back failed:" << e.what();
        }
    };
    try {
        work();
    } catch (...) {
        --m_savepointDepth;
        undo();
        throw;
    }
    --m_savepointDepth;
    try {
        // For the outermost savepoint this is the commit, which can itself fail, for instance on a
        // lock; the changes are then undone before the error is raised. For a nested one it merges
        // the work into the outer savepoint.
        d.exec("RELEASE " + name);
    } catch (const SQLite::Exception &e) {
        undo();
        throw Exception(QStringLiteral("读写消息记录文件失败：%1").arg(QString::fromUtf8(e.what())));
    }
}

} // namespace zam
