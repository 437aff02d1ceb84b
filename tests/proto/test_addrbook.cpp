/*
 * Runs the address book part of a logged-in client against the fake server and checks both
 * directions: what the client stores and reports from the server's frames, and which requests the
 * fake decoded. Client callbacks append short texts to one event list, and the tests wait on that
 * list before they look at the client's state. Server data is prepared with config(), which shapes
 * later answers, or sent unasked with push(), which needs alice's session and so has to follow
 * loginAlice(). Requests are read back by their numeric code.
 */
#include "ProtoFixture.h"

#include "client/contacts/AddressBookPart.h"
#include "client/info/InfoPart.h"
#include "client/settings/UserContext.h"

#include <gtest/gtest.h>

using zamtest::waitFor;

namespace {
QJsonObject group(const QString &id, const QString &parent, const QString &name, int total)
{
    return {{"id", id}, {"parent", parent}, {"name", name}, {"total", total}};
}
// The fields derive from the id so that a mixed-up field shows: id "1" gives mobile "1391", tel
// "0101", email "1@x", note "n1" and remark "r1".
QJsonObject contact(const QString &id, const QString &name, const QString &groupId)
{
    return {{"id", id},          {"name", name},       {"mobile", "139" + id}, {"group", groupId},
            {"tel", "010" + id}, {"email", id + "@x"}, {"note", "n" + id},     {"remark", "r" + id}};
}
} // namespace

class AddressBookAgainstFake : public ProtoFixture
{
protected:
    void SetUp() override
    {
        ProtoFixture::SetUp();
        addUser("alice");
    }
    void loginAlice()
    {
        // The client object is created inside login(), so the callbacks below can only be set
        // afterwards; what arrives before that leaves no entry in the event list.
        login(a, "alice");
        TZamtrelClient &c = *a.client;
        c.OnGettedAddrBookGroups = [this](QObject *) { events << "Groups"; };
        c.OnGettedAddrBookUsers = [this](QObject *) { events << "Contacts"; };
        c.OnManageAddrBookResult = [this](QObject *, int modal, int command, uint32_t ret, uint32_t id) {
            events << QStringLiteral("Manage:%1:%2:%3:%4").arg(modal).arg(command).arg(ret).arg(id);
        };
        c.OnGettedSysMsgInterfaces = [this](QObject *) { events << "Interfaces"; };
        c.OnGettedMiniPageSets = [this](QObject *) { events << "MiniPage"; };
        c.OnGetWebTabs = [this](QObject *, int n, const std::vector<std::shared_ptr<TWebTabRecord>> &r) {
            events << QStringLiteral("Tabs:%1").arg(n);
            tabs = r;
        };
    }
    TZamtrelAddressBookPart &book() { return a.parts->AddressBook(); }
    TZamtrelUserList &contacts() { return a.users().AddrBookUserList; }
    // Counts all events since the login, not just new ones. A test that expects the same event
    // again has to pass the higher count, otherwise the earlier event satisfies the wait at once.
    bool waitEvent(const QString &e, int n = 1)
    {
        return waitFor([&] { return events.count(e) >= n; }, 10000);
    }
    QJsonArray sent(int code, int min = 1) { return requests("tabs_requests", min, code); }
    void config(QJsonObject c)
    {
        c.insert("cmd", "tabs_config");
        ASSERT_TRUE(command(c).value("ok").toBool());
    }
    void push(QJsonObject c)
    {
        c.insert("cmd", "tabs_push");
        // sessionOf() gives -1 when alice is not logged in, so a push only reaches her after
        // loginAlice().
        c.insert("session", sessionOf("alice"));
        ASSERT_TRUE(command(c).value("ok").toBool());
    }

    QStringList events;
    std::vector<std::shared_ptr<TWebTabRecord>> tabs;
};

