// The user information window: relation, fields, the own user's editing and head picture, remarks.
#include "PeopleTestUtil.h"
#include "login/LoginFixture.h"

#include "app/chat/NoChatWindows.h"
#include "app/contacts/ContactPages.h"
#include "app/contacts/ContactsClientAdapter.h"
#include "app/dialogs/people/AddFriendForm.h"
#include "app/dialogs/people/AddFriendRequestForm.h"
#include "app/dialogs/people/PeopleClientAdapter.h"
#include "app/dialogs/people/SearchForm.h"
#include "app/dialogs/people/SeeInformationForm.h"
#include "app/dialogs/people/SelUserForm.h"
#include "app/dialogs/people/SelUserSelection.h"
#include "app/services/ClientEvents.h"
#include "app/services/ShellServices.h"
#include "app/shell/PeoplePickerAssembly.h"
#include "app_contacts/FakeContactDialogs.h"
#include "base/Exception.h"
#include "base/Gbk.h"
#include "client/assembly/ProtocolParts.h"
#include "common/FakeUserNotices.h"
#include "controls/contacts/ContacterTreeView.h"
#include "controls_contacts/FakeContacts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImageReader>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace zam;
using namespace zam::app;
using namespace peopletest;

// The user information window over a client that holds a few users.
namespace {

// A client answered from two maps, so a test decides what the window sees by filling them and
// learns what the window asked by reading the call list. Nothing is stored back: a save or a
// changed remark is only recorded, and the maps keep their old values until the test changes them.
struct InfoClient : IUserInformationClient
{
    // Both maps are searched with the lower-case login, so a test has to enter its keys in lower
    // case; the login as the window passed it goes into the recorded calls unchanged.
    QMap<QString, UserInformation> users;
    QMap<QString, UserRelation> relations;
    // One text per request in the order made, the verb first and then the login, with "|" before a
    // new value, as in "tel erin|0108866". All requests share the list except uploads, so a
    // comparison also checks their order.
    QStringList calls;
    // Set to false, it makes the extended information, the save and the upload throw. The basic
    // information and the three remark changes go on being recorded.
    bool loggedIn = true;

    UserRelation Relation(const QString &login) const override
    {
        return relations.value(login.toLower(), UserRelation::Stranger);
    }
    // A user who is not in the map leaves the caller's record untouched and gives false, which is
    // how a test gets a window about somebody the client does not know.
    bool FindUser(const QString &login, UserInformation &user) const override
    {
        if (!users.contains(login.toLower()))
            return false;
        user = users.value(login.toLower());
        return true;
    }
    void RequestUserInformation(const QString &login) override { calls << "info " + login; }
    void RequestUserExInformation(const QString &login) override
    {
        // The refusal comes before the recording, here and in the save and the upload, so a
        // refused request leaves no trace in the lists.
        if (!loggedIn)
            throw Exception(QStringLiteral("必须先登录"));
        calls << "exinfo " + login;
    }
    void ChangeRemark(const QString &login, const QString &t) override { calls << "remark " + login + "|" + t; }
    void ChangeRemarkTel(const QString &login, const QString &t) override { calls << "tel " + login + "|" + t; }
    void ChangeRemarkMobile(const QString &login, const QString &t) override { calls << "mobile " + login + "|" + t; }
    QString CurrentServerName() const override { return QStringLiteral("总部服务器"); }
    QString UserBranchPath(const QString &) const override { return QStringLiteral("公司/研发"); }
    void SaveOwnInformation(const UserInformation &u) override
    {
        if (!loggedIn)
            throw Exception(QStringLiteral("必须先登录"));
        // The fields are joined in a fixed order, empty ones included, so each value keeps its
        // place: a record without a branch shows two bars in a row between signature and duty.
        calls << QStringList{"save", u.Caption,     u.Signature, u.Branch, u.Duty,   u.OfficeID,
                             u.Tel,  u.ShortMobile, u.Mobile,    u.Email,  u.Address}
                     .join('|');
    }
    void UploadHeadImage(const QString &jpeg) override
    {
        if (!loggedIn)
            throw Exception(QStringLiteral("必须先登录"));
        uploaded << jpeg;
    }
    // Holds file paths, not picture data. This client never removes the files, so the test that
    // reads one back deletes it.
    QStringList uploaded;
};

// A record with some fields left out on purpose: company and branch stay empty so that the window
// has to find a replacement for them, and the signature carries markup so that its plain display
// can be checked. A state of 0 is used for an offline user.
UserInformation sampleUser(const QString &login, const QString &caption, int state = 1)
{
    UserInformation u;
    u.LoginName = login;
    u.Caption = caption;
    u.Signature = QStringLiteral("<i>今天也要加油</i>");
    u.Sex = 1;
    u.LoginState = state;
    u.Duty = QStringLiteral("工程师");
    u.Mobile = "13800000000";
    u.Tel = "010-1234";
    u.Email = "erin@example.com";
    u.Remark = QStringLiteral("艾琳");
    return u;
}

class InformationWindows : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Closing may leave the windows waiting for a deferred delete. Sending those events here
        // lets them go while the client and the notices they refer to still exist.
        forms.CloseAllSeeInformationForms();
        flushDeletes();
    }
    InfoClient client;
    zam::test::FakeUserNotices notices;
    QStringList addFriend;
    // What the input box will answer next. No value means that the user cancelled, which differs
    // from an empty text.
    std::optional<QString> typed;
    QStringList asked;
    // Declared last because it refers to the client and the notices, and its two callbacks write
    // to the members above; being last, it is also destroyed first. The input box callback opens
    // nothing: it notes the caption, default, length limit and digits-only flag, then returns the
    // prepared answer.
    TSeeInformationForms forms{client,
                               notices,
                               {[this](const QString &l, const QString &n) { addFriend << l + "|" + n; },
                                [this](const QString &caption, const QString &, const QString &def, int max,
                                       bool digits) -> std::optional<QString> {
                                    asked << QStringLiteral("%1|%2|%3|%4").arg(caption, def).arg(max).arg(digits);
                                    return typed;
                                }}};
};

} // namespace

