/*
 * Exercises the address-book page, its dialogs, the import window and the grid, with fakes in
 * place of the client, the prompts and the notices. The page tests call the click handlers
 * directly; the page puts its requests into the fake client, and the test then plays the server by
 * calling AddrBookUsersReceived or AddrBookManageResult. Between those two steps the tree has to
 * show the old state. The fakes record what was sent, asked and shown, and hold the replies a user
 * would give, so a reply must be set before the click that needs it.
 */
#include "FakeAddressBook.h"
#include "common/FakeUserNotices.h"
#include "common/TestUtil.h"

#include "app/addressbook/AddressBookDialogs.h"
#include "app/addressbook/AddressBookPage.h"
#include "app/addressbook/ImpStringgrid.h"
#include "app/addressbook/ImportAddrBookForm.h"
#include "app/addressbook/ImportGuideForm.h"
#include "base/Gbk.h"
#include "controls/contacts/ContacterTreeView.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zam;
using namespace zam::app;
using namespace zam::test;

namespace {

// The environment variable takes precedence over the build directory compiled in. mkpath also
// succeeds when the directory is already there.
QString artifacts()
{
    const QString dir = qEnvironmentVariable("ZAM_BUILD_DIR", QStringLiteral(ZAM_TEST_BUILD_DIR)) +
                        QStringLiteral("/artifacts/addressbook");
    QDir().mkpath(dir);
    return dir;
}

void shoot(QWidget *w, const QString &name)
{
    // The widget is shown and pending events are run first so that layout and painting are done
    // before the picture is taken. The pictures are not compared with anything.
    w->show();
    QApplication::processEvents();
    w->grab().save(artifacts() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

class AddressBookPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The book is filled before Start, which asks for the groups; the last call of SetUp
        // delivers them. No contacts have been fetched when a test begins.
        client.groups = SampleGroups();
        client.contacts = {SampleContact("7", "张三", "2"), SampleContact("8", "李四", "2"),
                           SampleContact("9", "王五", "3")};
        page = std::make_unique<AddressBookPage>(client, prompts, notices);
        page->resize(260, 420);
        page->Start();
        page->AddrBookGroupsReceived();
    }
    // Opens a group and lets the fake client answer as the server would.
    void open(const QString &id)
    {
        page->OpenGroup(id);
        page->AddrBookUsersReceived();
    }
    // The server's answer to the last command sent.
    void answer(uint32_t ret)
    {
        // An ASSERT in a helper leaves only the helper, so the test that called it goes on after a
        // failure.
        ASSERT_FALSE(client.commands.empty());
        // Taken as a copy, so it stays valid even if handling the answer makes the page send
        // another command.
        const AbCommand c = client.commands.back();
        page->AddrBookManageResult(c.Target, c.Operation, ret, c.MessageId);
    }
    QStringList treeGroups() const
    {
        QStringList out;
        for (int i = 0; i < page->Tree()->BranchItems.Count(); ++i)
            out << page->Tree()->BranchItems.Objects(i)->Caption();
        return out;
    }

    // The page is given these three objects and is declared after them, so it is destroyed before
    // they are.
    FakeAddressBookClient client;
    FakeAddressBookPrompts prompts;
    FakeUserNotices notices;
    std::unique_ptr<AddressBookPage> page;
};

} // namespace

