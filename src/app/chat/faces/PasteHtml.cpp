#include "app/chat/faces/PasteHtml.h"

#include <QRegularExpression>
#include <QUrl>

namespace zam::app::faces {

namespace {

// The number after key in the header, or -1.
qint64 headerNumber(const QByteArray &data, const QByteArray &key)
{
    // The key's first occurrence counts and 12 bytes after it are looked at: "0000000105\r\n" is
    // cut at the line end and read as 105. Text that is no number, or a negative number, gives -1
    // like a missing key, so callers have one value to test.
    const qsizetype at = data.indexOf(key);
    if (at < 0)
        return -1;
    QByteArray digits = data.mid(at + key.size(), 12);
    const qsizetype end = digits.indexOf('\r') >= 0 ? digits.indexOf('\r') : digits.indexOf('\n');
    if (end >= 0)
        digits.truncate(end);
    bool ok = false;
    const qint64 value = digits.trimmed().toLongLong(&ok);
    return ok && value >= 0 ? value : -1;
}

// Reads at most 100 bytes after the key and stops at the first line end. A missing key gives an
// empty string.
QString headerText(const QByteArray &data, const QByteArray &key)
{
    const qsizetype at = data.indexOf(key);
    if (at < 0)
        return {};
    QByteArray value = data.mid(at + key.size(), 100);
    for (char stop : {'\r', '\n'}) {
        const qsizetype end = value.indexOf(stop);
        if (end >= 0)
            value.truncate(end);
    }
    return QString::fromUtf8(value).trimmed();
}

// The few entities a page's text commonly carries, decoded in one pass so "&amp;lt;" stays "&lt;".
QString decodeEntities(const QString &text)
{
    static const QRegularExpression entity(QStringLiteral("&(amp|lt|gt|nbsp|quot|apos|#\\d{1,7}|#x[0-9a-fA-F]{1,6});"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    auto it = entity.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1).toLower();
        if (name == u"amp")
            out += u'&';
        else if (name == u"lt")
            out += u'<';
        else if (name == u"gt")
            out += u'>';
        else if (name == u"nbsp")
            out += u' ';
        else if (name == u"quot")
            out += u'"';
        else if (name == u"apos")
            out += u'\'';
        else {
            // The name is already in lower case, so "&#X41;" arrives as "#x41" and is read as
            // hexadecimal, while "&#65;" is read as decimal; both give "A". A code refused below
            // adds nothing, so its entity disappears from the text.
            bool ok = false;
            const uint code = name.startsWith(u"#x") ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Control characters and what is no character at all stay out of the input box.
            if (ok && code >= 0x20 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) && code != 0x7F)
                out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        }
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

// Joins neighbouring text into one piece, so two text pieces never stand side by side, however
// many dropped tags lay between them.
void appendText(QList<TPastedPiece> &pieces, const QString &text)
{
    if (text.isEmpty())
        return;
    if (!pieces.isEmpty() && pieces.last().kind == TPastedPiece::Text)
        pieces.last().value += text;
    else
        pieces.append({TPastedPiece::Text, text});
}

QList<TPastedPiece> reduce(QString html)
{
    using RE = QRegularExpression;
    constexpr auto ci = RE::CaseInsensitiveOption;
    // Source line ends are no line breaks in a page; the page's own breaks are made below.
    html.replace(QStringLiteral("\r\n"), QString());
    html.replace(u'\n', QString());
    html.replace(u'\r', QString());
    html.replace(QChar(0x00A0), u' ');
    // Comments, scripts, style sheets and other non-text containers go with everything inside them.
    static const RE comments(QStringLiteral("<!--[\\s\\S]*?(-->|$)"));
    // The back reference makes a container end at its own closing tag; one that is never closed
    // takes everything up to the end with it. This must run before the tag pass, which drops only
    // the tags and would leave script source behind as text.
    static const RE containers(
        QStringLiteral("<(script|style|noscript|template|iframe|object|embed|svg|math|head|title|textarea|select)\\b"
                       "[^>]*>[\\s\\S]*?(</\\1\\s*>|$)"),
        ci);
    html.remove(comments);
    html.remove(containers);
    // Done after the source's line ends are gone, so a "\n" in the text comes from one of these
    // tags: "<p>a</p><p>b</p>" ends up as "a\nb\n" before trimming.
    static const RE breaks(QStringLiteral("</p\\s*>|</div\\s*>|<br\\s*/?>|</li\\s*>|</tr\\s*>|</h[1-6]\\s*>"), ci);
    html.replace(breaks, QStringLiteral("\n"));

    // Pictures and the text between them; every other tag is dropped whole.
    static const RE tags(QStringLiteral("<(/?)([a-zA-Z][a-zA-Z0-9]*)?([^>]*)>"));
    // The address lands in group 2, 3 or 4 for double quotes, single quotes or none. The leading
    // white space keeps an attribute such as "data-src" from matching.
    static const RE src(QStringLiteral("\\ssrc\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"), ci);
    QList<TPastedPiece> pieces;
    qsizetype last = 0;
    auto it = tags.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        // Decoding comes after the tags are found, so "&lt;img src=x&gt;" ends up as the words
        // "<img src=x>" and not as a picture.
        appendText(pieces, decodeEntities(html.mid(last, m.capturedStart() - last)));
        last = m.capturedEnd();
        if (m.captured(1).isEmpty() && m.captured(2).compare(QStringLiteral("img"), Qt::CaseInsensitive) == 0) {
            const auto s = src.match(m.captured(3));
            if (s.hasMatch()) {
                QString url = s.captured(2);
                if (url.isEmpty())
                    url = s.captured(3);
                if (url.isEmpty())
                    url = s.captured(4);
                url = decodeEntities(url).trimmed();
                if (!url.isEmpty())
                    pieces.append({TPastedPiece::Picture, url});
            }
        }
    }
    // A "<" that opens no tag is text; whatever follows the last tag is text too.
    appendText(pieces, decodeEntities(html.mid(last)));
    // Trailing line ends of the fragment are dropped.
    while (!pieces.isEmpty() && pieces.last().kind == TPastedPiece::Text) {
        // "Hi\n" becomes "Hi" here. A piece made only of line ends is removed whole, and a picture
        // ends the trimming.
        QString &t = pieces.last().value;
        while (t.endsWith(u'\n') || t.endsWith(u'\r'))
            t.chop(1);
        if (!t.isEmpty())
            break;
        pieces.removeLast();
    }
    return pieces;
}

} // namespace

QString TPastedHtml::PlainText() const
{
    QString text;
    for (const TPastedPiece &p : Pieces)
        if (p.kind == TPastedPiece::Text)
            text += p.value;
    return text;
}

TPastedHtml ParseHtmlClipboard(const QByteArray &data, const QString &sourceUrl)
{
    TPastedHtml result;
    QByteArray fragment;
    if (data.startsWith("Version:")) {
        // With a header the sourceUrl argument is not used. The address is set before the offsets
        // are checked, so a refused header still returns it.
        result.SourceURL = headerText(data, "SourceURL:");
        const qint64 start = headerNumber(data, "StartFragment:");
        const qint64 end = headerNumber(data, "EndFragment:");
        // Offsets from another program are checked, never trusted.
        if (start < 0 || end < start || end > data.size())
            return result;
        // The offsets count from the start of data, header included, so the cut has to come before
        // the UTF-8 decoding. Equal offsets give an empty fragment and no pieces.
        fragment = data.mid(start, end - start);
    } else {
        result.SourceURL = sourceUrl;
        fragment = data;
        // Some browsers on this desktop hand the markup over as UTF-16 with a byte-order mark.
        if (fragment.startsWith("\xFF\xFE") || fragment.startsWith("\xFE\xFF")) {
            const bool little = fragment.startsWith("\xFF\xFE");
            QString text;
            // Starts behind the mark and takes two bytes at a time, ignoring an odd last byte: 3C
            // 00 in little-endian order gives "<". Surrogate halves are appended in turn and so
            // form their pair in the string.
            for (qsizetype i = 2; i + 1 < fragment.size(); i += 2) {
                const uchar a = uchar(fragment[i]), b = uchar(fragment[i + 1]);
                text += QChar(little ? char16_t(a | (b << 8)) : char16_t((a << 8) | b));
            }
            fragment = text.toUtf8();
        }
        // Some programs put the text's byte-order mark or a trailing zero in front of or after the markup.
        if (fragment.startsWith("\xEF\xBB\xBF"))
            fragment.remove(0, 3);
        // A UTF-16 terminating zero is a single zero byte after the conversion above, so this loop
        // serves both encodings.
        while (fragment.endsWith('\0'))
            fragment.chop(1);
    }
    result.Pieces = reduce(QString::fromUtf8(fragment));
    return result;
}

QString ResolvePastedUrl(const QString &url, const QString &sourceUrl)
{
    QString u = url;
    u.replace(u'\\', u'/');
    QString src = sourceUrl;
    src.replace(u'\\', u'/');
    if (u.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
        u.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        return u;
    if (u.startsWith(u'/')) {
        const qsizetype scheme = src.indexOf(QStringLiteral("://"));
        if (scheme < 0)
            return u;
        const qsizetype slash = src.indexOf(u'/', scheme + 3);
        return (slash < 0 ? src : src.left(slash)) + u;
    }
    const qsizetype lastSlash = src.lastIndexOf(u'/');
    return (lastSlash < 0 ? QString() : src.left(lastSlash + 1)) + u;
}

bool HasPictureExtension(const QString &url)
{
    QString name = url;
    name.replace(u'\\', u'/');
    name = name.mid(name.lastIndexOf(u'/') + 1);
    // Anchored at the end of the last path part: "a.gif" matches, "a.gif?x=1" does not.
    static const QRegularExpression ext(QStringLiteral("\\.(gif|jpg|bmp|png|jpeg)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    return ext.match(name).hasMatch();
}

QString LocalFileOfUrl(const QString &url)
{
    if (!url.startsWith(QStringLiteral("file:///"), Qt::CaseInsensitive))
        return {};
    const QUrl parsed(url);
    if (parsed.isValid() && parsed.isLocalFile())
        return parsed.toLocalFile();
    // Reached when QUrl does not accept the address. Seven characters are cut, not eight, so the
    // third slash stays as the root: "/home/a.gif".
    return QUrl::fromPercentEncoding(url.mid(7).toUtf8());
}

} // namespace zam::app::faces
