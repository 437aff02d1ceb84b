/*
 * Checks the chat view against a recording page that keeps each script as text in Scripts, so no
 * browser is involved. A test drives the view, then Parse splits a recorded script into its
 * function body and JSON arguments for comparison. PageReady is the turning point: operations
 * issued before it are held back, and later ones reach the page at once. The link and waiting-face
 * tests build on the same view, one reading callbacks from a shared list, the other the scripts
 * that a file's arrival causes.
 */
#include "app/chat/ChatView.h"
#include "app/chat/MessageBlocks.h"
#include "app/chat/WaitingFaces.h"
#include "controls/web/RecordingHtmlView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace zam::app;

namespace {

// A recorded operation: our function body and the arguments it was given.
struct Op
{
    QString Body;
    QJsonArray Args;
};

// Undoes the wrapping `(function(args){BODY})([ARGS]);`. The checks are EXPECT because ASSERT
// needs a void function; after a mismatch the captures are empty and the caller gets an Op with an
// empty body and array.
Op Parse(const QString &script)
{
    // The dot must match newlines too, or a function body spanning several lines would not parse.
    static const QRegularExpression re(QStringLiteral("^\\(function\\(args\\)\\{(.*)\\}\\)\\((\\[.*\\])\\);$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(script);
    EXPECT_TRUE(m.hasMatch()) << script.toStdString();
    const auto doc = QJsonDocument::fromJson(m.captured(2).toUtf8());
    EXPECT_TRUE(doc.isArray()) << script.toStdString();
    return {m.captured(1), doc.array()};
}

} // namespace

TEST(ChatView, OperationsWaitInOrderUntilThePageIsReady)
{
    zam::RecordingHtmlView page;
    TChatView view(page);
    view.SetBodyStyle(QStringLiteral("margin:2px;"));
    view.AppendHtml(QStringLiteral("<div>one</div>"));
    view.AppendHtml(QStringLiteral("<div>two</div>"));
    view.SetElementText(QStringLiteral("2"), QStringLiteral("二"));
    view.AppendHtml(QStringLiteral("<div>three</div>"));
    EXPECT_TRUE(page.Scripts.isEmpty());
    // Appends in a row wait as one insertion; anything between them keeps its place.
    EXPECT_EQ(view.PendingCount(), 4);

    view.PageReady();
    ASSERT_EQ(page.Scripts.size(), 4);
    EXPECT_EQ(Parse(page.Scripts[0]).Args, (QJsonArray{"chat", "margin:2px;"}));
    EXPECT_EQ(Parse(page.Scripts[1]).Args, (QJsonArray{"chat", "<div>one</div><div>two</div>", "zs", 100}));
    EXPECT_EQ(Parse(page.Scripts[2]).Args, (QJsonArray{"2", "二"}));
    EXPECT_EQ(Parse(page.Scripts[3]).Args, (QJsonArray{"chat", "<div>three</div>", "zs", 100}));
    // Equal bodies show that merged and single appends run the same function and differ only in
    // their arguments.
    EXPECT_EQ(Parse(page.Scripts[1]).Body, Parse(page.Scripts[3]).Body);

    // Once ready, operations run at once, one script each; a second ready does not replay anything.
    view.AppendHtml(QStringLiteral("<div>four</div>"));
    view.AppendHtml(QStringLiteral("<div>five</div>"));
    view.PageReady();
    // Four scripts from the first flush plus one each for "four" and "five"; a replay would push
    // the count past 6.
    ASSERT_EQ(page.Scripts.size(), 6);
    EXPECT_EQ(Parse(page.Scripts[5]).Args, (QJsonArray{"chat", "<div>five</div>", "zs", 100}));
    EXPECT_EQ(view.PendingCount(), 0);
}

TEST(ChatView, ValuesTravelAsDataNeverAsScript)
{
    zam::RecordingHtmlView page;
    TChatView view(page);
    view.PageReady();
    // Holds what could break out of a quoted string, an array or a script element, plus U+2028,
    // which JavaScript has treated as a line end.
    const QString evil = QStringLiteral("'];alert(1);//\"</script><script>alert(2)</script>\u2028");
    view.SetElementText(evil, evil);
    ASSERT_TRUE(view.SetElementAttribute(QStringLiteral("face1"), QStringLiteral("src"), evil));
    EXPECT_FALSE(view.SetElementAttribute(QStringLiteral("face1"), QStringLiteral("onerror"), QStringLiteral("x")));
    // The leading space and mixed case must not get an event handler name past the check. Both
    // refused calls leave no script, hence the count of 2 below.
    EXPECT_FALSE(view.SetElementAttribute(QStringLiteral("face1"), QStringLiteral(" OnClick"), QStringLiteral("x")));
    ASSERT_EQ(page.Scripts.size(), 2);
    for (const QString &s : page.Scripts) {
        EXPECT_FALSE(s.contains(QLatin1Char('<')));
        EXPECT_FALSE(s.contains(QChar(0x2028)));
        const Op op = Parse(s);
        // The function body is one of ours: the text shows up only in the arguments.
        EXPECT_FALSE(op.Body.contains(QLatin1String("alert")));
    }
    EXPECT_EQ(Parse(page.Scripts[0]).Args, (QJsonArray{evil, evil}));
    EXPECT_EQ(Parse(page.Scripts[1]).Args, (QJsonArray{"face1", "src", evil}));
}

TEST(ChatLinks, KeywordsInOrderWithTheirArguments)
{
    zam::RecordingHtmlView page;
    TChatView view(page);
    QStringList calls;
    // `name` is copied as a pointer, which is fine for the string literals passed here; `calls` is
    // shared by reference and must outlive the handlers.
    auto rec = [&](const char *name) { return [&calls, name](const QString &a) { calls << name + (":" + a); }; };
    auto &links = view.Links();
    links.Add(QStringLiteral("ShowTeamShare"), TChatLinkDispatcher::Argument::None, rec("share"));
    links.Add(QStringLiteral("SeePrivateMessage"), TChatLinkDispatcher::Argument::AfterSeparator, rec("receipt"));
    links.Add(QStringLiteral("OpenRightMenu"), TChatLinkDispatcher::Argument::AfterSeparator, rec("member"));
    // Goes in before FaceMenu because its keyword contains that one: "StandardFaceMenu_/wx" has to
    // give "stdface:/wx", not a "face" call.
    links.Add(QStringLiteral("StandardFaceMenu"), TChatLinkDispatcher::Argument::AfterUnderscore, rec("stdface"));
    links.Add(QStringLiteral("FaceMenu"), TChatLinkDispatcher::Argument::AfterUnderscore, rec("face"));
    links.Add(QStringLiteral("AddToWebRemark"), TChatLinkDispatcher::Argument::AfterUnderscore, rec("memo"));
    links.Add(QStringLiteral("PopMenu"), TChatLinkDispatcher::Argument::None, rec("menu"));

    struct Case
    {
        QString link, call;
    } cases[] = {
        {"ShowTeamShare_a_b.doc", "share:"},
        {"SeePrivateMessage,42", "receipt:42"},
        {"openrightmenu,corp-li_x", "member:corp-li_x"},
        {"StandardFaceMenu_/wx", "stdface:/wx"},
        {"FaceMenu_0123", "face:0123"},
        {"about:blankAddToWebRemark://_1234", "memo:1234"},
        {" about:PopMenu \n", "menu:"},
        {"Nothing_here", ""},
    };
    for (const auto &c : cases) {
        calls.clear();
        // An empty `call` marks a link nobody handles. A handler without an argument still records
        // its name and colon, as in "share:", so the two can't be confused.
        EXPECT_EQ(view.DispatchCommand(c.link), !c.call.isEmpty()) << c.link.toStdString();
        EXPECT_EQ(calls, c.call.isEmpty() ? QStringList() : QStringList{c.call}) << c.link.toStdString();
    }
}

TEST(WaitingFaces, ArrivalPointsEveryPlaceholderAtTheFile)
{
    zam::RecordingHtmlView pageA, pageB;
    TChatView a(pageA), b(pageB);
    a.PageReady();
    b.PageReady();
    TWaitingFaces waiting;
    const QString md5 = QStringLiteral("abcdefabcdefabcdefabcdefabcdefab");
    // Added in upper case but looked up in lower case below, so the hash has to match regardless
    // of case.
    waiting.Add(&a, md5.toUpper(), QStringLiteral("f1"));
    waiting.Add(&b, md5.toUpper(), QStringLiteral("f2"));
    waiting.Add(&b, QStringLiteral("11111111111111111111111111111111"), QStringLiteral("f3"));
    EXPECT_TRUE(waiting.IsWaiting(md5));

    // A folder named like the MD5 does not count; the lower-case file name does.
    EXPECT_EQ(waiting.Replace(QStringLiteral("/tmp/") + md5 + QStringLiteral("/other.png")), 0);
    // Counts placeholders across views: f1 in the first and f2 in the second make 2, while f3
    // waits for another hash.
    EXPECT_EQ(waiting.Replace(QStringLiteral("/tmp/faces/") + md5 + QStringLiteral(".png")), 2);
    EXPECT_FALSE(waiting.IsWaiting(md5));
    // One placeholder causes two scripts on its page; the first sets the source and is the one
    // examined.
    ASSERT_EQ(pageA.Scripts.size(), 2);
    EXPECT_EQ(Parse(pageA.Scripts[0]).Args, (QJsonArray{"f1", "src", "file:///tmp/faces/" + md5 + ".png"}));

    // A closed view takes its placeholders along.
    waiting.RemoveView(&b);
    // Only f3 was still waiting, so dropping its view brings the count from 1 to 0.
    EXPECT_EQ(waiting.Count(), 0);
}
