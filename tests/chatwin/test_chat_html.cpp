/*
 * Checks the HTML that the chat builds from text a peer controls: names, font descriptions,
 * message bodies and shared file names. Most tests call a builder, then read the result back with
 * ScanTags for its markup and VisibleText for what a reader sees, and compare both with what went
 * in. Context and Input make a plain block for a fixed moment, and the tests change single fields
 * of it. The Hostile list runs through the block, window path and script string tests, while
 * ExpectOnlyOurMarkup holds the one allow list that the builders' output is measured against.
 */
#include "HtmlScan.h"

#include "app/chat/ChatFaces.h"
#include "app/chat/ChatHtml.h"
#include "app/chat/MessageBlocks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace zam::app;
using zam::test::ScanTags;
using zam::test::VisibleText;

namespace {

// The entries aim at different places: element text, attributes in either quote style, link
// schemes, the closing tags of the block itself, face tags and our own command scheme. Text that
// is already escaped has to show its entities literally. The last entry holds QString::arg
// placeholders, which would be filled in if a builder ran arg() again over text it had already
// inserted. QStringLiteral takes its length from the literal, so the embedded null does not end
// the string.
const QStringList Hostile = {
    QStringLiteral("<script>alert(1)</script>"),
    QStringLiteral("\"><img src=x onerror=alert(1)>"),
    QStringLiteral("'><svg onload=alert(1)>"),
    QStringLiteral("<a href=\"javascript:alert(1)\">x</a>"),
    QStringLiteral("javascript:alert(1)"),
    QStringLiteral("http://x.cn/\"onmouseover=\"alert(1)"),
    QStringLiteral("https://a.cn/'><script>x</script>"),
    QStringLiteral("</span></div><iframe src=http://evil>"),
    QStringLiteral("&lt;b&gt; already escaped &amp;"),
    QStringLiteral("<!-- comment --><style>body{display:none}</style>"),
    QStringLiteral("zamtrel:PopMenu"),
    QStringLiteral("a\u2028b\u0000c\u001bd"),
    QStringLiteral("你好<b>世界</b>"),
    QStringLiteral("[IMG:<script>alert(1)</script>xxxxxxxxxxxxxxxxx]"),
    QStringLiteral("%1%2%3 %4 %99 \\u003c"),
};

// Lookup in both sets is case-sensitive, and a name that is not listed fails the test. New markup
// in a builder therefore needs its tag and attributes added here.
const QSet<QString> AllowedTags = {"div", "span", "a", "img", "br", "font", "table", "tr", "td", "hr"};
const QSet<QString> AllowedAttributes = {"style",  "id",    "href",   "src",   "title",     "width",   "height",
                                         "hspace", "align", "border", "color", "data-face", "noshade", "size"};

// No tag or attribute that a peer could have brought, every link ours or a web address.
void ExpectOnlyOurMarkup(const QString &html)
{
    for (const auto &tag : ScanTags(html)) {
        // A fatal assertion leaves this helper but not the test that called it, so the remaining
        // checks of the caller still run. A broken tag ends the scan here because its name and
        // attributes mean little.
        ASSERT_FALSE(tag.Broken) << html.toStdString();
        EXPECT_TRUE(AllowedTags.contains(tag.Name)) << tag.Name.toStdString() << " in " << html.toStdString();
        for (auto it = tag.Attributes.cbegin(); it != tag.Attributes.cend(); ++it) {
            EXPECT_TRUE(AllowedAttributes.contains(it.key())) << it.key().toStdString();
            if (it.key() == QLatin1String("href")) {
                EXPECT_TRUE(it.value().startsWith(QLatin1String("zamtrel:")) ||
                            it.value().startsWith(QLatin1String("http://")) ||
                            it.value().startsWith(QLatin1String("https://")))
                    << it.value().toStdString();
            }
            if (it.key() == QLatin1String("style")) {
                // The value is searched as plain text, quoted strings included, so a font name
                // holding one of these words would fail too.
                EXPECT_FALSE(it.value().contains(QLatin1String("url("), Qt::CaseInsensitive));
                EXPECT_FALSE(it.value().contains(QLatin1String("expression"), Qt::CaseInsensitive));
                EXPECT_FALSE(it.value().contains(QLatin1Char('{')));
            }
            if (it.key() == QLatin1String("src")) {
                EXPECT_FALSE(it.value().contains(QLatin1Char(':')) && !it.value().startsWith(QLatin1String("file:///")))
                    << it.value().toStdString();
            }
        }
    }
}

// Gives the form in which sent text is expected to be seen. It drops U+0000 to U+001F, line breaks
// and tabs among them, and the two Unicode line separators: the entry of a, b, c and d with
// controls between them is looked for as "abcd".
QString WithoutControls(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x{2028}\\x{2029}]")));
    return s;
}

