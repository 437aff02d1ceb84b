/*
 * Runs the browser helpers against a fake view that executes their scripts in a QJSEngine, so the
 * tests check the resulting page and not the script text. Script errors are collected in the view
 * instead of thrown, and the tests that care about them check that list. The notice tests also
 * depend on the process-wide asset root, and the favorites test reads back the link file written
 * to a temporary folder.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QJSEngine>
#include <QTemporaryDir>
#include <QUrl>

#include "base/Paths.h"
#include "common/TestUtil.h"
#include "controls/util/BrowserUtils.h"

using namespace zam;

namespace {
// Records the scripts and runs them against a tiny page model, so the tests see what a real page would do.
class FakeView : public IHtmlView
{
public:
    FakeView()
    {
        // The model has just what the helpers touch. insertAdjacentHTML accepts only 'beforeend'
        // and throws otherwise, scrollHeight is fixed at 480, and scrollBy logs its arguments as
        // "x,y".
        engine.evaluate(
            QStringLiteral("var scrolls = [];"
                           "var document = { body: { innerHTML: '', scrollHeight: 480,"
                           "  insertAdjacentHTML: function (where, html) {"
                           "    if (where !== 'beforeend') throw new Error('where'); this.innerHTML += html; } } };"
                           "var window = { scrollBy: function (x, y) { scrolls.push(x + ',' + y); } };"));
    }
    void runJavaScript(const QString &script) override
    {
        scripts.append(script);
        // evaluate runs the script before returning, so a test can look at the body right after
        // calling a helper.
        const QJSValue r = engine.evaluate(script);
        if (r.isError())
            errors.append(r.toString());
    }
    QUrl url() const override { return pageUrl; }
    QString title() const override { return pageTitle; }

    QString body() { return engine.evaluate("document.body.innerHTML").toString(); }
    QString scrolls() { return engine.evaluate("scrolls.join(';')").toString(); }

    QJSEngine engine;
    QStringList scripts;
    QStringList errors;
    QUrl pageUrl;
    QString pageTitle;
};
} // namespace

TEST(BrowserUtils, AppendKeepsHtmlExactlyAndScrolls)
{
    FakeView view;
    // Each piece could break a carelessly quoted script: both kinds of quote, a backslash, line
    // breaks, a closing script tag, and U+2028, which older JavaScript treats as a line end inside
    // a string literal.
    const QString tricky = QString::fromUtf8("<p class=\"a\">'引号' \\ \n\r\t</script>\u2028end</p>");
    AppendHtmlToBrowser(view, "<b>one</b>");
    AppendHtmlToBrowser(view, tricky);
    EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join('\n').toStdString();
    EXPECT_EQ(view.body(), "<b>one</b>" + tricky);
    // One scroll per append, each by the model's full height of 480.
    EXPECT_EQ(view.scrolls(), QString("0,480;0,480"));

    ClearBrowserPage(view);
    EXPECT_EQ(view.body(), QString());
}

TEST(BrowserUtils, ScriptsToleratePagesWithoutBody)
{
    FakeView view;
    // A real page can lack a body while it loads. A script that used it unchecked would throw a
    // TypeError, which would land in errors.
    view.engine.evaluate("document.body = null;");
    AppendHtmlToBrowser(view, "x");
    ClearBrowserPage(view);
    AppendTooFastNotice(view);
    EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join('\n').toStdString();
    EXPECT_EQ(view.scrolls(), QString());
}

TEST(BrowserUtils, NoticeBoxes)
{
    QTemporaryDir assets;
    const QString oldAssets = paths::assetRoot();
    // The folder name holds both kinds of quote, to test how the picture's address is escaped
    // inside src. The folder need not exist, since only the HTML is checked.
    paths::setAssetRoot(assets.path() + "/it's \"here\"");
    FakeView view;
    AppendTooFastNotice(view);
    const QString body = view.body();
    EXPECT_TRUE(body.contains(QString::fromUtf8("<span>抱歉，您发送消息的速度太快了！</span></td></tr></table>")));
    EXPECT_TRUE(body.startsWith("<table width=\"100%\" style=\"font-size:9pt;border:0px;padding:2px;color:#990000;"
                                "margin-top:2px;margin-bottom:5px\"><tr><td><img src=\"file://"));
    EXPECT_TRUE(body.contains("/Images/Info.gif\" align=\"texttop\"> <span>")) << body.toStdString();
    // The folder name cannot break out of the src attribute.
    EXPECT_FALSE(body.contains("it's")) << body.toStdString();
    EXPECT_FALSE(body.contains("\"here\"")) << body.toStdString();

    ClearBrowserPage(view);
    AppendNoticeToBrowser(view, "<i>note</i>");
    EXPECT_TRUE(view.body().contains("<span><i>note</i></span>"));
    // The root is shared by the whole process, and the next test looks up the real picture through
    // it.
    paths::setAssetRoot(oldAssets);
}

TEST(BrowserUtils, NoticePictureIsShipped)
{
    // The picture the notice box names exists among the shipped assets and is a small picture with a clear edge.
    const QString body = NoticeHtml("x");
    // The 5 skips the characters src=" so that at points to the first character of the address,
    // which runs up to the next quote.
    const qsizetype at = body.indexOf("src=\"") + 5;
    const QUrl url(body.mid(at, body.indexOf(u'"', at) - at));
    ASSERT_TRUE(url.isLocalFile()) << body.toStdString();
    QImage picture;
    ASSERT_TRUE(picture.load(url.toLocalFile(), "GIF")) << url.toLocalFile().toStdString();
    EXPECT_EQ(picture.size(), QSize(16, 16));
    EXPECT_TRUE(picture.hasAlphaChannel());
    // The corner must be fully transparent and the centre fully opaque.
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(8, 8)), 255);
}

TEST(BrowserUtils, FavoritesAreLinkFiles)
{
    QTemporaryDir dir;
    FakeView view;
    // A new FakeView has an empty address.
    EXPECT_EQ(AddBrowserPageToFavorites(view, dir.path()), QString()) << "no address, nothing saved";
    view.pageUrl = QUrl("https://intranet.example/a b?x=1");
    // The slash would act as a folder separator in a file name, and the line break would put
    // "[Desktop Entry]" on a line of its own, where it reads as a group header.
    view.pageTitle = QString::fromUtf8("门户/首页\n[Desktop Entry]");
    const QString file = AddBrowserPageToFavorites(view, dir.path());
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(QFileInfo(file).dir().absolutePath(), QDir(dir.path()).absolutePath())
        << "a title cannot pick the folder";
    const QByteArray text = zamtest::readFile(file);
    int groups = 0;
    // Counts the lines that open a group. Only the file's own header may be one.
    for (const QByteArray &line : text.split('\n'))
        groups += line.startsWith('[') ? 1 : 0;
    EXPECT_EQ(groups, 1) << "the title cannot start a group of its own: " << text.toStdString();
    // The line breaks on both sides pin the whole line: the space in the address is encoded as %20
    // and the query is kept.
    EXPECT_TRUE(text.contains("\nURL=https://intranet.example/a%20b?x=1\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Type=Link\n"));
}