TEST_F(AddressBookAgainstFake, GroupsAndContactsInPagesAndANewGroupListEmptiesBoth)
{
    loginAlice();
    // With a page size of 2, the three groups and the three contacts each need a second page, and
    // the client must join the pages into one list.
    config({{"groups", QJsonArray{group("g1", "0", QString::fromUtf8("同事"), 2), group("g2", "g1", "sub", 1),
                                  group("g3", "0", "x", 0)}},
            {"contacts", QJsonArray{contact("1", QString::fromUtf8("张三"), "g1"), contact("2", "li", "g1"),
                                    contact("3", "wang", "g2")}},
            {"page", 2}});
    book().SendGetAddrBookGroups();
    ASSERT_TRUE(waitEvent("Groups"));
    // One event for the whole list, not one for each page.
    EXPECT_EQ(events.count("Groups"), 1);
    ASSERT_EQ(book().AddrBookGroupList.Count(), 3);
    const TZamtrelBranchInfo *g1 = book().AddrBookGroupList.Find("g1");
    EXPECT_EQ(g1->BranchName, QString::fromUtf8("同事"));
    EXPECT_EQ(g1->TotalCount, 2);
    EXPECT_EQ(g1->OnlineCount, 0);
    EXPECT_EQ(g1->Flag, 0);

    book().SendGetAddrBookUsers("g1,g2");
    ASSERT_TRUE(waitEvent("Contacts"));
    EXPECT_EQ(sent(109).last().toObject().value("groups").toString(), "g1,g2");
    ASSERT_EQ(contacts().Count(), 3);
    TZamtrelUser *zhang = contacts().Find("1");
    EXPECT_EQ(zhang->DisplayName, QString::fromUtf8("张三"));
    EXPECT_EQ(zhang->Mobile, "1391");
    EXPECT_EQ(zhang->BranchID, "g1");
    EXPECT_EQ(zhang->Tel, "0101");
    EXPECT_EQ(zhang->Email, "1@x");
    EXPECT_EQ(zhang->Note, "n1");
    EXPECT_EQ(zhang->Remark, "r1");

    // No contacts are requested after this second group list, so the empty contact list below
    // comes from the arrival of the new groups alone.
    config({{"groups", QJsonArray{group("g9", "0", "new", 0)}}});
    book().SendGetAddrBookGroups();
    ASSERT_TRUE(waitEvent("Groups", 2));
    EXPECT_EQ(book().AddrBookGroupList.Count(), 1);
    EXPECT_EQ(contacts().Count(), 0);
}

TEST_F(AddressBookAgainstFake, MalformedGroupsAndContactsAreSkipped)
{
    loginAlice();
    // Builds a page by hand: total, index of the first record and record count as 16-bit numbers,
    // then the text. The first three bytes of the written frame are cut off because fake.send()
    // takes the code as its own argument.
    auto paged = [](int total, int first, int count, const QByteArray &text) {
        return zam::MessageFrameWriter(0).u16(total).u16(first).u16(count).bytes(text).frame().mid(3);
    };
    // Four lines make a group: id, parent, name and total. The total "lots" of group b is no
    // number, so b is dropped, while a and c before and after it are kept.
    ASSERT_TRUE(fake.send(sessionOf("alice"), 108, paged(3, 0, 3, "a\n0\nA\n1\nb\n0\nB\nlots\nc\n0\nC\n2")));
    ASSERT_TRUE(waitEvent("Groups"));
    EXPECT_EQ(book().AddrBookGroupList.Count(), 2);
    EXPECT_FALSE(book().AddrBookGroupList.Contains("b"));
    // Eight lines make a contact. The first has an empty id and is dropped, the second is id 7
    // with name "y", and the third ends after "8" and "z", too short to count. One contact remains
    // although the header announces three.
    ASSERT_TRUE(fake.send(sessionOf("alice"), 109, paged(3, 0, 3, "\nx\n\n\n\n\n\n\n7\ny\n\na\n\n\n\n\n8\nz")));
    ASSERT_TRUE(waitEvent("Contacts"));
    EXPECT_EQ(contacts().Count(), 1);
    EXPECT_EQ(contacts().At(0)->DisplayName, "y");
}

TEST_F(AddressBookAgainstFake, ManageResultsKeepTheirFullValue)
{
    loginAlice();
    // 70000 does not fit in 16 bits; a result cut to that size would arrive as 4464.
    config({{"manage_result", 70000}});
    // The call takes the command first and the modal value second, while the event text puts modal
    // first: 2, 1 here becomes "Manage:1:2" below.
    book().SendManageAddrBook(2, 1, QString::fromUtf8("7\t王五\t139"));
    ASSERT_TRUE(waitEvent("Manage:1:2:70000:1"));
    const QJsonObject req = sent(111).last().toObject();
    EXPECT_EQ(req.value("modal").toInt(), 1);
    EXPECT_EQ(req.value("command").toInt(), 2);
    EXPECT_EQ(req.value("text").toString(), QString::fromUtf8("7\t王五\t139"));
}