// Now is noon on the same day as the 11:30:05 that Input sets, so headers show the time without a
// date. A team window has no contact login. The contact is "Peer" while tests send as "peer", so
// the results also depend on logins being compared without regard to case.
TMessageBlockContext Context(bool team)
{
    TMessageBlockContext ctx;
    ctx.BlockId = QStringLiteral("1234");
    ctx.OwnLogin = QStringLiteral("me");
    ctx.ContactLogin = team ? QString() : QStringLiteral("Peer");
    ctx.TeamWindow = team;
    ctx.AllowUrl = true;
    ctx.Now = QDateTime(QDate(2026, 12, 17), QTime(12, 0));
    return ctx;
}

// The shown name stays "Peer" whatever the login is; tests that care about the name or the font
// overwrite them. The flags for grey, timeout and receipt keep their defaults.
TMessageBlockInput Input(const QString &login, const QString &body)
{
    TMessageBlockInput in;
    in.SenderLogin = login;
    in.SenderName = QStringLiteral("Peer");
    in.FontText = QStringLiteral("\"宋体\", 9, [], [clBlack]");
    in.Body = body;
    in.Time = QDateTime(QDate(2026, 12, 17), QTime(11, 30, 5));
    return in;
}

} // namespace

TEST(ChatHtml, HostileTextInEveryPlaceOfABlockStaysText)
{
    for (const QString &evil : Hostile) {
        SCOPED_TRACE(evil.toStdString());
        for (bool team : {false, true}) {
            auto in = Input(evil, evil);
            in.SenderName = evil;
            // The text lands inside the quotes of the font description, so an entry with a double
            // quote ends the name early and gives the font parser a malformed list as well.
            in.FontText = QStringLiteral("\"%1\", 9, [Bold], [clRed]").arg(evil);
            const QString html = MessageBlockHtml(in, Context(team));
            ExpectOnlyOurMarkup(html);
            // The text shows what was sent, nothing more and nothing less.
            EXPECT_TRUE(VisibleText(html).contains(WithoutControls(evil))) << html.toStdString();

            // The receipt goes through other markup with the same hostile fields. Only its tags
            // and attributes are checked, because a receipt shows a notice in place of the body.
            in.IsReceipt = true;
            ExpectOnlyOurMarkup(MessageBlockHtml(in, Context(team)));
        }
        const QString share = TeamShareHtml(evil, QStringLiteral("<TeamShare>%1</TeamShare>").arg(evil), true);
        ExpectOnlyOurMarkup(share);
        EXPECT_TRUE(VisibleText(share).contains(WithoutControls(evil)));
    }
}

// The path the chat window takes (TTalkingForm::addMessageToDisplayer): the body converted with its faces and links
// first, then the block around it. Hostile text beside, between and inside faces and addresses stays text, and the
// faces and the links are still made.
TEST(ChatHtml, HostileTextAmongFacesAndLinksOnTheWindowsPathStaysText)
{
    // Both keys have the 32 characters of a face tag, but the source below knows only the first
    // and answers the second with an empty path. One body thus covers a face that is found and one
    // that is not.
    const QString received = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString missing = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    TFaceSource faces;
    faces.FaceListFile = [](const QString &) { return QString(); };
    faces.ReceivedFaceFile = [&](const QString &md5) {
        return md5 == received ? QStringLiteral("/recv/received.png") : QString();
    };
    faces.DefaultFaces = {{QStringLiteral("/wx"), QStringLiteral("/faces/smile.gif")}};
    for (const QString &evil : Hostile) {
        SCOPED_TRACE(evil.toStdString());
        for (bool team : {false, true}) {
            // The hostile text stands directly after a face shortcut, inside the query of an
            // address, and between an address and a missing face. Each arg() belongs to its own
            // literal, not to the whole sum, and the two-argument form fills both places in one
            // pass, so placeholders inside the hostile text are left alone.
            const QString body = QStringLiteral("前/wx") + evil +
                                 QStringLiteral("[IMG:%1] http://a.cn/x?%2 http://b.cn/y ").arg(received, evil) + evil +
                                 QStringLiteral(" [IMG:%1]/wx").arg(missing);
            auto in = Input(QStringLiteral("peer"), body);
            TMessageBlockContext ctx = Context(team);
            // Numbers the ids handed out for this body: 1234_f0, 1234_f1 and so on. The block id
            // in front keeps them apart from those of blocks with another id.
            int n = 0;
            const TChatViewText text = MessageTextToChatHtml(
                body, true, false, faces, [](const QString &) { return false; },
                [&] { return ctx.BlockId + QStringLiteral("_f") + QString::number(n++); });
            // The converted body has to be in the context before the block is built.
            // MessageBlockHtml gets no face source, so the pictures looked for below can come only
            // from here.
            ctx.BodyHtml = text.Html;
            const QString html = MessageBlockHtml(in, ctx);
            ExpectOnlyOurMarkup(html);
            EXPECT_TRUE(VisibleText(html).contains(WithoutControls(evil))) << html.toStdString();
            // The faces and the address are still made around the hostile text.
            EXPECT_TRUE(html.contains(QStringLiteral("file:///faces/smile.gif"))) << html.toStdString();
            EXPECT_TRUE(html.contains(QStringLiteral("file:///recv/received.png"))) << html.toStdString();
            EXPECT_TRUE(html.contains(QStringLiteral("href=\"http://b.cn/y\""))) << html.toStdString();
        }
    }
}

