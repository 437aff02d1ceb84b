// The message-history manager as a user drives it: a real history file with a conversation, teams, SMS and system
// messages; pages, searches, deletes, exports and imports through the window, whose store works on its own thread.
#include "app/dialogs/history/HistoryManagerWindows.h"
#include "app/dialogs/history/HistoryRows.h"
#include "app/dialogs/history/MessagesManagerForm.h"
#include "app/services/ShellServices.h"
#include "client/history/ZamtrelDBHistory.h"
#include "common/FakeUserNotices.h"
#include "common/TestUtil.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace zam;
using namespace zam::app;

namespace {

// Fixture that keeps its own store open on the same history file the window reads. Tests seed and
// check rows through that store, build a window from env() with callbacks backed by fixed data,
// drive it by widget name or direct call, and settle() after each step that starts work on the
// window's store thread. What the window told or asked the user collects in notices.
class HistoryManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no store is opened on a
        // path without a folder behind it.
        ASSERT_TRUE(dir.isValid());
        // The test does not create Users/alice itself, so opening the store has to work from a
        // path whose folders are not there yet.
        path = dir.filePath("Users/alice/MessageHistory.DAT");
        store.SetUserID("alice");
        store.Open(path);
    }

    // Local time, 9:00 on 1 May 2024 plus whole days and minutes: at(3) is 4 May 09:00, and at(7,
    // 44) is 8 May 09:44.
    static QDateTime at(int day, int minute = 0)
    {
        return QDateTime(QDate(2024, 5, 1).addDays(day), QTime(9, 0)).addSecs(60 * minute);
    }

    // 45 messages with bob, every other one his, a day apart from 1 May 2024 on.
    void seedBob(int count = 45)
    {
        // One transaction for the whole batch saves a commit per message. Even numbers are sent by
        // alice and odd ones by bob, so m40 is hers and m41 his; tests rely on this for captions
        // and row positions.
        store.RunInTransaction([&] {
            for (int i = 0; i < count; ++i) {
                const bool mine = i % 2 == 0;
                store.AddMessage("-1", mine ? "alice" : "bob", mine ? "bob" : "alice", at(i), "\"Arial\",9,[],0",
                                 QString("m%1").arg(i), false);
            }
        });
    }

    // The callbacks capture the fixture, so they see changes to path and chosenFile made after the
    // window was built. The adjust hook is different: it runs once here, last, and can replace any
    // callback set above it.
    HistoryManagerEnv env()
    {
        HistoryManagerEnv e{notices};
        e.ownLoginName = [] { return QString("alice"); };
        e.historyFileName = [this] { return path; };
        e.friendLogins = [] { return QStringList{"bob", "corp-carol"}; };
        // Three answers that the window must tell apart: a name (bob), a known user without a name
        // (corp-carol, empty string) and a login nobody knows (nullopt).
        e.userCaption = [](const QString &login) -> std::optional<QString> {
            if (login == "bob")
                return QString("Bob Chen");
            if (login == "corp-carol")
                return QString();
            if (login == "dave")
                return QString("Dave");
            return std::nullopt;
        };
        e.teams = [] { return QList<HistoryTeam>{{"1001", "Design"}}; };
        // Stands in for the file dialog, for export and import alike. It reads chosenFile when
        // called, so a test sets that first and then calls Export or Import.
        e.chooseFile = [this](const QString &, bool) { return chosenFile; };
        if (adjust)
            adjust(e);
        return e;
    }

    // The form is shown because isVisible() on its child widgets is true only while the window
    // itself is visible. The wait at the end lets the first load finish, so callers get a filled
    // tree.
    std::unique_ptr<TMessagesManagerForm> open()
    {
        auto form = std::make_unique<TMessagesManagerForm>(env());
        form->resize(1000, 640);
        form->show();
        settle(*form);
        return form;
    }

    // The store answers from another thread, so rows and labels may be stale until Busy() turns
    // false. A timeout records a fatal failure but returns only from this helper; the calling test
    // goes on.
    static void settle(TMessagesManagerForm &form)
    {
        ASSERT_TRUE(zamtest::waitFor([&] { return !form.Busy(); }));
    }

    static QString label(TMessagesManagerForm &form) { return form.findChild<QLabel *>("lblPages")->text(); }
    static QAbstractButton *button(TMessagesManagerForm &form, const char *name)
    {
        return form.findChild<QAbstractButton *>(name);
    }
    static void click(TMessagesManagerForm &form, const char *name)
    {
        button(form, name)->click();
        settle(form);
    }
    // Texts of one column from top to bottom. In these tests column 0 is the caption of who wrote
    // to whom and column 3 the message content.
    static QStringList column(TMessagesManagerForm &form, int c)
    {
        QStringList out;
        for (int i = 0; i < form.Contents()->topLevelItemCount(); ++i)
            out << form.Contents()->topLevelItem(i)->text(c);
        return out;
    }
    // Counts through the fixture's store, not through the window, so it shows what really reached
    // the file. System messages are not counted, as the import test shows with 45 here against 46
    // imported.
    int storedCount() { return store.SearchMessages("", "", "", true, "").size(); }

    // Declared before the store, and so destroyed after it: the store is gone before the folder
    // with its file is removed.
    QTemporaryDir dir;
    QString path;
    TZamtrelDBHistory store;
    zam::test::FakeUserNotices notices;
    QString chosenFile;
    // Must be set before open() or env() is called; a later change has no effect on a window that
    // already exists.
    std::function<void(HistoryManagerEnv &)> adjust;
};

} // namespace

