// The chat view on the real web view host, offscreen: operations given before the page is ready run in order once
// it is, hostile message text stays text in the page, and a render goes to ${build}/artifacts/chatwin.
#include "WebEngineSetup.h"
#include "app/chat/ChatFaces.h"
#include "app/chat/ChatView.h"
#include "app/chat/MessageBlocks.h"
#include "common/TestUtil.h"
#include "controls/web/WebBrowserWithUI.h"
#include "controls/web/ZamtrelUrlScheme.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zam;
using namespace zam::app;

namespace {

using chatwintest::artifactDir;
using chatwintest::kEngineReady;

QVariant eval(TWebBrowserWithUI &view, const QString &body)
{
    QVariant result;
    bool done = false;
    view.RunWithArguments(body, {}, [&](const QVariant &v) {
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
        ctx.BlockId = QStringLiteral("m%1").arg(++n);
        view.AppendHtml(MessageBlockHtml(in, ctx));
    }
    view.AppendHtml(TeamShareHtml(QStringLiteral("王五"), QStringLiteral("<TeamShare>报告<i>.doc</TeamShare>"), false));
    EXPECT_FALSE(view.IsReady());

    browser.LoadOwnHtml(ChatPageHtml());
    ASSERT_TRUE(zamtest::waitFor([&] { return loaded; }, 30000));
    EXPECT_EQ(view.PendingCount(), 0);

    EXPECT_EQ(
        eval(browser, "return Array.from(document.querySelectorAll('span[id^=m]')).map(e=>e.id).join(',');").toString(),
        QStringLiteral("m1,m2,m3"));
    EXPECT_EQ(eval(browser, "return document.querySelectorAll('script,b,i,[onerror]').length;").toInt(), 0);
    EXPECT_NE(browser.title(), QStringLiteral("owned"));
    EXPECT_TRUE(eval(browser, "return document.getElementById('m3').textContent;")
                    .toString()
                    .contains(QStringLiteral("<script>")));

    QTest::qWait(300);
    const QImage shot = browser.grab().toImage();
    EXPECT_TRUE(shot.save(artifactDir() + "/chat-view.png", "PNG"));
}
