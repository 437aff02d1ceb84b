/*
 * Drives AddressBookModel directly, with no page, client or server behind it. A user command such
 * as NewGroup or Paste returns an AbOutcome that holds either a Command to send or the Refusal
 * text, and a command that is made stays pending in the model. Answer then looks up the pending
 * command by target and message id, drops it, and applies its change only if the server confirmed
 * it. The tests follow that path: the text sent, the refusals, the effect of answers, and data or
 * timing that could tie the group tree into a loop.
 */
#include "FakeAddressBook.h"

#include "app/addressbook/AddressBookModel.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace zam::app;
using namespace zam::test;

namespace {

// The clock callback captures this, so a Book has to stay where it was built; copying or moving it
// would leave the callback reading the old object. The tests create one per case as a local
// variable.
struct Book
{
    Book()
    {
        // With the clock held at 500, the first command of a book gets message id 500, which is
        // why the expected texts below start with that number.
        m.Ticks = [this] { return ticks; };
        m.OwnLogin = QStringLiteral("demo");
        m.ContactLimit = 10;
        m.SetGroups(SampleGroups());
        // Group 4 is listed although none of the three contacts is in it. Own counts are then 2, 1
        // and 0 for groups 2, 3 and 4, and 3 for the whole book. The key "a-7" has a dash so that
        // the cases can tell a full key from the short id that is sent.
        m.AddContacts(
            {SampleContact("a-7", "张三", "2"), SampleContact("8", "李四", "2"), SampleContact("9", "王五", "3")},
            {"2", "3", "4"});
    }
    AddressBookModel m;
    uint32_t ticks = 500;
};

// Key and GroupId stay empty: NewContact takes the group from its argument, and ChangeContact
// keeps the key and group the model already holds.
AbContact fields(const QString &name)
{
    AbContact c;
    c.Name = name;
    c.Mobile = "1390";
    c.Tel = "010";
    c.Email = "e@x";
    c.Remark = "r";
    c.RemarkName = "rn";
    return c;
}

} // namespace

