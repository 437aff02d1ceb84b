// The web view host on Qt WebEngine, offscreen: our own pages run no scripts of their own, elements are found and
// changed by id with the values passed as data, a hostile text stays text, navigations can be cancelled, command
// links work only in our pages, and links leave the program only as http, https or mailto.
#include "LoopbackHttpServer.h"
#include "controls_common/ControlsTestUtil.h"

#include "common/TestUtil.h"
#include "controls/skin/ZamtrelSkinForm.h"
#include "controls/web/LinkOpener.h"
#include "controls/web/SpareOwnPage.h"
#include "controls/web/WebBrowserWithUI.h"
#include "controls/web/WebEngineProcesses.h"
#include "controls/web/ZamtrelUrlScheme.h"
#include "controls_common/OpenedLinks.h"

#include "base/Paths.h"

#include <QCoreApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace zam;

namespace {

// Before the application exists: the engine runs without its sandbox here, and learns our scheme.
const bool kEngineReady = [] {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    RegisterZamtrelUrlScheme();
    // The processes as the program has them.
    ConfigureWebEngineProcesses();
    return true;
}();

constexpr int kLoadMs = 30000;

class WebView : public ::testing::Test
{
protected:
    TWebBrowserWithUI view;
    int loads = 0;
    QList<QString> commands;
    QList<QUrl> refused;
    OpenedLinks opened;

    WebView()
    {
        EXPECT_TRUE(kEngineReady);
        view.resize(480, 320);
        QObject::connect(&view, &TWebBrowserWithUI::documentComplete, [this](bool) { ++loads; });
        view.OnCommand = [this](QObject *, const QString &c) { commands << c; };
        view.OnLinkRefused = [this](QObject *, const QUrl &u) { refused << u; };
        view.show();
    }