TEST_F(AddressBookPageTest, GroupsArriveAndAGroupsContactsAreFetchedOnce)
{
    EXPECT_EQ(client.sent.first(), "groups");
    EXPECT_EQ(treeGroups(), (QStringList{"我的通讯录", "客户", "重点", "朋友"}));
    EXPECT_EQ(page->Tree()->FindBranch("2")->TotalCount, 3); // its own 2 and the subgroup's 1
    page->OpenGroup("2");
    EXPECT_EQ(client.sent.last(), "users:2");
    // Until the contacts arrive, the opened group shows a placeholder row; the answer replaces it.
    EXPECT_TRUE(page->Tree()->FindEmployee(AddressBookPage::PlaceholderKey));
    page->AddrBookUsersReceived();
    EXPECT_FALSE(page->Tree()->FindEmployee(AddressBookPage::PlaceholderKey));
    EXPECT_TRUE(page->Tree()->FindEmployee("7"));
    EXPECT_FALSE(page->Tree()->FindEmployee("9")); // group 3 is not open yet
    // A group whose contacts are already here is opened without a second request, so the number of
    // sent requests stays the same.
    const int sent = client.sent.size();
    page->OpenGroup("2");
    EXPECT_EQ(client.sent.size(), sent);
    open("3");
    ASSERT_TRUE(page->SelectContact("8"));
    shoot(page.get(), "page");
}

// A change shows only after the server's answer; a refused one says why and leaves the tree as it was.
TEST_F(AddressBookPageTest, ANewGroupShowsAfterTheAnswer)
{
    ASSERT_TRUE(page->SelectGroup("4"));
    // The dialog's answer is the parent's path, a line break and the new name. The path ends with
    // a backslash, as the model writes it, and leads to group 4.
    prompts.groupAnswer = QStringLiteral("我的通讯录\\朋友\\\n同学");
    page->miAddGroupClick();
    EXPECT_EQ(prompts.asked.last(), "新建组:我的通讯录\\朋友\\");
    ASSERT_EQ(client.commands.size(), 1u);
    // section('\n', 1) cuts off the first field, the message id, which depends on the clock.
    EXPECT_EQ(client.commands[0].Text.section('\n', 1), "同学\n0\n4\ndemo");
    EXPECT_FALSE(treeGroups().contains("同学"));
    answer(0xFFFFFFFF);
    EXPECT_EQ(notices.shown.last(), "提示: 新建组失败");
    EXPECT_FALSE(treeGroups().contains("同学"));

    // The same name is accepted again because the failed command left no group behind that could
    // count as a duplicate.
    page->miAddGroupClick();
    // 55 becomes the new group's id, and the page selects the group under it.
    answer(55);
    EXPECT_TRUE(treeGroups().contains("同学"));
    EXPECT_EQ(page->SelectedGroupId(), "55");
}

TEST_F(AddressBookPageTest, ContactsAreAddedChangedAndDeletedThroughAnswers)
{
    open("2");
    ASSERT_TRUE(page->SelectGroup("2"));
    AbContact c;
    c.Name = QStringLiteral("赵六");
    c.Mobile = QStringLiteral("13700000000");
    prompts.contactAnswer = c;
    page->miAddGroupUserClick();
    EXPECT_EQ(prompts.asked.last(), "新增联系人");
    // The first path offered is group 2's and not the top group's, since contacts cannot be put
    // there.
    EXPECT_EQ(prompts.groupPaths.first(), "我的通讯录\\客户\\");
    answer(900);
    ASSERT_TRUE(page->Tree()->FindEmployee("900"));
    // The new contact is selected after its answer, so the edit and the delete below act on it
    // without another selection.
    EXPECT_EQ(page->SelectedContactKey(), "900");

    c.Name = QStringLiteral("赵六六");
    prompts.contactAnswer = c;
    page->miUpdateGroupUserClick();
    // "fixed" records that the dialog was opened with its group choice locked; an edit does not
    // move a contact to another group.
    EXPECT_EQ(prompts.asked.last(), "查看/编辑联系人:fixed");
    EXPECT_EQ(page->Model().Contact("900")->Name, "赵六");
    answer(1);
    EXPECT_EQ(page->Model().Contact("900")->Name, "赵六六");

    page->miDelGroupUserClick();
    EXPECT_TRUE(page->Tree()->FindEmployee("900"));
    answer(1);
    EXPECT_FALSE(page->Tree()->FindEmployee("900"));
}

