#pragma once

#include "client/history/DBHistoryTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace SQLite {
class Column;
class Database;
}

namespace zam {

class HexCipherKey;

// The local message history of the logged-in user: chat, team, SMS and system messages in one SQLite file per user.
// Bodies and system-message texts are stored enciphered under a key derived from the login, so the file does not
// show conversations in clear. Every failure is raised as zam::Exception with a text for the user. Login names are
// compared without regard to letter case; times come back in the system's time zone.
//
// One store is used from one thread at a time.
class TZamtrelDBHistory
{
public:
    // The per-user file name in the user's folder.
    static inline const QString DefaultFileName = QStringLiteral("MessageHistory.DAT");

    TZamtrelDBHistory();
    ~TZamtrelDBHistory();
    TZamtrelDBHistory(const TZamtrelDBHistory &) = delete;
    TZamtrelDBHistory &operator=(const TZamtrelDBHistory &) = delete;

    // The login whose key enciphers the bodies; of "prefix+name" only "name" counts. The key follows it at the next
    // Open and around every search.
    void SetUserID(const QString &loginName);
    QString UserID() const { return m_userId; }
    QString FileName() const { return m_fileName; }

    // Opens fileName (made with an empty history when missing) for the current UserID. Brings an older file of ours
    // up to date; refuses a file of another program or of a newer version without changing it.
    void Open(const QString &fileName);
    // Opens FileName again (after Close, e.g. around copying or replacing the file).
    void Connect();
    void Close();
    bool IsOpen() const { return bool(m_db); }

    // Each Add returns the ID of the new row.
    qint64 AddMessage(const QString &teamId, const QString &sender, const QString &receiver,
                      const QDateTime &sendDateTime, const QString &font, const QString &message,
                      bool isPrivateMessage);
    qint64 AddSMSMessage(const QString &sender, const QString &receiver, const QDateTime &sendDateTime,
                         const QString &message, int teamId);
    qint64 AddSystemMessage(int messageId, int messageType, int positionType, int left, int top, int width, int height,
                            const QString &title, const QString &content, const QString &url, int autoCloseTime);

    // The largest message ID, 0 when there is none.
    qint64 GetMaxMessageID();

    // Sender, Receiver, SendDateTime, Font, Message and IsRead of the row with that ID; the other fields stay empty,
    // and all of them when there is no such row. A private message counts as read once fetched: the result tells
    // whether it was read before, the row is read afterwards. A body that cannot be deciphered raises.
    TMessageSearchResult GetMessage(const QString &id);

    void DeleteMessage(qint64 id);
    void DeleteSystemMessage(qint64 id);
    // One-to-one messages that userId sent or received.
    void DeleteUserHistory(const QString &userId);
    void DeleteTeamHistory(const QString &teamId);
    void DeleteAllSystemMessages();

    // Every message (allMessages), a team's (teamId > 0) or a conversation's messages of kind teamId, in ID order,
    // whose deciphered body contains keyword (case-sensitive; empty: all).
    QList<TMessageSearchResult> SearchMessages(const QString &teamId, const QString &userA, const QString &userB,
                                               bool allMessages, const QString &keyword);
    // The same over the rows whose ID lies in fromId..toId: a long search done in slices of IDs holds the file's
    // read lock only for one slice at a time, so the writers of new messages are not kept waiting.
    QList<TMessageSearchResult> SearchMessages(const QString &teamId, const QString &userA, const QString &userB,
                                               bool allMessages, const QString &keyword, qint64 fromId, qint64 toId);

    // One page of a kind of messages sent since sinceDate (invalid: no limit), in ascending ID order. Kind "-1":
    // chats, "-2": chats and SMS, "-3": SMS of the other kind, a team's ID: that team; kinds <= 0 but "-3" keep to
    // the conversation of userA and userB. topCount > 0 instead gives that many newest rows, newest first, with the
    // counts left 0. A row whose body cannot be deciphered is left out.
    TMessagePage SearchMessagePage(const QString &kind, const QString &userA, const QString &userB,
                                   const QDateTime &sinceDate, int topCount, int pageIndex, int pageSize);

    TSystemMessagePage SearchSystemMessages(int pageIndex, int pageSize, const QDateTime &sinceDate);

    // Names seen as sender, then as receiver, of one-to-one messages (about 100 at most).
    QStringList GetChatPeers();
    // Names of the newest one-to-one messages of userId (userId included), up to about 20.
    QStringList GetRecentContacts(const QString &userId);

    // Merges a backup file of ours into the store in one transaction and returns the rows added. Rows already
    // present (same time and stored body; system messages: same time and MessageID) are not added again. On any
    // failure the store is left as it was. progress, when given, hears the rows looked at so far and the backup's
    // row count now and then; returning false cancels the merge (raised as zam::Exception, the store unchanged).
    using ImportProgress = std::function<bool(qint64 done, qint64 total)>;
    int ImportFrom(const QString &fileName, const ImportProgress &progress = {});

    // Writes a copy of the whole history to fileName, in one consistent state, that ImportFrom takes back. The copy
    // is written beside the target first and renamed, so a failed export never leaves half a file; an existing file
    // of that name is replaced.
    void ExportTo(const QString &fileName);

    // Runs work in one transaction (nested calls join the outer one); used for bulk stores.
    void RunInTransaction(const std::function<void()> &work);

    // A keyword search reads its rows in `parts` stripes at once, one thread and read-only connection each, once the
    // file holds fromRows messages; 1 reads on the calling thread alone. By default as many as the processors, up to
    // four, from 2,000 messages.
    void SetSearchParts(int parts, qint64 fromRows);

private:
    struct KeyScope;
    void deriveKey();
    SQLite::Database &db();
    QString encipher(const QString &text) const;
    // Deciphers a stored body as the column holds it; the bytes stay GBK.
    bool decipherBytes(const char *stored, qsizetype size, QByteArray &plain) const;
    bool decipherColumn(const SQLite::Column &stored, QString &text);
    template <typename F> auto guarded(F &&f) -> decltype(f());

    QString m_fileName;
    QString m_messageKey;
    QString m_keyUserId; // the login m_cipher was made for
    std::unique_ptr<HexCipherKey> m_cipher;
    QByteArray m_plainBytes; // reused while deciphering
    QString m_userId;
    std::unique_ptr<SQLite::Database> m_db;
    std::vector<std::unique_ptr<SQLite::Database>> m_readers; // the searches' other connections
    int m_searchParts;
    qint64 m_searchPartsFromRows = 2000;
    int m_savepointDepth = 0;
};

} // namespace zam