// What each user command sends, field by field.
TEST(AddressBookModel, CommandsCarryTheirFieldsInOrder)
{
    struct Case
    {
        const char *what;
        std::function<AbOutcome(AddressBookModel &)> run;
        // An operation number means something only together with its target (0 group, 1 contact):
        // operation 4 moves a group but adds many contacts.
        int op, target;
        QString text;
    };
    // Group texts hold message id, name, group id, parent id and own login; a new group has id 0,
    // and a delete puts the ids of the whole subtree in the name's place. Contact texts hold
    // message id, contact id, name, mobile, telephone, e-mail, remark, remark name and group id.
    const std::vector<Case> cases = {
        {"new group", [](auto &m) { return m.NewGroup("2", "  新组 "); }, 1, 0, "500\n新组\n0\n2\ndemo"},
        {"rename group", [](auto &m) { return m.RenameGroup("3", "重要"); }, 2, 0, "500\n重要\n3\n2\ndemo"},
        {"delete group", [](auto &m) { return m.DeleteGroup("2"); }, 3, 0, "500\n2,3\n2\n1\ndemo"},
        {"new contact", [](auto &m) { return m.NewContact("4", fields("赵六")); }, 1, 1,
         "500\n\n赵六\n1390\n010\ne@x\nr\nrn\n4"},
        {"line breaks inside fields travel as blanks",
         [](auto &m) {
             // A line break separates fields in the command text, so one left inside a name would
             // shift every field after it. The pair "\r\n" turns into one blank, not two.
             AbContact c = fields("赵\n六");
             c.Remark = "第一行\r\n第二行";
             return m.NewContact("4", c);
         },
         1, 1, "500\n\n赵 六\n1390\n010\ne@x\n第一行 第二行\nrn\n4"},
        {"change contact (id after the dash)", [](auto &m) { return m.ChangeContact("a-7", fields("张三丰")); }, 2, 1,
         "500\n7\n张三丰\n1390\n010\ne@x\nr\nrn\n2"},
        {"delete contact (key without dash)", [](auto &m) { return m.DeleteContact("8"); }, 3, 1,
         "500\n8\n李四\n1398\n\n\n\n\n2"},
        {"remark name", [](auto &m) { return m.SetRemarkName("9", " 小王 "); }, 6, 1,
         "500\n9\n小王\n1399\n010-9\n9@example.org\n\n小王\n3"},
        {"move contact",
         [](auto &m) {
             // Cutting makes no command of its own; the paste makes the only one. Its text carries
             // the old group 2 in the remark's place and the new group 4 at the end.
             m.CutContact("8");
             return m.Paste("4");
         },
         5, 1, "500\n8\n李四\n1398\n\n\n2\n\n4"},
        {"move group",
         [](auto &m) {
             m.CutGroup("3");
             return m.Paste("4");
         },
         4, 0, "500\n重点\n3\n4\ndemo"},
        {"add many skips members and sends short forms",
         [](auto &m) {
             // Membership is judged by the full key: "a-7" is in the book and is skipped, while
             // "org-8" is sent as 8 even though a contact with the key "8" exists. The six empty
             // fields keep the group id in its usual last place.
             return m.AddMany("2", {{"org-8", "x"}, {"a-7", "张三"}, {"org-12", "y"}});
         },
         4, 1, "500\n8,12\n\n\n\n\n\n\n2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Book b;
        const AbOutcome o = c.run(b.m);
        // These two assertions come first because the checks below dereference Command. A failure
        // here leaves the whole test, so later rows do not run.
        ASSERT_FALSE(o.Refused()) << o.Refusal.toStdString();
        ASSERT_TRUE(o.Command);
        EXPECT_EQ(o.Command->Operation, c.op);
        EXPECT_EQ(o.Command->Target, c.target);
        EXPECT_EQ(o.Command->Text, c.text);
        EXPECT_EQ(b.m.PendingCount(), 1);
    }
}

// What is refused, with the words the user sees; nothing is sent or recorded then.
TEST(AddressBookModel, RefusalsSayWhy)
{
    struct Case
    {
        const char *what;
        std::function<AbOutcome(AddressBookModel &)> run;
        QString refusal; // empty: silently nothing
    };
    const std::vector<Case> cases = {
        {"same name under one parent", [](auto &m) { return m.NewGroup("1", "客户"); }, "已存在相同名称的组！"},
        {"blank group name", [](auto &m) { return m.NewGroup("1", "   "); }, ""},
        {"rename the top group", [](auto &m) { return m.RenameGroup("1", "x"); }, "默认组不允许修改！"},
        {"rename to the same name", [](auto &m) { return m.RenameGroup("2", "客户"); }, ""},
        {"rename to empty", [](auto &m) { return m.RenameGroup("2", ""); }, ""},
        {"delete the top group", [](auto &m) { return m.DeleteGroup("1"); }, "默认组不可以删除"},
        {"contact in the top group", [](auto &m) { return m.NewContact("1", fields("x")); },
         "默认组下面不允许添加联系人！"},
        {"contact past the limit",
         [](auto &m) {
             // Three contacts against a limit of 3 is already full, so the refusal starts when the
             // count reaches the limit, not when it passes it.
             m.ContactLimit = 3; // the book counts 2 + 1 + 0
             return m.NewContact("4", fields("x"));
         },
         "您的通讯录已满或者没有添加联系人的权限！\r请联系系统管理员。"},
        {"remark unchanged", [](auto &m) { return m.SetRemarkName("8", ""); }, ""},
        {"cut the top group", [](auto &m) { return m.CutGroup("1"); }, "默认组不允许剪切！"},
        {"paste a contact where it is",
         [](auto &m) {
             m.CutContact("8");
             return m.Paste("2");
         },
         "已存在名称相同的联系人！"},
        {"paste a group into itself",
         [](auto &m) {
             m.CutGroup("2");
             return m.Paste("2");
         },
         "不能把组粘贴到它自己或它的子组中！"},
        {"paste a group into its own subgroup",
         [](auto &m) {
             m.CutGroup("2");
             return m.Paste("3");
         },
         "不能把组粘贴到它自己或它的子组中！"},
        {"paste a group where a sibling has its name",
         [](auto &m) {
             // Group 3 already lies under group 2, so the sibling with the same name is group 3
             // itself.
             m.CutGroup("3");
             return m.Paste("2");
         },
         "已存在名称相同的组！"},
        {"add many to the top group",
         [](auto &m) {
             return m.AddMany("1", {{"u1", "x"}});
         },
         "默认组下面不允许添加联系人！"},
        {"add many all members already",
         [](auto &m) {
             return m.AddMany("2", {{"8", "李四"}});
         },
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Book b;
        const AbOutcome o = c.run(b.m);
        // An empty and a null QString compare equal, so rows with "" accept either one.
        EXPECT_EQ(o.Refusal, c.refusal);
        EXPECT_FALSE(o.Command);
        EXPECT_EQ(b.m.PendingCount(), 0);
    }
}

// The refused paste clears the cut, so the second paste has nothing to move even though group 4
// would have been a valid place for group 2.
TEST(AddressBookModel, ARefusedPasteForgetsTheCut)
{
    Book b;
    b.m.CutGroup("2");
    b.m.Paste("3");
    EXPECT_TRUE(b.m.CutGroupId().isEmpty());
    EXPECT_FALSE(b.m.Paste("4").Command);
}

// Nothing shows before the answer; a success applies the recorded change, a failure says what failed and changes
// nothing.
TEST(AddressBookModel, AnswersApplyOnlyWhatWasConfirmed)
{
    struct Case
    {
        const char *what;
        std::function<AbOutcome(AddressBookModel &)> run;
        // For a new group or contact the confirmed value is the id given by the server (77, 4242);
        // the other rows use 1.
        uint32_t ret;
        QString failure;
        std::function<void(const AddressBookModel &)> after; // on success
    };
    const std::vector<Case> cases = {
        {"new group", [](auto &m) { return m.NewGroup("4", "同学"); }, 77, "新建组失败",
         [](const AddressBookModel &m) {
             // An ASSERT inside a lambda leaves only the lambda, so the test goes on with the next
             // row.
             ASSERT_TRUE(m.Group("77"));
             EXPECT_EQ(m.Path("77"), "我的通讯录\\朋友\\同学\\");
         }},
        {"rename", [](auto &m) { return m.RenameGroup("3", "重要"); }, 1, "修改组失败",
         [](const AddressBookModel &m) { EXPECT_EQ(m.Group("3")->Name, "重要"); }},
        {"delete group with its subgroup and contacts", [](auto &m) { return m.DeleteGroup("2"); }, 1, "删除组失败",
         [](const AddressBookModel &m) {
             EXPECT_FALSE(m.Group("2"));
             EXPECT_FALSE(m.Group("3"));
             EXPECT_FALSE(m.Contact("9"));
             EXPECT_FALSE(m.Contact("a-7"));
             // All three contacts lie in the deleted subtree, two in group 2 and one in group 3,
             // so the book ends up empty.
             EXPECT_EQ(m.ContactCount(), 0);
         }},
        {"move group",
         [](auto &m) {
             m.CutGroup("3");
             return m.Paste("4");
         },
         1, "粘贴组失败",
         [](const AddressBookModel &m) {
             EXPECT_EQ(m.Group("3")->ParentId, "4");
             // The one contact of group 3 moves along with it: the total of group 4 goes from 0 to
             // 1 and that of group 2 from 3 to 2.
             EXPECT_EQ(m.TotalCount("4"), 1);
             EXPECT_EQ(m.TotalCount("2"), 2);
         }},
        {"new contact", [](auto &m) { return m.NewContact("4", fields("赵六")); }, 4242, "新建联系人失败",
         [](const AddressBookModel &m) {
             ASSERT_TRUE(m.Contact("4242"));
             EXPECT_EQ(m.Contact("4242")->GroupId, "4");
             EXPECT_EQ(m.Group("4")->Count, 1);
         }},
        {"change contact", [](auto &m) { return m.ChangeContact("8", fields("李四四")); }, 1, "修改联系人失败",
         [](const AddressBookModel &m) {
             EXPECT_EQ(m.Contact("8")->Name, "李四四");
             EXPECT_EQ(m.Contact("8")->GroupId, "2");
         }},
        {"delete contact", [](auto &m) { return m.DeleteContact("8"); }, 1, "删除联系人失败",
         [](const AddressBookModel &m) {
             EXPECT_FALSE(m.Contact("8"));
             EXPECT_EQ(m.Group("2")->Count, 1);
         }},
        {"move contact",
         [](auto &m) {
             m.CutContact("8");
             return m.Paste("4");
         },
         1, "粘贴联系人失败",
         [](const AddressBookModel &m) {
             EXPECT_EQ(m.Contact("8")->GroupId, "4");
             EXPECT_EQ(m.Group("2")->Count, 1);
             EXPECT_EQ(m.Group("4")->Count, 1);
         }},
        {"remark name", [](auto &m) { return m.SetRemarkName("8", "小李"); }, 1, "修改联系人备注失败",
         [](const AddressBookModel &m) { EXPECT_EQ(m.Contact("8")->Caption(), "小李"); }},
        {"add many",
         [](auto &m) {
             return m.AddMany("4", {{"org-1", "钱七", "1391"}});
         },
         1, "批量添加联系人失败",
         [](const AddressBookModel &m) {
             // The contact is stored under its full key, not under the short id that was sent or
             // the returned value 1.
             ASSERT_TRUE(m.Contact("org-1"));
             EXPECT_EQ(m.Contact("org-1")->Name, "钱七");
             EXPECT_EQ(m.Group("4")->Count, 1);
         }},
    };
    for (const Case &c : cases) {
        for (const bool success : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (success ? " confirmed" : " refused"));
            Book b;
            const AbOutcome o = c.run(b.m);
            ASSERT_TRUE(o.Command);
            const auto groupsBefore = b.m.Groups().size();
            const int countBefore = b.m.ContactCount();
            const QString pathBefore = b.m.Path("3");
            // 0xFFFFFFFF is the value that marks a failure. A failed command is matched and taken
            // off the pending list just like a confirmed one.
            const AbAnswer a = b.m.Answer(o.Command->Target, o.Command->Operation, success ? c.ret : 0xFFFFFFFFu,
                                          o.Command->MessageId);
            EXPECT_TRUE(a.Matched);
            EXPECT_EQ(a.Succeeded, success);
            EXPECT_EQ(b.m.PendingCount(), 0);
            if (success) {
                c.after(b.m);
            } else {
                EXPECT_EQ(a.FailureText, c.failure);
                EXPECT_EQ(b.m.Groups().size(), groupsBefore);
                EXPECT_EQ(b.m.ContactCount(), countBefore);
                // The path of group 3 would show a rename, move or delete that slipped through;
                // the name of contact 8 below does the same for changes to contacts.
                EXPECT_EQ(b.m.Path("3"), pathBefore);
                EXPECT_EQ(b.m.Contact("8")->Name, "李四");
            }
        }
    }
}

TEST(AddressBookModel, AnAnswerToNoPendingCommandChangesNothing)
{
    Book b;
    const AbOutcome o = b.m.NewGroup("1", "x");
    EXPECT_FALSE(b.m.Answer(0, 1, 99, o.Command->MessageId + 1).Matched);
    EXPECT_FALSE(b.m.Answer(1, 1, 99, o.Command->MessageId).Matched); // a contact answer with a group's id
    EXPECT_FALSE(b.m.Group("99"));
    // The command is still waiting after both mismatches, so its real answer can still be applied.
    EXPECT_EQ(b.m.PendingCount(), 1);
}

TEST(AddressBookModel, CommandsMadeInOneMillisecondGetDistinctIds)
{
    Book b;
    QSet<uint32_t> ids;
    // The clock does not advance, so the ids cannot simply be the tick value. Twenty commands pass
    // a limit of 10 because unanswered contacts are not counted: the book still holds 3.
    for (int i = 0; i < 20; ++i)
        ids.insert(b.m.NewContact("4", fields(QStringLiteral("c%1").arg(i))).Command->MessageId);
    EXPECT_EQ(ids.size(), 20);
    EXPECT_EQ(b.m.PendingCount(), 20);
}

// The server's groups may name each other as parents; every walk ends.
TEST(AddressBookModel, ParentLoopsInTheServersDataEndEveryWalk)
{
    AddressBookModel m;
    m.SetGroups({{"1", "0", "我的通讯录"}, {"a", "b", "A"}, {"b", "a", "B"}, {"s", "s", "Self"}});
    // The walk goes from a up to b and stops when b names a again, so each group appears in the
    // path once.
    EXPECT_EQ(m.Path("a"), "B\\A\\");
    EXPECT_EQ(m.Path("s"), "Self\\");
    EXPECT_EQ(m.SubtreeIds("a"), (QStringList{"a", "b"}));
    EXPECT_EQ(m.SubtreeIds("s"), (QStringList{"s"}));
    EXPECT_TRUE(m.IsInSubtree("a", "b"));
    EXPECT_EQ(m.TotalCount("a"), 0);
}

TEST(AddressBookModel, AMoveConfirmedAfterTheTreeChangedCannotMakeALoop)
{
    Book b;
    b.m.CutGroup("4");
    const AbOutcome first = b.m.Paste("3"); // 4 under 3
    b.m.CutGroup("2");
    // The check made at paste time sees the tree as confirmed so far, where group 4 is still under
    // the top group.
    const AbOutcome second = b.m.Paste("4"); // 2 under 4: fine while 4 is not yet under 3
    ASSERT_TRUE(first.Command && second.Command);
    b.m.Answer(0, 4, 1, first.Command->MessageId);
    // By now the tree runs 1, 2, 3, 4, so putting 2 under 4 would close a ring. The move is
    // therefore checked again when its answer arrives, and group 2 keeps its parent.
    b.m.Answer(0, 4, 1, second.Command->MessageId); // would put 2 under its own descendant
    EXPECT_EQ(b.m.Group("2")->ParentId, "1");
    EXPECT_EQ(b.m.Group("4")->ParentId, "3");
}