TEST_F(HistoryManagerTest, AConversationOpensOnItsLastPageAndPagesBothWays)
{
    seedBob();
    auto form = open();
    form->SelectUserHistory("bob");
    settle(*form);
    EXPECT_EQ(label(*form), "45 条记录，第 3 页、共 3 页");
    // Pages hold 20 messages, so 45 of them fill two pages and leave m40 to m44 for the third,
    // oldest on top.
    EXPECT_EQ(column(*form, 3), (QStringList{"m40", "m41", "m42", "m43", "m44"}));
    EXPECT_EQ(column(*form, 0).mid(0, 2), (QStringList{"alice -> Bob Chen<bob>", "Bob Chen<bob> -> alice"}));
    EXPECT_FALSE(button(*form, "btNext")->isEnabled());
    EXPECT_FALSE(button(*form, "btLast")->isEnabled());
    EXPECT_TRUE(button(*form, "btFirst")->isEnabled());
    EXPECT_TRUE(button(*form, "btPrev")->isEnabled());

    click(*form, "btFirst");
    EXPECT_EQ(label(*form), "45 条记录，第 1 页、共 3 页");
    EXPECT_EQ(form->Contents()->topLevelItemCount(), 20);
    EXPECT_EQ(column(*form, 3).first(), "m0");
    EXPECT_FALSE(button(*form, "btPrev")->isEnabled());
    EXPECT_FALSE(button(*form, "btFirst")->isEnabled());

    click(*form, "btNext");
    // Page 2 starts after the first 20 messages, at m20.
    EXPECT_EQ(column(*form, 3).first(), "m20");
    click(*form, "btLast");
    EXPECT_EQ(form->PageIndex(), 3);

    // A larger page keeps the index; the store clamps it to the one page left.
    form->findChild<QComboBox *>("cbPageSize")->setCurrentText("50");
    settle(*form);
    EXPECT_EQ(label(*form), "45 条记录，第 1 页、共 1 页");
    EXPECT_EQ(form->Contents()->topLevelItemCount(), 45);

    // A row shows its message below the list.
    form->Contents()->setCurrentItem(form->Contents()->topLevelItem(1));
    // Row 1 is m1, an odd number and therefore from bob.
    EXPECT_EQ(form->findChild<QLabel *>("lblSender")->text(), "发信人: Bob Chen<bob> -> alice");
    EXPECT_TRUE(form->findChild<QTextBrowser *>("WebBrowser")->toPlainText().contains("m1"));
    EXPECT_TRUE(button(*form, "btDel")->isEnabled());
}

