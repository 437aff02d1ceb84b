/*
 * Turns stored messages into the texts of the list and the HTML of the view, keeping no state but
 * one shared pattern. List contents are flattened to a single line, while the body keeps its
 * breaks and font; names in captions all go through DisplayText.
 */
#include "app/dialogs/history/HistoryRows.h"

#include "gfx/FontText.h"

#include <QFont>
#include <QRegularExpression>

namespace zam::app::historyrows {

namespace {

const QRegularExpression &imageTag()
{
    // Built once on first use. Exactly 32 hex digits must follow the colon, so other text
    // beginning with "[IMG:" stays as typed.
    static const QRegularExpression re(QStringLiteral("\\[IMG:[0-9A-Fa-f]{32}\\]"));
    return re;
}

} // namespace

QString DisplayText(const QString &login, const std::optional<QString> &caption)
{
    // Only the first dash cuts: "a-b-c" becomes "b-c", or "Ann<b-c>" with the caption "Ann". A
    // login without a dash is kept whole.
    const qsizetype dash = login.indexOf(QLatin1Char('-'));
    const QString shortName = dash >= 0 ? login.mid(dash + 1) : login;
    if (caption && !caption->isEmpty())
        return *caption + QLatin1Char('<') + shortName + QLatin1Char('>');
    return shortName;
}

QString RowCaption(const TMessageSearchResult &m, const CaptionOf &captionOf)
{
    const auto text = [&](const QString &login) {
        return DisplayText(login, captionOf ? captionOf(login) : std::nullopt);
    };
    QString caption = text(m.Sender);
    if (m.TeamID == QLatin1String("-1") || m.TeamID == QLatin1String("-2"))
        caption += QStringLiteral(" -> ") + text(m.Receiver);
    return caption;
}

QString RowContent(const TMessageSearchResult &m, const QString &ownLogin)
{
    if (m.IsPrivateMessage)
        return m.Sender == ownLogin ? QStringLiteral("您发送了一条签收消息") : QStringLiteral("您收到了一条签收消息");
    QString text = m.Message;
    // Most lines carry no picture: the pattern runs only where one may be.
    if (text.contains(QLatin1String("[IMG:")))
        text.remove(imageTag());
    // One line per row: the view below shows the breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    // Must follow the "\r\n" replacement; the other way round, each pair would leave a stray "\r"
    // behind.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString SystemRowContent(const TSystemMessageSearchResult &m)
{
    return (m.MessageType != 0 ? QStringLiteral("系统广告：") : QStringLiteral("系统广播：")) + m.Title;
}

QString MessageBodyHtml(const TMessageSearchResult &m)
{
    QString body = m.Message;
    body.replace(imageTag(), QStringLiteral("[图片]"));
    // Escaping comes before the breaks are put in, or the <br> tags would be escaped too: "a<b\nc"
    // ends as "a&lt;b<br>c".
    body = body.toHtmlEscaped();
    body.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    body.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    QFont font;
    QColor colour(Qt::black);
    // A message with no font, or one that cannot be parsed, gets a plain div without any style.
    if (m.Font.isEmpty() || !StringToFont(m.Font, font, colour, true))
        return QStringLiteral("<div>") + body + QStringLiteral("</div>");
    // pointSize() is -1 for a font sized in pixels; 9 points is used then.
    QString style = QStringLiteral("font-family:%1;color:%2;font-size:%3pt")
                        .arg(font.family().toHtmlEscaped(), colour.name().toUpper())
                        .arg(font.pointSize() > 0 ? font.pointSize() : 9);
    if (font.bold())
        style += QStringLiteral(";font-weight:bold");
    if (font.italic())
        style += QStringLiteral(";font-style:italic");
    // Both lines share one declaration, because a second text-decoration would override the first.
    if (font.underline() || font.strikeOut())
        style += QStringLiteral(";text-decoration:") + (font.underline() ? QStringLiteral(" underline ") : QString()) +
                 (font.strikeOut() ? QStringLiteral(" line-through ") : QString());
    return QStringLiteral("<DIV style=\"") + style + QStringLiteral("\">") + body + QStringLiteral(" </DIV>");
}

} // namespace zam::app::historyrows