TEST_F(InformationWindows, TheRelationDecidesThePictureHintAndTheAddButton)
{
    client.users["me"] = sampleUser("me", "Me");
    client.users["erin"] = sampleUser("erin", "Erin");
    client.users["mal"] = sampleUser("mal", "Mal");
    client.relations = {{"me", UserRelation::Own}, {"erin", UserRelation::Friend}, {"mal", UserRelation::Blacklisted}};
    // The last case is in neither map, so its relation falls back to Stranger. Being blacklisted
    // does not hide the add button; only the own user and a friend do.
    const struct
    {
        const char *login, *hint;
        bool addShown;
    } cases[] = {{"me", "您自己", false},
                 {"erin", "此用户在您的好友列表中", false},
                 {"mal", "此用户在您的黑名单列表中", true},
                 {"nobody", "陌生人", true}};
    for (const auto &c : cases) {
        TSeeInformationForm *form = forms.ShowUserInformation(c.login);
        EXPECT_EQ(form->ImgUserType->toolTip(), QString::fromUtf8(c.hint)) << c.login;
        // isHidden reads the button's own state, so the check does not depend on whether the
        // window around it is on screen.
        EXPECT_EQ(!form->btAddAsFirend->isHidden(), c.addShown) << c.login;
    }
    // The unknown user: the whole login with a blank, nothing else, and the server asked.
    TSeeInformationForm *nobody = forms.ShowUserInformation("nobody");
    EXPECT_EQ(nobody->lblLoginName->text(), QStringLiteral(" nobody"));
    EXPECT_TRUE(nobody->edTrueName->text().isEmpty());
    // The list also holds the requests of the windows opened in the loop, so only the presence of
    // this one is checked.
    EXPECT_TRUE(client.calls.contains("info nobody"));
    nobody->btAddAsFirend->click();
    // The part after the bar is the name handed on with the login. It is empty because the client
    // has no record to take a caption from.
    EXPECT_EQ(addFriend, QStringList{"nobody|"});
    nobody->grab().save(artifactDir() + "/user_information_stranger.png");
}