TEST_F(AddressBookPageTest, CutAndPasteMoveAContactAndRefuseAGroupIntoItsSubtree)
{
    open("2");
    // Group 4 is opened as well so that the contact has a row in the tree after the move.
    open("4");
    ASSERT_TRUE(page->SelectContact("7"));
    page->miCutClick();
    EXPECT_TRUE(page->Tree()->FindEmployee("7")->Marked);
    ASSERT_TRUE(page->SelectGroup("4"));
    page->miPasteClick();
    // The row stays in the old group until the answer, although the move has been sent.
    EXPECT_EQ(page->Tree()->FindEmployee("7")->BranchID, "2");
    answer(1);
    ASSERT_TRUE(page->Tree()->FindEmployee("7"));
    EXPECT_EQ(page->Tree()->FindEmployee("7")->BranchID, "4");

    ASSERT_TRUE(page->SelectGroup("2"));
    page->miCutClick();
    ASSERT_TRUE(page->SelectGroup("3"));
    // The refusal is decided in the page's own model, so the number of commands must not grow. The
    // cut is forgotten too, which takes the mark off group 2.
    const size_t before = client.commands.size();
    page->miPasteClick();
    EXPECT_EQ(notices.shown.last(), "提示: 不能把组粘贴到它自己或它的子组中！");
    EXPECT_EQ(client.commands.size(), before);
    EXPECT_FALSE(page->Tree()->FindBranch("2")->Marked);

    ASSERT_TRUE(page->SelectGroup("1"));
    page->miCutClick();
    EXPECT_EQ(notices.shown.last(), "提示: 默认组不允许剪切！");
}

TEST_F(AddressBookPageTest, DeletingAGroupAsksFirst)
{
    ASSERT_TRUE(page->SelectGroup("2"));
    // The user declines first, and nothing may be sent; only the second click, with the question
    // confirmed, makes a command.
    notices.answer = false;
    page->miDelGroupClick();
    EXPECT_TRUE(client.commands.empty());
    notices.answer = true;
    page->miDelGroupClick();
    ASSERT_EQ(client.commands.size(), 1u);
    // The second field lists the group with its subgroup, so one command deletes the subtree.
    EXPECT_EQ(client.commands[0].Text.section('\n', 1, 1), "2,3");
    answer(1);
    EXPECT_EQ(treeGroups(), (QStringList{"我的通讯录", "朋友"}));
}

TEST_F(AddressBookPageTest, ExportWaitsForEveryGroupOfTheSubtreeAndWritesRfc4180)
{
    // Both changes are made before any contacts are fetched, so they reach the page with the
    // answers below. The comma in the remark forces quotes in the file, while the blank in the
    // name does not.
    client.contacts[0].Name = QStringLiteral("张 三");
    client.contacts[0].Remark = QStringLiteral("北京,朝阳");
    QTemporaryDir dir;
    prompts.saveAs = dir.filePath("客户.csv");
    ASSERT_TRUE(page->SelectGroup("2"));
    page->spbExportGroupUserClick();
    EXPECT_EQ(prompts.asked.last(), "导出通讯录另存为:客户.csv");
    // Neither group has been opened yet, so the export itself requests the contacts of group 2 and
    // of its subgroup.
    EXPECT_EQ(client.sent.mid(client.sent.size() - 2), (QStringList{"users:2", "users:3"}));
    page->AddrBookUsersReceived();
    // One of two answers is in. Writing now would leave the subgroup's contacts out, so the file
    // must not exist yet.
    EXPECT_FALSE(QFile::exists(prompts.saveAs));
    page->AddrBookUsersReceived();
    QFile f(prompts.saveAs);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(gbkDecode(f.readAll()), "姓名,手机,电话,电子邮箱,备注\r\n"
                                      "张 三,1397,010-7,7@example.org,\"北京,朝阳\"\r\n"
                                      "李四,1398,010-8,8@example.org,\r\n"
                                      "王五,1399,010-9,9@example.org,\r\n");
}