TEST_F(AddressBookAgainstFake, InterfacesAreKeptOnceAndTheOptionsGoBack)
{
    loginAlice();
    push({{"code", 166},
          {"id", "oa"},
          {"name", QString::fromUtf8("办公")},
          {"description", "d"},
          {"shown", 2},
          {"kind", 7},
          {"a", 1},
          {"b", 0}});
    // The same id again still raises the event, but the stored entry keeps its first values: the
    // name stays, and so does Hidden, although shown is now 1 instead of 2.
    push({{"code", 166}, {"id", "oa"}, {"name", "other"}, {"shown", 1}});
    ASSERT_TRUE(waitEvent("Interfaces", 2));
    ASSERT_EQ(book().SysMsgInterfaceList().size(), 1u);
    const TSysMsgInterface *oa = book().FindSysMsgInterface("oa");
    EXPECT_EQ(oa->InterfaceName, QString::fromUtf8("办公"));
    EXPECT_TRUE(oa->Hidden);
    EXPECT_EQ(oa->Kind, 7);
    EXPECT_TRUE(oa->OptionA);
    EXPECT_FALSE(oa->OptionB);
    // The stored entry is const, so the choice is made on a copy; sending it carries both options,
    // the unchanged one included.
    TSysMsgInterface choice = *oa;
    choice.OptionB = true;
    book().SendContactOptions(choice);
    const QJsonObject req = sent(167).last().toObject();
    EXPECT_EQ(req.value("login").toString(), "alice");
    EXPECT_EQ(req.value("id").toString(), "oa");
    EXPECT_EQ(req.value("a").toInt(), 1);
    EXPECT_EQ(req.value("b").toInt(), 1);

    book().SendUserNameList({"alice", "bob"});
    EXPECT_EQ(sent(161).last().toObject().value("names").toString(), "alice\nbob");
}

TEST_F(AddressBookAgainstFake, WebTabsFetchTheirIconsIntoTheDownloadFolderAndAskForCounts)
{
    config({{"tabs", QJsonArray{QJsonObject{{"id", "t1"},
                                            {"name", QString::fromUtf8("新闻")},
                                            {"image", "../../evil/news.png"},
                                            {"type", "POST"},
                                            {"post", "a=1"},
                                            {"url", "http://intranet/news"},
                                            {"must_show", true},
                                            {"extra", "x"}},
                                QJsonObject{{"id", "t2"}, {"name", "mail"}, {"image", "mail.png"}}}}});
    loginAlice();
    book().SendGetWebTabs();
    ASSERT_TRUE(waitEvent("Tabs:2"));
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0]->Name, QString::fromUtf8("新闻"));
    // Only the last part of the server's image path is kept, so the local file name lies directly
    // in the download folder.
    EXPECT_EQ(tabs[0]->Image, "news.png");
    EXPECT_EQ(tabs[0]->NavigateType, "POST");
    EXPECT_EQ(tabs[0]->PostFields, "a=1");
    EXPECT_TRUE(tabs[0]->MustShow);
    EXPECT_FALSE(tabs[1]->MustShow);
    EXPECT_EQ(tabs[0]->GetLocalFileName(a.client->UserContext()),
              a.client->UserContext().DownloadFilesPath() + "news.png");
    EXPECT_EQ(a.parts->Info().FileDownloader().FileName(), a.client->UserContext().DownloadFilesPath() + "mail.png");
    EXPECT_EQ(requests("sms_requests", 1, 255).last().toObject().value("name").toString(), "GetWebTabAcounts");

    // No tabs: an empty list and no count request; a short text: no event.
    config({{"tabs", QJsonArray{}}});
    book().SendGetWebTabs();
    ASSERT_TRUE(waitEvent("Tabs:0"));
    // The literal is split after \x02 because "a" is a hex digit and would otherwise be read as
    // part of the escape.
    config({{"raw_tabs", QString::fromLatin1(QByteArray("\x02"
                                                        "a\nb\nc")
                                                 .toHex())}});
    book().SendGetWebTabs();
    // The condition never holds, so this simply lets 300 ms pass: an event that must not come
    // cannot be waited for.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(events.filter("Tabs:").size(), 2 + 0) << events.join(",").toStdString();
    // Still the single count request from the list of two tabs; neither the empty list nor the
    // short text added another.
    EXPECT_EQ(requests("sms_requests", 1, 255).size(), 1);
}

TEST_F(AddressBookAgainstFake, DailyNewsSettingsAndRelayPort)
{
    ASSERT_TRUE(command({{"cmd", "relay_port"}, {"port", 4000}}).value("ok").toBool());
    loginAlice();
    // The port may arrive after the friend list that login() waits for, hence the wait.
    ASSERT_TRUE(waitFor([&] { return book().RelayPort == 4000; }));
    book().SetMiniPageSet(true, false);
    const QJsonObject proc = requests("sms_requests", 1, 255).last().toObject();
    EXPECT_EQ(proc.value("name").toString(), "ChangeMiniPageSet");
    // One digit for each flag in the order of the arguments: true, false becomes "10".
    EXPECT_EQ(proc.value("arg").toString(), "10");
    EXPECT_TRUE(book().ShowMiniPage);
    // The server's settings replace the local ones: show turns from true to false without a call
    // by the client.
    push({{"code", 164}, {"show", 0}, {"every_login", 1}});
    ASSERT_TRUE(waitEvent("MiniPage"));
    EXPECT_FALSE(book().ShowMiniPage);
    EXPECT_TRUE(book().MiniPageEveryLogin);
}
