/*
 * Exercises the history store through its public calls: rows are written, then read back singly,
 * by page, by keyword or as lists of names. Texts are enciphered under a key taken from the
 * current login, while names, kinds and times stay readable for selecting rows, so a search picks
 * rows first and deciphers them afterwards. The team ID doubles as the kind of row: negative
 * values mark chats and SMS, and positive ones mark teams. Some tests open the file over a raw
 * connection to inspect or damage what the store wrote.
 */
#include "HistoryFixture.h"

#include "base/Exception.h"
#include "common/TestUtil.h"

#include <QSet>

#include <QStringList>

using zam::TMessageSearchResult;

TEST_F(HistoryTest, StoresMessagesEncipheredUnderTheFirstEightCharactersOfTheLoginDigest)
{
    const QString body = QString::fromUtf8("今天开会 it's at 10 o'clock");
    // The blanks around the arguments must be trimmed before storing, as the checks below expect
    // bare values. The apostrophes in the name and the body would end an SQL literal if they were
    // pasted into the statement.
    const qint64 id = store.AddMessage(" -1 ", " o'brien ", " alice ", at(5), " \"Arial\",9 ", body, false);
    EXPECT_EQ(id, store.GetMaxMessageID());

    const TMessageSearchResult m = store.GetMessage(QString::number(id));
    EXPECT_EQ(m.Sender, "o'brien");
    EXPECT_EQ(m.Receiver, "alice");
    EXPECT_EQ(m.SendDateTime, at(5));
    EXPECT_EQ(m.Font, "\"Arial\",9");
    EXPECT_EQ(m.Message, body);
    EXPECT_TRUE(m.IsRead);
    // The page reader carries the row's other fields.
    const auto page = store.SearchMessagePage("-1", "alice", "o'brien", {}, 0, 1, 10);
    ASSERT_EQ(page.Items.size(), 1);
    EXPECT_EQ(page.Items[0].ID, id);
    EXPECT_EQ(page.Items[0].TeamID, "-1");
    EXPECT_EQ(page.Items[0].Message, body);

    // What sits in the file is the hex cipher text under the key rule the store keeps, never the body.
    store.Close();
    auto db = raw(SQLite::OPEN_READONLY);
    // The table holds one row, so the query needs no condition. Comparing with a fresh
    // encipherment works only because the same text and key give the same hex text each time.
    const QString stored = QString::fromStdString(db->execAndGet("SELECT Message FROM Messages").getString());
    const QString key = zam::StringToMD5Hex(QString("alice")).left(8);
    EXPECT_EQ(stored, zam::EncryptStrHex(body, key));
    db.reset();
    const QByteArray file = zamtest::readFile(path);
    EXPECT_FALSE(file.contains(body.toUtf8()));
    // Looks for the ASCII tail alone as well, since its bytes do not depend on how the Chinese
    // part might have been encoded.
    EXPECT_FALSE(file.contains(QByteArray("10 o'clock")));
}

TEST_F(HistoryTest, GetMessageFillsOnlyWhatTheMessageWindowShows)
{
    const qint64 id = chat("bob", "alice", "secret", 4, "42", true);
    const TMessageSearchResult m = store.GetMessage(QString::number(id));
    EXPECT_EQ(m.Sender, "bob");
    EXPECT_EQ(m.Receiver, "alice");
    EXPECT_EQ(m.SendDateTime, at(4));
    EXPECT_EQ(m.Font, "\"Arial\",9,[],0");
    EXPECT_EQ(m.Message, "secret");
    EXPECT_FALSE(m.IsRead);
    // These three keep their defaults although the row has an ID, belongs to team 42 and was
    // stored as private. A caller that needs them has to use a search instead.
    EXPECT_EQ(m.ID, 0);
    EXPECT_TRUE(m.TeamID.isEmpty());
    EXPECT_FALSE(m.IsPrivateMessage);
}

