// The chat view on the real web view host, offscreen: operations given before the page is ready run in order once
// it is, hostile message text stays text in the page, file links clicked with the mouse open the path they were
// written with, and renders go to ${build}/artifacts/chatwin.
#include "WebEngineSetup.h"
#include "app/chat/ChatFaces.h"
#include "app/chat/ChatView.h"
#include "app/chat/FileMissionHtml.h"
#include "app/chat/FileMissions.h"
#include "app/chat/MessageBlocks.h"
#include "common/TestUtil.h"
#include "controls/web/WebBrowserWithUI.h"
#include "controls/web/ZamtrelUrlScheme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace zam;
using namespace zam::app;

namespace {

using chatwintest::artifactDir;
using chatwintest::kEngineReady;

// Runs a script in the page and waits for its answer, which comes back through a callback. The
// body is the inside of a function: it must use return, and it reads the given values as args[0],
// args[1]. After 30 seconds without an answer the failure is recorded and an invalid QVariant
// returned, which converts to 0, false or an empty string. A fatal assertion is not possible here,
// as it needs a function returning void.
QVariant eval(TWebBrowserWithUI &view, const QString &body, const QJsonArray &args = {})
{
    QVariant result;
    bool done = false;
    view.RunWithArguments(body, args, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    EXPECT_TRUE(zamtest::waitFor([&] { return done; }, 30000)) << body.toStdString();
    return result;
}

} // namespace

TEST(ChatPageRender, QueuedBlocksArriveInOrderAndStayText)
{
    ASSERT_TRUE(kEngineReady);
    TWebBrowserWithUI browser;
    browser.resize(520, 360);
    browser.show();
    TChatView view(browser);
    bool loaded = false;
    // Connected before the page is loaded so that the signal cannot be missed. PageReady is what
    // lets the view hand over the operations it has queued.
    QObject::connect(&browser, &TWebBrowserWithUI::documentComplete, [&](bool) {
        loaded = true;
        view.PageReady();
    });

    // Everything below is given before the page exists.
    view.SetBodyStyle(ChatBodyStyle(QColor(0xCD, 0xCD, 0xCD), {}));
    TMessageBlockContext ctx;
    ctx.OwnLogin = QStringLiteral("me");
    ctx.ContactLogin = QStringLiteral("li");
    ctx.AllowUrl = true;
    ctx.Now = QDateTime::currentDateTime();
    // The third message is hostile in name, font and body at once. Its script and its error
    // handler would both set the page title to "owned", which makes a run of either visible from
    // outside.
    const struct
    {
        QString login, name, font, body;
    } messages[] = {
        {"li", "李四", "\"宋体\", 10, [], [clBlack]", "你好，看看这个 http://example.com/a?b=1"},
        {"me", "我", "\"黑体\", 12, [Bold], [$000000FF]", "收到 <b>不是粗体</b>"},
        {"li", "<img src=x onerror=alert(1)>", "\"x;background:url(http://evil/)\", 9, [Italic], [clBlue]",
         "<script>document.title='owned'</script><img src=x onerror=\"document.title='owned'\">"},
    };
    int n = 0;
    for (const auto &m : messages) {
        TMessageBlockInput in;
        in.SenderLogin = m.login;
        in.SenderName = m.name;
        in.FontText = m.font;
        in.Body = m.body;
        in.Time = ctx.Now;
        // The ids become m1, m2 and m3; the selector below finds the blocks by that first letter
        // and reads their order from the document.
        ctx.BlockId = QStringLiteral("m%1").arg(++n);
        view.AppendHtml(MessageBlockHtml(in, ctx));
    }
    view.AppendHtml(TeamShareHtml(QStringLiteral("王五"), QStringLiteral("<TeamShare>报告<i>.doc</TeamShare>"), false));
    EXPECT_FALSE(view.IsReady());

    browser.LoadOwnHtml(ChatPageHtml());
    ASSERT_TRUE(zamtest::waitFor([&] { return loaded; }, 30000));
    // The handler sets the flag and calls PageReady in the same call, so once the wait sees the
    // flag the queue must already be empty.
    EXPECT_EQ(view.PendingCount(), 0);

    EXPECT_EQ(
        eval(browser, "return Array.from(document.querySelectorAll('span[id^=m]')).map(e=>e.id).join(',');").toString(),
        QStringLiteral("m1,m2,m3"));
    // The inputs contain script, b, i and onerror as text, the i in the shared file's name. The
    // second message is bold and the third italic through CSS, so the count stays 0 even though
    // both styles are in use.
    EXPECT_EQ(eval(browser, "return document.querySelectorAll('script,b,i,[onerror]').length;").toInt(), 0);
    EXPECT_NE(browser.title(), QStringLiteral("owned"));
    EXPECT_TRUE(eval(browser, "return document.getElementById('m3').textContent;")
                    .toString()
                    .contains(QStringLiteral("<script>")));

    // The page is drawn in another process, so elements being in the document does not mean they
    // are on the screen yet; the pause lets the picture catch up.
    QTest::qWait(300);
    const QImage shot = browser.grab().toImage();
    EXPECT_TRUE(shot.save(artifactDir() + "/chat-view.png", "PNG"));
}

// The notices' links carry the path percent-encoded in our command scheme; a click hands the handler the path as it
// was, decoded exactly once: blanks, Chinese names, a literal "%20", reserved URL characters and underscores.
TEST(ChatPageRender, FileLinksOpenThePathTheyWereWrittenWith)
{
    ASSERT_TRUE(kEngineReady);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString names[] = {
        QStringLiteral("季度 报告 2024.txt"),
        QStringLiteral("中文 文件夹/说明书.doc"),
        QStringLiteral("100%20 完成.txt"),
        QStringLiteral("a+b&c=d#e?f;g.txt"),
        QStringLiteral("x_y_z/under_score.txt"),
        // A program: its link asks first and opens nothing on Cancel; its folder's link opens as any.
        QStringLiteral("安装 程序.EXE"),
    };
    // Absolute paths in the order of the names. The click loop relies on this order to find the
    // path that belongs to a link.
    QStringList paths;
    for (const QString &name : names)
        paths << dir.filePath(name);

    TWebBrowserWithUI browser;
    browser.resize(640, 480);
    browser.show();
    TChatView view(browser);
    QStringList opened;
    TFileMissionHooks hooks;
    // Records the path in place of opening it, so the test starts no program and can compare what
    // a click asked for.
    hooks.Open = [&](const QString &path) { opened << path; };
    QStringList asked;
    hooks.ConfirmProgram = [&](const QString &text) {
        asked << text;
        return false;
    };
    // The hooks move into this object but still refer to opened and asked, so both lists are
    // declared earlier and outlive it.
    TFileMissions files(view, QStringLiteral("lisi"), std::move(hooks));
    files.AddLinks(view.Links());
    // Commands from the page reach the handlers that AddLinks put into the view's table. A command
    // that no handler takes makes DispatchCommand return false and fails the test.
    browser.OnCommand = [&](QObject *, const QString &command) { EXPECT_TRUE(view.DispatchCommand(command)); };
    bool loaded = false;
    QObject::connect(&browser, &TWebBrowserWithUI::documentComplete, [&](bool) {
        loaded = true;
        view.PageReady();
    });
    view.SetBodyStyle(ChatBodyStyle(QColor(0xCD, 0xCD, 0xCD), {}));
    for (const QString &path : paths) {
        // The links open only files the window's missions wrote and that still exist.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Creates an empty file, which is enough for the link to find it. Two of the names lie in
        // subfolders, so the folder had to be made first or the open would fail.
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        files.NoteWritten(path);
        view.AppendHtml(filehtml::ReceivedNotice(QStringLiteral("李四"), path));
    }
    // Adds a second kind of picture but no link, so the number of links stays at two for each
    // received file.
    view.AppendHtml(filehtml::FailedNotice(QStringLiteral("季度 报告 2024.txt")));
    browser.LoadOwnHtml(ChatPageHtml());
    ASSERT_TRUE(zamtest::waitFor([&] { return loaded; }, 30000));

    // The notices' pictures come from the program's own files and are drawn.
    EXPECT_TRUE(zamtest::waitFor(
        [&] {
            // A picture that failed to load also counts as complete, so the natural width of 16 is
            // what proves it was decoded. The length check is needed because every() is true for
            // an empty list.
            return eval(browser, "return Array.from(document.images).every(i => i.complete && i.naturalWidth == 16)"
                                 " && document.images.length > 0;")
                .toBool();
        },
        30000));
    // Takes the last part of each address and drops repeats, keeping the order of first
    // appearance: the received notices come first, the failed one last.
    EXPECT_EQ(eval(browser, "return Array.from(document.images).map(i => i.src.split('/').pop())"
                            ".filter((v, k, a) => a.indexOf(v) == k).join(',');")
                  .toString(),
              QStringLiteral("File.gif,FileClose.gif"));

    // Each notice: the file's link, then its folder's.
    const int links = eval(browser, "return document.querySelectorAll('a').length;").toInt();
    ASSERT_EQ(links, 2 * int(paths.size()));
    // A web view passes input on to an inner widget, its focus proxy, and mouse events sent to the
    // outer view would not reach the page. The view itself is the fallback when there is no proxy.
    QWidget *target = browser.View()->focusProxy() ? browser.View()->focusProxy() : browser.View();
    for (int i = 0; i < links; ++i) {
        // Links come in pairs, so i / 2 picks the path, and an even i is the file while an odd one
        // is its folder. Links 10 and 11 both belong to paths.at(5), the program.
        const QString path = paths.at(i / 2);
        SCOPED_TRACE(path.toStdString());
        // The scrolling has to come before the measuring, because the rectangle is relative to the
        // visible part of the page and the click needs a point inside the window.
        const QVariantList r = eval(browser, QStringLiteral("var a=document.querySelectorAll('a')[%1];"
                                                            "a.scrollIntoView();var b=a.getBoundingClientRect();"
                                                            "return [Math.round(b.left+b.width/2),"
                                                            "Math.round(b.top+b.height/2)];")
                                                 .arg(i))
                                   .toList();
        ASSERT_EQ(r.size(), 2);
        const qsizetype before = opened.size();
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(r[0].toInt(), r[1].toInt()));
        // Waits for the question, since a refused program opens nothing that could be waited for.
        // The names hold one program, so exactly one question is expected.
        if (i % 2 == 0 && IsProgramFile(path)) {
            ASSERT_TRUE(zamtest::waitFor([&] { return !asked.isEmpty(); }, 30000));
            EXPECT_EQ(asked, QStringList{OpenProgramQuestion});
            EXPECT_EQ(opened.size(), before);
            continue;
        }
        ASSERT_TRUE(zamtest::waitFor([&] { return opened.size() > before; }, 30000));
        EXPECT_EQ(opened.last(), i % 2 ? QFileInfo(path).absolutePath() : path);
    }
    // Six files make 12 links, and the refused program leaves 11 opened paths.
    EXPECT_EQ(opened.size(), links - 1);

