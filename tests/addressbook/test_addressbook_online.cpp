// The address-book page over the real protocol client against the messaging fake's demo book: the groups come at
// the start, a group's contacts when it opens, and every change goes to the server, shows after its answer, and is
// still there when the book is fetched again.
#include "FakeAddressBook.h"
#include "common/FakeUserNotices.h"
#include "login/LoginFixture.h"

#include "app/addressbook/AddressBookClientAdapter.h"
#include "app/addressbook/AddressBookDialogs.h"
#include "app/addressbook/AddressBookPage.h"
#include "app/addressbook/ImportAddrBookForm.h"
#include "base/Gbk.h"
#include "client/assembly/ProtocolParts.h"
#include "controls/contacts/ContacterTreeView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTest>

#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>

using namespace zam;
using namespace zam::app;

class AddressBookOnline : public LoginFixture
{
protected:
    void start() { start(prompts, notices); }
    void start(IAddressBookPrompts &usePrompts, IUserNotices &useNotices)
    {
        ASSERT_TRUE(fake.command({{"cmd", "demo"}, {"users", 4}, {"online", 0}, {"interval", 0}}).value("ok").toBool());
        makeClient();
        TZamtrelProtocolParts::Attach(*client);
        adapter = std::make_unique<AddressBookClientAdapter>(*client);
        page = std::make_unique<AddressBookPage>(*adapter, usePrompts, useNotices);
        page->resize(280, 460);
        // What the program's event bridge does.
        client->OnGettedAddrBookGroups = [this](QObject *) {
            page->AddrBookGroupsReceived();
            ++groupAnswers;
        };
        client->OnGettedAddrBookUsers = [this](QObject *) {
            page->AddrBookUsersReceived();
            if (onUsers)
                onUsers();
        };
        client->OnManageAddrBookResult = [this](QObject *, int m, int c, uint32_t r, uint32_t id) {
            page->AddrBookManageResult(m, c, r, id);
            ++answers;
            if (onAnswer)
                onAnswer(m, c, r);
        };
        client->Login("demo", "demo", 1, {});
        ASSERT_TRUE(waitEvent("Result:")) << events.join(' ').toStdString() << fake.log().toStdString();
        ASSERT_TRUE(zamtest::waitFor([&] { return adapter->Online(); }, 10000));
        page->Start();
        ASSERT_TRUE(zamtest::waitFor([&] { return groupAnswers == 1; }, 10000)) << fake.log().toStdString();
    }
    bool waitAnswer()
    {
        const int want = answers + 1;
        return zamtest::waitFor([&] { return answers >= want; }, 10000);
    }
    bool openGroup(const QString &id)
    {
        page->OpenGroup(id);
        return zamtest::waitFor([&] { return page->Model().Group(id) && page->Model().Group(id)->Loaded; }, 10000);
    }
    QString groupIdNamed(const QString &name) const
    {
        for (const AbGroup &g : page->Model().Groups())
            if (g.Name == name)
                return g.Id;
        return {};
    }
    QString contactKeyNamed(const QString &name) const
    {
        for (const AbGroup &g : page->Model().Groups())
            for (const AbContact *c : page->Model().ContactsOf(g.Id))
                if (c->Name == name)
                    return c->Key;
        return {};
    }
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("ZAM_BUILD_DIR", QStringLiteral(ZAM_TEST_BUILD_DIR)) +
                            QStringLiteral("/artifacts/addressbook");
        QDir().mkpath(dir);
        page->show();
        QApplication::processEvents();
        page->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    std::unique_ptr<AddressBookClientAdapter> adapter;
    zam::test::FakeAddressBookPrompts prompts;
    zam::test::FakeUserNotices notices;
    std::unique_ptr<AddressBookPage> page;
    int groupAnswers = 0, answers = 0;
    std::function<void(int, int, uint32_t)> onAnswer;
    std::function<void()> onUsers;
};