TEST_F(HistoryTest, PrivateMessageIsUnreadUntilFetchedOnce)
{
    const qint64 secret = chat("bob", "alice", "just for you", 1, "-1", true);
    const qint64 plain = chat("bob", "alice", "for everyone", 2);

    // Searches show the mark without consuming it.
    const auto page = store.SearchMessagePage("-1", "alice", "bob", {}, 0, 1, 10);
    ASSERT_EQ(page.Items.size(), 2);
    EXPECT_TRUE(page.Items[0].IsPrivateMessage);
    EXPECT_FALSE(page.Items[0].IsRead);

    // IsRead reports the state before the fetch, and the fetch then marks the row as read. A
    // private message therefore gives false and then true, while a plain one counts as read from
    // the start.
    struct Case
    {
        qint64 id;
        bool firstRead, secondRead;
    } cases[] = {{secret, false, true}, {plain, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const auto first = store.GetMessage(QString::number(c.id));
        EXPECT_EQ(first.IsRead, c.firstRead);
        EXPECT_EQ(store.GetMessage(QString::number(c.id)).IsRead, c.secondRead);
    }
}

TEST_F(HistoryTest, GetMessageOfNoRowIsEmpty)
{
    chat("bob", "alice", "x");
    // An ID that is unknown, not a number or empty yields a default result, not an exception. The
    // last entry must be taken as a value and not run as SQL; the check after the loop shows that
    // the table and its row are still there.
    for (const char *id : {"999", "abc", "", "1; DROP TABLE Messages"}) {
        SCOPED_TRACE(id);
        const auto m = store.GetMessage(id);
        EXPECT_EQ(m.ID, 0);
        EXPECT_TRUE(m.Sender.isEmpty());
        EXPECT_TRUE(m.Message.isEmpty());
    }
    EXPECT_EQ(store.GetMaxMessageID(), 1);
}

TEST_F(HistoryTest, SetUserIdKeepsTheNameAfterTheFirstPlusAndKeysTheFileByIt)
{
    // Only the first plus splits the login, so "a+b+c" keeps "b+c"; a login without a plus is
    // taken whole, and an empty part before the plus is dropped.
    const struct
    {
        const char *login, *user;
    } cases[] = {{"corp+bob", "bob"}, {"bob", "bob"}, {"a+b+c", "b+c"}, {"+bob", "bob"}};
    for (const auto &c : cases) {
        zam::TZamtrelDBHistory s;
        s.SetUserID(c.login);
        EXPECT_EQ(s.UserID(), c.user) << c.login;
    }

    // Written under "corp+bob", the file reads back for "bob" and only garbles for "corp".
    const QString file = dir.filePath("bob.DAT");
    {
        // The block ends this store's life before the next ones open the same file.
        zam::TZamtrelDBHistory s;
        s.SetUserID("corp+bob");
        s.Open(file);
        s.AddMessage("-1", "bob", "carol", at(0), "", "hello carol", false);
    }
    for (const auto &[login, readable] : {std::pair{"bob", true}, {"corp", false}}) {
        zam::TZamtrelDBHistory s;
        s.SetUserID(login);
        s.Open(file);
        const auto all = s.SearchMessages("", "", "", true, "");
        // The row is found under either login, because a wrong key spoils only the text. That is
        // why the size is asserted for both and the text is compared with the expected outcome.
        ASSERT_EQ(all.size(), 1) << login;
        EXPECT_EQ(all[0].Message == "hello carol", readable) << login;
    }
}

TEST_F(HistoryTest, KeyFollowsTheLoginAroundEverySearch)
{
    chat("alice", "bob", "written as alice", 1);
    store.AddSystemMessage(1, 0, 0, 0, 0, 10, 10, "title", "content", "", 0);

    // Another login on the open store: its searches read under its own key, so alice's texts come out garbled.
    store.SetUserID("corp+carol");
    const auto page = store.SearchMessagePage("-1", "alice", "bob", {}, 0, 1, 10).Items;
    // The row is still found, as the names it is selected by are not enciphered; only the body
    // depends on the login.
    ASSERT_EQ(page.size(), 1);
    EXPECT_NE(page[0].Message, "written as alice");
    const auto system = store.SearchSystemMessages(1, 10, {}).Items;
    ASSERT_EQ(system.size(), 1);
    EXPECT_NE(system[0].Title, "title");
    const auto all = store.SearchMessages("", "", "", true, "");
    ASSERT_EQ(all.size(), 1);
    EXPECT_NE(all[0].Message, "written as alice");

    // After the search the store writes under carol's key too.
    chat("carol", "bob", "written as carol", 2);
    const auto carols = store.SearchMessages("-1", "carol", "bob", false, "");
    ASSERT_EQ(carols.size(), 1);
    EXPECT_EQ(carols[0].Message, "written as carol");

    // Changing the login leaves stored rows as they are, so each text stays under the key it was
    // written with and becomes readable again once that login returns.
    store.SetUserID("alice");
    const auto alices = store.SearchMessages("-1", "alice", "bob", false, "");
    ASSERT_EQ(alices.size(), 1);
    EXPECT_EQ(alices[0].Message, "written as alice");
}

TEST_F(HistoryTest, SmsAndSystemMessagesKeepEveryField)
{
    // The kind goes in as the number -2 and comes back as the text "-2" in TeamID. An SMS has no
    // font and counts as read at once.
    const qint64 sms = store.AddSMSMessage(" alice ", " 13800000000 ", at(3), "SMS 'quoted'", -2);
    const auto smsPage = store.SearchMessagePage("-2", "alice", "13800000000", {}, 0, 1, 10);
    ASSERT_EQ(smsPage.Items.size(), 1);
    const auto &m = smsPage.Items[0];
    EXPECT_EQ(m.ID, sms);
    EXPECT_EQ(m.TeamID, "-2");
    EXPECT_EQ(m.Receiver, "13800000000");
    EXPECT_EQ(m.Font, "");
    EXPECT_EQ(m.Message, "SMS 'quoted'");
    EXPECT_FALSE(m.IsPrivateMessage);
    EXPECT_TRUE(m.IsRead);

    // AddSystemMessage takes no time and the store stamps the row itself, so the test can only
    // bracket the stamp, with a second to spare on each side.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const qint64 sys = store.AddSystemMessage(77, 3, 2, 10, 20, 300, 200, QString::fromUtf8("通知"), "it's <b>on</b>",
                                              "http://example.invalid/?a=1&b='2'", 15);
    const auto page = store.SearchSystemMessages(1, 10, {});
    ASSERT_EQ(page.Items.size(), 1);
    const auto &s = page.Items[0];
    EXPECT_EQ(s.ID, sys);
    EXPECT_EQ(s.MessageID, 77);
    EXPECT_EQ(s.MessageType, 3);
    EXPECT_EQ(s.PositionType, 2);
    EXPECT_EQ(QList<int>({s.Left, s.Top, s.Width, s.Height}), QList<int>({10, 20, 300, 200}));
    EXPECT_EQ(s.Title, QString::fromUtf8("通知"));
    EXPECT_EQ(s.Content, "it's <b>on</b>");
    EXPECT_EQ(s.Url, "http://example.invalid/?a=1&b='2'");
    EXPECT_EQ(s.AutoCloseTime, 15);
    EXPECT_GE(s.SendDateTime, before);
    EXPECT_LE(s.SendDateTime, QDateTime::currentDateTime().addSecs(1));

    store.Close();
    EXPECT_FALSE(zamtest::readFile(path).contains("it's <b>on</b>"));
}