TEST_F(HistoryManagerTest, AnEmptyConversationShowsNoPagesAndTeamsSMSAndSystemMessagesHaveTheirOwn)
{
    seedBob(3);
    // The image tag holds 32 hex digits in mixed case. The row below drops the tag but keeps the
    // space in front of it, hence the expected text with a trailing blank.
    store.AddMessage("1001", "bob", "", at(1), "", "team line [IMG:0123456789abcdef0123456789ABCDEF]", false);
    store.AddSMSMessage("alice", "13800000000", at(2), "sms text", -3);
    store.AddSystemMessage(7, 0, 0, 0, 0, 0, 0, "notice title", "<b>notice</b>", "", 0);
    auto form = open();
    form->SelectUserHistory("corp-carol");
    settle(*form);
    // An empty caption falls back to the login without its prefix up to the hyphen, so corp-carol
    // is listed as carol.
    EXPECT_EQ(form->Senders()->currentItem()->text(0), "carol");
    EXPECT_EQ(label(*form), "0 条记录，第 0 页、共 0 页");
    for (const char *b : {"btFirst", "btPrev", "btNext", "btLast"})
        EXPECT_FALSE(button(*form, b)->isEnabled()) << b;

    form->SelectTeamHistory("1001");
    settle(*form);
    EXPECT_EQ(form->Senders()->currentItem()->text(0), "Design<群号码:1001>");
    // A team message has no receiver, so the caption is the sender alone, without an arrow.
    EXPECT_EQ(column(*form, 0), QStringList{"Bob Chen<bob>"});
    EXPECT_EQ(column(*form, 3), QStringList{"team line "});

    form->SelectUserHistory("<SMS>");
    settle(*form);
    EXPECT_EQ(column(*form, 3), QStringList{"sms text"});

    form->Senders()->setCurrentItem(form->FindNode(TMessagesManagerForm::skSystemMessages, {}));
    settle(*form);
    EXPECT_EQ(column(*form, 0), QStringList{"系统管理员"});
    EXPECT_EQ(column(*form, 3), QStringList{"系统广播：notice title"});
}

// Friends on top, then the contact groups and the organisation's branches (users before sub-branches); a user stands
// in one place only, and a branch list that names itself or a descendant as parent leaves that branch where it is.
TEST_F(HistoryManagerTest, ContactGroupsAndTheOrganisationHaveFoldersAndSystemMessagesTheirDetails)
{
    store.AddSystemMessage(7, 1, 0, 0, 0, 0, 0, "with details", "", "http://portal/x?u=[%LoginName%]", 0);
    store.AddSystemMessage(8, 0, 0, 0, 0, 0, 0, "plain", "<b>plain</b>", "", 0);
    QStringList opened;
    // Set before open(), which reads it. The lambda writes to opened by reference, and opened is
    // declared before the form so that it outlives the form's callbacks.
    adjust = [&](HistoryManagerEnv &e) {
        // Each friend tests one placement: dave moves to his contact group, bob and corp-carol to
        // their branches, and only frank, who has neither, stays under the friends folder.
        e.friendLogins = [] { return QStringList{"bob", "corp-carol", "dave", "frank"}; };
        // The login nobody has no caption and is no friend, so the group ends up with dave alone.
        e.contactGroups = [] { return QList<HistoryContactGroup>{{"同事", {"dave", "nobody"}}}; };
        // Branch 12 is its own parent and stays at the top. 13 goes under 14 first; 14 then names
        // 13, by now its own child, and stays at the top. So B is a root with A below it.
        e.branches = [] {
            return QList<HistoryBranch>{
                {"10", "", "总部"}, {"11", "10", "研发部"}, {"12", "12", "自指"}, {"13", "14", "A"}, {"14", "13", "B"}};
        };
        e.userBranch = [](const QString &login) {
            return login == "bob" ? QString("11") : login == "corp-carol" ? QString("10") : QString();
        };
        e.openSystemMessageDetails = [&](const QString &address) { opened << address; };
    };
    auto form = open();
    QStringList roots;
    for (int i = 0; i < form->Senders()->topLevelItemCount(); ++i)
        roots << form->Senders()->topLevelItem(i)->text(0);
    EXPECT_EQ(roots, (QStringList{"我的好友", "同事", "总部", "自指", "B", "其他联系人", "我的群组", "手机短信",
                                  "系统消息", "查找结果"}));
    // A missing folder gives an empty list, so the comparison fails with a readable message
    // instead of a crash on a null node.
    const auto children = [](QTreeWidgetItem *node) {
        QStringList out;
        for (int i = 0; node && i < node->childCount(); ++i)
            out << node->child(i)->text(0);
        return out;
    };
    EXPECT_EQ(children(form->RootNode("我的好友")), QStringList{"frank"});
    EXPECT_EQ(children(form->RootNode("同事")), QStringList{"Dave<dave>"});
    EXPECT_EQ(children(form->RootNode("总部")), (QStringList{"carol", "研发部"}));
    // Child 0 is the user carol and child 1 the sub-branch, because users come before
    // sub-branches.
    EXPECT_EQ(children(form->RootNode("总部")->child(1)), QStringList{"Bob Chen<bob>"});
    EXPECT_EQ(children(form->RootNode("B")), QStringList{"A"});
    auto *range = form->findChild<QComboBox *>("cbSearchRange");
    for (const char *text : {"Bob Chen<bob>", "carol", "Dave<dave>", "frank"})
        EXPECT_GE(range->findText(text), 1) << text;

    form->SelectUserHistory("bob");
    settle(*form);
    EXPECT_EQ(form->Senders()->currentItem()->parent()->text(0), "研发部");

    // A system message with an address shows "查看详情", which opens that address; one without hides it.
    form->Senders()->setCurrentItem(form->FindNode(TMessagesManagerForm::skSystemMessages, {}));
    settle(*form);
    auto *details = form->findChild<QPushButton *>("btSeeInfo");
    // Fatal, because the rows are picked by index below. The prefix follows the second argument of
    // AddSystemMessage: 1 for the first row, 0 for the second.
    ASSERT_EQ(column(*form, 3), (QStringList{"系统广告：with details", "系统广播：plain"}));
    form->Contents()->setCurrentItem(form->Contents()->topLevelItem(0));
    EXPECT_TRUE(details->isVisible());
    details->click();
    // The window hands the address on as stored, with its [%LoginName%] placeholder still in
    // place; filling it in is left to the callback.
    EXPECT_EQ(opened, QStringList{"http://portal/x?u=[%LoginName%]"});
    form->Contents()->setCurrentItem(form->Contents()->topLevelItem(1));
    EXPECT_FALSE(details->isVisible());
}

