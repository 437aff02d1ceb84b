/*
 * Builds the HTML strings of the chat page: the empty page, its body style, and the blocks for
 * messages, shared files and the history rule. A message block is put together from a header line,
 * with name, time and perhaps a memo link, and a body in the sender's font; the small helpers for
 * name, time and colour supply the parts. Nothing here keeps state: the current time, own login
 * and block id come in through the arguments, and the html helpers prepare values for the place
 * they are put in.
 */
#include "app/chat/MessageBlocks.h"

#include "app/chat/ChatHtml.h"
#include "gfx/FontText.h"

#include <QFont>
#include <QLocale>

namespace zam::app {

namespace {

const QString TimeoutText = QStringLiteral("（消息发送超时）");
const QString MemoTitle = QStringLiteral("添加至备忘录");
const QString ReceiptSent = QStringLiteral("您发送了一条签收消息");
const QString ReceiptReceived = QStringLiteral("您收到了一条签收消息");
const QString TeamShareOpen = QStringLiteral("<TeamShare>");
const QString TeamShareClose = QStringLiteral("</TeamShare>");

bool sameLogin(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Returns declarations that begin with a semicolon, because they are appended to a style that
// already has some. The font and colour set first stand wherever StringToFont leaves them alone.
QString fontStyle(const QString &fontText)
{
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    QColor color(Qt::black);
    StringToFont(fontText, font, color, true);
    // pointSize() is -1 for a font sized in pixels; that becomes 9 before the clamp, which would
    // otherwise turn it into 1.
    const int size = std::clamp(font.pointSize() > 0 ? font.pointSize() : 9, 1, MaxFontPointSize);
    QString style = QStringLiteral(";font-family:%1;color:%2;font-size:%3pt")
                        .arg(html::CssFamily(font.family()), html::CssColor(color))
                        .arg(size);
    if (font.bold())
        style += QLatin1String(";font-weight:bold");
    if (font.italic())
        style += QLatin1String(";font-style:italic");
    // Both decorations share one property, as a second text-decoration would override the first.
    style += QLatin1String(";text-decoration:");
    if (!font.underline() && !font.strikeOut())
        style += QLatin1String("none");
    if (font.underline())
        style += QLatin1String(" underline ");
    if (font.strikeOut())
        style += QLatin1String(" line-through ");
    return style;
}

} // namespace

QString SenderDisplayName(const QString &login, const std::optional<QString> &caption, const QString &alias)
{
    // A blank alias counts as none, and so does a blank caption, leaving the login as the last
    // resort. The alias is returned untrimmed, the caption trimmed.
    if (!alias.trimmed().isEmpty())
        return alias;
    const QString name = caption ? caption->trimmed() : QString();
    return name.isEmpty() ? login : name;
}

QString MessageTimeText(const QDateTime &time, const QDateTime &now)
{
    const QString clock = time.toString(QStringLiteral("HH:mm:ss"));
    // The calendar day decides, not the age: a message of 23:59:58 shown at 00:00:05 gets its date
    // although it is seven seconds old.
    if (time.date() == now.date())
        return clock;
    return QLocale::system().toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') + clock;
}

QString HeaderColor(const TMessageBlockInput &in, const TMessageBlockContext &ctx)
{
    if (in.IsGrey)
        return QStringLiteral("#686868");
    // Grey wins over the sender's colour. Without a contact login no sender matches, not even an
    // empty one, and the header stays blue.
    if (!ctx.ContactLogin.isEmpty() && sameLogin(in.SenderLogin, ctx.ContactLogin))
        return QStringLiteral("#009900");
    return QStringLiteral("#0000FF");
}

QString MessageBlockHtml(const TMessageBlockInput &in, const TMessageBlockContext &ctx)
{
    QString header = html::MessageText(in.SenderName, ctx.AllowUrl);
    if (ctx.TeamWindow) {
        // The text shows what follows the first dash, so "12-ab-c" reads "ab-c", while the command
        // carries the full login.
        const qsizetype dash = in.SenderLogin.indexOf(QLatin1Char('-'));
        const QString shortLogin = dash >= 0 ? in.SenderLogin.mid(dash + 1) : in.SenderLogin;
        header +=
            QStringLiteral("(<a href=\"%1\">%2</a>)")
                .arg(html::CommandAttr(QStringLiteral("OpenRightMenu,") + in.SenderLogin), html::Text(shortLogin));
    }
    header += QLatin1Char(' ') + html::Text(MessageTimeText(in.Time, ctx.Now));
    if (in.IsTimeout) {
        // The memo link appears only on messages of others that are neither grey nor timed out.
        // Its command carries BlockId, which is also the id of the body span below, so the two
        // must stay the same.
        header += TimeoutText;
    } else if (!sameLogin(in.SenderLogin, ctx.OwnLogin) && !in.IsGrey) {
        header += QStringLiteral(" <a href=\"%1\" title=\"%2\"><img src=\"%3\" width=\"16\" height=\"16\" hspace=\"1\" "
                                 "align=\"absmiddle\" border=\"0\"></a><br>")
                      .arg(html::CommandAttr(QStringLiteral("AddToWebRemark_") + ctx.BlockId), MemoTitle,
                           html::FileSrcAttr(QStringLiteral("Images/action_paste.gif")));
    }

    QString body;
    // For a receipt, Body is not shown; it serves as the key in both the span id and the command.
    if (in.IsReceipt) {
        body = QStringLiteral("<span id=\"%1\"><a href=\"%2\">%3</a></span>")
                   .arg(html::Attr(QStringLiteral("SeePrivateMessage") + in.Body),
                        html::CommandAttr(QStringLiteral("SeePrivateMessage,") + in.Body),
                        sameLogin(in.SenderLogin, ctx.OwnLogin) ? ReceiptSent : ReceiptReceived);
    } else {
        // BodyHtml goes in as it is, so it must already be finished HTML; plain Body text is
        // converted here.
        body = ctx.BodyHtml.isEmpty() ? html::MessageText(in.Body, ctx.AllowUrl) : ctx.BodyHtml;
    }

    // One arg() call with all the strings fills the places in a single pass. Chained calls would
    // also replace a "%4" that a user typed in a message.
    return QStringLiteral("<div style=\"padding-bottom:2px; padding-top:2px; color:%1\">%2</div>"
                          "<div style=\"%3\"><span id=\"%4\">%5</span> </div>")
        .arg(HeaderColor(in, ctx), header,
             html::Attr(QStringLiteral("padding-left:9px; padding-bottom:2px") + fontStyle(in.FontText)),
             html::Attr(ctx.BlockId), body);
}

bool IsTeamShareText(const QString &text)
{
    return text.startsWith(TeamShareOpen) && text.endsWith(TeamShareClose);
}

QString TeamShareHtml(const QString &senderName, const QString &text, bool allowUrl)
{
    // Expects text that IsTeamShareText accepted: "<TeamShare>a.txt</TeamShare>" leaves "a.txt",
    // used both as the label and in the command. The markers are removed wherever they occur, not
    // just at the ends.
    QString file = text;
    file.remove(TeamShareOpen);
    file.remove(TeamShareClose);
    return QStringLiteral("<table width=\"100%\" style=\"font-size:9pt;border:0px; padding:2px; color:#000000; "
                          "margin-top:2px;margin-bottom:5px;\"><tr><td><img src=\"%1\" align=\"textmiddle\"> "
                          "<span>%2 共享了文件:%3 <a href=\"%4\" title=\"点击查看群共享空间\" >查看</a> "
                          "</span></td></tr></table>")
        .arg(html::FileSrcAttr(QStringLiteral("Images/Share.bmp")), html::MessageText(senderName, allowUrl),
             html::Text(file), html::CommandAttr(QStringLiteral("ShowTeamShare_") + file));
}

QString HistoryRuleHtml()
{
    return QStringLiteral("<hr width=\"68\" noshade size=\"1\" color=\"#ABABAB\" align=\"left\">");
}

QString ChatPageHtml()
{
    // Sections out of sight are neither laid out nor painted; they keep the height they last had on screen. The
    // newest one always is, so what was just appended is there for the page at once.
    return QStringLiteral(
               "<!DOCTYPE html><html dir=\"ltr\" lang=\"zh\"><head><meta charset=\"utf-8\">"
               "<style>a:link,a:visited,a:active,a:hover{color:#0000FF}"
               ".%2:not(:last-child){content-visibility:auto;contain-intrinsic-size:auto 1500px}</style></head>"
               "<body id=\"%1\" bgcolor=\"#FFFFFF\"></body></html>")
        .arg(QLatin1String(ChatBodyId), QLatin1String(ChatSectionClass));
}

QString ChatBodyStyle(const QColor &barColor, const QString &backgroundImage)
{
    // The result contains double quotes, so it needs escaping before it goes into a quoted
    // attribute.
    QString style = QStringLiteral("scrollbar-color:%1 transparent;word-break:break-all;background-attachment:fixed;"
                                   "background-repeat:no-repeat;background-position:left top;overflow:auto;"
                                   "border:0px solid;margin:2px;font-family:\"宋体\";font-size:9pt;")
                        .arg(html::CssColor(barColor));
    if (!backgroundImage.isEmpty()) {
        const QUrl url = QUrl::fromLocalFile(backgroundImage);
        // The fully encoded URL is plain ASCII, with a space as "%20" for instance, so fromLatin1
        // loses nothing even for Chinese paths.
        style += QStringLiteral("background-image:url(%1);")
                     .arg(html::CssString(QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded))));
    }
    return style;
}

} // namespace zam::app