    bool loadOwn(const QString &html)
    {
        const int before = loads;
        view.LoadOwnHtml(html);
        return zamtest::waitFor([&] { return loads > before; }, kLoadMs);
    }
    bool navigate(const QUrl &url)
    {
        const int before = loads;
        return view.Navigate(url) && zamtest::waitFor([&] { return loads > before; }, kLoadMs);
    }
    // Runs a function body in our world and waits for its result.
    QVariant eval(const QString &body, const QJsonArray &args = {})
    {
        QVariant result;
        bool done = false;
        view.RunWithArguments(body, args, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(zamtest::waitFor([&] { return done; }, kLoadMs)) << body.toStdString();
        return result;
    }
    QVariant text(const QString &id)
    {
        QVariant result;
        bool done = false;
        view.GetElementText(id, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(zamtest::waitFor([&] { return done; }, kLoadMs));
        return result;
    }
    bool exists(const QString &id)
    {
        bool result = false, done = false;
        view.ElementExists(id, [&](bool v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(zamtest::waitFor([&] { return done; }, kLoadMs));
        return result;
    }
    void clickById(const QString &id) { eval("document.getElementById(args[0]).click(); return true;", {id}); }
    // A click as a user makes it, with the mouse on the element: links to other programs open only so.
    void userClick(const QString &id)
    {
        const QVariantList r = eval("var b = document.getElementById(args[0]).getBoundingClientRect();"
                                    "return [Math.round(b.left + b.width / 2), Math.round(b.top + b.height / 2)];",
                                    {id})
                                   .toList();
        ASSERT_EQ(r.size(), 2);
        QWidget *target = view.View()->focusProxy() ? view.View()->focusProxy() : view.View();
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(r[0].toInt(), r[1].toInt()));
    }
};

const char *kOwnPage = R"(<html><head><title>own</title></head><body>
<div id="greeting">你好</div>
<a id="cmd" href="zamtrel:SendFile%20abc">send</a>
<a id="web" href="http://127.0.0.1:9/page?q=1">web</a>
<a id="mail" href="mailto:zhang@example.com">mail</a>
<a id="js" href="javascript:document.title='hijacked'">js</a>
<a id="file" href="file:///etc/passwd">file</a>
<script>document.title = 'page script ran';</script>
</body></html>)";

} // namespace

TEST_F(WebView, OwnPageRunsNoScriptOfItsOwnAndElementsChangeById)
{
    ASSERT_TRUE(loadOwn(kOwnPage));
    EXPECT_TRUE(view.IsOwnPage());
    EXPECT_EQ(view.title(), "own"); // the page's script did not run
    EXPECT_TRUE(exists("greeting"));
    EXPECT_FALSE(exists("nowhere"));
    EXPECT_EQ(text("greeting").toString(), QString::fromUtf8("你好"));
    EXPECT_FALSE(text("nowhere").isValid());

    view.SetElementText("greeting", QString::fromUtf8("再见"));
    EXPECT_EQ(text("greeting").toString(), QString::fromUtf8("再见"));
    EXPECT_TRUE(view.SetElementAttribute("greeting", "class", "big"));
    EXPECT_FALSE(view.SetElementAttribute("greeting", "onClick", "alert(1)"));
    EXPECT_FALSE(view.SetElementAttribute("greeting", " onmouseover", "alert(1)"));
    QVariant cls;
    bool done = false;
    view.GetElementAttribute("greeting", "class", [&](const QVariant &v) {
        cls = v;
        done = true;
    });
    ASSERT_TRUE(zamtest::waitFor([&] { return done; }, kLoadMs));
    EXPECT_EQ(cls.toString(), "big");
    EXPECT_FALSE(eval("return document.getElementById('greeting').hasAttribute('onclick');").toBool());

    // Ids and values that would end a script literal are data all the same.
    const QString oddId = QString::fromUtf8("a'b\"c\\</script>\u2028");
    view.SetElementHtml("greeting", "<span id=\"placeholder\"></span>");
    eval("document.getElementById('placeholder').id = args[0]; return true;", {oddId});
    EXPECT_TRUE(exists(oddId));
    view.SetElementText(oddId, "odd");
    EXPECT_EQ(text(oddId).toString(), "odd");
    view.SetElementVisible("greeting", false);
    EXPECT_EQ(eval("return document.getElementById('greeting').style.display;").toString(), "none");
}

TEST_F(WebView, HostileTextStaysText)
{
    ASSERT_TRUE(loadOwn("<html><body><div id=\"msg\"></div></body></html>"));
    const QString hostile = "<img src=x onerror=\"document.title='pwned'\"><script>document.title='pwned'</script>"
                            "\"); document.title='pwned'; (\"";
    QStringList titles;
    // The connection ends with this test's list: the view lives on until the fixture goes and may still change its
    // title (a write into a freed list corrupted the heap).
    QObject listening;
    QObject::connect(view.View(), &QWebEngineView::titleChanged, &listening, [&](const QString &t) { titles << t; });
    view.SetElementText("msg", hostile);
    EXPECT_EQ(text("msg").toString(), hostile);
    EXPECT_EQ(eval("return document.querySelectorAll('#msg *').length;").toInt(), 0);
    // A title set after the text comes through the same page: once it shows, no title was set before it.
    eval("document.title = 'after'; return 0;");
    ASSERT_TRUE(zamtest::waitFor([&] { return view.title() == "after"; }, kLoadMs));
    EXPECT_FALSE(titles.contains("pwned")) << titles.join(',').toStdString();
    // Through the plain IHtmlView door the helpers also pass text as data.
    IHtmlView &html = view;
    html.runJavaScript("document.getElementById('msg').setAttribute('data-x', '1');");
    EXPECT_EQ(eval("return document.getElementById('msg').getAttribute('data-x');").toString(), "1");
}

TEST_F(WebView, OwnPageLinksNeverLeaveThePage)
{
    ASSERT_TRUE(loadOwn(kOwnPage));
    const QUrl page = view.url();

    clickById("cmd");
    ASSERT_TRUE(zamtest::waitFor([&] { return !commands.isEmpty(); }, kLoadMs));
    EXPECT_EQ(commands, QList<QString>({"SendFile abc"}));

    userClick("web");
    ASSERT_TRUE(zamtest::waitFor([&] { return opened.urls.size() == 1; }, kLoadMs));
    userClick("mail");
    ASSERT_TRUE(zamtest::waitFor([&] { return opened.urls.size() == 2; }, kLoadMs));
    EXPECT_EQ(opened.urls[0], QUrl("http://127.0.0.1:9/page?q=1"));
    EXPECT_EQ(opened.urls[1].scheme(), "mailto");

    userClick("file");
    ASSERT_TRUE(zamtest::waitFor([&] { return !refused.isEmpty(); }, kLoadMs));
    userClick("js");
    // The command link clicked after it shows the page handled the script link before.
    clickById("cmd");
    ASSERT_TRUE(zamtest::waitFor([&] { return commands.size() == 2; }, kLoadMs));
    EXPECT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(view.url(), page);
    EXPECT_TRUE(view.IsOwnPage());
    EXPECT_EQ(view.title(), "own");
}

TEST_F(WebView, OutsidePageRunsItsScriptsButNeverReachesOurCommands)
{
    LoopbackHttpServer server;
    server.setPage("/outside.html", R"(<html><head><title>outside</title></head><body>
<a id="cmd" href="zamtrel:DeleteAll">x</a>
<iframe id="frame" src="/frame.html"></iframe>
<script>
document.title = 'outside script ran';
setTimeout(function () { location.href = 'zamtrel:Automatic'; }, 50);
</script></body></html>)");
    server.setPage("/frame.html",
                   R"(<html><body><script>top.location.href = 'zamtrel:FromFrame';</script></body></html>)");
    ASSERT_TRUE(navigate(server.url("/outside.html")));
    EXPECT_FALSE(view.IsOwnPage());
    EXPECT_TRUE(zamtest::waitFor([&] { return view.title() == "outside script ran"; }, kLoadMs));
    clickById("cmd");
    const auto refusedCommands = [&] {
        QStringList out;
        for (const QUrl &u : refused)
            out << ZamtrelCommand(u);
        return out;
    };
    ASSERT_TRUE(zamtest::waitFor(
        [&] { return refusedCommands().contains("DeleteAll") && refusedCommands().contains("Automatic"); }, kLoadMs));
    EXPECT_EQ(view.url(), server.url("/outside.html"));
    // Then our own page in the same view, and its command link: the one command that arrives is that one.
    ASSERT_TRUE(loadOwn(kOwnPage));
    // The outside page's frame can end its load after the own page was asked for: click only on the own page.
    ASSERT_TRUE(zamtest::waitFor([&] { return view.title() == "own"; }, kLoadMs));
    clickById("cmd");
    ASSERT_TRUE(zamtest::waitFor([&] { return !commands.isEmpty(); }, kLoadMs));
    EXPECT_EQ(commands, QList<QString>({"SendFile abc"}));
}

TEST_F(WebView, NavigationCanBeCancelled)
{
    LoopbackHttpServer server;
    server.setPage("/a.html",
                   "<html><head><title>a</title></head><body><a id=\"next\" href=\"/b.html\">b</a></body></html>");
    server.setPage("/b.html", "<html><head><title>b</title></head><body>b</body></html>");
    QList<QUrl> asked;
    bool cancel = false;
    view.OnBeforeNavigate2 = [&](QObject *sender, const QUrl &url, bool &Cancel) {
        EXPECT_EQ(sender, &view);
        asked << url;
        Cancel = cancel;
    };
    ASSERT_TRUE(navigate(server.url("/a.html")));
    EXPECT_EQ(asked, QList<QUrl>({server.url("/a.html")}));

    cancel = true;
    clickById("next");
    ASSERT_TRUE(zamtest::waitFor([&] { return asked.size() == 2; }, kLoadMs));
    EXPECT_EQ(view.url(), server.url("/a.html"));
    // Cancelling our own call to Navigate works the same way.
    view.Navigate(server.url("/b.html"));
    ASSERT_TRUE(zamtest::waitFor([&] { return asked.size() == 3; }, kLoadMs));
    EXPECT_EQ(view.title(), "a");

    // The navigation let through loads b once: the two cancelled ones before it fetched and showed nothing.
    cancel = false;
    clickById("next");
    ASSERT_TRUE(zamtest::waitFor([&] { return view.title() == "b"; }, kLoadMs));
    EXPECT_EQ(server.requested().count("/b.html"), 1) << server.requested().join(',').toStdString();
}

TEST_F(WebView, NavigateOpensOnlyWebPages)
{
    for (const char *bad : {"file:///etc/passwd", "zamtrel:Open", "javascript:alert(1)", "ftp://127.0.0.1/"})
        EXPECT_FALSE(view.Navigate(QUrl(bad))) << bad;
    EXPECT_EQ(refused.size(), 4);
}

TEST_F(WebView, SettingsForMenuScrollBarsBorderAndDrops)
{
    TEnhancedWebBrowserUI ui;
    EXPECT_TRUE(ui.EnableContextMenu);
    EXPECT_EQ(view.View()->contextMenuPolicy(), Qt::DefaultContextMenu);
    ui.EnableContextMenu = false;
    ui.EnableScrollBars = false;
    ui.Enable3DBorder = false;
    ui.EnableDrops = false;
    view.SetUISettings(ui);
    EXPECT_EQ(view.View()->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(view.WebPage()->settings()->testAttribute(QWebEngineSettings::ShowScrollBars));
    EXPECT_EQ(view.frameShape(), QFrame::NoFrame);
    EXPECT_FALSE(view.View()->acceptDrops());
    ASSERT_TRUE(loadOwn("<html><body><div style=\"height:5000px;width:5000px\">tall</div></body></html>"));
    // Without scroll bars the page's client area is the whole view.
    EXPECT_EQ(eval("return window.innerWidth - document.documentElement.clientWidth;").toInt(), 0);
}

TEST_F(WebView, RendersInBothSkins)
{
    paths::setAssetRoot(controlstest::assetsDir());
    for (const char *skin : {"Vista", "Graphite"}) {
        TZamtrelSkinForm form;
        form.SetSkin(skin);
        form.setWindowTitle(QString::fromUtf8("网页视图"));
        auto *layout = new QVBoxLayout(&form);
        auto *web = new TWebBrowserWithUI(&form);
        layout->addWidget(web);
        form.resize(420, 260);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        bool loaded = false;
        QObject::connect(web, &TWebBrowserWithUI::documentComplete, [&](bool) { loaded = true; });
        web->LoadOwnHtml(QString::fromUtf8("<html><body style=\"font-family:sans-serif;background:#fff\">"
                                           "<p><b>张三</b> 10:01</p><p>你好！<img src=\"Faces/0.gif\"></p>"
                                           "<p><a href=\"zamtrel:Open\">打开文件</a></p></body></html>"));
        ASSERT_TRUE(zamtest::waitFor([&] { return loaded; }, kLoadMs));
        QTest::qWait(500); // the first frame reaches the widget after the load
        controlstest::saveShapedRender(form, QStringLiteral("web-%1").arg(QString::fromLatin1(skin).toLower()));
    }
}

// Views of our own pages only (the chat views) share one renderer; a page of an outside site never joins it, and such
// a view opens none.
TEST_F(WebView, OwnPageViewsShareOneRendererAndOutsidePagesKeepTheirOwn)
{
    const auto loaded = [](TWebBrowserWithUI &b, const std::function<void()> &load) {
        bool done = false;
        QObject::connect(&b, &TWebBrowserWithUI::documentComplete, [&](bool) { done = true; });
        load();
        return zamtest::waitFor([&] { return done && b.WebPage()->renderProcessPid() > 0; }, kLoadMs);
    };
    TWebBrowserWithUI first(nullptr, TWebBrowserWithUI::TPages::OwnOnly), second(nullptr, TWebBrowserWithUI::TPages::OwnOnly);
    for (TWebBrowserWithUI *b : {&first, &second}) {
        b->resize(300, 200);
        b->show();
        ASSERT_TRUE(loaded(*b, [&] { b->LoadOwnHtml(kOwnPage); }));
    }
    EXPECT_EQ(first.WebPage()->renderProcessPid(), second.WebPage()->renderProcessPid());

    LoopbackHttpServer server;
    server.setPage("/outside.html", "<html><body><p>outside</p></body></html>");
    ASSERT_TRUE(navigate(server.url("/outside.html")));
    ASSERT_TRUE(zamtest::waitFor([&] { return view.WebPage()->renderProcessPid() > 0; }, kLoadMs));
    EXPECT_NE(view.WebPage()->renderProcessPid(), first.WebPage()->renderProcessPid());
    EXPECT_FALSE(first.Navigate(server.url("/outside.html")));
    EXPECT_FALSE(first.NavigatePost(server.url("/outside.html"), "a=1"));
    EXPECT_TRUE(first.IsOwnPage());
}

// A page of our own pages' profile written aside goes to the next view of our own pages: the view has the document at
// once (its load is reported, after the caller has connected), the page still runs no script of its own, its
// command links count, and another spare follows. A view of any pages never takes it, and another HTML is loaded in
// the taken page as usual.
TEST_F(WebView, AViewOfOwnPagesTakesTheSparePageWrittenAsideAndAnotherFollows)
{
    struct StopKeeping
    {
        ~StopKeeping() { TSpareOwnPage::Keep({}, 0); }
    } stop;
    TSpareOwnPage::Keep(kOwnPage, 0);
    ASSERT_TRUE(zamtest::waitFor([] { return TSpareOwnPage::IsReady(); }, kLoadMs));
    TWebBrowserWithUI any;
    EXPECT_TRUE(TSpareOwnPage::IsReady()) << "a view of any pages took the spare";

    const auto run = [](TWebBrowserWithUI &b, const QString &body, const QJsonArray &args = {}) {
        QVariant result;
        bool done = false;
        b.RunWithArguments(body, args, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(zamtest::waitFor([&] { return done; }, kLoadMs));
        return result;
    };
    TWebBrowserWithUI chat(nullptr, TWebBrowserWithUI::TPages::OwnOnly);
    EXPECT_FALSE(TSpareOwnPage::IsReady());
    int complete = 0;
    QList<QString> chatCommands;
    QObject::connect(&chat, &TWebBrowserWithUI::documentComplete, [&](bool ok) { complete += ok ? 1 : 100; });
    chat.OnCommand = [&](QObject *, const QString &c) { chatCommands << c; };
    chat.resize(300, 200);
    chat.show();
    chat.LoadOwnHtml(kOwnPage);
    EXPECT_EQ(complete, 0) << "reported before the caller could hear it";
    ASSERT_TRUE(zamtest::waitFor([&] { return complete > 0; }, kLoadMs));
    EXPECT_EQ(complete, 1);
    EXPECT_TRUE(chat.IsOwnPage());
    EXPECT_EQ(chat.title(), "own") << "the page's script ran";
    EXPECT_EQ(run(chat, "return document.getElementById('greeting').textContent;").toString(),
              QString::fromUtf8("你好"));
    EXPECT_FALSE(run(chat, "return document.scripts.length > 0 && document.title !== 'own';").toBool());
    run(chat, "document.getElementById('cmd').click(); return true;");
    ASSERT_TRUE(zamtest::waitFor([&] { return !chatCommands.isEmpty(); }, kLoadMs));
    EXPECT_EQ(chatCommands, QList<QString>({"SendFile abc"}));
    EXPECT_TRUE(chat.url().isLocalFile() || chat.url().scheme() == "data") << chat.url().toString().toStdString();

    // The next view finds another spare, in the same renderer, and loads the HTML it asks for into it.
    ASSERT_TRUE(zamtest::waitFor([] { return TSpareOwnPage::IsReady(); }, kLoadMs));
    TWebBrowserWithUI other(nullptr, TWebBrowserWithUI::TPages::OwnOnly);
    EXPECT_FALSE(TSpareOwnPage::IsReady());
    EXPECT_EQ(other.WebPage()->renderProcessPid(), chat.WebPage()->renderProcessPid());
    bool otherComplete = false;
    QObject::connect(&other, &TWebBrowserWithUI::documentComplete, [&](bool) { otherComplete = true; });
    other.show();
    other.LoadOwnHtml("<html><body><div id=\"other\">另一页</div><script>document.title='ran'</script></body></html>");
    ASSERT_TRUE(zamtest::waitFor([&] { return otherComplete; }, kLoadMs));
    EXPECT_EQ(run(other, "return document.getElementById('other') ? document.getElementById('other').textContent : "
                         "document.body.innerHTML;")
                  .toString(),
              QString::fromUtf8("另一页"));
    EXPECT_NE(other.title(), "ran");

    TSpareOwnPage::Keep({}, 0);
    EXPECT_FALSE(TSpareOwnPage::IsReady());
}
