/*
 * Turns vCard text into contacts in a single pass. The text is first unfolded into logical lines
 * that remember their original line numbers, then each line is parsed into name, parameters and
 * value, and a small state machine collects the values between BEGIN and END into one contact. The
 * import is all or nothing: the first fault empties the list and returns an error naming the
 * place.
 */
#include "app/addressbook/VCardContacts.h"

#include <QByteArray>
#include <QStringList>

namespace zam::app {

namespace {

// One logical line taken apart. Name is upper case without its group prefix, and stays empty when
// the line has no usable colon, so it then matches no property.
struct Property
{
    QString Name;
    QStringList Params; // upper case, "TYPE=" taken off and lists split
    QString Value;
};

// Undoes backslash escapes: \n and \N become a line break, any other escaped character stands for
// itself. A lone backslash at the very end is kept.
QString unescape(const QString &v)
{
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == QLatin1Char('\\') && i + 1 < v.size()) {
            const QChar n = v[++i];
            out += (n == QLatin1Char('n') || n == QLatin1Char('N')) ? QChar(QLatin1Char('\n')) : n;
        } else {
            out += v[i];
        }
    }
    return out;
}

// Old cards may carry quoted-printable values (the soft line breaks are already joined by then).
QString decodeQuotedPrintable(const QString &v)
{
    // The bytes are collected first and decoded as a whole, because one character can span several
    // escapes: "=E4=B8=AD" gives three bytes that form the single character 中. A "=" not followed
    // by two hex digits stays as it is.
    QByteArray bytes;
    const QByteArray in = v.toLatin1();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 2 < in.size()) {
            bool ok = false;
            const int b = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                bytes += char(b);
                i += 2;
                continue;
            }
        }
        bytes += in[i];
    }
    return QString::fromUtf8(bytes);
}

// Example: item1.TEL;TYPE="CELL,VOICE":123 gives Name TEL, Params CELL and VOICE, and Value 123.
Property parseLine(const QString &line)
{
    Property p;
    // The value starts after the first colon that is not inside a quoted parameter.
    qsizetype colon = -1;
    bool inQuote = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('"'))
            inQuote = !inQuote;
        else if (line[i] == QLatin1Char(':') && !inQuote) {
            colon = i;
            break;
        }
    }
    if (colon < 0)
        return p;
    QStringList head = line.left(colon).split(QLatin1Char(';'));
    p.Name = head.takeFirst().trimmed().toUpper();
    // Grouped names ("item1.EMAIL") keep only the name.
    if (const qsizetype dot = p.Name.lastIndexOf(QLatin1Char('.')); dot >= 0)
        p.Name = p.Name.mid(dot + 1);
    // Upper case and the removed "TYPE=" make old and new spellings look alike, so callers just
    // test for "CELL". Other parameters keep their prefix, which is why the encoding is tested in
    // two forms below.
    for (QString param : head) {
        param = param.trimmed().toUpper();
        if (param.startsWith(QLatin1String("TYPE=")))
            param = param.mid(5);
        param.remove(QLatin1Char('"'));
        for (const QString &t : param.split(QLatin1Char(','), Qt::SkipEmptyParts))
            p.Params << t;
    }
    p.Value = line.mid(colon + 1);
    if (p.Params.contains(QLatin1String("ENCODING=QUOTED-PRINTABLE")) ||
        p.Params.contains(QLatin1String("QUOTED-PRINTABLE")))
        p.Value = decodeQuotedPrintable(p.Value);
    return p;
}

// Joins folded lines: a line that starts with a blank continues the one before; a quoted-printable line ending in
// "=" continues on the next.
QStringList unfold(const QString &text, std::vector<int> &lineNumbers)
{
    QString t = text;
    // CRLF has to go first; replacing lone CRs before it would turn each CRLF into two line ends
    // and double the line numbers.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList raw = t.split(QLatin1Char('\n'));
    QStringList out;
    bool softBreak = false;
    for (int i = 0; i < raw.size(); ++i) {
        const QString &l = raw[i];
        // After a soft break the next line is taken whole, since its leading blank belongs to the
        // value; an ordinary fold loses its one leading blank. The first line has nothing to
        // continue and always starts an entry.
        if (!out.isEmpty() &&
            (softBreak || (!l.isEmpty() && (l[0] == QLatin1Char(' ') || l[0] == QLatin1Char('\t'))))) {
            out.last() += softBreak ? l : l.mid(1);
        } else {
            out << l;
            lineNumbers.push_back(i + 1);
        }
        // The joined line is tested, not the raw one, because only its first part carries the
        // encoding parameter. A value of another encoding that ends in "=" is therefore left
        // alone.
        softBreak =
            out.last().endsWith(QLatin1Char('=')) && out.last().toUpper().contains(QLatin1String("QUOTED-PRINTABLE"));
        if (softBreak)
            out.last().chop(1);
    }
    return out;
}

} // namespace

