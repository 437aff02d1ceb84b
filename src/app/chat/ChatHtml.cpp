/*
 * Turns text, addresses, file paths, fonts and colours into pieces that can stand in HTML, CSS or
 * a script. The larger functions build on the smaller ones: FileSrcAttr and CommandAttr end in
 * UrlAttr, UrlAttr ends in Attr, ScriptString goes through ScriptArguments, and TextWithLinks
 * joins the results of Text and UrlAttr. Results come back already escaped for their place, so a
 * caller must not escape them again for the same place. Nothing is kept between calls.
 */
#include "app/chat/ChatHtml.h"

#include "base/TextUtils.h"
#include "controls/web/ZamtrelUrlScheme.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

namespace zam::app::html {

namespace {

const QString DefaultChatFont = QStringLiteral("宋体");
constexpr qsizetype MaxFontNameLength = 64;

bool isControl(char16_t u)
{
    return u < 0x20 || u == 0x7F;
}

// Where an address that starts at pos ends: at a blank, a quote, an angle bracket, a control character or the first
// character outside ASCII (Chinese text written right after an address).
qsizetype linkEnd(const QString &text, qsizetype pos)
{
    for (qsizetype i = pos; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u <= 0x20 || u >= 0x7F || u == u'"' || u == u'\'' || u == u'<' || u == u'>')
            return i;
    }
    return text.size();
}

qsizetype nextLinkStart(const QString &text, qsizetype from)
{
    const qsizetype a = text.indexOf(QLatin1String("http://"), from, Qt::CaseInsensitive);
    const qsizetype b = text.indexOf(QLatin1String("https://"), from, Qt::CaseInsensitive);
    // indexOf gives -1 for a scheme that is not found, and min would prefer that -1 to a real
    // position.
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return std::min(a, b);
}

} // namespace

QString Text(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == u'\r' || u == u'\n') {
            // A CR LF pair counts as one line break, so the LF is skipped here.
            if (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            plain += QLatin1Char('\n');
        } else if (u == u'\t') {
            plain += QLatin1Char(' ');
        } else if (!isControl(u) && u != 0x2028 && u != 0x2029) {
            plain += text[i];
        }
    }
    // Escaping must come before the breaks and non-breaking blanks go in, or their own markup
    // would be escaped too. A run of three blanks ends up as blank, non-breaking blank, blank.
    QString out = HtmlEscape(plain);
    out.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    // Every second blank of a run stays as a non-breaking one, so runs of blanks show as typed.
    out.replace(QLatin1String("  "), QLatin1String(" &nbsp;"));
    return out;
}

QString Attr(const QString &text)
{
    const QString escaped = HtmlEscape(text);
    QString out;
    out.reserve(escaped.size());
    // Control characters become numeric references after the escaping, so that the ampersand of a
    // reference is not escaped again. A line feed is kept as reference 10.
    for (QChar c : escaped) {
        if (isControl(c.unicode()))
            out += QStringLiteral("&#%1;").arg(int(c.unicode()));
        else
            out += c;
    }
    return out;
}

QUrl SafeWebUrl(const QString &text)
{
    // Strict parsing refuses a malformed address, where the default mode would try to repair it.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return url;
}

QString UrlAttr(const QUrl &url)
{
    if (!url.isValid())
        return {};
    return Attr(QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded)));
}

QString FileSrcAttr(const QString &path)
{
    if (path.isEmpty())
        return {};
    if (QDir::isAbsolutePath(path))
        return UrlAttr(QUrl::fromLocalFile(path));
    // setPath takes the whole string as a path, so a "#" or "?" in a file name is percent-encoded
    // and does not start a fragment or a query.
    QUrl relative;
    relative.setPath(path);
    return UrlAttr(relative);
}

QString CommandAttr(const QString &command)
{
    return UrlAttr(ZamtrelCommandUrl(command));
}

QString CssString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Each listed character is written as a backslash, its code in hexadecimal and a blank; a
        // double quote becomes \22 and the blank. The blank ends the escape: without it a
        // following "a" would be read as another digit.
        if (u == u'"' || u == u'\\' || u == u'<' || u == u'>' || u == u'&' || isControl(u) || u == 0x2028 ||
            u == 0x2029)
            out += QStringLiteral("\\%1 ").arg(int(u), 0, 16);
        else
            out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString CssFamily(const QString &fontName)
{
    QString name;
    for (QChar c : fontName) {
        if (c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_' || c == u'.')
            name += c;
        // The limit counts kept characters only, so dropped ones do not use it up.
        if (name.size() >= MaxFontNameLength)
            break;
    }
    name = name.simplified();
    return CssString(name.isEmpty() ? DefaultChatFont : name);
}

QString CssColor(const QColor &color)
{
    // An invalid colour gives black. Two digits are always written per channel, so 255, 128, 0
    // gives #FF8000; alpha is left out.
    const QColor c = color.isValid() ? color.toRgb() : QColor(Qt::black);
    return QStringLiteral("#%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString ScriptString(const QString &text)
{
    // The text is wrapped in an array of one value and the two brackets are cut off again. This
    // relies on the compact form, which adds no blanks or line ends around the value.
    const QString json = ScriptArguments(QJsonArray{text});
    return json.mid(1, json.size() - 2);
}

QString ScriptArguments(const QJsonArray &args)
{
    QString json = QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact));
    // In JSON these four characters can only occur inside strings, so replacing them by their
    // escapes changes the spelling and not the values.
    json.replace(QLatin1Char('<'), QLatin1String("\\u003c"));
    json.replace(QLatin1Char('>'), QLatin1String("\\u003e"));
    json.replace(QChar(0x2028), QLatin1String("\\u2028"));
    json.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return json;
}

QString TextWithLinks(const QString &text)
{
    QString out;
    qsizetype pos = 0;
    for (qsizetype start = nextLinkStart(text, 0); start >= 0; start = nextLinkStart(text, pos)) {
        // The end is always past the start, because the scheme itself holds no stop character, so
        // the loop moves on each time. An address that SafeWebUrl refuses, such as a scheme with
        // no host, is written as plain text.
        const qsizetype end = linkEnd(text, start);
        const QString link = text.mid(start, end - start);
        const QUrl url = SafeWebUrl(link);
        out += Text(text.mid(pos, start - pos));
        if (url.isValid())
            out += QStringLiteral("<a href=\"%1\"><font color=\"#0000ff\">%2</font></a>").arg(UrlAttr(url), Text(link));
        else
            out += Text(link);
        pos = end;
    }
    out += Text(text.mid(pos));
    return out;
}

QString MessageText(const QString &text, bool allowUrl)
{
    return allowUrl ? TextWithLinks(text) : Text(text);
}

} // namespace zam::app::html
