// The web area's rules without a web engine: the placeholders and the three logins' texts, the tab rules, the server
// list and procedure answers, the web tabs from the server, the clean-up of partial files, the companion launcher and
// the web-tab passwords in the store.
#include "FakeWebServices.h"

#include "app/web/CompanionLauncher.h"
#include "app/web/ServerEvents.h"
#include "app/web/WebAccountPasswords.h"
#include "app/web/WebLogin.h"
#include "app/web/WebPanelArea.h"
#include "app/web/WebTabRules.h"
#include "base/Digests.h"
#include "client/contacts/AddressBookRecords.h"
#include "client/settings/SavedPasswordStore.h"
#include "common/FakeUserNotices.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace zam;
using namespace zam::app;
using namespace zam::app::web;
using zam::test::FakeUserNotices;
using zam::test::FakeWebServices;

namespace {

// A panel with ID 5 and, unless told otherwise, the in-page login. Tests that need a second panel
// must change the ID, since accounts and server tabs are matched by it.
TWebPanel panel(const QString &url, const QString &fields, uint8_t type = 2)
{
    TWebPanel p;
    p.ID = QStringLiteral("5");
    p.Name = QStringLiteral("OA");
    p.URL = url;
    p.PostFields = fields;
    p.NavigateType = type;
    return p;
}

// The password holds "&" and "=" so that a value put into an address or a form body without
// encoding would split into extra fields and fail the comparisons.
const LoginValues kUser{QStringLiteral("zhang"), QStringLiteral("p&w=1")};

} // namespace