TEST_F(HistoryTest, SearchMessagesSelectsRowsAndMatchesTheDecipheredText)
{
    // The rows differ in one respect at a time: direction, letter case of the names, kind or
    // partner. A case that selects too much or too little therefore shows which condition went
    // wrong.
    const qint64 ab1 = chat("alice", "bob", "Hello bob", 1);
    const qint64 ba1 = chat("BOB", "alice", "hello alice, it's me", 2);
    const qint64 old = chat("bob", "alice", "older kind of row", 3, "-5");
    const qint64 ac = chat("alice", "carol", "hello carol", 4);
    const qint64 team = chat("bob", "alice", "hello team", 5, "12");
    const qint64 other = chat("dave", "alice", "hello other team", 6, "13");
    const qint64 sms = chat("alice", "bob", "hello by sms", 7, "-2");
    const qint64 self = chat("alice", "ALICE", QString::fromUtf8("note to self: 你好"), 8);
    const qint64 tab = chat("alice", "bob", "col1\tcol2", 9);

    // A piece of the stored hexadecimal text must not match: the keyword is looked for in the deciphered text.
    const QString cipherPiece =
        zam::EncryptStrHex("Hello bob", zam::StringToMD5Hex(QString("alice")).left(8)).mid(2, 6);

    // Kind "-1" also brings the "-5" rows, and "-2" brings "-5" and "-2" but not "-1". A team ID
    // ignores both names, and the flag for everything ignores kind and names. With "hello" over
    // everything, ab1 is left out because its text begins with a capital H.
    const struct
    {
        const char *name;
        QString teamId, userA, userB;
        bool all;
        QString keyword;
        QList<qint64> expected;
    } cases[] = {
        {"conversation, both directions, any letter case", "-1", "bob", "alice", false, "", {ab1, ba1, old, tab}},
        {"conversation with oneself, each row once", "-1", "Alice", "alice", false, "", {self}},
        {"keyword in Chinese", "", "", "", true, QString::fromUtf8("你好"), {self}},
        {"keyword of a control character", "-1", "alice", "bob", false, "\t", {tab}},
        {"keyword is case-sensitive", "-1", "alice", "bob", false, "hello", {ba1}},
        {"keyword with apostrophe", "-1", "alice", "bob", false, "it's", {ba1}},
        {"cipher text is not searched", "-1", "alice", "bob", false, cipherPiece, {}},
        {"team rows whoever sent them", "12", "x", "y", false, "", {team}},
        {"sms kind of the conversation", "-2", "alice", "bob", false, "", {old, sms}},
        {"everything", "", "", "", true, "hello", {ba1, ac, team, other, sms}},
    };
    // Read on the calling thread alone, and in three stripes at once, each on a thread and connection of its own.
    for (int parts : {1, 3}) {
        store.SetSearchParts(parts, 0);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", in parts: " + std::to_string(parts));
            // The IDs are compared as an ordered list, so results from several parts must be
            // merged back into ascending order. The row to oneself fits both directions of the
            // conversation and must still appear once.
            EXPECT_EQ(ids(store.SearchMessages(c.teamId, c.userA, c.userB, c.all, c.keyword)), c.expected);
        }
    }
}