TEST_F(AddressBookPageTest, TheMenuFollowsTheSelection)
{
    open("2");
    ASSERT_TRUE(page->SelectContact("7"));
    // The entries are enabled or disabled when the menu is about to show. Emitting the signal
    // brings them up to date without opening the menu, and it has to be emitted again after the
    // cut.
    emit page->Menu()->aboutToShow();
    EXPECT_TRUE(page->MenuEntry("miDelGroupUser")->isEnabled());
    EXPECT_FALSE(page->MenuEntry("miDelGroup")->isEnabled());
    EXPECT_FALSE(page->MenuEntry("miPaste")->isEnabled());
    EXPECT_TRUE(page->Command("miCut"));
    emit page->Menu()->aboutToShow();
    EXPECT_TRUE(page->MenuEntry("miPaste")->isEnabled());
    EXPECT_FALSE(page->Command("miNoSuchEntry"));
    // popup returns at once, whereas exec would wait for the user and stop the test.
    page->Menu()->popup(QPoint(0, 0));
    QApplication::processEvents();
    page->Menu()->grab().save(artifacts() + "/menu.png");
    page->Menu()->hide();
}

// The import window: the mapping grid from the header, the user's confirmation, then exactly those records.
TEST_F(AddressBookPageTest, ImportReadsMapsConfirmsAndSendsOnlyWhatWasConfirmed)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("联系人.csv");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Five columns, of which the number and the birthday have no place in a contact. The text is
    // encoded as GBK, like the files the page exports.
    out.write(gbkEncode("编号,姓名,手机号码,E-mail,生日\r\n1,周一,13000000001,a@x,1990\r\n2,周二,13000000002,b@x,"
                        "1991\r\n"));
    out.close();
    open("4");
    ASSERT_TRUE(page->SelectGroup("4"));
    page->spbImportGroupUserClick();
    ASSERT_TRUE(page->ImportGuide());
    EXPECT_FALSE(page->ImportGuide()->bmpBtImoortFromVek->isVisible()); // no picker given
    shoot(page->ImportGuide(), "import-guide");
    page->ImportGuide()->bmpBtImportFromAddrbookClick();
    TImportAddrBookForm *w = page->ImportWindow();
    ASSERT_TRUE(w);
    // The group selected in the tree is preset as the goal, and the top group is not offered at
    // all.
    EXPECT_EQ(w->cmbGroup->currentText(), "我的通讯录\\朋友\\");
    EXPECT_EQ(w->cmbGroup->findText("我的通讯录\\"), -1);
    shoot(w, "import-page0");
    w->btNextOrOkClick();
    EXPECT_EQ(w->PageControl->currentIndex(), 1);
    EXPECT_EQ(w->btNextOrOk->text(), "开始导入");
    w->SelectFile(file);
    // The grid has one row for each column of the file, and the mapping is indexed the same way:
    // column 1 is the name, column 2 the mobile number.
    ASSERT_EQ(w->strGridEditMapping->rowCount(), 5);
    const auto mapping = w->Mapping();
    EXPECT_EQ(mapping[1], ImportTarget::Name);
    EXPECT_EQ(mapping[2], ImportTarget::Mobile);
    EXPECT_EQ(mapping[3], ImportTarget::Ignore); // "E-mail" is not the English name
    w->SetMappingTarget(3, ImportTarget::Email);
    shoot(w, "import-page1-mapping");

    // Declining the question keeps the window where it is, so the next press asks again and can
    // still send.
    notices.answer = false;
    w->btNextOrOkClick();
    EXPECT_EQ(notices.asked.last(), "确认: 将向“我的通讯录\\朋友\\”导入 2 个联系人，是否继续？");
    EXPECT_TRUE(client.commands.empty());

    notices.answer = true;
    w->btNextOrOkClick();
    ASSERT_EQ(client.commands.size(), 2u);
    // The contact id is empty for a new contact, and the fields without a mapped column stay
    // empty. The final 4 is the group.
    EXPECT_EQ(client.commands[0].Text.section('\n', 1), "\n周一\n13000000001\n\na@x\n\n\n4");
    EXPECT_NE(client.commands[0].MessageId, client.commands[1].MessageId);
    EXPECT_EQ(w->btNextOrOk->text(), "完成");
    // The window reports completion once the commands are sent; no answer has arrived at this
    // point.
    EXPECT_EQ(w->lbllProgressBar->text(), "导入完成,共导入2个联系人。");
    shoot(w, "import-page2-done");
    // The second command is answered first and the first one after it. Each answer has to find its
    // command by message id, not by order of arrival.
    answer(301);
    page->AddrBookManageResult(1, 1, 300, client.commands[0].MessageId);
    EXPECT_TRUE(page->Tree()->FindEmployee("300"));
    EXPECT_TRUE(page->Tree()->FindEmployee("301"));
    w->close();
}

