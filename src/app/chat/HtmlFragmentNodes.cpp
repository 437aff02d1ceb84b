/*
 * Walks an HTML fragment once, left to right, and notes the offset after each top-level node, or
 * gives up with nullopt at the first construct it does not accept. A stack of open elements drives
 * it: text and tags count as top-level only while the stack is empty, and each start tag is
 * checked against the stack before it is pushed. The tag table sorts names into kinds, the nesting
 * check works on kinds alone, and the attribute scanner finds where a start tag really ends.
 */
#include "app/chat/HtmlFragmentNodes.h"

#include <QStringView>

namespace zam::app {

namespace {

// The kinds carry the nesting rules. Void elements are never pushed on the stack, so they need no
// end tag; Link covers the tags that may not sit inside one another, which is why "nobr" within
// "a" is refused just like "a" within "a".
enum class Kind { Void, Plain, Link, Table, TableSection, Row, Cell };

// The tags our chat builders write. Block elements inside inline ones are left as they are by the parser; only the
// paragraph closes itself, so it is not here.
std::optional<Kind> kindOf(QStringView name)
{
    static const struct
    {
        const char *Name;
        Kind K;
    } tags[] = {{"br", Kind::Void},
                {"hr", Kind::Void},
                {"img", Kind::Void},
                {"wbr", Kind::Void},
                {"div", Kind::Plain},
                {"span", Kind::Plain},
                {"font", Kind::Plain},
                {"b", Kind::Plain},
                {"i", Kind::Plain},
                {"u", Kind::Plain},
                {"s", Kind::Plain},
                {"strong", Kind::Plain},
                {"em", Kind::Plain},
                {"small", Kind::Plain},
                {"big", Kind::Plain},
                {"sub", Kind::Plain},
                {"sup", Kind::Plain},
                {"center", Kind::Plain},
                {"a", Kind::Link},
                {"nobr", Kind::Link},
                {"table", Kind::Table},
                {"tbody", Kind::TableSection},
                {"thead", Kind::TableSection},
                {"tfoot", Kind::TableSection},
                {"tr", Kind::Row},
                {"td", Kind::Cell},
                {"th", Kind::Cell}};
    for (const auto &t : tags)
        if (name.compare(QLatin1String(t.Name), Qt::CaseInsensitive) == 0)
            return t.K;
    return std::nullopt;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Name is a view into the fragment being read, so the string must outlive the stack.
struct Open
{
    QStringView Name;
    Kind K;
};

// Inside tables only their own parts and blanks: anything else the parser would move out in front of the table.
bool tablePart(Kind k)
{
    return k == Kind::Table || k == Kind::TableSection || k == Kind::Row;
}

bool allowedIn(const QList<Open> &stack, Kind k)
{
    // At top level parent is empty and equals no kind, so a section, row or cell without its table
    // is refused there.
    const std::optional<Kind> parent = stack.isEmpty() ? std::nullopt : std::optional<Kind>(stack.last().K);
    switch (k) {
    case Kind::TableSection:
        return parent == Kind::Table;
    case Kind::Row:
        return parent == Kind::Table || parent == Kind::TableSection;
    case Kind::Cell:
        return parent == Kind::Row;
    case Kind::Link:
        // The whole stack is searched, not just the parent: in "<a><b><a>" the inner link is
        // refused although its parent is a "b".
        for (const Open &o : stack)
            if (o.K == Kind::Link)
                return false;
        [[fallthrough]];
    default:
        // A cell is not a table part, so text, images or a whole nested table may stand in it,
        // while a "br" directly in a row is refused.
        return !parent || !tablePart(*parent);
    }
}

// The end of a start tag's attributes (the index of its '>'), as the tokenizer reads them; -1 when it never ends.
qsizetype endOfTag(const QString &html, qsizetype i, bool &selfClosing)
{
    const qsizetype n = html.size();
    selfClosing = false;
    while (i < n) {
        const QChar c = html.at(i);
        if (c == u'>')
            return i;
        if (c == u'/') {
            // Only a slash right before '>' closes the tag itself; any other slash between
            // attributes is skipped.
            if (i + 1 < n && html.at(i + 1) == u'>') {
                selfClosing = true;
                return i + 1;
            }
            ++i;
            continue;
        }
        if (isBlank(c)) {
            ++i;
            continue;
        }
        // An attribute name (quotes in it are part of it), then perhaps "=" and a value.
        while (i < n && !isBlank(html.at(i)) && html.at(i) != u'/' && html.at(i) != u'>' && html.at(i) != u'=')
            ++i;
        while (i < n && isBlank(html.at(i)))
            ++i;
        if (i >= n || html.at(i) != u'=')
            continue;
        ++i;
        while (i < n && isBlank(html.at(i)))
            ++i;
        if (i >= n)
            return -1;
        const QChar q = html.at(i);
        if (q == u'"' || q == u'\'') {
            // A quoted value runs to the same quote character, so the '>' in title="a>b" does not
            // end the tag.
            const qsizetype close = html.indexOf(q, i + 1);
            if (close < 0)
                return -1;
            i = close + 1;
        } else {
            // A slash belongs to an unquoted value: in "<a href=x/>" the value is "x/" and the tag
            // is not self-closing.
            while (i < n && !isBlank(html.at(i)) && html.at(i) != u'>')
                ++i;
        }
    }
    return -1;
}

} // namespace

std::optional<THtmlFragmentNodes> ReadHtmlFragmentNodes(const QString &html)
{
    THtmlFragmentNodes out;
    QList<Open> stack;
    const qsizetype n = html.size();
    qsizetype i = 0;
    bool inText = false; // a top-level text node runs
    bool lastWasText = false;
    while (i < n) {
        const QChar c = html.at(i);
        if (c == QChar(0))
            return std::nullopt;
        if (c != u'<') {
            // For "Hi<b>x</b>" the text run ends at the '<', offset 2, and the element after its
            // end tag, offset 10, so Ends is 2, 10 with StartsWithText set and EndsWithText not.
            // The "x" adds nothing because the stack is not empty there.
            if (stack.isEmpty()) {
                if (!inText && out.Ends.isEmpty())
                    out.StartsWithText = true;
                inText = true;
            } else if (tablePart(stack.last().K) && !isBlank(c)) {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        if (inText) {
            out.Ends << i;
            inText = false;
            lastWasText = true;
        }
        if (i + 1 >= n)
            return std::nullopt;
        if (html.at(i + 1) == u'/') {
            qsizetype e = i + 2;
            while (e < n && (isAsciiLetter(html.at(e)) || (e > i + 2 && html.at(e).isDigit())))
                ++e;
            const QStringView name = QStringView(html).mid(i + 2, e - i - 2);
            while (e < n && isBlank(html.at(e)))
                ++e;
            // An end tag has to match the innermost open element, so "<b><i></b></i>" fails
            // instead of being repaired. "</br>" fails as well, since void elements are not on the
            // stack.
            if (name.isEmpty() || e >= n || html.at(e) != u'>' || stack.isEmpty() ||
                stack.last().Name.compare(name, Qt::CaseInsensitive) != 0)
                return std::nullopt;
            stack.removeLast();
            i = e + 1;
            if (stack.isEmpty()) {
                out.Ends << i;
                lastWasText = false;
            }
            continue;
        }
        if (!isAsciiLetter(html.at(i + 1)))
            return std::nullopt; // comments, declarations and a lone "<" are not ours
        qsizetype e = i + 1;
        while (e < n && (isAsciiLetter(html.at(e)) || html.at(e).isDigit()))
            ++e;
        const QStringView name = QStringView(html).mid(i + 1, e - i - 1);
        const std::optional<Kind> kind = kindOf(name);
        // The character after the name is checked too, otherwise "<b-x>" would pass as a "b".
        if (!kind || e >= n || !(isBlank(html.at(e)) || html.at(e) == u'/' || html.at(e) == u'>') ||
            !allowedIn(stack, *kind))
            return std::nullopt;
        bool selfClosing = false;
        const qsizetype close = endOfTag(html, e, selfClosing);
        // HTML parsers ignore the slash in "<div/>" and leave the element open, so it is accepted
        // on void elements only.
        if (close < 0 || (selfClosing && *kind != Kind::Void))
            return std::nullopt;
        i = close + 1;
        if (*kind != Kind::Void) {
            stack.append({name, *kind});
        } else if (stack.isEmpty()) {
            out.Ends << i;
            lastWasText = false;
        }
    }
    if (!stack.isEmpty())
        return std::nullopt;
    // Trailing text has no '<' after it to end its run, so it is closed here at the fragment's
    // length.
    if (inText) {
        out.Ends << n;
        lastWasText = true;
    }
    out.EndsWithText = lastWasText;
    return out;
}

} // namespace zam::app