TEST_F(HistoryTest, ASearchInPartsFindsEveryRowOnceInOrderAndSeesItsOwnTransaction)
{
    store.SetSearchParts(4, 0);
    QList<qint64> conversation, everything;
    store.RunInTransaction([&] {
        // Neither the 203 rows of the conversation nor the 406 rows in all divide evenly by four,
        // so a row lost or doubled at the edge of a part would show. Every third row, from i = 0
        // on, runs from bob to alice, so both directions are spread over the parts.
        for (int i = 0; i < 203; ++i) {
            const bool mine = i % 3 != 0;
            const qint64 id = chat(mine ? "alice" : "bob", mine ? "bob" : "alice", QString("row %1").arg(i), i);
            conversation << id;
            everything << id;
            everything << chat("carol", "alice", QString("row of carol %1").arg(i), i);
        }
    });
    EXPECT_EQ(ids(store.SearchMessages("-1", "alice", "bob", false, "row")), conversation);
    EXPECT_EQ(ids(store.SearchMessages("", "", "", true, "row")), everything);
    // Both ends of the ID range are included: positions 10 to 20 are 11 rows. Carol's rows in
    // between have IDs within the range but belong to another conversation.
    EXPECT_EQ(ids(store.SearchMessages("-1", "alice", "bob", false, "row", conversation[10], conversation[20])),
              conversation.mid(10, 11));

    // Rows not yet committed are seen by the search of the store that wrote them.
    store.RunInTransaction([&] {
        // SQLite hides uncommitted rows from other connections, so a search that relied only on
        // those would miss this row.
        const qint64 late = chat("bob", "alice", "row written late", 300);
        EXPECT_EQ(ids(store.SearchMessages("-1", "alice", "bob", false, "late")), (QList<qint64>{late}));
    });

    // The other connections are let go with the file, so it can be replaced; the next search opens them again.
    store.Close();
    // Some platforms refuse to delete a file that is still open, so this also shows that Close has
    // released every connection.
    ASSERT_TRUE(QFile::remove(path));
    store.Open(path);
    store.SetSearchParts(4, 0);
    const qint64 first = chat("alice", "bob", "row in a new file", 1);
    EXPECT_EQ(ids(store.SearchMessages("-1", "alice", "bob", false, "row")), (QList<qint64>{first}));
}