TEST(WebLogin, PlaceholdersAreReplacedIgnoringCase)
{
    const QString md5Name = StringToMD5Hex(QStringLiteral("zhang"));
    const QString md5Pw = StringToMD5Hex(QStringLiteral("p&w=1"));
    struct Case
    {
        // The Base64 forms encode the text that the plain form would give: "zhang" becomes
        // "emhhbmc=". For the MD5 form that text is the hexadecimal digest, not its raw bytes.
        QString text;
        // Turns the Base64 placeholders on. When it is off they stay in the text unchanged, rather
        // than turning into an empty value.
        bool base64;
        QString expected;
    } cases[] = {
        {"[%LoginName%]/[%loginname%]", false, "zhang/zhang"},
        {"[%Password%]", false, "p&w=1"},
        {"[%MD5_LoginName%]-[%md5_password%]", false, md5Name + "-" + md5Pw},
        {"[%BASE64_LoginName%]", true, "emhhbmc="},
        {"[%BASE64_LoginName%]", false, "[%BASE64_LoginName%]"}, // not for in-page logins
        {"[%BASE64_MD5_Password%]", true, QString::fromLatin1(md5Pw.toLatin1().toBase64())},
        {"no placeholder", true, "no placeholder"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReplaceLoginPlaceholders(c.text, kUser, c.base64, false), c.expected) << c.text.toStdString();
    // In an address each value is one percent-encoded piece: a password cannot add query fields.
    EXPECT_EQ(ReplaceLoginPlaceholders("p=[%Password%]", kUser, true, true), "p=p%26w%3D1");
}

TEST(WebLogin, NeedsAccountWhenAddressOrFieldsHoldAPlaceholder)
{
    EXPECT_TRUE(PanelNeedsAccount(panel("http://h/?u=[%LoginName%]", "")));
    // Half a placeholder is enough: the closing mark "%]" in the fields already makes the panel
    // ask for an account.
    EXPECT_TRUE(PanelNeedsAccount(panel("http://h/", "a=%]")));
    EXPECT_FALSE(PanelNeedsAccount(panel("http://h/", "a=1,b=2")));
}

TEST(WebLogin, GetJoinsTheFieldsThenReplaces)
{
    // The address already has a query, so the fields are joined with "&"; the next case has none
    // and gets a "?" first.
    const QUrl url = GetLoginUrl(panel("http://h/a?x=1", "u=1,p=2", 0), kUser);
    EXPECT_EQ(url.query(), "x=1&u=1&p=2");
    EXPECT_EQ(GetLoginUrl(panel("http://h/a", "u=[%LoginName%],p=[%Password%]", 0), kUser).toString(),
              "http://h/a?u=zhang&p=p%26w%3D1");
    // Without an account the placeholders stay.
    EXPECT_TRUE(GetLoginUrl(panel("http://h/a", "u=[%LoginName%]", 0), std::nullopt).toString().contains("LoginName"));
}

TEST(WebLogin, PostBodyEncodesEveryValue)
{
    // The blank must become %20 and not "+", and "&" and "=" inside the password must not act as
    // separators. Commas in the panel's text separate fields, while the body joins them with "&".
    EXPECT_EQ(PostLoginBody(panel("http://h/", "u=[%LoginName%],p=[%Password%],k=a b", 1), kUser),
              QByteArray("u=zhang&p=p%26w%3D1&k=a%20b"));
}

TEST(WebLogin, InPageFieldsAndSubmitElement)
{
    const InPageLogin login = MakeInPageLogin(
        panel("http://h/", "user=[%loginname%],pwd=[%MD5_Password%],QJMURO_SUBMIT_BTN=btnLogin"), kUser);
    // The entry naming the submit button is taken out of the fields and kept apart, which is why
    // three entries leave two fields.
    EXPECT_EQ(login.SubmitName, "btnLogin");
    ASSERT_EQ(login.Fields.size(), 2);
    // Each field is a pair, name first and value second, in the order of the panel's text.
    EXPECT_EQ(login.Fields[0].toArray()[0].toString(), "user");
    EXPECT_EQ(login.Fields[0].toArray()[1].toString(), "zhang");
    EXPECT_EQ(login.Fields[1].toArray()[1].toString(), StringToMD5Hex(QStringLiteral("p&w=1")));
    // The values travel as data: a quote in a password cannot end the script's text.
    const InPageLogin hostile =
        MakeInPageLogin(panel("http://h/", "pwd=[%Password%]"), LoginValues{"x", "'); alert(1); ('"});
    // The script is one fixed text that takes no values as arguments, so the login data can only
    // reach it separately.
    EXPECT_FALSE(InPageLoginScript().contains("alert"));
    EXPECT_EQ(hostile.Fields[0].toArray()[1].toString(), "'); alert(1); ('");
}

TEST(WebLogin, MailPanelsAndTheWebMailAddress)
{
    EXPECT_TRUE(IsMailPanel(panel("", "")) == false);
    // The name alone makes it a mail panel; address and fields are empty in both checks.
    TWebPanel mail = panel("", "");
    mail.Name = QStringLiteral("企业邮箱");
    EXPECT_TRUE(IsMailPanel(mail));
    // Slots are filled from left to right with user, domain and password, each percent-encoded:
    // "a&b" arrives as "a%26b".
    EXPECT_EQ(
        WebMailLoginUrl("http://mail/login?field_ouser=%s&field_ovdomain=%s&field_opass=%s", "zhang", "corp", "a&b")
            .toString(),
        "http://mail/login?field_ouser=zhang&field_ovdomain=corp&field_opass=a%26b");
    // Refusal shows as an invalid address: here one slot where three are needed, then a scheme
    // that is not a web address, then an empty template.
    EXPECT_FALSE(WebMailLoginUrl("http://mail/login?u=%s", "a", "b", "c").isValid());
    EXPECT_FALSE(WebMailLoginUrl("file:///%s%s%s", "a", "b", "c").isValid());
    EXPECT_FALSE(WebMailLoginUrl("", "a", "b", "c").isValid());
}

TEST(WebLogin, SameOriginTable)
{
    struct Case
    {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"http://h:8080/login", "http://H:8080/other?x", true},
        {"http://h/login", "http://h:80/", true},
        {"http://h:8080/", "http://h:8081/", false},
        {"https://h/", "http://h/", false},
        {"http://evil.example/h", "http://h/", false},
        {"about:blank", "http://h/", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SameOrigin(QUrl(c.a), QUrl(c.b)), c.same) << c.a << " " << c.b;
}

TEST(WebLogin, AccountsTextGoesAndComesBack)
{
    // Both helpers' panels have ID 5, so the second is renumbered to 9 to be told apart when the
    // text is read back.
    std::vector<TWebPanel> panels{panel("http://h/", ""), panel("http://g/", "")};
    panels[1].ID = "9";
    panels[0].Accounts.push_back({5, "标题", "zhang", "pw", "说明"});
    const QString text = WebTabAcountsText(panels);
    // Only the first panel has an account, so there is one record: five values, each ended by a
    // line feed, then a carriage return. The panel with none leaves no trace in the text.
    EXPECT_EQ(text, QStringLiteral("5\nzhang\npw\n标题\n说明\n\r"));
    std::vector<TWebPanel> back{panel("http://h/", ""), panel("http://g/", "")};
    back[1].ID = "9";
    // Adds three records to the good one: "x" matches no panel, the li record fits panel 9, and
    // the last one has too few values.
    AddWebTabAcounts(back, text + "x\na\nb\nc\nd\n\r9\nli\nq\nT\nE\n\r9\nshort\r");
    ASSERT_EQ(back[0].Accounts.size(), 1u);
    EXPECT_EQ(back[0].Accounts[0].LoginName, "zhang");
    EXPECT_EQ(back[0].Accounts[0].Password, "pw");
    EXPECT_EQ(back[0].Accounts[0].AccountName, "标题");
    EXPECT_EQ(back[0].Accounts[0].Extra, "说明");
    ASSERT_EQ(back[1].Accounts.size(), 1u); // the broken lines are skipped
    EXPECT_EQ(back[1].Accounts[0].LoginName, "li");
    // The same answer again (the next login, the accounts read from the file already): nothing is listed twice; an
    // account that differs in its password is another one.
    AddWebTabAcounts(back, text + "9\nli\nq\nT\nE\n\r9\nli\nq2\nT\nE\n\r");
    EXPECT_EQ(back[0].Accounts.size(), 1u);
    // Of the two li records the one with password "q" was known already; "q2" makes a new entry,
    // added behind it.
    ASSERT_EQ(back[1].Accounts.size(), 2u);
    EXPECT_EQ(back[1].Accounts[1].Password, "q2");
}

TEST(WebTabRules, AddressPictures)
{
    // Picture 2 is for local files, whether written as a file address or as a drive path, 1 is for
    // FTP in any case, and 0 is for everything else, the empty address included.
    struct Case
    {
        const char *address;
        int image;
    } cases[] = {{"file:///tmp/a", 2}, {"C:\\docs", 2},    {"ftp://h/", 1}, {"FTP://h", 1},
                 {"http://h/", 0},     {"about:blank", 0}, {"", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(AddressImageIndex(c.address), c.image) << c.address;
}

TEST(WebTabRules, TitlesAreFittedToTheStrip)
{
    // A made-up font, ten pixels for each character, so the limits can be worked out by hand and
    // do not depend on installed fonts.
    const auto width = [](const QString &s) { return int(s.size()) * 10; };
    const QString longTitle = FitTabTitle(QString(30, QLatin1Char('x')), width);
    EXPECT_TRUE(longTitle.endsWith("... "));
    // The 30 letters take 300 pixels and must be cut. At most 138 pixels without the last blank
    // and at least 130 with it leave room for 9 or 10 letters before the dots.
    EXPECT_LE(width(longTitle.trimmed()), 138);
    EXPECT_GE(width(longTitle), 130);
    const QString shortTitle = FitTabTitle("a", width);
    EXPECT_TRUE(shortTitle.startsWith("a "));
    // "a" takes 10 pixels and needs at least 8 blanks to pass 88, since 8 characters give only 80;
    // the closing blank comes on top.
    EXPECT_GE(width(shortTitle) - 10, 88); // padded to 88, then one blank
    // Ten letters are 100 pixels, between the two limits, so nothing is cut or padded and just the
    // closing blank is added.
    EXPECT_EQ(FitTabTitle("abcdefghij", width), "abcdefghij ");
}

TEST(WebTabRules, OpeningAndClosingTable)
{
    struct Open
    {
        // A negative tag always opens a page. Any other tag reuses a page if there is one, so tag
        // 0 opens a new page only while the pane is empty.
        int tag, pages;
        bool newPage;
    } opens[] = {{-1, 3, true}, {-3, 3, true}, {0, 0, true}, {0, 2, false}, {5, 1, false}};
    for (const Open &o : opens)
        EXPECT_EQ(OpensNewPage(o.tag, o.pages), o.newPage) << o.tag << " " << o.pages;
    // The pane may have no page at all when closing is asked for, and this is treated like the
    // last page.
    EXPECT_EQ(CloseActionFor(0), CloseAction::ShowBlank);
    EXPECT_EQ(CloseActionFor(1), CloseAction::ShowBlank);
    EXPECT_EQ(CloseActionFor(2), CloseAction::RemovePage);
    QStringList typed{"http://a/", "http://b/"};
    RememberAddress(typed, "HTTP://B/", 2);
    RememberAddress(typed, "http://c/", 2);
    EXPECT_EQ(typed, QStringList({"http://c/", "HTTP://B/"}));
}

TEST(ServerEvents, ServerListPairsAndTheOwnServer)
{
    FakeWebServices services;
    services.ownServer = "10.0.0.2";
    ServerEvents events(services, nullptr);
    // Addresses and names alternate, one on each line, and a carriage return before the line feed
    // is dropped. The fifth line is an address without a name, so it makes no entry.
    events.OnReceivedServerList("10.0.0.1\n总部\n10.0.0.2\r\n分部\n10.0.0.3");
    ASSERT_EQ(events.ServerList().size(), 2u);
    EXPECT_EQ(events.ServerList()[1].Address, "10.0.0.2");
    EXPECT_EQ(events.ServerList()[1].Name, "分部");
    // Only the entry whose address is the logged-in server sets off requests; the first pair in
    // the list asks for nothing.
    ASSERT_EQ(services.branchRequests.size(), 1);
    EXPECT_EQ(services.branchRequests[0], qMakePair(QString("10.0.0.2"), 0));
    EXPECT_EQ(services.moreUserServers[0].second, "分部");
    EXPECT_EQ(services.onlineReports, 1);

    // The same list on a client whose own server is not in it must stay silent: no branch request
    // and no online report.
    FakeWebServices elsewhere;
    elsewhere.ownServer = "10.9.9.9";
    ServerEvents other(elsewhere, nullptr);
    other.OnReceivedServerList("10.0.0.1\n总部\n");
    EXPECT_TRUE(elsewhere.branchRequests.isEmpty());
    EXPECT_EQ(elsewhere.onlineReports, 0);
}

TEST(ServerEvents, ProcedureAnswers)
{
    FakeWebServices services;
    FakeUserNotices notices;
    // Made without a password store, which this test does not need because its accounts come from
    // the server's answer.
    WebPanelArea panels(services, notices);
    panels.Panels().push_back(panel("http://h/", ""));
    ServerEvents events(services, &panels);
    events.OnGetDBProcedureResult("rb_addtempremark", "", "明天开会");
    ASSERT_EQ(services.opened.size(), 1);
    const QUrl memo = services.opened[0];
    EXPECT_EQ(memo.host(), "portal.example");
    EXPECT_EQ(memo.path(), "/Login.aspx");
    const QUrlQuery q(memo);
    // The target page travels as Base64 inside the query. The value has to be percent-decoded
    // first, or an encoded "=" or "+" would spoil the Base64 text.
    const QByteArray page = QByteArray::fromBase64(q.queryItemValue("URL", QUrl::FullyDecoded).toLatin1());
    EXPECT_TRUE(page.startsWith("/Messages/Default.aspx?url=SMSManage.aspx?url=EditMemorandum.aspx?Contents="));
    EXPECT_GT(page.size(), 70); // the memo's text follows
    // The password is wrapped twice: its MD5 digest in hexadecimal, and that text in Base64.
    EXPECT_EQ(QString::fromLatin1(QByteArray::fromBase64(q.queryItemValue("Password", QUrl::FullyDecoded).toLatin1())),
              StringToMD5Hex(QStringLiteral("demo")));
    events.OnGetDBProcedureResult("GetWebTabAcounts", "", "5\nli\nq\nT\nE\n\r");
    ASSERT_EQ(panels.Panels()[0].Accounts.size(), 1u);
    // The text would be a valid account record, so the unchanged count shows that the procedure's
    // name decides what is done with an answer.
    events.OnGetDBProcedureResult("Other", "", "5\nwang\nq\nT\nE\n\r");
    EXPECT_EQ(panels.Panels()[0].Accounts.size(), 1u);
    EXPECT_EQ(services.opened.size(), 1);
    // The self-service platform: the portal's login page without a target page.
    EXPECT_TRUE(events.OpenPersonManage());
    EXPECT_EQ(QUrlQuery(services.opened.last()).queryItemValue("URL"), "");
    EXPECT_EQ(QByteArray::fromBase64(
                  QUrlQuery(services.opened.last()).queryItemValue("LoginName", QUrl::FullyDecoded).toLatin1()),
              QByteArray("demo"));
}

TEST(ServerEvents, WeatherAndAutomaticReply)
{
    FakeWebServices services;
    services.programFolder = "/opt/zamtrel";
    ServerEvents events(services, nullptr);
    // Blank text and a local file address must be turned down before any download starts; only
    // then is a web address tried.
    events.OnGettedWebUrl("  ");
    events.OnGettedWebUrl("file:///etc/passwd");
    EXPECT_TRUE(services.downloads.isEmpty());
    events.OnGettedWebUrl("http://weather.example/today");
    ASSERT_EQ(services.downloads.size(), 1);
    EXPECT_EQ(services.downloads[0].second, "/opt/zamtrel/Weather.txt");
    // The fake calls back during the download, so the report is already there without waiting.
    EXPECT_EQ(services.weather, QStringList{"/opt/zamtrel/Weather.txt"});
    events.OnReceivedOfflineAutoResponseSet(true, "外出");
    EXPECT_EQ(services.autoReplies.value(0), qMakePair(true, QString("外出")));
}

TEST(ServerEvents, OldPartialFilesAreCleanedUp)
{
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTime();
    // Names and ages vary separately: the last suffix decides, ignoring case, so "c.data" goes
    // while "f.DATA.keep" stays, and a matching file that is only a day old stays as well.
    struct Case
    {
        const char *name;
        int ageDays;
        bool gone;
    } cases[] = {{"a.DATA", 10, true}, {"b.RSUM", 10, true}, {"c.data", 10, true},
                 {"d.DATA", 1, false}, {"e.txt", 10, false}, {"f.DATA.keep", 10, false}};
    for (const Case &c : cases) {
        QFile f(dir.filePath(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        // The byte has to be on disk before the time is set; written later, on closing, it would
        // make the file new again.
        f.flush();
        f.setFileTime(now.addDays(-c.ageDays), QFileDevice::FileModificationTime);
    }
    EXPECT_EQ(ServerEvents::CleanCacheFolders(dir.path(), 0, now), 0); // zero days keeps everything
    // Three days is the limit here, and the three matching files are ten days old. The result
    // counts the files removed.
    EXPECT_EQ(ServerEvents::CleanCacheFolders(dir.path(), 3, now), 3);
    for (const Case &c : cases)
        EXPECT_EQ(QFile::exists(dir.filePath(c.name)), !c.gone) << c.name;
}

TEST(ServerEvents, BranchUsersFileIsRewritten)
{
    QTemporaryDir dir;
    FakeWebServices services;
    services.branches = {{"1", "总部", "0"}, {"2", "研发部", "1"}};
    services.users = {{"corp+zhang", "张三", "2"}};
    ServerEvents events(services, nullptr);
    // The folder does not exist yet, so saving has to create it.
    const QString file = dir.filePath("Brandemol/BranchUsers.XML");
    ASSERT_TRUE(events.SaveBranchUsersXML(file));
    // One branch fewer for the second save: finding a single Branch element afterwards shows that
    // the entries were replaced and not appended.
    services.branches.pop_back();
    ASSERT_TRUE(events.SaveBranchUsersXML(file)); // the old lists are emptied first
    QDomDocument doc;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(doc.setContent(&f));
    EXPECT_EQ(doc.elementsByTagName("Branch").size(), 1);
    const QDomElement user = doc.elementsByTagName("User").at(0).toElement();
    // The prefix "corp+" is cut from the login name on its way into the file.
    EXPECT_EQ(user.attribute("LoginName"), "zhang");
    EXPECT_EQ(user.attribute("DisplayName"), "张三");
}

TEST(CompanionLauncher, StartsOnlyListedProgramsAndPassesCredentialsOnStdin)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out.txt");
    QDir(dir.path()).mkpath("Brandemol");
    const QString program = dir.filePath("Brandemol/Brandemol");
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The program writes down its arguments and everything from its standard input. It writes
        // to a temporary name and renames at the end, so the test below cannot read a half-written
        // result.
        f.write(
            QStringLiteral("#!/bin/sh\n{ echo \"args:$*\"; cat; } > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(out).toUtf8());
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QFile::copy(program, dir.filePath("other"));
    QFile(dir.filePath("other")).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Listed below and lying in the right folder, but pointing outside it: the check must follow
    // the link to the real file.
    QFile::link("/bin/sh", dir.filePath("Brandemol/link"));
    CompanionLauncher launcher(dir.path(), {"Brandemol/Brandemol", "Brandemol/link", "../x", "other"});
    // Being listed is needed but not enough: "../x" and the link are on the list and are still
    // refused. Backslashes and "./" are evened out before the comparison, so other spellings of a
    // listed path pass.
    struct Case
    {
        const char *path;
        bool allowed;
    } cases[] = {{"Brandemol/Brandemol", true},
                 {"Brandemol\\Brandemol", true},
                 {"Brandemol/./Brandemol", true},
                 {"other", true},
                 {"Brandemol/link", false},
                 {"../x", false},
                 {"/bin/sh", false},
                 {"Brandemol/missing", false},
                 {"not-listed", false}};
    for (const Case &c : cases)
        EXPECT_EQ(!launcher.Resolve(c.path).isEmpty(), c.allowed) << c.path;

    // The second argument holds a blank and a semicolon, which a shell would act on; it must
    // arrive as plain text.
    ASSERT_TRUE(launcher.Start("Brandemol/Brandemol", {"zhang", "a b;c"}, "zhang", "s3cret pw"));
    QByteArray text;
    // Polls until the renamed file appears; as long as it cannot be opened, the result stays empty
    // and the wait goes on.
    QTRY_VERIFY_WITH_TIMEOUT(!(text =
                                   [&] {
                                       QFile f(out);
                                       return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                                   }())
                                  .isEmpty(),
                             20000);
    // Login name and password come on standard input, one on each line, and are absent from the
    // arguments, which other users of a machine can usually list.
    EXPECT_EQ(text, QByteArray("args:zhang a b;c\nzhang\ns3cret pw\n"));
    EXPECT_FALSE(launcher.Start("not-listed", {}, "zhang", "pw"));
}

TEST(WebAccountPasswords, FileHoldsStoreTextsAndClearOnesMove)
{
    QTemporaryDir dir;
    // Both areas below share this store, since the second must be able to read what the first one
    // wrote.
    auto store = std::make_shared<zam::settings::FilePasswordStore>(dir.filePath("key"));
    FakeWebServices services;
    FakeUserNotices notices;
    TWebPanel p = panel("http://h/", "u=[%LoginName%]");
    p.Accounts.push_back({5, "T", "zhang", "old-clear", "E"});
    services.file = {p};
    WebPanelArea area(services, notices, store);
    area.LoadPanels();
    // The older file's clear password is read, and the file is written again at once without it.
    EXPECT_EQ(area.Panels()[0].Accounts[0].Password, "old-clear");
    // Loading alone caused the save; the test asked for none.
    EXPECT_EQ(services.saves, 1);
    const QString stored = services.file[0].Accounts[0].Password;
    EXPECT_TRUE(WebAccountPasswords::IsStoredText(stored));
    EXPECT_FALSE(stored.contains("old-clear"));
    // A fresh area has only the saved file to go by, so getting the password back proves that the
    // stored text can be turned into the original.
    WebPanelArea again(services, notices, store);
    again.LoadPanels();
    EXPECT_EQ(again.Panels()[0].Accounts[0].Password, "old-clear");
    EXPECT_EQ(services.saves, 1); // nothing clear left to move
}

TEST(WebPanelArea, WebTabsFromTheServer)
{
    FakeWebServices services;
    FakeUserNotices notices;
    TWebPanel kept = panel("http://old/", "");
    kept.ID = "1";
    kept.Show = true;
    // This account and the Show choice exist only on the client, so the merge has to carry them
    // over from the saved panel.
    kept.Accounts.push_back({1, "T", "zhang", "", ""});
    TWebPanel dropped = panel("http://gone/", "");
    dropped.ID = "2";
    services.file = {kept, dropped};
    // LoadPanels is not called, yet the saved panels must take part in the merge below.
    WebPanelArea area(services, notices);
    const auto record = [](const char *id, const char *method, bool must) {
        auto r = std::make_shared<TWebTabRecord>();
        r->ID = id;
        r->Name = QStringLiteral("页") + id;
        r->URL = QStringLiteral("http://h/") + id;
        r->NavigateType = method;
        r->MustShow = must;
        return r;
    };
    // The methods are words in any case: GET gives 0, post 1 and FORM 2. Record 1 meets a saved
    // panel, 3 and 4 are new, and no record has the ID 2.
    area.OnGetWebTabs(3, {record("1", "post", false), record("3", "GET", true), record("4", "FORM", false)});
    const std::vector<TWebPanel> &p = area.Panels();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].ID, "1");
    EXPECT_TRUE(p[0].Show); // a panel that is not a must keeps its choice
    EXPECT_EQ(p[0].Accounts.size(), 1u);
    // The saved panel had type 2, so the server's value wins over the file's for the way of
    // logging in.
    EXPECT_EQ(p[0].NavigateType, 1);
    EXPECT_EQ(p[1].NavigateType, 0);
    // A must is shown whatever the user chose, and it logs in with the user's own name and
    // password.
    EXPECT_TRUE(p[1].Show && p[1].UserIMLoginName && p[1].UserIMPassword);
    EXPECT_EQ(p[2].NavigateType, 2);
    // A new panel that is not a must starts hidden until the user chooses it.
    EXPECT_FALSE(p[2].Show);
    EXPECT_EQ(services.file.size(), 3u); // the panel the server no longer sends is gone from the file
    ASSERT_EQ(area.Tabs().size(), 2u);   // shown: 1 (its choice) and 3 (a must)
    EXPECT_EQ(area.Tabs()[1].Caption, "页3");
}