// Ok is set only at the very end, so a true result means every card was closed and had a name.
// Where a field can hold only one value, the first non-empty one in the card usually wins.
ImportResult ContactersFromVCard(const QString &text)
{
    ImportResult r;
    std::vector<int> lineNo;
    const QStringList lines = unfold(text, lineNo);
    bool inCard = false;
    int cardNo = 0, cardLine = 0;
    TContacter c;
    QString n;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const Property p = parseLine(line);
        if (p.Name == QLatin1String("BEGIN") &&
            p.Value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0) {
            // The earlier card is still open. The counters have not moved yet, so the message
            // names that card and not the one starting here.
            if (inCard) {
                r.Error = QStringLiteral("第%1个联系人（第%2行）没有以 END:VCARD 结束").arg(cardNo).arg(cardLine);
                r.Contacters.clear();
                return r;
            }
            inCard = true;
            ++cardNo;
            cardLine = lineNo[size_t(i)];
            // Both must be reset, or values of the previous card would leak into this one.
            c = {};
            n.clear();
            continue;
        }
        if (!inCard) {
            r.Error = QStringLiteral("第%1行：不在 BEGIN:VCARD 与 END:VCARD 之间").arg(lineNo[size_t(i)]);
            r.Contacters.clear();
            return r;
        }
        if (p.Name == QLatin1String("END")) {
            // N is only a fallback for a missing FN, and is settled here because the two may come
            // in either order. "A;B;;P;" gives "PAB": prefix, family, given. value() returns an
            // empty string for parts that are absent.
            if (c.Name.isEmpty() && !n.isEmpty()) {
                // N is "family;given;additional;prefix;suffix": a Chinese name is family then given, no blank.
                const QStringList parts = n.split(QLatin1Char(';'));
                c.Name = (parts.value(3) + parts.value(0) + parts.value(1)).trimmed();
            }
            if (c.Name.trimmed().isEmpty()) {
                r.Error = QStringLiteral("第%1个联系人（第%2行）没有姓名").arg(cardNo).arg(cardLine);
                r.Contacters.clear();
                return r;
            }
            r.Contacters.push_back(c);
            inCard = false;
            continue;
        }
        const QString v = unescape(p.Value).trimmed();
        // Fills a field only while it is empty, so a repeated property does not overwrite an
        // earlier value.
        auto first = [](QString &field, const QString &value) {
            if (field.isEmpty())
                field = value;
        };
        if (p.Name == QLatin1String("FN"))
            first(c.Name, v);
        else if (p.Name == QLatin1String("N"))
            n = p.Value;
        else if (p.Name == QLatin1String("NICKNAME"))
            first(c.NickName, v);
        else if (p.Name == QLatin1String("X-WAB-GENDER"))
            c.Gender = v == QLatin1String("2") ? QStringLiteral("男") : QStringLiteral("女");
        else if (p.Name == QLatin1String("BDAY"))
            first(c.Birthday, v);
        else if (p.Name == QLatin1String("TEL")) {
            // A number marked CELL goes to Mobile only; a second one is dropped and does not spill
            // into Tel. Fax numbers without CELL are skipped.
            if (p.Params.contains(QLatin1String("CELL")))
                first(c.Mobile, v);
            else if (!p.Params.contains(QLatin1String("FAX")))
                first(c.Tel, v);
        } else if (p.Name == QLatin1String("ORG"))
            first(c.Company, v.split(QLatin1Char(';')).value(0));
        else if (p.Name == QLatin1String("EMAIL"))
            first(c.Email, v);
        else if (p.Name == QLatin1String("TITLE")) {
            // One property feeds two fields, each with its own first-value rule.
            first(c.Title, v);
            first(c.NamePrefix, v);
        } else if (p.Name == QLatin1String("NOTE"))
            first(c.Comment, v);
        else if (p.Name == QLatin1String("ADR") && p.Params.contains(QLatin1String("WORK")) && c.Street.isEmpty()) {
            // Parts 2 to 6 are street, locality, region, postal code and country; parts 0 and 1
            // are not used. Since the guard looks at Street alone, a work address without a street
            // can still be replaced by a later one.
            const QStringList a = p.Value.split(QLatin1Char(';'));
            c.Street = unescape(a.value(2)).trimmed();
            c.Locality = unescape(a.value(3)).trimmed();
            c.StateOrProvince = unescape(a.value(4)).trimmed();
            c.PostalCode = unescape(a.value(5)).trimmed();
            c.Country = unescape(a.value(6)).trimmed();
        }
    }
    // The text ended inside a card, which the check at BEGIN cannot notice for the last one.
    if (inCard) {
        r.Error = QStringLiteral("第%1个联系人（第%2行）没有以 END:VCARD 结束").arg(cardNo).arg(cardLine);
        r.Contacters.clear();
        return r;
    }
    // Reached only when every line was blank, as any other line outside a card has already
    // returned an error.
    if (cardNo == 0) {
        r.Error = QStringLiteral("文件中没有联系人（缺少 BEGIN:VCARD）");
        return r;
    }
    r.Ok = true;
    return r;
}

} // namespace zam::app