TEST_F(HistoryManagerTest, PartnersOnlyInTheHistoryAreListedAndAKnownUserIsAddedOnDemand)
{
    seedBob(2);
    store.AddMessage("-1", "erin", "alice", at(0), "", "from erin", false);
    auto form = open();
    QTreeWidgetItem *others = form->RootNode("其他联系人");
    ASSERT_NE(others, nullptr);
    // bob has history too, but he is a friend and already has a node, so only erin is added here.
    ASSERT_EQ(others->childCount(), 1);
    EXPECT_EQ(others->child(0)->text(0), "erin");

    form->SelectUserHistory("dave");
    settle(*form);
    // dave has neither history nor a place among the friends, but userCaption knows him, so
    // selecting him creates a node.
    EXPECT_EQ(others->childCount(), 2);
    EXPECT_EQ(form->Senders()->currentItem()->text(0), "Dave<dave>");
    // Nobody the client knows: the selection stays.
    form->SelectUserHistory("nobody");
    EXPECT_EQ(form->Senders()->currentItem()->text(0), "Dave<dave>");
}

TEST_F(HistoryManagerTest, SearchFindsByKeywordRangeAndDate)
{
    seedBob();
    store.AddMessage("1001", "bob", "", at(3), "", "m4 in the team", false);
    auto form = open();
    auto *keyword = form->findChild<QLineEdit *>("edKeyword");
    auto *range = form->findChild<QComboBox *>("cbSearchRange");

    // With neither a keyword nor a date range there is nothing to search by: the window shows a
    // notice instead of starting a search.
    form->Search();
    EXPECT_EQ(notices.shown, QStringList{"提示: 请输入关键字"});

    struct Case
    {
        QString keyword;
        QString range;
        QDate from, to;
        QStringList contents;
    };
    // The keyword matches as a substring, so m4 also finds m40 to m44. Both end dates are
    // included: 4 to 5 May finds the team line of the 4th and m4 of the 5th. The expected order
    // follows insertion, not date, since m4 comes before the older team line. An empty keyword is
    // accepted once a date range is set.
    const QList<Case> cases = {
        {"m4", "全部记录", {}, {}, {"m4", "m40", "m41", "m42", "m43", "m44", "m4 in the team"}},
        {"m4", "Bob Chen<bob>", {}, {}, {"m4", "m40", "m41", "m42", "m43", "m44"}},
        {"m4", "Design<群号码:1001>", {}, {}, {"m4 in the team"}},
        {"m4", "全部记录", QDate(2024, 5, 4), QDate(2024, 5, 5), {"m4", "m4 in the team"}},
        {"", "Bob Chen<bob>", QDate(2024, 5, 2), QDate(2024, 5, 3), {"m1", "m2"}},
        {"nothing", "全部记录", {}, {}, {}},
    };
    for (const Case &c : cases) {
        keyword->setText(c.keyword);
        // The text must equal an existing entry: a combo box that is not editable ignores an
        // unknown text and would keep the range of the case before.
        range->setCurrentText(c.range);
        form->findChild<QCheckBox *>("ckDate")->setChecked(c.from.isValid());
        if (c.from.isValid()) {
            form->findChild<QDateEdit *>("dtFrom")->setDate(c.from);
            form->findChild<QDateEdit *>("dtTo")->setDate(c.to);
        }
        form->Search();
        settle(*form);
        EXPECT_EQ(form->Senders()->currentItem()->text(0), "查找结果") << c.keyword.toStdString();
        EXPECT_EQ(column(*form, 3), c.contents) << c.keyword.toStdString() << " " << c.range.toStdString();
    }
    // Still only the notice from the empty search at the start; a search without matches shows an
    // empty list and no message.
    EXPECT_EQ(notices.shown.size(), 1);
}

