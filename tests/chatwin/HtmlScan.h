#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// A strict little reader of the HTML the chat builder writes: every tag, its name and its double-quoted attributes.
// Anything it cannot read (an unquoted value, a stray quote) is reported as a broken tag, so markup smuggled in by
// a peer shows up either as an unknown tag or attribute, or as a broken one.
namespace zam::test {

struct Tag
{
    QString Name;
    QMap<QString, QString> Attributes; // values decoded
    bool Broken = false;
};

inline QString DecodeEntities(QString s)
{
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&#39;"), QLatin1String("'"));
    s.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

inline QList<Tag> ScanTags(const QString &html)
{
    QList<Tag> tags;
    qsizetype i = 0;
    while ((i = html.indexOf(QLatin1Char('<'), i)) >= 0) {
        Tag tag;
        ++i;
        if (i < html.size() && html[i] == u'/')
            ++i;
        if (i < html.size() && html[i] == u'!') { // doctype
            i = html.indexOf(QLatin1Char('>'), i);
            if (i < 0)
                break;
            continue;
        }
        while (i < html.size() && (html[i].isLetterOrNumber()))
            tag.Name += html[i++].toLower();
        if (tag.Name.isEmpty())
            tag.Broken = true;
        for (;;) {
            while (i < html.size() && html[i] == u' ')
                ++i;
            if (i >= html.size()) {
                tag.Broken = true;
                break;
            }
            if (html[i] == u'>') {
                ++i;
                break;
            }
            QString name;
            while (i < html.size() && (html[i].isLetterOrNumber() || html[i] == u'-'))
                name += html[i++].toLower();
            if (name.isEmpty() || i >= html.size() || html[i] != u'=' || i + 1 >= html.size() || html[i + 1] != u'"') {
                tag.Broken = true;
                i = html.indexOf(QLatin1Char('>'), i);
                if (i < 0)
                    i = html.size();
                break;
            }
            i += 2;
            const qsizetype end = html.indexOf(QLatin1Char('"'), i);
            if (end < 0) {
                tag.Broken = true;
                i = html.size();
                break;
            }
            tag.Attributes[name] = DecodeEntities(html.mid(i, end - i));
            i = end + 1;
        }
        tags.append(tag);
    }
    return tags;
}

// The text outside tags, entities decoded.
inline QString VisibleText(const QString &html)
{
    QString out;
    bool inTag = false;
    bool inQuote = false;
    for (QChar c : html) {
        if (inTag) {
            if (c == u'"')
                inQuote = !inQuote;
            else if (c == u'>' && !inQuote)
                inTag = false;
            continue;
        }
        if (c == u'<')
            inTag = true;
        else
            out += c;
    }
    return DecodeEntities(out);
}

} // namespace zam::test
