// Web panels and the multi-web pane on the web engine against the loopback web systems: each way of logging in fills
// and posts the demo account, a page of another origin gets nothing, a link asking for a new window opens a tab, and
// closing follows the tab rules. Pictures go to ${build}/artifacts/web.
#include "FakeWebServices.h"
#include "WebFake.h"

#include "app/web/AdvertisementStrip.h"
#include "app/web/MultiWebPane.h"
#include "app/web/WebArea.h"
#include "app/web/WebLogin.h"
#include "app/web/WebPanelArea.h"
#include "base/Digests.h"
#include "client/settings/SavedPasswordStore.h"
#include "common/FakeUserNotices.h"
#include "controls/web/WebBrowserWithUI.h"
#include "controls/web/ZamtrelUrlScheme.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace zam;
using namespace zam::app;
using namespace zam::app::web;
using zam::TWebBrowserWithUI;
using zam::test::FakeUserNotices;
using zam::test::FakeWebServices;
using zam::test::WebFake;

namespace {

// Runs while the program's globals are set up, before main: Qt wants shared OpenGL contexts and
// custom URL schemes declared before the application object exists, and the engine reads its
// environment when it starts. Moving this into SetUp would be too late.
const bool kEngineReady = [] {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    zam::RegisterZamtrelUrlScheme();
    return true;
}();

// Upper limit in milliseconds for anything that needs a page load; the waits end as soon as their
// condition holds.
constexpr int kWaitMs = 30000;

QString artifactDir()
{
    const QByteArray build = qgetenv("ZAM_BUILD_DIR");
    const QString dir = (build.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(build)) + "/artifacts/web";
    QDir().mkpath(dir);
    return dir;
}

// The text of an element of the page, or an empty text when there is none (yet).
QString elementText(TWebBrowserWithUI *browser, const QString &id)
{
    if (!browser)
        return {};
    bool done = false;
    QString text;
    // The engine answers later through the event loop, so the function spins that loop until the
    // callback has run. This lets callers poll it like a plain getter.
    browser->GetElementText(id, [&](const QVariant &v) {
        text = v.toString();
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 5000))
        return {};
    return text;
}

// Fetches the log of requests the sites received and by default asks for it to be cleared, so each
// call gives what came since the last one.
QJsonArray requests(WebFake &fake, bool clear = true)
{
    return fake.command({{"cmd", "requests"}, {"clear", clear}}).value("requests").toArray();
}

// The fields of the first request of the site to path with the method; empty object when none came.
QJsonObject fieldsOf(const QJsonArray &reqs, const QString &site, const QString &method, const QString &path)
{
    // A request that came without fields gives an object with one nameless entry rather than an
    // empty one. An empty result therefore means just one thing, that no such request came, and
    // tests can use isEmpty() for that.
    for (const QJsonValue &v : reqs) {
        const QJsonObject r = v.toObject();
        if (r.value("site").toString() == site && r.value("method").toString() == method &&
            r.value("path").toString() == path)
            return r.value("fields").toObject().isEmpty() ? QJsonObject{{"", ""}} : r.value("fields").toObject();
    }
    return {};
}

// Joins a panel area to a live local site and to a tab widget. The order of the members matters:
// area holds on to services and notices and keeps its key file in keyDir, so they are declared
// before it and destroyed after it.
class WebPages : public ::testing::Test
{
protected:
    WebFake fake;
    FakeWebServices services;
    FakeUserNotices notices;
    // Never the user's keyring or key file.
    QTemporaryDir keyDir;
    WebPanelArea area{services, notices,
                      std::make_shared<zam::settings::FilePasswordStore>(keyDir.filePath("web.key"))};
    QTabWidget workArea; // stands in for the main window's work area
    // One entry for each loginDone signal: the tab's index and whether the account was filled in.
    QList<QPair<int, bool>> logins;