TEST_F(HistoryTest, SearchMessagePageKinds)
{
    const qint64 ab = chat("alice", "bob", "a", 1);
    const qint64 ba = chat("bob", "alice", "b", 10);
    const qint64 old = chat("bob", "alice", "c", 20, "-5");
    chat("alice", "carol", "d", 21);
    const qint64 sms2 = chat("alice", "bob", "e", 22, "-2");
    const qint64 sms3a = chat("alice", "bob", "f", 23, "-3");
    const qint64 sms3b = chat("carol", "dave", "g", 24, "-3");
    const qint64 team = chat("dave", "erin", "h", 25, "12");
    chat("dave", "erin", "i", 26, "13");

    // The start time is inclusive: at(10) keeps the row sent at 10. Kind "-2" here adds SMS to the
    // chats, unlike in SearchMessages, where it leaves the "-1" rows out. Kind "-3" and team IDs
    // ignore the names, so rows between other users come back too.
    const struct
    {
        const char *name;
        QString kind;
        QDateTime since;
        QList<qint64> expected;
    } cases[] = {
        {"chats", "-1", {}, {ab, ba, old}},
        {"chats since a time", "-1", at(10), {ba, old}},
        {"chats and sms", "-2", {}, {ab, ba, old, sms2}},
        {"the other sms kind, any users", "-3", {}, {sms3a, sms3b}},
        {"a team", "12", {}, {team}},
        {"a team since after its last row", "12", at(26), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = store.SearchMessagePage(c.kind, "alice", "bob", c.since, 0, 1, 50);
        EXPECT_EQ(ids(page.Items), c.expected);
        EXPECT_EQ(page.RecordCount, c.expected.size());
        // An empty result has 0 pages, not 1.
        EXPECT_EQ(page.PageCount, c.expected.isEmpty() ? 0 : 1);
    }

    // A conversation with oneself (names compare in any letter case) counts and pages each row once.
    const qint64 self1 = chat("alice", "ALICE", "j", 27);
    const qint64 self2 = chat("Alice", "alice", "k", 28);
    const auto selfPage = store.SearchMessagePage("-1", "alice", "Alice", {}, 0, 1, 50);
    EXPECT_EQ(ids(selfPage.Items), (QList<qint64>{self1, self2}));
    EXPECT_EQ(selfPage.RecordCount, 2);

    // The newest rows for a new chat window: newest first, no counts.
    const auto top = store.SearchMessagePage("-1", "bob", "alice", {}, 2, 1, 50);
    // A count of 2 in the fifth argument replaces paging. The rows to oneself are newer but are
    // not part of this conversation, so the newest two are old and then ba.
    EXPECT_EQ(ids(top.Items), (QList<qint64>{old, ba}));
    EXPECT_EQ(top.RecordCount, 0);
    EXPECT_EQ(top.PageCount, 0);
    EXPECT_EQ(top.PageIndex, 0);

    // A page size of 0 must be refused with an exception, not answered with an empty page.
    EXPECT_THROW(store.SearchMessagePage("-1", "alice", "bob", {}, 0, 1, 0), zam::Exception);
}

TEST_F(HistoryTest, RowsThatCannotBeDecipheredAreSkippedBySearches)
{
    const qint64 good1 = chat("alice", "bob", "first", 1);
    const qint64 good2 = chat("alice", "bob", "second", 3);
    store.AddSystemMessage(1, 0, 0, 0, 0, 0, 0, "t1", "c1", "u1", 0);
    store.AddSystemMessage(2, 0, 0, 0, 0, 0, 0, "t2", "c2", "u2", 0);
    {
        // Damage made by hand or by another program: text that is not hexadecimal.
        auto db = raw();
        SQLite::Statement q(*db, "INSERT INTO Messages (TeamID, Sender, Receiver, SendDateTime, Message) "
                                 "VALUES ('-1', 'bob', 'alice', ?, 'not hex at all!')");
        // Times are stored as milliseconds since the epoch. This one falls between the two good
        // rows, so the damaged row sits in the middle by time, though its ID is the highest.
        q.bind(1, int64_t(at(2).toMSecsSinceEpoch()));
        q.exec();
        // One field that cannot be deciphered drops the whole system message, even though its
        // title and address are intact.
        db->exec("UPDATE SystemMessages SET Content = 'zz' WHERE MessageID = 1");
    }

    for (int parts : {1, 2}) {
        store.SetSearchParts(parts, 0);
        EXPECT_EQ(ids(store.SearchMessages("-1", "alice", "bob", false, "")), (QList<qint64>{good1, good2}));
        EXPECT_EQ(ids(store.SearchMessages("-1", "alice", "bob", false, "sec")), (QList<qint64>{good2}));
    }
    const auto page = store.SearchMessagePage("-1", "alice", "bob", {}, 0, 1, 10);
    // The count covers the selected rows before any is deciphered, so it still includes the
    // damaged one. A page may therefore hold fewer items than its count suggests, and callers must
    // not index items by RecordCount.
    EXPECT_EQ(page.RecordCount, 3);
    EXPECT_EQ(ids(page.Items), (QList<qint64>{good1, good2}));
    const auto sys = store.SearchSystemMessages(1, 10, {});
    ASSERT_EQ(sys.Items.size(), 1);
    EXPECT_EQ(sys.Items[0].MessageID, 2);
}

TEST_F(HistoryTest, DeletesRemoveOnlyTheirRows)
{
    const qint64 ab = chat("alice", "bob", "1", 1);
    const qint64 ba = chat("bob", "alice", "2", 2);
    const qint64 old = chat("bob", "alice", "3", 3, "-5");
    const qint64 ac = chat("alice", "carol", "4", 4);
    const qint64 team = chat("bob", "alice", "5", 5, "12");
    const qint64 team13 = chat("bob", "alice", "6", 6, "13");
    // Searching everything without a keyword lists each row left in the table, so every check
    // below also proves that nothing else was removed.
    const auto remaining = [&] { return ids(store.SearchMessages("", "", "", true, "")); };

    store.DeleteUserHistory("bob");
    // Deleting a user's history takes the "-1" rows in both directions. The "-5" row and the team
    // rows that bob sent stay.
    EXPECT_EQ(remaining(), (QList<qint64>{old, ac, team, team13}));
    store.DeleteTeamHistory("12");
    EXPECT_EQ(remaining(), (QList<qint64>{old, ac, team13}));
    store.DeleteMessage(ac);
    EXPECT_EQ(remaining(), (QList<qint64>{old, team13}));
    (void)ab;
    (void)ba;

    // An ID is never handed out again, even after deleting the newest row.
    store.DeleteMessage(team13);
    // By now only old, with ID 3, is left, while team13 had ID 6. SQLite without AUTOINCREMENT
    // continues from the highest remaining row and would give 4, so code that remembers an ID
    // could then meet a different message.
    EXPECT_GT(chat("alice", "bob", "7", 7), team13);

    const qint64 s1 = store.AddSystemMessage(1, 0, 0, 0, 0, 0, 0, "a", "b", "c", 0);
    const qint64 s2 = store.AddSystemMessage(2, 0, 0, 0, 0, 0, 0, "a", "b", "c", 0);
    store.DeleteSystemMessage(s1);
    auto sys = store.SearchSystemMessages(1, 10, {});
    ASSERT_EQ(sys.Items.size(), 1);
    EXPECT_EQ(sys.Items[0].ID, s2);
    store.DeleteAllSystemMessages();
    EXPECT_EQ(store.SearchSystemMessages(1, 10, {}).RecordCount, 0);
}

TEST_F(HistoryTest, ChatPeersListsSendersThenReceivers)
{
    // The distinct senders are bob and alice, with "Bob" folded into the first. Of the receivers
    // alice, carol and dave, alice is already listed as a sender, so four names remain.
    chat("bob", "alice", "", 1);
    chat("Bob", "carol", "", 2);
    chat("alice", "dave", "", 3);
    chat("team-only", "x", "", 4, "12");
    const QStringList peers = store.GetChatPeers();
    // Senders first; names compare without letter case; team rows do not count.
    ASSERT_EQ(peers.size(), 4) << peers.join(',').toStdString();
    // Either spelling of bob may be kept and the order within each group is left open, so both
    // halves are compared as lower-case sets.
    const auto lower = [](QStringList l) {
        for (QString &s : l)
            s = s.toLower();
        return QSet<QString>(l.begin(), l.end());
    };
    EXPECT_EQ(lower(peers.mid(0, 2)), (QSet<QString>{"bob", "alice"}));
    EXPECT_EQ(lower(peers.mid(2)), (QSet<QString>{"carol", "dave"}));
}

TEST_F(HistoryTest, ChatPeersStopNearAHundred)
{
    // With 150 different names on each side, neither pass can run out of names before the limit is
    // reached.
    store.RunInTransaction([&] {
        for (int i = 0; i < 150; ++i)
            chat(QString("s%1").arg(i), QString("r%1").arg(i), "", i);
    });
    const QStringList peers = store.GetChatPeers();
    // The senders fill the list to 100; the receivers' pass looks at one row before it stops.
    ASSERT_EQ(peers.size(), 101);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(peers[i].startsWith('s')) << i;
    EXPECT_TRUE(peers[100].startsWith('r'));
}

TEST_F(HistoryTest, RecentContactsAreTheNewestPartnersOfTheUser)
{
    store.RunInTransaction([&] {
        // Two digits for each number keep the names of equal length, as in "peer05". The two rows
        // after the loop are newer than all of these, so they would head the list if the user or
        // the team were not taken into account.
        for (int i = 0; i < 30; ++i)
            chat(QString("peer%1").arg(i, 2, 10, QChar('0')), "alice", "", i);
        chat("zed", "yann", "", 100); // not alice's
        chat("alice", "team-mate", "", 101, "12");
    });
    const QStringList recent = store.GetRecentContacts("alice");
    // Newest first: peer29 alice peer28 ... until 20 names.
    QStringList expected{"peer29", "alice"};
    // The user's own name takes one of the 20 places, as the receiver in the newest row. The loop
    // then adds 18 names, from peer28 down to peer11.
    for (int i = 28; expected.size() < 20; --i)
        expected << QString("peer%1").arg(i, 2, 10, QChar('0'));
    EXPECT_EQ(recent, expected);
}

// A search in slices of IDs finds, slice by slice, what one search over all finds.
TEST_F(HistoryTest, SearchBySlicesOfIdsKeepsToTheSlice)
{
    QList<qint64> all;
    for (int i = 0; i < 10; ++i)
        all << chat(i % 2 ? "alice" : "bob", i % 2 ? "bob" : "alice", QString("x%1").arg(i), i);
    chat("alice", "carol", "x to carol", 11);
    EXPECT_EQ(ids(store.SearchMessages("-1", "alice", "bob", false, "x", all.at(2), all.at(4))),
              (QList<qint64>{all.at(2), all.at(3), all.at(4)}));
    QList<qint64> sliced;
    // IDs start at 1 and the row to carol has ID 11, so the slices are 1 to 3, 4 to 6, 7 to 9 and
    // 10 to 12. They must not overlap, since both ends count, and the last may reach past the
    // highest ID.
    for (qint64 first = 1; first <= store.GetMaxMessageID(); first += 3)
        sliced += ids(store.SearchMessages("-1", "bob", "alice", false, "x", first, first + 2));
    EXPECT_EQ(sliced, all);
    // The row to carol was written after the last ID of this range, so the range excludes it even
    // when searching everything. With 0 for both ends there is no limit and the row is found.
    EXPECT_EQ(store.SearchMessages("", "", "", true, "carol", all.at(0), all.at(9)).size(), 0);
    EXPECT_EQ(store.SearchMessages("", "", "", true, "carol", 0, 0).size(), 1);
}