TEST_F(AddressBookPageTest, ImportPastTheLimitSendsNothing)
{
    // The limit changes after SetUp has started the page, so the page has to read it from the
    // client later than that. No group is opened here, so the 3 comes from the counts of the
    // groups, not from fetched contacts.
    client.limit = 4; // the book holds 3
    QTemporaryDir dir;
    const QString file = dir.filePath("two.vcf");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\n");
    out.close();
    ASSERT_TRUE(page->SelectGroup("4"));
    page->OpenImportWindow();
    TImportAddrBookForm *w = page->ImportWindow();
    w->btNextOrOkClick();
    w->SelectFile(file);
    w->btNextOrOkClick();
    // 3 held and 2 new make 5, which is over 4. The import is refused as a whole; the one contact
    // that would still fit is not sent.
    EXPECT_TRUE(client.commands.empty());
    EXPECT_EQ(notices.shown.last(), "提示: 导入的用户超出通讯录上人数上限，\n请联系管理员");
    w->close();
}

TEST_F(AddressBookPageTest, AMalformedFileIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("bad.wab");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("not an address book at all, but long enough to hold a header of one hundred and twenty bytes "
              "................................");
    out.close();
    ASSERT_TRUE(page->SelectGroup("4"));
    page->OpenImportWindow();
    TImportAddrBookForm *w = page->ImportWindow();
    w->btNextOrOkClick();
    w->SelectFile(file);
    w->btNextOrOkClick();
    EXPECT_EQ(notices.shown.last(), "提示: 导入联系人信息失败！\n不是通讯簿(.wab)文件：文件头不对");
    EXPECT_TRUE(client.commands.empty());
    // The failed import had already moved past the file page; going back returns to it, where
    // another file can be chosen.
    w->btPrevClick();
    EXPECT_EQ(w->PageControl->currentIndex(), 1);
    w->close();
}

TEST(AddressBookDialogs, AddGroupKeepsTheDialogOpenOnADuplicateAndTrimsTheName)
{
    FakeUserNotices notices;
    TAddGroupForm form(notices);
    form.Setup("新建组", "我的通讯录\\", {"我的通讯录\\", "我的通讯录\\客户\\"});
    // Trimmed and joined to the parent's path, this gives "我的通讯录\客户\", which is in the list of
    // existing paths.
    form.EditName->setText("  客户 ");
    form.btOKClick();
    EXPECT_EQ(notices.shown.last(), "提示: 已存在相同名称的组！");
    EXPECT_NE(form.result(), QDialog::Accepted);
    form.EditName->setText(" 供应商  ");
    shoot(&form, "add-group");
    form.btOKClick();
    // The result is the parent's path, a line break and the trimmed name, the same form the page
    // takes from its group prompt.
    EXPECT_EQ(form.Result(), "我的通讯录\\\n供应商");
}