TEST_F(InformationWindows, FieldsFillWithTheirStandInsAndTheSecondStageArrivesAsARefresh)
{
    // The prefix before the dash is dropped from the login box and from the heading, while the
    // true name keeps the whole caption: "corp-erin" shows as "erin", and the heading shows only
    // the part of the caption after its dash.
    UserInformation u = sampleUser("corp-erin", QStringLiteral("研发-艾琳"), 0);
    u.Company = QString();
    // Blanks alone count as an empty branch, so the branch path from the client is shown instead,
    // just as the server name takes the place of the empty company.
    u.Branch = QStringLiteral("   ");
    client.users["corp-erin"] = u;
    client.relations["corp-erin"] = UserRelation::Friend;
    TSeeInformationForm *form = forms.ShowUserInformation("corp-erin");
    EXPECT_EQ(form->lblLoginName->text(), QStringLiteral(" 艾琳"));
    EXPECT_EQ(form->edLoginName->text(), QStringLiteral("erin"));
    EXPECT_EQ(form->edTrueName->text(), QStringLiteral("研发-艾琳"));
    EXPECT_EQ(form->edSex->text(), QStringLiteral("女"));
    EXPECT_EQ(form->edCompany->text(), QStringLiteral("总部服务器"));
    EXPECT_EQ(form->edBranch->text(), QStringLiteral("公司/研发"));
    // Markup from the user stays text.
    EXPECT_EQ(form->mmWatchword->toPlainText(), QStringLiteral("<i>今天也要加油</i>"));
    // An offline friend: basic information asked once per load, and the extended information.
    EXPECT_EQ(client.calls, (QStringList{"exinfo corp-erin", "info corp-erin"}));
    form->grab().save(artifactDir() + "/user_information_friend.png");

    // Shown again: brought forward, not reloaded.
    client.calls.clear();
    // The same pointer must come back: there is one window per user, and asking for it again makes
    // no request to the client.
    EXPECT_EQ(forms.ShowUserInformation("corp-erin"), form);
    EXPECT_TRUE(client.calls.isEmpty());
    EXPECT_EQ(forms.Forms().size(), 1);

    // The server's answer: a long company ends in "..." with the whole text as the hint.
    client.users["corp-erin"].Company = QString(60, QChar(u'长'));
    client.users["corp-erin"].Remark = QStringLiteral("新备注");
    forms.RefreshSeeInformationForm("corp-erin");
    EXPECT_TRUE(form->edCompany->text().endsWith("...")) << form->edCompany->text().toStdString();
    EXPECT_LT(form->edCompany->text().size(), 60);
    EXPECT_EQ(form->edCompany->toolTip(), QString(60, QChar(u'长')));
    EXPECT_EQ(form->edRemark->text(), QStringLiteral("新备注"));

    // Logged out: the client's refusal stops the fill after the remarks.
    client.loggedIn = false;
    // Two fields change at once to show where the fill stops. The remark is written before the
    // extended information is requested and takes its new value; the duty comes after the refusal
    // and keeps the old one.
    client.users["corp-erin"].Duty = QStringLiteral("经理");
    client.users["corp-erin"].Remark = QStringLiteral("第三");
    forms.RefreshSeeInformationForm("corp-erin");
    EXPECT_EQ(form->edRemark->text(), QStringLiteral("第三"));
    EXPECT_EQ(form->edDuty->text(), QStringLiteral("工程师"));
}