    void SetUp() override
    {
        ASSERT_TRUE(kEngineReady);
        ASSERT_TRUE(fake.ok());
        workArea.resize(640, 420);
        // Three ordinary tabs come first, so that web tab n sits at index 3 + n here, as openTab
        // counts on.
        for (const char *name : {"联系人", "组织", "群组"})
            workArea.addTab(new QWidget, QString::fromUtf8(name));
        // Each rebuild drops whatever lies behind the three fixed tabs and adds the area's present
        // ones in order. It has to be connected before a test calls CreateWebPanels, or the pages
        // would have no visible parent.
        QObject::connect(&area, &WebPanelArea::tabsRebuilt, &workArea, [this] {
            while (workArea.count() > 3)
                workArea.removeTab(3);
            for (const WebPanelTab &t : area.Tabs())
                workArea.addTab(t.Page, t.Icon, t.Caption);
        });
        QObject::connect(&area, &WebPanelArea::loginDone, &workArea, [this](int tab, bool filled) {
            logins.append({tab, filled});
        });
        workArea.show();
    }

    // Adds a panel with one demo account and returns the index of its tab. The type selects the
    // login: 0 is get, 1 is post, 2 fills the form in the page. The index is right because the new
    // panel is the last one and is shown.
    int addPanel(const QString &name, uint8_t type, const QString &path, const QString &fields)
    {
        TWebPanel p;
        // Numbered from the count of panels so that IDs do not repeat within a test: the first is
        // 100, the second 101.
        p.ID = QString::number(100 + int(area.Panels().size()));
        p.Name = name;
        p.NavigateType = type;
        p.URL = fake.base() + path;
        p.PostFields = fields;
        p.Show = true;
        p.Accounts.push_back({p.ID.toInt(), "demo", "demo", "demo", ""});
        area.Panels().push_back(p);
        area.CreateWebPanels();
        return int(area.Tabs().size()) - 1;
    }

    // The page is brought to the front before the login starts, so it has a visible widget with a
    // real size to load into.
    TWebBrowserWithUI *openTab(int tab)
    {
        workArea.setCurrentIndex(3 + tab);
        area.OpenWebTab(tab, 0);
        return area.Tabs()[size_t(tab)].Page->Browser();
    }

    // Looks at the newest report only. A report already there for the same tab satisfies it at
    // once, so clear logins before waiting for a second login of one tab.
    bool waitLogin(int tab)
    {
        return QTest::qWaitFor([&] { return !logins.isEmpty() && logins.last().first == tab; }, kWaitMs);
    }
};

} // namespace

TEST_F(WebPages, GetLoginOpensTheAddressWithTheAccountInTheDesktopBrowser)
{
    // Commas separate the fields in the panel's text; in the address they become "&".
    const int tab = addPanel("门户", 0, "/get", "u=[%LoginName%],p=[%MD5_Password%]");
    openTab(tab);
    ASSERT_TRUE(waitLogin(tab));
    ASSERT_EQ(services.opened.size(), 1);
    const QUrl url = services.opened[0];
    EXPECT_EQ(url.path(), "/get");
    // The site gets the digest of the password, not the password, because the field asks for the
    // MD5 placeholder.
    EXPECT_EQ(url.query(), "u=demo&p=" + StringToMD5Hex(QStringLiteral("demo")));
    // The address logs in for real: shown in the multi-web pane, the site welcomes the account.
    MultiWebPane pane(services);
    pane.resize(640, 420);
    pane.show();
    // The tag -1 asks for a new page whatever the pane already holds.
    TWebBrowserWithUI *b = pane.OpenMultiWebTab(url, -1);
    ASSERT_TRUE(b);
    QTRY_COMPARE_WITH_TIMEOUT(elementText(b, "welcome"), QStringLiteral("欢迎, demo"), kWaitMs);
}