TEST(AddressBookDialogs, ContactDialogTakesDigitsOnlyInThePhoneFields)
{
    TAddrBookUserForm form;
    AbContact c = SampleContact("7", "张三", "2");
    form.Setup("查看/编辑联系人", c, {"我的通讯录\\客户\\"}, true);
    EXPECT_FALSE(form.cmbBranch->isEnabled());
    form.EditMobile->clear();
    QTest::keyClicks(form.EditMobile, "13a+9");
    EXPECT_EQ(form.EditMobile->text(), "139");
    // A number written with a dash stays editable.
    form.editTel->setCursorPosition(form.editTel->text().size());
    QTest::keyClick(form.editTel, Qt::Key_Backspace);
    QTest::keyClicks(form.editTel, "x12");
    EXPECT_EQ(form.editTel->text(), "010-12");
    shoot(&form, "contact");
    QString path;
    form.Read(c, path);
    EXPECT_EQ(c.Mobile, "139");
    EXPECT_EQ(path, "我的通讯录\\客户\\");
}

TEST_F(AddressBookPageTest, OrganisationUsersAreAddedInOneCommandWithoutThoseAlreadyThere)
{
    open("2");
    int picked = 0;
    page->PickOrganisationUsers = [&] {
        ++picked;
        // The first user is already in the group under the key "7" and is left out. The second has
        // the name of contact 9 but another key, so it counts as new.
        return std::vector<AddressBookModel::KnownUser>{{"7", "张三"}, {"corp-wangwu", "王五", "1390"}};
    };
    ASSERT_TRUE(page->SelectGroup("1"));
    page->ImportFromOrganisation();
    EXPECT_EQ(notices.shown.last(), "提示: 默认组下面不允许添加联系人！");
    // The top group is refused before the picker opens, so the user does not choose people in
    // vain.
    EXPECT_EQ(picked, 0);
    ASSERT_TRUE(page->SelectGroup("2"));
    page->spbImportGroupUserClick();
    // isVisibleTo tells whether the button would show together with its window, so the check does
    // not depend on the window being on screen.
    EXPECT_TRUE(page->ImportGuide()->bmpBtImoortFromVek->isVisibleTo(page->ImportGuide()));
    page->ImportGuide()->bmpBtImoortFromVekClick();
    ASSERT_EQ(client.commands.size(), 1u);
    // Only the part after the dash is sent, but the contact appears in the tree under its full key
    // once the answer is in.
    EXPECT_EQ(client.commands[0].Text.section('\n', 1, 1), "wangwu");
    answer(1);
    EXPECT_TRUE(page->Tree()->FindEmployee("corp-wangwu"));
    page->ImportGuide()->close();
}

TEST_F(AddressBookPageTest, OnlyTheTopGroupIsOpenAtFirst)
{
    EXPECT_TRUE(page->Tree()->FindBranch("1")->Expanded);
    EXPECT_FALSE(page->Tree()->FindBranch("2")->Expanded);
    // The rows in view are the top group, 客户 and 朋友; 重点 is hidden inside the closed 客户.
    EXPECT_EQ(page->Tree()->ExpandedItemCount(), 3);
}

TEST(AddressBookGrid, ColumnsFollowTheColumnCount)
{
    TImpStringgrid grid;
    EXPECT_EQ(grid.ColCount(), 5);
    grid.Column(1).Title = "kept";
    // Shrinking keeps the settings of the columns that remain; columns added later start with the
    // defaults checked below.
    grid.SetColCount(2);
    EXPECT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.Column(1).Title, "kept");
    grid.SetColCount(4);
    EXPECT_EQ(grid.columnCount(), 4);
    EXPECT_EQ(grid.Column(3).ButtonStyle, TImpColumnButtonStyle::cbsNone);
    EXPECT_EQ(grid.Column(3).DropDownRows, 7u);
}