// The own user edits the own information in the window: the fields open for typing with their own values (not
// the stand-ins), a wrong mobile number or a refused send keeps what was typed, and a save sends the edited record.
TEST_F(InformationWindows, TheOwnUserEditsTheOwnInformationAndSavesIt)
{
    UserInformation me = sampleUser("me", QStringLiteral("张三"));
    // With no branch of the own, the shown text can only be the replacement, which makes the
    // switch to the real, empty field visible when editing starts.
    me.Branch = QString();
    client.users["me"] = me;
    client.users["erin"] = sampleUser("erin", "Erin");
    client.relations = {{"me", UserRelation::Own}, {"erin", UserRelation::Friend}};
    TSeeInformationForm *friendForm = forms.ShowUserInformation("erin");
    EXPECT_TRUE(friendForm->btEditInfo->isHidden());
    EXPECT_TRUE(friendForm->btChangeHead->isHidden());
    // click() works on a hidden button too, so this reaches the handler and proves that the window
    // itself refuses, not just that the button is out of sight.
    friendForm->btEditInfo->click();
    EXPECT_TRUE(friendForm->edTrueName->isReadOnly()) << "nobody edits another user";

    TSeeInformationForm *form = forms.ShowUserInformation("me");
    ASSERT_FALSE(form->btEditInfo->isHidden());
    EXPECT_EQ(form->edBranch->text(), QStringLiteral("公司/研发")) << "the stand-in while only shown";
    // Forgets the requests made while the window was filled, so that the later checks see only
    // what editing and saving send.
    client.calls.clear();
    form->btEditInfo->click();
    ASSERT_TRUE(form->Editing());
    EXPECT_FALSE(form->edTrueName->isReadOnly());
    EXPECT_FALSE(form->mmWatchword->isReadOnly());
    EXPECT_TRUE(form->edCompany->isReadOnly()) << "the organisation's";
    EXPECT_EQ(form->edBranch->text(), QString()) << "the own field, not the stand-in";
    EXPECT_EQ(form->btEditInfo->text(), QStringLiteral("保存资料(&S)"));
    form->mmWatchword->setPlainText(QStringLiteral("  新的签名  "));
    form->edDuty->setText(QStringLiteral("组长"));
    form->edMobile->clear();
    // Typed key by key so that the box's own filtering takes part. The three letters are dropped
    // and 139 plus seven zeros remain, ten digits, one short of the eleven with which the save
    // below goes through.
    QTest::keyClicks(form->edMobile, "139abc0000000");
    EXPECT_EQ(form->edMobile->text(), QStringLiteral("1390000000")) << "digits only, and ten of them";
    form->grab().save(artifactDir() + "/user_information_own_editing.png");
    form->btEditInfo->click();
    EXPECT_EQ(notices.shown.last(), QStringLiteral("提示: 手机号码格式错误！"));
    EXPECT_TRUE(form->Editing());
    // The number is checked before the client is called, so a wrong one never becomes a request.
    EXPECT_TRUE(client.calls.isEmpty());

    // The eleventh digit makes the number acceptable, so the next click gets as far as the client
    // and meets its refusal instead.
    QTest::keyClicks(form->edMobile, "1");
    client.loggedIn = false;
    form->btEditInfo->click();
    EXPECT_EQ(notices.shown.last(), QStringLiteral("提示: 必须先登录"));
    EXPECT_TRUE(form->Editing()) << "nothing typed is lost";
    EXPECT_EQ(form->mmWatchword->toPlainText(), QStringLiteral("  新的签名  "));

    // A refresh while typing keeps the typing.
    client.loggedIn = true;
    // The client still holds the old duty, so a refresh that filled the boxes would bring it back
    // over the typed one.
    forms.RefreshSeeInformationForm("me");
    EXPECT_EQ(form->edDuty->text(), QStringLiteral("组长"));
    form->btEditInfo->click();
    EXPECT_FALSE(form->Editing());
    // This is the first call since the list was cleared: neither the two failed attempts nor the
    // refresh left one. The signature goes out trimmed, and the mobile number is the ten digits
    // and the added 1.
    EXPECT_EQ(client.calls.value(0),
              QStringLiteral("save|张三|新的签名||组长||010-1234||13900000001|erin@example.com|"));
    EXPECT_TRUE(form->edDuty->isReadOnly());
    EXPECT_EQ(form->mmWatchword->toPlainText(), QStringLiteral("新的签名"));
    // The client's map was not changed by the save, so this text comes from the edited record and
    // not from a new reading of the old one.
    EXPECT_EQ(form->edDuty->text(), QStringLiteral("组长"));
    form->grab().save(artifactDir() + "/user_information_own.png");
}