// A history of 1,000,000 messages, made in one statement from seven enciphered bodies: bob's 10,000 of them page from
// the newest end to the first, and a keyword search over his conversation lists every match.
TEST_F(HistoryManagerTest, PagesAndSearchesAMillionMessages)
{
    constexpr int total = 1000000;
    constexpr int every = 100; // every 100th message is between alice and bob
    // The store enciphers these seven bodies itself, so the bulk insert below can copy valid ones
    // without knowing the cipher. In the fresh file they get IDs 1 to 7.
    store.RunInTransaction([&] {
        for (int k = 0; k < 7; ++k)
            store.AddMessage("-1", "x", "y", at(0), "", QString("some words about topic %1").arg(k), false);
    });
    // The store lets go of the file while a raw connection drops indexes and rewrites the table;
    // Connect() below takes it up again.
    store.Close();
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        // Quicker made than kept: the indexes are built once at the end, from sorted rows.
        db.exec("PRAGMA synchronous = OFF");
        // A negative cache_size counts KiB, so this is 256 MiB; a positive value would count
        // pages.
        db.exec("PRAGMA cache_size = -262144");
        db.exec("PRAGMA temp_store = MEMORY");
        SQLite::Transaction tx(db);
        std::vector<std::string> names, indexes;
        {
            // Indexes that SQLite makes for its own constraints have no SQL text and cannot be
            // dropped, so they are filtered out. The inner scope ends the query before the drops,
            // which would fail with a read still open.
            SQLite::Statement q(db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                                    "'Messages' AND sql IS NOT NULL");
            while (q.executeStep()) {
                names.push_back(q.getColumn(0).getString());
                indexes.push_back(q.getColumn(1).getString());
            }
        }
        for (const std::string &name : names)
            db.exec("DROP INDEX " + name);
        // Copied before the DELETE that follows, with IDs 1 to 7 turned into keys 0 to 6 to match
        // I % 7 in the insert.
        db.exec("CREATE TEMP TABLE Bodies AS SELECT ID - 1 AS K, Message FROM Messages");
        db.exec("DELETE FROM Messages");
        SQLite::Statement fill(
            db,
            "INSERT INTO Messages (TeamID, Sender, Receiver, SendDateTime, Font, Message, IsPrivateMessage, IsRead) "
            "WITH RECURSIVE N(I) AS (SELECT 0 UNION ALL SELECT I + 1 FROM N WHERE I < ? - 1) "
            "SELECT '-1', "
            "CASE WHEN I % ?2 = 0 THEN (CASE WHEN (I / ?2) % 2 THEN 'alice' ELSE 'bob' END) "
            "ELSE 'user' || (I % 500) END, "
            "CASE WHEN I % ?2 = 0 THEN (CASE WHEN (I / ?2) % 2 THEN 'bob' ELSE 'alice' END) ELSE 'alice' END, "
            "?3 + I * 1000, '', B.Message, 0, 1 FROM N JOIN Bodies B ON B.K = I % 7");
        // The bare ? is the first parameter SQLite meets and gets number 1; the others are
        // numbered ?2 and ?3 in the text because ?2 is used several times.
        fill.bind(1, total);
        fill.bind(2, every);
        fill.bind(3, int64_t(at(0).toMSecsSinceEpoch()));
        ASSERT_EQ(fill.exec(), total);
        // The saved statements run before the commit, so the rows and their indexes reach the file
        // together.
        for (const std::string &sql : indexes)
            db.exec(sql);
        tx.commit();
    }
    store.Connect();
    // IDs of deleted rows are not used again: the new rows follow the seven removed ones, from 8
    // to 1,000,007.
    ASSERT_EQ(store.GetMaxMessageID(), total + 7);

    auto form = open();
    form->SelectUserHistory("bob");
    settle(*form);
    // 1,000,000 / 100 gives 10,000 messages with bob, and 20 to a page makes 500 pages.
    EXPECT_EQ(label(*form), "10000 条记录，第 500 页、共 500 页");
    // The newest page: bob's last 20 messages, the last one at the bottom.
    ASSERT_EQ(form->Contents()->topLevelItemCount(), 20);
    // bob's last message is I = 999,900, and 999,900 % 7 is 6, so the bottom row must be topic 6.
    EXPECT_EQ(column(*form, 3).last(), QString("some words about topic %1").arg((total - every) % 7));
    click(*form, "btFirst");
    EXPECT_EQ(label(*form), "10000 条记录，第 1 页、共 500 页");
    EXPECT_EQ(column(*form, 3).first(), "some words about topic 0");
    click(*form, "btNext");
    EXPECT_EQ(label(*form), "10000 条记录，第 2 页、共 500 页");
    // Page 2 starts with bob's 21st message, I = 2000, and 2000 % 7 is 5.
    EXPECT_EQ(column(*form, 3).first(), QString("some words about topic %1").arg(20 * every % 7));

    int matches = 0;
    // Counts with the same rule the insert used. The first hit is I = 500 and then every seventh
    // of bob's messages, 1428 in all.
    for (int i = 0; i < total; i += every)
        matches += i % 7 == 3;
    form->findChild<QLineEdit *>("edKeyword")->setText("topic 3");
    form->findChild<QComboBox *>("cbSearchRange")->setCurrentText("Bob Chen<bob>");
    form->Search();
    settle(*form);
    EXPECT_EQ(form->Senders()->currentItem()->text(0), "查找结果");
    // Search results are not cut into pages of 20: all 1428 matches stand in one list.
    ASSERT_EQ(form->Contents()->topLevelItemCount(), matches);
    const QStringList found = column(*form, 3);
    // As a set, the 1428 rows must shrink to one text, which proves that no other topic slipped
    // in.
    EXPECT_EQ(QSet<QString>(found.begin(), found.end()), QSet<QString>{"some words about topic 3"});
}

