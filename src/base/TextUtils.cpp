#include "base/TextUtils.h"

#include "base/Gbk.h"

namespace zam {

QStringList SplitString(const QString &s, QChar separator)
{
    return s.split(separator, Qt::KeepEmptyParts);
}

QStringList SplitAtFirst(const QString &s, QChar separator)
{
    const qsizetype i = s.indexOf(separator);
    if (i < 0)
        return {QString(), s};
    return {s.left(i), s.mid(i + 1)};
}

QString TextAfterSeparator(const QString &s, QChar separator)
{
    const qsizetype i = s.indexOf(separator);
    return i < 0 ? s : s.mid(i + 1);
}

bool IsMobileNumber(const QString &s)
{
    return s.size() == 11;
}

QString GetPinyinInitials(const QString &s)
{
    // First code of each initial's range in the GB2312 order of pronunciation; a range ends where the next begins,
    // except that nothing is assigned between 0xD189 and 0xD1B8 or beyond 0xD7F9.
    struct Row
    {
        char letter;
        int first, last;
    };
    static constexpr Row rows[] = {
        {'A', 0xB0A1, 0xB0C4}, {'B', 0xB0C5, 0xB2C0}, {'C', 0xB2C1, 0xB4ED}, {'D', 0xB4EE, 0xB6E9},
        {'E', 0xB6EA, 0xB7A1}, {'F', 0xB7A2, 0xB8C0}, {'G', 0xB8C1, 0xB9FD}, {'H', 0xB9FE, 0xBBF6},
        {'J', 0xBBF7, 0xBFA5}, {'K', 0xBFA6, 0xC0AB}, {'L', 0xC0AC, 0xC2E7}, {'M', 0xC2E8, 0xC4C2},
        {'N', 0xC4C3, 0xC5B5}, {'O', 0xC5B6, 0xC5BD}, {'P', 0xC5BE, 0xC6D9}, {'Q', 0xC6DA, 0xC8BA},
        {'R', 0xC8BB, 0xC8F5}, {'S', 0xC8F6, 0xCBF9}, {'T', 0xCBFA, 0xCDD9}, {'W', 0xCDDA, 0xCEF3},
        {'X', 0xCEF4, 0xD188}, {'Y', 0xD1B9, 0xD4D0}, {'Z', 0xD4D1, 0xD7F9},
    };
    const QByteArray b = gbkEncode(s);
    QString out;
    for (qsizetype i = 0; i + 1 < b.size(); i += 2) {
        const int code = static_cast<unsigned char>(b[i]) * 256 + static_cast<unsigned char>(b[i + 1]);
        for (const Row &r : rows) {
            if (code >= r.first && code <= r.last) {
                out += QLatin1Char(r.letter);
                break;
            }
        }
    }
    return out;
}

QString Base64EncodeStr(const QString &s)
{
    return QString::fromLatin1(gbkEncode(s).toBase64());
}

QString WeatherTextToIconFile(const QString &weatherText)
{
    // The order is the icon numbering and decides which word wins: "雷阵雨" finds "阵雨" (3) first, and the second
    // "中雨" (21) can never be reached.
    static const char *const words[] = {
        "晴",           "多云",
        "阴",           "阵雨",
        "雷阵雨",       "雷阵雨并伴有冰雹",
        "雨夹雪",       "小雨",
        "中雨",         "大雨",
        "暴雨",         "大暴雨",
        "特大暴雨",     "阵雪",
        "小雪",         "中雪",
        "大雪",         "暴雪",
        "雾",           "冻雨",
        "沙尘暴",       "中雨",
        "中雨转大雨",   "大雨转暴雨",
        "暴雨转大暴雨", "大暴雨转特大暴雨",
        "小雪转中雪",   "中雪转大雪",
        "大雪转暴雪",   "浮尘",
        "扬沙",         "强沙尘暴",
        "未知",
    };
    for (int i = 0; i < int(std::size(words)); ++i)
        if (weatherText.contains(QString::fromUtf8(words[i])))
            return QString::number(i) + QStringLiteral(".gif");
    return {};
}

QString HtmlEscape(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {
// Where a link that starts at pos (in escaped text) ends: at the next escaped blank or line end when one follows
// anywhere; else at the first character outside ASCII (a double-byte character, as Chinese text written right after
// an address), else at the end. Within that, a quote, apostrophe, angle bracket or control character always ends it.
qsizetype linkEnd(const QString &html, qsizetype pos)
{
    static const QLatin1String blank("&nbsp;");
    static const QLatin1String stops[] = {QLatin1String("&lt;"), QLatin1String("&gt;"), QLatin1String("&quot;"),
                                          QLatin1String("&#39;")};
    qsizetype limit = html.indexOf(blank, pos);
    if (limit < 0) {
        limit = html.size();
        for (qsizetype i = pos; i < html.size(); ++i)
            if (html[i].unicode() >= 0x80) {
                limit = i;
                break;
            }
    }
    for (qsizetype i = pos; i < limit; ++i) {
        const char16_t u = html[i].unicode();
        if (u < 0x20 || u == 0x7F)
            return i;
        if (u == u'&')
            for (const auto &s : stops)
                if (QStringView(html).mid(i).startsWith(s))
                    return i;
    }
    return limit;
}

qsizetype nextLinkStart(const QString &html, qsizetype from)
{
    static const QLatin1String schemes[] = {QLatin1String("http://"), QLatin1String("https://"),
                                            QLatin1String("ftp://")};
    qsizetype best = -1;
    for (const auto &s : schemes) {
        const qsizetype i = html.indexOf(s, from, Qt::CaseInsensitive);
        if (i >= 0 && (best < 0 || i < best))
            best = i;
    }
    return best;
}
} // namespace

QString TextToHtml(const QString &text, bool linkify)
{
    QString html = HtmlEscape(text);
    html.replace(u'\r', QLatin1String("&nbsp;<br>"));
    html.replace(u' ', QLatin1String("&nbsp;"));
    if (!linkify)
        return html;
    // The link text is already escaped, so it is safe both as the href value and as the anchor's text; only
    // addresses with a scheme we open are made into links.
    QString out;
    qsizetype pos = 0;
    for (qsizetype start = nextLinkStart(html, 0); start >= 0; start = nextLinkStart(html, pos)) {
        const qsizetype end = linkEnd(html, start);
        const QString link = html.mid(start, end - start);
        out += QStringView(html).mid(pos, start - pos);
        out += QStringLiteral("<a href=\"%1\" target=\"_blank\"><font color=\"#0000ff\">%1</font></a>").arg(link);
        pos = end;
    }
    out += QStringView(html).mid(pos);
    return out;
}

QByteArray BuildClipboardHtml(const QByteArray &fragmentBytes)
{
    // The header has a fixed length of 89 bytes, so the fragment always starts at byte 89.
    QByteArray out = "Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:0000000089\r\nEndFragment:";
    out += QByteArray::number(89 + fragmentBytes.size()).rightJustified(10, '0');
    out += "\r\n";
    Q_ASSERT(out.size() == 89);
    out += fragmentBytes;
    out += "\r\n";
    return out;
}

QByteArray BuildClipboardHtml(const QString &fragment)
{
    return BuildClipboardHtml(gbkEncode(fragment));
}

QString VirtualKeyToText(int key)
{
    switch (key) {
    case 16:
        return QStringLiteral("Shift");
    case 17:
        return QStringLiteral("Ctrl");
    case 18:
        return QStringLiteral("Alt");
    default:
        if (key >= 65 && key <= 90)
            return QString(QChar(key));
        return {};
    }
}

int HotKeyModifierFlags(const QString &hotKeyText)
{
    const QString modifiers = hotKeyText.left(qMax<qsizetype>(0, hotKeyText.size() - 2));
    static const struct
    {
        const char *text;
        int flags;
    } table[] = {
        {"SHIFT", HotKeyShift},
        {"CTRL", HotKeyControl},
        {"Alt", HotKeyAlt},
        {"CTRL+ALT", HotKeyControl | HotKeyAlt},
    };
    for (const auto &row : table)
        if (modifiers.compare(QLatin1String(row.text), Qt::CaseInsensitive) == 0)
            return row.flags;
    return 0;
}

} // namespace zam