// Tab in the last cell adds one empty row each time; the rows stop fitting a 117-pixel grid at the seventh, told
// once.
TEST(AddressBookGrid, TabInTheLastCellAddsARowAndTellsOnceWhenRowsNoLongerFit)
{
    TImpStringgrid grid;
    grid.SetColCount(2);
    grid.resize(200, 117);
    grid.setRowCount(6);
    // SetCell and Cell take the column first and then the row, while Qt's setCurrentCell below
    // takes the row first. Both calls address the last cell.
    grid.SetCell(1, 5, "x");
    int tooMuch = 0, added = 0;
    grid.OnTooMuchrows = [&](QObject *) { ++tooMuch; };
    grid.OnNewRow = [&](QObject *) { ++added; };
    grid.setCurrentCell(5, 1);
    QTest::keyClick(&grid, Qt::Key_Tab);
    EXPECT_EQ(grid.rowCount(), 7);
    EXPECT_EQ(tooMuch, 1);
    EXPECT_EQ(grid.Cell(1, 6), "");
    grid.setCurrentCell(6, 1);
    // Tab with Shift held adds a row in the last cell as well. The height was already reported at
    // the seventh row, so the eighth adds no second report.
    QTest::keyClick(&grid, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(grid.rowCount(), 8);
    EXPECT_EQ(tooMuch, 1);
    EXPECT_EQ(added, 2);
    grid.setCurrentCell(0, 0);
    // Away from the last cell, Tab only moves to the next column.
    QTest::keyClick(&grid, Qt::Key_Tab);
    EXPECT_EQ(grid.rowCount(), 8);
    EXPECT_EQ(grid.currentColumn(), 1);
}

TEST(AddressBookGrid, ThePickListOpensAtMostDropDownRowsHighAndCanBeChangedByItsEvent)
{
    TImpStringgrid grid;
    grid.SetColCount(2);
    grid.setRowCount(1);
    grid.Column(1).ButtonStyle = TImpColumnButtonStyle::cbsPicklist;
    grid.Column(1).PickList = {"a", "b", "c"};
    // The handler adds to the list just before it opens, so the box has the three fixed entries
    // and one more naming column 1 and row 0.
    grid.OnPicklistDropdown = [](QObject *, int col, int row, QStringList &items) {
        items << QStringLiteral("extra %1/%2").arg(col).arg(row);
    };
    grid.Column(1).DropDownRows = 2;
    grid.show();
    grid.setCurrentCell(0, 1);
    // editItem needs an existing item, so an empty cell is written first if there is none.
    grid.editItem(grid.item(0, 1) ? grid.item(0, 1) : (grid.SetCell(1, 0, ""), grid.item(0, 1)));
    auto *box = grid.findChild<QComboBox *>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->count(), 4);
    EXPECT_EQ(box->itemText(3), "extra 1/0");
    EXPECT_EQ(box->maxVisibleItems(), 2);
    box->hidePopup();
    box->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it to have the choice written into the cell.
    emit box->activated(1);
    QApplication::processEvents();
    EXPECT_EQ(grid.Cell(1, 0), "b");
}

TEST_F(AddressBookPageTest, ADoubleClickOnAContactOpensIt)
{
    open("2");
    ASSERT_TRUE(page->Tree()->OnItemDoubleClick);
    page->Tree()->OnItemDoubleClick(page->Tree()->FindEmployee("8"));
    // The dialog may open from the event loop after the handler has returned, so the test waits
    // for the prompt instead of checking at once.
    EXPECT_TRUE(zamtest::waitFor([&] { return prompts.asked.contains("查看/编辑联系人:fixed"); }, 5000));
    EXPECT_EQ(page->SelectedContactKey(), "8");
}

// A click on a closed group's row opens that group, whichever groups lie above it.
TEST_F(AddressBookPageTest, AClickOnAGroupRowOpensThatGroup)
{
    page->show();
    QApplication::processEvents();
    QWidget *rows = page->Tree()->viewport();
    // Rows are 26 pixels high, so y = 2 * 26 + 13 = 65 is the middle of the third row. With 客户
    // closed, that row is 朋友, group 4.
    QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(80, 2 * 26 + 13));
    page->AddrBookUsersReceived();
    QApplication::processEvents();
    EXPECT_TRUE(page->Tree()->FindBranch("4")->Expanded);
    EXPECT_FALSE(page->Tree()->FindBranch("2")->Expanded);
    EXPECT_EQ(page->SelectedGroupId(), QStringLiteral("4"));
}