TEST_F(WebPages, PostLoginPostsTheFormIntoTheTab)
{
    const int tab = addPanel("办公", 1, "/post", "u=[%LoginName%],p=[%Password%]");
    TWebBrowserWithUI *b = openTab(tab);
    ASSERT_TRUE(waitLogin(tab));
    QTRY_COMPARE_WITH_TIMEOUT(elementText(b, "welcome"), QStringLiteral("欢迎, demo"), kWaitMs);
    // The page's greeting shows that the site accepted the login; the request log shows that it
    // came as a POST with the right field names.
    const QJsonObject f = fieldsOf(requests(fake), "main", "POST", "/post");
    EXPECT_EQ(f.value("u").toString(), "demo");
    EXPECT_EQ(f.value("p").toString(), "demo");
    // Unlike the get login, this one stays in the tab.
    EXPECT_TRUE(services.opened.isEmpty());
    EXPECT_EQ(services.procedures.value(0).first, "Inc_Log_WebTabClickTimes");
    workArea.grab().save(artifactDir() + "/panel_post.png");
}

TEST_F(WebPages, InPageLoginFillsTheFormAndClicksItsButton)
{
    // The first variant names the button to press, the second leaves it out. Both must end with
    // the same button being clicked, which the last check of the loop sees from the request.
    struct Case
    {
        const char *fields;
    } cases[] = {{"user=[%LoginName%],pwd=[%Password%],QJMURO_SUBMIT_BTN=btnLogin"},
                 {"user=[%LoginName%],pwd=[%MD5_Password%]"}};
    for (const Case &c : cases) {
        // Empties the site's log. Without this the second round would find the first round's POST,
        // since fieldsOf returns the earliest match.
        requests(fake);
        logins.clear();
        const int tab = addPanel("OA", 2, "/login", QString::fromUtf8(c.fields));
        TWebBrowserWithUI *b = openTab(tab);
        ASSERT_TRUE(waitLogin(tab)) << c.fields;
        EXPECT_TRUE(logins.last().second);
        QTRY_COMPARE_WITH_TIMEOUT(elementText(b, "welcome"), QStringLiteral("欢迎, demo"), kWaitMs);
        const QJsonObject f = fieldsOf(requests(fake), "main", "POST", "/login");
        EXPECT_EQ(f.value("user").toString(), "demo") << c.fields;
        // Plain text in the first round and a digest in the second, so only its presence is
        // checked for both.
        EXPECT_FALSE(f.value("pwd").toString().isEmpty());
        // A browser sends a submit button's name and value only when that button is used, so this
        // field proves a click rather than a bare submit of the form.
        EXPECT_EQ(f.value("btnLogin").toString(), "登录");
    }
    workArea.grab().save(artifactDir() + "/panel_inpage.png");
}