    const QImage shot = browser.grab().toImage();
    EXPECT_TRUE(shot.save(artifactDir() + "/chat-view-file-links.png", "PNG"));
}

// A view holding many messages, before and after the page is ready: every block arrives once and in order in the
// sections, the view stands at the bottom with the newest message in sight, and scrolling up shows older ones.
TEST(ChatPageRender, ALongViewStaysInOrderAndShowsTheNewestAtTheBottom)
{
    ASSERT_TRUE(kEngineReady);
    TWebBrowserWithUI browser;
    browser.resize(520, 360);
    browser.show();
    TChatView view(browser);
    bool loaded = false;
    QObject::connect(&browser, &TWebBrowserWithUI::documentComplete, [&](bool) {
        loaded = true;
        view.PageReady();
    });
    TMessageBlockContext ctx;
    ctx.OwnLogin = QStringLiteral("me");
    ctx.ContactLogin = QStringLiteral("li");
    ctx.Now = QDateTime::currentDateTime();
    // Odd numbers come from the contact and even ones from oneself. The id carries the running
    // number, so order, gaps and repeats can be read from the page later.
    const auto append = [&](int i) {
        TMessageBlockInput in;
        in.SenderLogin = i % 2 ? QStringLiteral("li") : QStringLiteral("me");
        in.SenderName = i % 2 ? QStringLiteral("李四") : QStringLiteral("我");
        in.Body = QStringLiteral("第%1条消息").arg(i);
        in.Time = ctx.Now;
        ctx.BlockId = QStringLiteral("b%1").arg(i);
        view.AppendHtml(MessageBlockHtml(in, ctx));
    };
    // The first 700 blocks go through the queue and the last 60 to a page that is ready, so the
    // order is also checked across the change from one to the other.
    constexpr int kQueued = 700, kAll = 760;
    for (int i = 0; i < kQueued; ++i)
        append(i);
    browser.LoadOwnHtml(ChatPageHtml());
    ASSERT_TRUE(zamtest::waitFor([&] { return loaded; }, 30000));
    for (int i = kQueued; i < kAll; ++i)
        append(i);

    // Blocks given to a loaded page arrive some time after the call, so the count is asked again
    // until it reaches 760.
    ASSERT_TRUE(zamtest::waitFor(
        [&] { return eval(browser, "return document.querySelectorAll('span[id^=b]').length;").toInt() == kAll; },
        30000));
    // Compares the id at each position with that position. Together with the count above this
    // rules out a lost, repeated or misplaced block.
    EXPECT_EQ(eval(browser, "var s=document.querySelectorAll('span[id^=b]');var ok=true;"
                            "for(var i=0;i<s.length;i++)ok=ok&&s[i].id=='b'+i;return ok;")
                  .toBool(),
              true);
    // Blocks sit in sections of the page's body, none larger than its size.
    EXPECT_GT(eval(browser, "return document.body.children.length;").toInt(), 2 * kAll / ChatSectionSize - 1);
    // Each child of the body must be a section, so no block may sit directly in the body. The
    // limit counts child nodes, not messages, and a message may bring several.
    EXPECT_EQ(eval(browser,
                   "return Array.from(document.body.children).every(c => c.className == args[0] && "
                   "c.childNodes.length <= args[1]);",
                   {QString::fromLatin1(ChatSectionClass), ChatSectionSize})
                  .toBool(),
              true);
    // The last block, b759, has to lie wholly inside the window. A scroll position above 0 shows
    // that the page really is longer than the window, without which the check would prove nothing.
    const auto newestInSight = [&] {
        return eval(browser, QStringLiteral("var b=document.getElementById('b%1').getBoundingClientRect();"
                                            "return window.scrollY>0&&b.top>=0&&b.bottom<=window.innerHeight;")
                                 .arg(kAll - 1))
            .toBool();
    };
    EXPECT_TRUE(zamtest::waitFor(newestInSight, 30000));
    QTest::qWait(200);
    EXPECT_TRUE(browser.grab().toImage().save(artifactDir() + "/chat-view-long.png", "PNG"));

    // b100 is one of the queued blocks, far above the end. It must have a height and its top must
    // be in the window, so an old block is laid out and not merely present.
    eval(browser, "document.getElementById('b100').scrollIntoView();return true;");
    EXPECT_TRUE(zamtest::waitFor(
        [&] {
            return eval(browser, "var b=document.getElementById('b100').getBoundingClientRect();"
                                 "return b.height>0&&b.top>=0&&b.top<window.innerHeight;")
                .toBool();
        },
        30000));
}