TEST_F(HistoryManagerTest, DeletingAsksFirstAndDeletesTheSelectionInOneTransaction)
{
    seedBob();
    auto form = open();
    form->SelectUserHistory("bob");
    settle(*form);
    // Clears the old selection first, so exactly the given rows are deleted. On the last page rows
    // 0, 2 and 4 are m40, m42 and m44.
    const auto selectRows = [&](QList<int> rows) {
        form->Contents()->clearSelection();
        for (int r : rows)
            form->Contents()->topLevelItem(r)->setSelected(true);
    };

    notices.answer = false;
    selectRows({0, 2});
    form->DeleteSelectedRows();
    settle(*form);
    EXPECT_EQ(notices.asked, QStringList{"确认删除: 确定要删除选中的消息记录吗？"});
    EXPECT_EQ(storedCount(), 45);

    // A refusal on the last of the rows undoes the others: all or nothing.
    notices.answer = true;
    // The ID has to be known before the trigger is made, as the trigger is to refuse this one
    // message and let the others be deleted.
    const qint64 lastId = store.SearchMessages("", "", "", true, "m44").first().ID;
    {
        // A second connection to the file, closed at the end of the block so that it holds no lock
        // when the window's store deletes.
        SQLite::Database raw(QFile::encodeName(path).toStdString(), SQLite::OPEN_READWRITE);
        raw.exec("CREATE TRIGGER refuse BEFORE DELETE ON Messages WHEN OLD.ID = " + std::to_string(lastId) +
                 " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    selectRows({0, 2, 4});
    form->DeleteSelectedRows();
    settle(*form);
    ASSERT_FALSE(notices.shown.isEmpty());
    EXPECT_TRUE(notices.shown.last().startsWith("错误: 删除消息记录失败：")) << notices.shown.last().toStdString();
    // m40 and m42 could be deleted but m44 could not, and the full count shows that the first two
    // were rolled back.
    EXPECT_EQ(storedCount(), 45);
    EXPECT_EQ(form->Contents()->topLevelItemCount(), 5);

    {
        SQLite::Database raw(QFile::encodeName(path).toStdString(), SQLite::OPEN_READWRITE);
        raw.exec("DROP TRIGGER refuse");
    }
    selectRows({0, 2, 4});
    form->DeleteSelectedRows();
    settle(*form);
    EXPECT_EQ(storedCount(), 42);
    EXPECT_EQ(store.SearchMessages("", "", "", true, "m40").size(), 0);
    EXPECT_EQ(store.SearchMessages("", "", "", true, "m41").size(), 1);
    // The 42 messages left still need three pages (20, 20 and 2), so the window stays on page 3,
    // now with m41 and m43.
    EXPECT_EQ(label(*form), "42 条记录，第 3 页、共 3 页");
}

TEST_F(HistoryManagerTest, DeletingAPartnersHistoryOnlyUnderOtherContactsRemovesTheNode)
{
    seedBob(4);
    store.AddMessage("-1", "erin", "alice", at(0), "", "from erin", false);
    auto form = open();
    QTreeWidgetItem *erin = form->FindNode(TMessagesManagerForm::skUser, "erin");
    ASSERT_NE(erin, nullptr);
    form->Senders()->setCurrentItem(erin);
    settle(*form);
    form->DeleteNodeHistory(erin);
    settle(*form);
    // Looked up again by login; the old erin pointer must not be used any more, since its node has
    // been removed.
    EXPECT_EQ(form->FindNode(TMessagesManagerForm::skUser, "erin"), nullptr);
    EXPECT_EQ(storedCount(), 4);

    QTreeWidgetItem *bob = form->FindNode(TMessagesManagerForm::skUser, "bob");
    form->Senders()->setCurrentItem(bob);
    settle(*form);
    form->DeleteNodeHistory(bob);
    settle(*form);
    // Compared by address: a friend's node is the same item as before, not a new one, even though
    // his history is now empty.
    EXPECT_EQ(form->FindNode(TMessagesManagerForm::skUser, "bob"), bob);
    EXPECT_EQ(storedCount(), 0);
    EXPECT_EQ(label(*form), "0 条记录，第 0 页、共 0 页");
}

TEST_F(HistoryManagerTest, AnExportImportsBackOnceAndABrokenFileIsRefused)
{
    seedBob();
    store.AddSystemMessage(7, 0, 0, 0, 0, 0, 0, "t", "c", "", 0);
    auto form = open();
    // The exports folder does not exist yet, so the export has to create it.
    chosenFile = dir.filePath("exports/history.DAT");
    form->Export();
    settle(*form);
    EXPECT_TRUE(notices.shown.last().startsWith("提示: 消息记录已导出至")) << notices.shown.last().toStdString();

    // Both kinds of record are removed, so the import has to bring back 45 messages and 1 system
    // message, the 46 it reports.
    store.DeleteUserHistory("bob");
    store.DeleteAllSystemMessages();
    form->Import();
    settle(*form);
    EXPECT_EQ(notices.shown.last(), "提示: 导入完成，新增 46 条消息记录。");
    EXPECT_EQ(storedCount(), 45);
    // The same file again: the records are recognised as already present, so nothing is added
    // twice.
    form->Import();
    settle(*form);
    EXPECT_EQ(notices.shown.last(), "提示: 导入完成，新增 0 条消息记录。");

    struct Broken
    {
        const char *name;
        QByteArray bytes;
    };
    // The empty file is a case of its own, because SQLite opens a file of zero bytes as a valid
    // empty database and reports no error by itself.
    for (const Broken &b : {Broken{"garbage.DAT", QByteArray("this is not a history file\n").repeated(300)},
                            Broken{"empty.DAT", QByteArray()}}) {
        chosenFile = dir.filePath(b.name);
        ASSERT_TRUE(zamtest::writeFile(chosenFile, b.bytes));
        form->Import();
        settle(*form);
        EXPECT_TRUE(notices.shown.last().startsWith("错误: 导入消息记录失败：")) << notices.shown.last().toStdString();
    }
    // A database of another program is not ours either.
    chosenFile = dir.filePath("other.db");
    {
        SQLite::Database other(QFile::encodeName(chosenFile).toStdString(),
                               SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // A sound database that even has a Messages table, but with other columns: the table name
        // alone must not be enough to accept it.
        other.exec("CREATE TABLE Messages (ID INTEGER PRIMARY KEY, Text TEXT)");
    }
    form->Import();
    settle(*form);
    EXPECT_TRUE(notices.shown.last().startsWith("错误: 导入消息记录失败：")) << notices.shown.last().toStdString();
    // None of the three refused imports left anything behind in the store.
    EXPECT_EQ(storedCount(), 45);
}

TEST_F(HistoryManagerTest, TheSingleWindowComesForwardAndPicksThePartner)
{
    seedBob();
    THistoryManagerWindows windows(env());
    windows.ShowUserHistory("bob");
    TMessagesManagerForm *form = windows.Window();
    ASSERT_NE(form, nullptr);
    settle(*form);
    EXPECT_EQ(form->Senders()->currentItem()->text(0), "Bob Chen<bob>");
    windows.ShowTeamHistory("1001");
    // The second request reuses the open window, so the pointer taken above stays valid until the
    // close below.
    EXPECT_EQ(windows.Window(), form);
    settle(*form);
    EXPECT_EQ(form->Senders()->currentItem()->text(0), "Design<群号码:1001>");
    form->close();
    // The window goes away some time after close(), so its disappearance is waited for; from here
    // on form must not be used.
    ASSERT_TRUE(zamtest::waitFor([&] { return windows.Window() == nullptr; }));
}

// The window with sample data, saved for people to look at.
TEST_F(HistoryManagerTest, RendersTheWindowWithSampleData)
{
    store.RunInTransaction([&] {
        const QStringList lines = {"早上好，今天的评审会几点开始？",
                                   "十点，在三楼会议室。",
                                   "好的，我把设计稿带过去。",
                                   "记得带上上周的测试报告。",
                                   "收到。\n另外，客户的反馈也整理好了。",
                                   "辛苦了，会上一起看看。"};
        for (int i = 0; i < 46; ++i) {
            const bool mine = i % 2 == 0;
            // Six messages a day, a minute apart, with number 41 marked private so that the
            // picture shows such a row as well.
            store.AddMessage("-1", mine ? "alice" : "bob", mine ? "bob" : "alice", at(i / 6, i), "\"宋体\",10,[],0",
                             lines.at(i % lines.size()), i == 41);
        }
    });
    store.AddMessage("1001", "bob", "", at(2), "", "群公告：周五发布", false);
    store.AddMessage("-1", "erin", "alice", at(3), "", "你好", false);
    auto form = open();
    form->SelectUserHistory("bob");
    settle(*form);
    // The last page holds numbers 40 to 45, so row 4 is number 44. 44 / 6 gives day 7, which is 8
    // May, the date checked below.
    form->Contents()->setCurrentItem(form->Contents()->topLevelItem(4));
    // The labels' new sizes are laid out by posted events.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->findChild<QLabel *>("lblDate")->text().startsWith("日期: 8"));
    // Needs ZAM_BUILD_DIR to be set; an unset variable reads as empty and the path would start at
    // the file system root.
    const QString folder = qEnvironmentVariable("ZAM_BUILD_DIR") + "/artifacts/history";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(form->grab().save(folder + "/manager.png"));
}

TEST(HistoryRows, DisplayTextsFollowTheLoginAndCaption)
{
    // The login loses its part up to the first hyphen only, so corp-bob becomes bob and corp-bob-x
    // becomes bob-x. With a name the login follows in angle brackets; with an empty or absent one
    // it stands alone.
    EXPECT_EQ(historyrows::DisplayText("corp-bob", QString("Bob")), "Bob<bob>");
    EXPECT_EQ(historyrows::DisplayText("corp-bob-x", QString()), "bob-x");
    EXPECT_EQ(historyrows::DisplayText("bob", std::nullopt), "bob");
    TMessageSearchResult m;
    m.Sender = "alice";
    m.Receiver = "bob";
    m.IsPrivateMessage = true;
    m.TeamID = "-3";
    EXPECT_EQ(historyrows::RowCaption(m, {}), "alice");
    // The second argument is the user's own login: the same message reads as sent for alice and as
    // received for bob, and its text is not shown.
    EXPECT_EQ(historyrows::RowContent(m, "alice"), "您发送了一条签收消息");
    EXPECT_EQ(historyrows::RowContent(m, "bob"), "您收到了一条签收消息");
    m.IsPrivateMessage = false;
    m.Message = "a\nb[IMG:0123456789abcdef0123456789ABCDEF]";
    // Once the private flag is off the text shows even though TeamID is still -3. The line break
    // becomes a space and the image tag is dropped, which keeps the row on one line.
    EXPECT_EQ(historyrows::RowContent(m, "bob"), "a b");
    m.Message = "<a>&\nb";
    // Escaping has to come before line breaks turn into <br>; the other way round the tag itself
    // would be escaped and show as text.
    EXPECT_TRUE(historyrows::MessageBodyHtml(m).contains("&lt;a&gt;&amp;<br>b"));
}