TEST(ChatHtml, OnlyWebAddressesBecomeLinks)
{
    struct Case
    {
        QString text;
        QString href; // empty: no link
    } cases[] = {
        {"see http://example.com/a?b=1&c=2 ok", "http://example.com/a?b=1&c=2"},
        {"HTTPS://Example.com/x", "https://Example.com/x"},
        {"http://中文.cn", ""}, // the address ends before Chinese text: no host left
        {"ftp://example.com/f", ""},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"http://", ""},
        {"http://x.cn/\"onmouseover=\"alert(1)", "http://x.cn/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString html = zam::app::html::TextWithLinks(c.text);
        ExpectOnlyOurMarkup(html);
        QStringList hrefs;
        for (const auto &tag : ScanTags(html))
            if (tag.Attributes.contains("href"))
                hrefs << tag.Attributes["href"];
        if (c.href.isEmpty()) {
            EXPECT_TRUE(hrefs.isEmpty());
        } else {
            ASSERT_EQ(hrefs.size(), 1);
            EXPECT_EQ(QUrl(hrefs[0]), QUrl(c.href));
        }
        // Equality, not containment: making a link may neither add nor lose a character of the
        // message.
        EXPECT_EQ(VisibleText(html), c.text);
    }
}

TEST(ChatHtml, FontNameBecomesASafeCssFamily)
{
    struct Case
    {
        QString name, family;
    } cases[] = {
        {"宋体", "\"宋体\""},
        {"Microsoft YaHei", "\"Microsoft YaHei\""},
        {"x;background:url(http://evil/)", "\"xbackgroundurlhttpevil\""},
        {"a\"b'c\\d</style>", "\"abcdstyle\""},
        {"", "\"宋体\""},
        {";;;", "\"宋体\""},
        {QString(200, QChar(u'a')), "\"" + QString(64, QChar(u'a')) + "\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(zam::app::html::CssFamily(c.name), c.family) << c.name.toStdString();
}

TEST(ChatHtml, EscapersForAttributesCssAndScripts)
{
    using namespace zam::app::html;
    EXPECT_EQ(Attr(QStringLiteral("a\"b'c<d>&\n")), QStringLiteral("a&quot;b&#39;c&lt;d&gt;&amp;&#10;"));
    // The blank after each hex escape ends it and is swallowed by the CSS reader. Without it the
    // backslash followed by c would be written \5cc and read as one other character.
    EXPECT_EQ(CssString(QStringLiteral("a\"b\\c</")), QStringLiteral("\"a\\22 b\\5c c\\3c /\""));
    // Two digits per channel, red first, so 0x0C keeps its leading zero. An invalid colour comes
    // out as black.
    EXPECT_EQ(CssColor(QColor(0x12, 0xAB, 0x0C)), QStringLiteral("#12AB0C"));
    EXPECT_EQ(CssColor(QColor()), QStringLiteral("#000000"));
    for (const QString &evil : Hostile) {
        // A raw less-than sign could close a script element around the string, and U+2028 ends a
        // line in older JavaScript, so both have to be written as escapes.
        const QString s = ScriptString(evil);
        EXPECT_FALSE(s.contains(QLatin1Char('<')));
        EXPECT_FALSE(s.contains(QChar(0x2028)));
        EXPECT_FALSE(s.contains(QLatin1Char('\n')));
        // It is one JSON string that reads back as the text.
        const auto doc = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(s).toUtf8());
        // The string was wrapped in brackets because QJsonDocument takes an array or an object at
        // the top, not a lone string.
        ASSERT_TRUE(doc.isArray());
        EXPECT_EQ(doc.array().at(0).toString(), evil);
    }
    EXPECT_EQ(CommandAttr(QStringLiteral("OpenRightMenu,a\"b c")), QStringLiteral("zamtrel:OpenRightMenu%2Ca%22b%20c"));
}

TEST(ChatHtml, TextKeepsLinesAndBlanks)
{
    using namespace zam::app::html;
    // A carriage return with its line feed counts as one break, not two; either of them alone is a
    // break too.
    EXPECT_EQ(Text(QStringLiteral("a\r\nb\nc\rd")), QStringLiteral("a<br>b<br>c<br>d"));
    // HTML folds a run of blanks into one. Of the three here the middle one becomes a non-breaking
    // space, which keeps the width and still lets the line wrap.
    EXPECT_EQ(Text(QStringLiteral("a   b")), QStringLiteral("a &nbsp; b"));
}

// History is grey; otherwise the contact is green, and one's own messages and the team member's
// are blue. The memo link is expected only on live messages from somebody else that did not time
// out. "ME" counts as one's own although the context says "me".
TEST(MessageBlock, HeaderColourMemoButtonAndTimeout)
{
    struct Case
    {
        const char *what;
        QString login;
        bool grey, timeout, team;
        QString color;
        bool memo;
    } cases[] = {
        {"contact, live", "peer", false, false, false, "#009900", true},
        {"own, live", "ME", false, false, false, "#0000FF", false},
        {"contact, history", "Peer", true, false, false, "#686868", false},
        {"contact, timed out", "Peer", false, true, false, "#009900", false},
        {"team member, live", "corp-li", false, false, true, "#0000FF", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto in = Input(c.login, QStringLiteral("hi"));
        in.IsGrey = c.grey;
        in.IsTimeout = c.timeout;
        const QString html = MessageBlockHtml(in, Context(c.team));
        const auto tags = ScanTags(html);
        ASSERT_FALSE(tags.isEmpty());
        // The colour has to be the last declaration in the style of the block's first tag, with no
        // semicolon behind it.
        EXPECT_TRUE(tags[0].Attributes["style"].endsWith("color:" + c.color));
        EXPECT_EQ(html.contains(QLatin1String("zamtrel:AddToWebRemark_1234")), c.memo);
        EXPECT_EQ(html.contains(QStringLiteral("（消息发送超时）")), c.timeout);
        EXPECT_EQ(html.contains(QLatin1String("zamtrel:OpenRightMenu%2Ccorp-li")), c.team);
        if (c.team) {
            // The login corp-li is shown as (li): the part up to the dash is left out in the
            // header, while the menu command above keeps the full login.
            EXPECT_TRUE(VisibleText(html).startsWith(QStringLiteral("Peer(li) 11:30:05")));
        }
    }
}

TEST(MessageBlock, FontStyleAndReceipt)
{
    auto in = Input(QStringLiteral("peer"), QStringLiteral("42"));
    // The colour number holds blue, green and red from high to low, so $000080FF has red FF, green
    // 80 and blue 00, which CSS writes as #FF8000.
    in.FontText = QStringLiteral("\"黑体\", 12, [Bold|Italic|Underline|Strikeout], [$000080FF]");
    const QString html = MessageBlockHtml(in, Context(false));
    const auto tags = ScanTags(html);
    // The element with the body's style is expected fourth from the end of the scanned tags;
    // markup added behind it in the block shifts this index. The style is compared whole, double
    // blank included.
    EXPECT_EQ(tags[tags.size() - 4].Attributes["style"],
              QStringLiteral("padding-left:9px; padding-bottom:2px;font-family:\"黑体\";color:#FF8000;font-size:12pt;"
                             "font-weight:bold;font-style:italic;text-decoration: underline  line-through "));

    // The same body "42" now serves as the key of a receipt. The sender decides the wording:
    // "peer" gives the received notice, "Me" matches the own login and gives the sent one, whose
    // link carries 42 behind an encoded comma.
    in.IsReceipt = true;
    EXPECT_TRUE(MessageBlockHtml(in, Context(false)).contains(QStringLiteral("您收到了一条签收消息")));
    in.SenderLogin = QStringLiteral("Me");
    const QString own = MessageBlockHtml(in, Context(false));
    EXPECT_TRUE(own.contains(QStringLiteral("您发送了一条签收消息")));
    EXPECT_TRUE(own.contains(QLatin1String("href=\"zamtrel:SeePrivateMessage%2C42\"")));

    // A huge size from a peer cannot blow up the view.
    in.FontText = QStringLiteral("\"宋体\", 5000, [], [clBlack]");
    EXPECT_TRUE(MessageBlockHtml(in, Context(false)).contains(QLatin1String("font-size:72pt")));
}

TEST(MessageBlock, TimeAloneTodayDateBefore)
{
    // One second past midnight shows that the calendar day decides, not the time elapsed: 23:59:00
    // is only 61 seconds back and still gets its date.
    const QDateTime now(QDate(2026, 12, 17), QTime(0, 0, 1));
    EXPECT_EQ(MessageTimeText(QDateTime(QDate(2026, 12, 17), QTime(0, 0, 0)), now), QStringLiteral("00:00:00"));
    const QString yesterday = MessageTimeText(QDateTime(QDate(2026, 12, 16), QTime(23, 59, 0)), now);
    EXPECT_TRUE(yesterday.endsWith(QStringLiteral(" 23:59:00")));
    // The blank and the time take 9 characters, so a longer text must have a date in front,
    // whatever its format.
    EXPECT_GT(yesterday.size(), 9);
}

// A share notice needs both tags, spelled in this exact case. The file name is shown as it is, but
// its command carries the UTF-8 bytes percent-encoded: 报 becomes %E6%8A%A5 and the blank %20.
TEST(MessageBlock, TeamShareNotice)
{
    EXPECT_TRUE(IsTeamShareText(QStringLiteral("<TeamShare>a.doc</TeamShare>")));
    EXPECT_FALSE(IsTeamShareText(QStringLiteral("<teamshare>a.doc</teamshare>")));
    EXPECT_FALSE(IsTeamShareText(QStringLiteral("<TeamShare>a.doc")));
    const QString html =
        TeamShareHtml(QStringLiteral("张三"), QStringLiteral("<TeamShare>报告 1.doc</TeamShare>"), false);
    EXPECT_TRUE(VisibleText(html).contains(QStringLiteral("张三 共享了文件:报告 1.doc 查看")));
    EXPECT_TRUE(html.contains(QLatin1String("zamtrel:ShowTeamShare_%E6%8A%A5%E5%91%8A%201.doc")));
}

TEST(ChatPage, BodyStyleQuotesTheBackground)
{
    // The quote in the path becomes %22 and so cannot end the quoted url; the parenthesis may stay
    // because it stands inside the quotes.
    const QString style = ChatBodyStyle(QColor(0xCD, 0xCD, 0xCD), QStringLiteral("/tmp/a\") b.png"));
    EXPECT_TRUE(style.contains(QLatin1String("scrollbar-color:#CDCDCD")));
    EXPECT_TRUE(style.contains(QLatin1String("background-image:url(\"file:///tmp/a%22)%20b.png\");")));
    // Our page holds no script and no handler: JavaScript is off in its world anyway.
    const QString page = ChatPageHtml();
    EXPECT_FALSE(page.contains(QLatin1String("<script"), Qt::CaseInsensitive));
    for (const auto &tag : ScanTags(page)) {
        EXPECT_FALSE(tag.Broken);
        for (const QString &name : tag.Attributes.keys())
            EXPECT_FALSE(name.startsWith(QLatin1String("on")));
    }
    EXPECT_TRUE(page.contains(QLatin1String("<body id=\"chat\"")));
}

// The alias wins unless it is blank, then the caption, then the login. Blanks around the caption
// are trimmed, and a caption of blanks counts the same as none.
TEST(MessageBlock, SenderNames)
{
    struct Case
    {
        std::optional<QString> caption;
        QString alias, name;
    } cases[] = {
        {QStringLiteral(" 李四 "), "", "李四"},
        {QStringLiteral("  "), "", "li"},
        {std::nullopt, "", "li"},
        {QStringLiteral("李四"), "小李", "小李"},
        {std::nullopt, "小李", "小李"},
        {QStringLiteral("李四"), " ", "李四"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SenderDisplayName(QStringLiteral("li"), c.caption, c.alias), c.name) << c.name.toStdString();
}