TEST_F(AddressBookOnline, TheDemoBookIsEditedThroughTheServer)
{
    start();
    EXPECT_EQ(page->Model().Path("103"), "我的通讯录\\客户\\重点客户\\");
    ASSERT_TRUE(openGroup("101"));
    ASSERT_TRUE(page->Tree()->FindEmployee("2002"));
    EXPECT_EQ(page->Model().Contact("2002")->Caption(), "老陈");
    EXPECT_EQ(page->Model().Contact("2001")->Remark, "华北区代理");

    // A new group under the friends.
    ASSERT_TRUE(page->SelectGroup("104"));
    prompts.groupAnswer = QStringLiteral("我的通讯录\\朋友\\\n同学");
    page->miAddGroupClick();
    ASSERT_TRUE(waitAnswer());
    const QString classmates = groupIdNamed("同学");
    ASSERT_FALSE(classmates.isEmpty());
    EXPECT_EQ(page->SelectedGroupId(), classmates);

    // A new contact in it.
    AbContact c;
    c.Name = QStringLiteral("吴涛");
    c.Mobile = QStringLiteral("13600000001");
    prompts.contactAnswer = c;
    page->miAddGroupUserClick();
    ASSERT_TRUE(waitAnswer());
    const QString wu = contactKeyNamed("吴涛");
    ASSERT_FALSE(wu.isEmpty());
    EXPECT_TRUE(page->Tree()->FindEmployee(wu));

    // Cut a customer and paste it among the classmates.
    ASSERT_TRUE(page->SelectContact("2001"));
    page->miCutClick();
    ASSERT_TRUE(page->SelectGroup(classmates));
    page->miPasteClick();
    ASSERT_TRUE(waitAnswer());
    EXPECT_EQ(page->Model().Contact("2001")->GroupId, classmates);

    // Move a group, and see a refused move and a refused change say why.
    ASSERT_TRUE(page->SelectGroup("102"));
    page->miCutClick();
    ASSERT_TRUE(page->SelectGroup("104"));
    page->miPasteClick();
    ASSERT_TRUE(waitAnswer());
    EXPECT_EQ(page->Model().Path("102"), "我的通讯录\\朋友\\供应商\\");
    ASSERT_TRUE(page->SelectGroup("104"));
    page->miCutClick();
    ASSERT_TRUE(page->SelectGroup(classmates));
    page->miPasteClick();
    EXPECT_EQ(notices.shown.last(), "提示: 不能把组粘贴到它自己或它的子组中！");
    ASSERT_TRUE(fake.command({{"cmd", "tabs_config"}, {"fail_next", 1}}).value("ok").toBool());
    ASSERT_TRUE(page->SelectGroup("101"));
    prompts.inputs = {QStringLiteral("大客户")};
    page->miUpdateGroupClick();
    ASSERT_TRUE(waitAnswer());
    EXPECT_EQ(notices.shown.last(), "提示: 修改组失败");
    EXPECT_EQ(page->Model().Group("101")->Name, "客户");

    // Export the customers (the subgroup's contacts are fetched for it).
    QTemporaryDir dir;
    prompts.saveAs = dir.filePath("customers.csv");
    ASSERT_TRUE(page->SelectGroup("101"));
    page->spbExportGroupUserClick();
    ASSERT_TRUE(zamtest::waitFor([&] { return QFile::exists(prompts.saveAs); }, 10000));
    QFile exported(prompts.saveAs);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QString text = gbkDecode(exported.readAll());
    EXPECT_TRUE(text.startsWith("姓名,手机,电话,电子邮箱,备注\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("老陈,13911110002,,chenjg@customer.example,\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("孙晓燕,13911110003,021-55500003,sunxy@vip.example,年度大客户\r\n"));

    // Import that file into the classmates' group.
    ASSERT_TRUE(page->SelectGroup(classmates));
    page->spbImportGroupUserClick();
    ASSERT_TRUE(page->ImportGuide());
    page->ImportGuide()->bmpBtImportFromAddrbookClick();
    page->ImportGuide()->close();
    TImportAddrBookForm *w = page->ImportWindow();
    ASSERT_TRUE(w);
    w->btNextOrOkClick();
    w->SelectFile(prompts.saveAs);
    const int before = answers;
    w->btNextOrOkClick();
    ASSERT_TRUE(zamtest::waitFor([&] { return answers >= before + 2; }, 10000));
    EXPECT_EQ(page->Model().ContactsOf(classmates).size(), 4u); // 吴涛, 周海燕, and the two imported
    w->close();
    ASSERT_TRUE(page->SelectGroup(classmates));
    shoot("online");

    // Fetched again, the server holds what the page shows.
    page->Start();
    ASSERT_TRUE(zamtest::waitFor([&] { return groupAnswers == 2; }, 10000));
    ASSERT_TRUE(openGroup(classmates));
    EXPECT_EQ(page->Model().ContactsOf(classmates).size(), 4u);
    EXPECT_EQ(page->Model().Path("102"), "我的通讯录\\朋友\\供应商\\");
}

namespace {

// The program's boxes, for the window run under Xvfb.
struct BoxNotices : IUserNotices
{
    void Information(const QString &title, const QString &text) override
    {
        QMessageBox::information(nullptr, title, text);
    }
    bool Confirm(const QString &title, const QString &text) override
    {
        return QMessageBox::question(nullptr, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
               QMessageBox::Ok;
    }
};

void say(const QString &line)
{
    fprintf(stdout, "%s\n", line.toUtf8().constData());
    fflush(stdout);
}

} // namespace

// The page as a window of its own with the real dialogs and boxes, for test_addressbook_xvfb, which starts this case
// on a private X server and drives it by keys and clicks. It reports on standard output: READY, then per answer
// "ANSWER modal command ok|failed row", row being the tree row of the selection, and per answer of contacts
// "LOADED" with the ids of the groups whose contacts are here.
TEST_F(AddressBookOnline, WindowForXvfb)
{
    if (qEnvironmentVariableIsEmpty("ZAM_AB_WINDOW"))
        GTEST_SKIP() << "started by test_addressbook_xvfb";
    BoxNotices boxes;
    DialogAddressBookPrompts dialogs(boxes);
    onAnswer = [this](int m, int c, uint32_t r) {
        const TZamtrelNodeData *selected = page->Tree()->Selected();
        say(QStringLiteral("ANSWER %1 %2 %3 %4")
                .arg(m)
                .arg(c)
                .arg(r == 0xFFFFFFFFu ? "failed" : "ok")
                .arg(selected ? page->Tree()->RowOf(selected) : -1));
    };
    onUsers = [this] {
        QStringList loaded;
        for (const AbGroup &g : page->Model().Groups())
            if (g.Loaded)
                loaded << g.Id;
        say(QStringLiteral("LOADED ") + loaded.join(QLatin1Char(' ')));
    };
    start(dialogs, boxes);
    page->setWindowTitle(QStringLiteral("通讯录窗口"));
    page->move(10, 10);
    page->resize(300, 520);
    page->show();
    ASSERT_TRUE(zamtest::waitFor([&] { return page->isVisible(); }, 5000));
    QTest::qWait(300);
    say(QStringLiteral("READY"));
    const QString done = qEnvironmentVariable("ZAM_AB_WINDOW") + QStringLiteral("/done");
    zamtest::waitFor([&] { return QFile::exists(done); }, 150000);
}