// The panel's address is on the main site and redirects to a second one. Both run on the same host
// and differ in the port alone, which is enough to make another origin.
TEST_F(WebPages, APageOfAnotherOriginGetsNothing)
{
    const int tab = addPanel("OA", 2, "/redirect", "user=[%LoginName%],pwd=[%Password%]");
    TWebBrowserWithUI *b = openTab(tab);
    ASSERT_TRUE(waitLogin(tab));
    // The login is still reported as done, but as not filled, so whoever waits for it is not left
    // hanging.
    EXPECT_FALSE(logins.last().second);
    // The other site's login page shows, untouched, and was never posted to.
    QTRY_VERIFY_WITH_TIMEOUT(b->url().port() == fake.otherPort, kWaitMs);
    bool done = false;
    QString value;
    // Reads the input from inside the page: a name filled in but not sent would not show up in the
    // request log.
    b->RunWithArguments("return document.getElementById('user').value;", {}, [&](const QVariant &v) {
        value = v.toString();
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    EXPECT_TRUE(value.isEmpty());
    const QJsonArray reqs = requests(fake);
    // Checked first so that the missing POST below means something: the other site did serve its
    // login page and did log requests.
    EXPECT_FALSE(fieldsOf(reqs, "other", "GET", "/login").isEmpty());
    EXPECT_TRUE(fieldsOf(reqs, "other", "POST", "/login").isEmpty());
}

// Opens a panel with placeholders in its fields but no stored account, which makes the area ask
// for one before it can log in.
TEST_F(WebPages, AnAccountIsAskedForWhenThePanelHasNone)
{
    TWebPanel p;
    p.ID = "300";
    p.Name = "办公";
    p.NavigateType = 1;
    p.URL = fake.base() + "/post";
    p.PostFields = "u=[%LoginName%],p=[%Password%]";
    p.Show = true;
    area.Panels().push_back(p);
    area.CreateWebPanels();
    // Stands in for the dialog that would ask the user. The returned account carries the panel's
    // ID, 300.
    area.AskNewAccount = [](const TWebPanel &) { return TWebTabAcount{300, "T", "demo", "demo", ""}; };
    // Goes through the panel rather than straight to the tab, as this is the way that includes the
    // asking.
    area.OpenWebPanel(0);
    ASSERT_TRUE(waitLogin(0));
    QTRY_COMPARE_WITH_TIMEOUT(elementText(area.Tabs()[0].Page->Browser(), "welcome"), QStringLiteral("欢迎, demo"),
                              kWaitMs);
    // The new account went to the file (its password only as a store text) and to the server.
    ASSERT_EQ(services.file.size(), 1u);
    ASSERT_EQ(services.file[0].Accounts.size(), 1u);
    EXPECT_NE(services.file[0].Accounts[0].Password, "demo");
    // The account travels as ID, login name, password, title and extra, each ended by a line feed,
    // and a carriage return closes the record. The extra text is empty here, hence the two line
    // feeds in a row after "T".
    bool sent = false;
    for (const auto &proc : services.procedures)
        sent = sent || (proc.first == "SetWebTabAcounts" && proc.second == "300\ndemo\ndemo\nT\n\n\r");
    EXPECT_TRUE(sent);
}

TEST_F(WebPages, NewWindowsBecomeTabsAndClosingFollowsTheRules)
{
    MultiWebPane pane(services);
    pane.resize(720, 480);
    pane.show();
    TWebBrowserWithUI *b = pane.OpenMultiWebTab(QUrl(fake.base() + "/links"), -1);
    ASSERT_TRUE(b);
    // The link must exist and loading must be over before its place is measured, or the layout
    // could still move under the click.
    QTRY_VERIFY_WITH_TIMEOUT(!elementText(b, "newwin").isEmpty() && !b->IsLoading(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(pane.TabText(0).startsWith("链接页面"), kWaitMs);
    // A real click on the link that asks for a new window.
    bool done = false;
    QPoint at;
    // Gives the middle of the link in page coordinates, which serve as widget coordinates below
    // because the page is neither zoomed nor scrolled.
    b->RunWithArguments("var r=document.getElementById('newwin').getBoundingClientRect();"
                        "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];",
                        {}, [&](const QVariant &v) {
                            const QVariantList l = v.toList();
                            at = QPoint(l.value(0).toInt(), l.value(1).toInt());
                            done = true;
                        });
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    // The engine's view takes its input through an inner widget that it names as its focus proxy;
    // a click sent to the view itself would not reach the page.
    QWidget *target = b->View()->focusProxy() ? b->View()->focusProxy() : b->View();
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    QTRY_COMPARE_WITH_TIMEOUT(pane.PageCount(), 2, kWaitMs);
    // The tab opened by the page also becomes the active one.
    EXPECT_EQ(pane.ActiveIndex(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(elementText(pane.Browser(1), "target"), QStringLiteral("目标页面"), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(pane.TabText(1).startsWith("目标页面"), kWaitMs);
    pane.grab().save(artifactDir() + "/multiweb_two_tabs.png");

    // Typed addresses are remembered for the address box.
    pane.AddressBox()->setEditText(fake.base() + "/target");
    pane.spbGoClick();
    EXPECT_EQ(services.addressLists["typed"].value(0), fake.base() + "/target");
    pane.spbAddToNAClick();
    // The favourite is waited for rather than checked at once, because the page loads and saves in
    // its own time.
    QTRY_VERIFY_WITH_TIMEOUT(!services.addressLists["favourites"].isEmpty(), kWaitMs);

    // A page that closes its own window loses its tab.
    TWebBrowserWithUI *third = pane.OpenMultiWebTab(QUrl(fake.base() + "/links"), -1);
    ASSERT_TRUE(third);
    QTRY_VERIFY_WITH_TIMEOUT(!elementText(third, "close").isEmpty() && !third->IsLoading(), kWaitMs);
    ASSERT_EQ(pane.PageCount(), 3);
    // Has to be reset: with the flag still set from the first link, the wait would end at once and
    // the click would use the old coordinates.
    done = false;
    third->RunWithArguments("var r=document.getElementById('close').getBoundingClientRect();"
                            "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];",
                            {}, [&](const QVariant &v) {
                                const QVariantList l = v.toList();
                                at = QPoint(l.value(0).toInt(), l.value(1).toInt());
                                done = true;
                            });
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    QWidget *closeTarget = third->View()->focusProxy() ? third->View()->focusProxy() : third->View();
    // A real click again, so that the page's own script asks for the closing and the pane has to
    // react to it.
    QTest::mouseClick(closeTarget, Qt::LeftButton, {}, at);
    QTRY_COMPARE_WITH_TIMEOUT(pane.PageCount(), 2, kWaitMs);

    // Closing: the second tab goes, the last one stays blank.
    pane.spbWebCloseClick();
    QTRY_COMPARE_WITH_TIMEOUT(pane.PageCount(), 1, 5000);
    // With one page left, closing blanks it and keeps the tab, so the pane does not run out of
    // pages.
    pane.spbWebCloseClick();
    EXPECT_EQ(pane.PageCount(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(pane.IsBlank(0), 5000);
}

TEST_F(WebPages, AdvertisementLinksOpenOnTheDesktopAndTheStripKeepsItsPage)
{
    AdvertisementStrip strip(services);
    strip.resize(400, 80);
    strip.show();
    // The spy is created before the advertisement is sent, so the signal cannot slip by between
    // the two.
    QSignalSpy shown(&strip, &AdvertisementStrip::shown);
    strip.OnReceivedAdversement(true, fake.base() + "/get?u=[%loginname%]&b=[%BranchID%]", 40);
    ASSERT_TRUE(shown.wait(kWaitMs));
    // The placeholders are replaced from the services' login name and branch, and "[%loginname%]"
    // works in lower case too.
    EXPECT_EQ(strip.Address().query(), "u=demo&b=7");
    // The strip is two pixels higher than the height that was sent: 40 gives 42.
    EXPECT_EQ(strip.height(), 42);
    EXPECT_EQ(services.chatAdRefreshes, 1);
    const QUrl page = strip.Browser()->url();
    // Plays a link on the page: the script tries to leave, and the strip must pass the address to
    // the desktop browser and stay where it is.
    strip.Browser()->RunWithArguments("location.href = args[0];", QJsonArray{fake.base() + "/target"});
    QTRY_COMPARE_WITH_TIMEOUT(services.opened.size(), 1, kWaitMs);
    EXPECT_EQ(services.opened[0].path(), "/target");
    EXPECT_EQ(strip.Browser()->url(), page);
    strip.OnReceivedAdversement(false, QString(), 0);
    // Switching the advertisement off folds the strip away completely.
    EXPECT_EQ(strip.height(), 0);
}

TEST_F(WebPages, MailPanelLogsInHiddenAndTheStoragePanelStartsItsProgram)
{
    // The three slots take the user, the domain and the password in this order. The address points
    // to the local site's get page, which greets the account like a real mail login would.
    services.mailTemplate = fake.base() + "/get?u=%s&d=%s&p=%s";
    TWebPanel mail;
    mail.ID = "1";
    mail.Name = "企业邮箱";
    mail.URL = fake.base() + "/get";
    mail.MustShow = true;
    mail.UserIMLoginName = mail.UserIMPassword = true;
    TWebPanel storage;
    storage.ID = "2";
    storage.Name = "网络存储";
    storage.URL = "NetStorage\\NetStorage";
    storage.Show = true;
    area.Panels() = {mail, storage};
    QStringList started;
    // Takes the place of starting a real program, and returns true to report that it started.
    area.StartStorageProgram = [&](const QString &file) {
        started << file;
        return true;
    };
    area.CreateWebPanels();
    ASSERT_TRUE(area.MailBrowser());
    // The mail page is never opened by the test: CreateWebPanels alone must have logged it in.
    QTRY_COMPARE_WITH_TIMEOUT(elementText(area.MailBrowser(), "welcome"), QStringLiteral("欢迎, demo"), kWaitMs);
    // The domain comes from the services, not from the panel, and shows that the template's middle
    // slot was filled.
    EXPECT_EQ(fieldsOf(requests(fake), "main", "GET", "/get").value("d").toString(), "corp.example");
    // The mail panel is tab 0, so the storage panel is tab 1.
    openTab(1);
    ASSERT_TRUE(waitLogin(1));
    // The panel's address goes to the hook as it stands, backslash included, and the login counts
    // as done without any page being loaded.
    EXPECT_EQ(started, QStringList{"NetStorage\\NetStorage"});
}

TEST_F(WebPages, APanelPageAskingForANewWindowOpensItInThePane)
{
    // Builds the whole web area, panels and pane together, because the link between them is what
    // is tested. The fixture's own area stays idle here, and a second key file keeps the two
    // apart.
    WebArea web(services, notices, std::make_shared<zam::settings::FilePasswordStore>(keyDir.filePath("w.key")));
    web.Pane()->resize(640, 420);
    web.Pane()->show();
    int shown = 0;
    // Counts how often the area asks for the pane to be brought forward.
    web.ShowPane = [&] { ++shown; };
    TWebPanel p;
    p.ID = "1";
    p.Name = "链接";
    p.NavigateType = 2;
    p.URL = fake.base() + "/links";
    p.Show = true;
    web.Panels().Panels() = {p};
    web.Panels().CreateWebPanels();
    // The fixture's tab widget follows only its own area, so this page needs a visible window of
    // its own to lay out and take the click.
    QWidget host;
    QVBoxLayout layout(&host);
    layout.addWidget(web.Panels().Tabs()[0].Page);
    host.resize(640, 420);
    host.show();
    // The panel has neither an account nor placeholders, so -1 is passed instead of an account's
    // index.
    web.Panels().OpenWebTab(0, -1);
    TWebBrowserWithUI *b = web.Panels().Tabs()[0].Page->Browser();
    QTRY_VERIFY_WITH_TIMEOUT(!elementText(b, "newwin").isEmpty() && !b->IsLoading(), kWaitMs);
    bool done = false;
    QPoint at;
    b->RunWithArguments("var r=document.getElementById('newwin').getBoundingClientRect();"
                        "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];",
                        {}, [&](const QVariant &v) {
                            const QVariantList l = v.toList();
                            at = QPoint(l.value(0).toInt(), l.value(1).toInt());
                            done = true;
                        });
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    QTest::mouseClick(b->View()->focusProxy() ? b->View()->focusProxy() : b->View(), Qt::LeftButton, {}, at);
    QTRY_COMPARE_WITH_TIMEOUT(web.Pane()->PageCount(), 1, kWaitMs);
    // One new window brings the pane forward once, not once for each step of its loading.
    EXPECT_EQ(shown, 1);
    QTRY_COMPARE_WITH_TIMEOUT(elementText(web.Pane()->Browser(0), "target"), QStringLiteral("目标页面"), kWaitMs);
}