// The own head picture: whatever the file's name says, only a picture is taken; it goes up as a 96 x 96 JPEG.
TEST_F(InformationWindows, AChosenHeadPictureIsCheckedAndScaledBeforeItsUpload)
{
    client.users["me"] = sampleUser("me", QStringLiteral("张三"));
    client.relations = {{"me", UserRelation::Own}, {"erin", UserRelation::Friend}};
    client.users["erin"] = sampleUser("erin", "Erin");
    QTemporaryDir dir;
    QImage big(400, 300, QImage::Format_RGB32);
    big.fill(QColor(0x20, 0x80, 0xe0));
    // The format is named explicitly because the suffix .txt would not tell Qt which one to write.
    ASSERT_TRUE(big.save(dir.filePath("photo.txt"), "PNG")) << "a picture under a wrong name";
    QFile fake(dir.filePath("fake.jpg"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/sh\necho not a picture\n");
    // Closed before use so that the whole text is on disk when the window reads it.
    fake.close();
    const struct
    {
        const char *file;
        bool taken;
    } cases[] = {{"photo.txt", true}, {"fake.jpg", false}, {"missing.png", false}};
    TSeeInformationForm *form = forms.ShowUserInformation("me");
    for (const auto &c : cases) {
        client.uploaded.clear();
        // Taken anew for each file, so a rejected one must add exactly one notice, whatever
        // earlier cases have shown.
        const int notes = notices.shown.size();
        EXPECT_EQ(form->ChangeHeadPicture(dir.filePath(c.file)), c.taken) << c.file;
        if (!c.taken) {
            EXPECT_TRUE(client.uploaded.isEmpty()) << c.file;
            EXPECT_EQ(notices.shown.size(), notes + 1) << c.file;
            continue;
        }
        ASSERT_EQ(client.uploaded.size(), 1);
        QImageReader jpeg(client.uploaded.first());
        EXPECT_EQ(jpeg.format(), QByteArray("jpeg"));
        // The source is 400 x 300, so the upload is square even though the chosen picture is not.
        EXPECT_EQ(jpeg.size(), QSize(96, 96));
        QFile::remove(client.uploaded.first());
    }
    // Logged out: nothing goes, the user is told, and no temporary file stays behind.
    client.loggedIn = false;
    client.uploaded.clear();
    // The temporary folder is shared with other programs, so the listing is compared with an
    // earlier one instead of being expected empty.
    const QStringList before = QDir::temp().entryList({"TMP*.JPG"});
    EXPECT_FALSE(form->ChangeHeadPicture(dir.filePath("photo.txt")));
    EXPECT_EQ(QDir::temp().entryList({"TMP*.JPG"}), before);
    EXPECT_EQ(notices.shown.last(), QStringLiteral("提示: 必须先登录"));
    // Another user's window changes nobody's picture.
    client.loggedIn = true;
    // The client accepts uploads again at this point, so the refusal can only come from the
    // window.
    EXPECT_FALSE(forms.ShowUserInformation("erin")->ChangeHeadPicture(dir.filePath("photo.txt")));
    EXPECT_TRUE(client.uploaded.isEmpty());
}

// The work area's find-users button is on exactly while the main menu's command is (logged in and connected).

TEST(PeopleFit, ShortTextsStayAndLongOnesEndInDots)
{
    const QFontMetrics fm(QApplication::font());
    // A very short text is returned whole even where it cannot fit, here in a width of one pixel.
    EXPECT_EQ(FitTextWithEllipsis("abc", fm, 1), "abc");
    EXPECT_EQ(FitTextWithEllipsis("short", fm, 500), "short");
    // Forty wide letters need far more than 100 pixels in a usual font. The three dots count
    // towards the limit, so the result with them must still fit.
    const QString fitted = FitTextWithEllipsis(QString(40, 'W'), fm, 100);
    EXPECT_TRUE(fitted.endsWith("..."));
    EXPECT_LE(fm.horizontalAdvance(fitted), 100);
}

TEST_F(InformationWindows, RemarksChangeThroughTheInputBoxOnlyWhenTheyDiffer)
{
    client.users["erin"] = sampleUser("erin", "Erin");
    client.users["me"] = sampleUser("me", "Me");
    client.relations = {{"erin", UserRelation::Friend}, {"me", UserRelation::Own}};
    TSeeInformationForm *form = forms.ShowUserInformation("erin");
    // The opening requests are dropped here, and the loop clears the list again for each case, so
    // every expectation covers one click.
    client.calls.clear();
    const struct
    {
        int button;
        std::optional<QString> typed;
        QStringList expected;
    } cases[] = {
        {0, QStringLiteral("  艾琳  "), {}}, // same after trimming
        {0, std::nullopt, {}},               // cancelled
        {0, QStringLiteral("小艾"), {"remark erin|小艾"}},
        {1, QStringLiteral("010-88 66"), {"tel erin|0108866"}}, // digits only
        {2, QStringLiteral("139"), {"mobile erin|139"}},
    };
    // The order has to match the button numbers in the cases: 0 is the remark name, 1 the
    // telephone, 2 the mobile number.
    QToolButton *buttons[] = {form->spbModiRemark, form->spbModiRemarkTel, form->spbModiRemarkMobile};
    for (const auto &c : cases) {
        client.calls.clear();
        // Set before the click because the input box callback reads it while the click is being
        // handled.
        typed = c.typed;
        buttons[c.button]->click();
        EXPECT_EQ(client.calls, c.expected) << c.button;
    }
    EXPECT_EQ(asked.value(0), QStringLiteral("修改备注名称|艾琳|40|0"));
    // One entry is noted per click, the cancelled one included, so the three remark name cases are
    // entries 0 to 2 and the telephone is entry 3. The last two parts are the length limit and the
    // digits-only flag.
    EXPECT_EQ(asked.value(3), QStringLiteral("修改备注电话号码||20|1"));
    EXPECT_EQ(asked.value(4), QStringLiteral("修改备注手机号码||15|1"));

    // The own user has no remark name.
    TSeeInformationForm *me = forms.ShowUserInformation("me");
    client.calls.clear();
    asked.clear();
    typed = QStringLiteral("自己");
    me->spbModiRemark->click();
    // An empty list shows that the box was not even opened, so the prepared answer was never used.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(client.calls.isEmpty());
    // The second window opens 20 pixels to the right of and below the first, so neither covers the
    // other completely.
    EXPECT_EQ(me->pos(), form->pos() + QPoint(20, 20));
}

// The contact search window over a recording client, then over the real client against the messaging fake.
