/*
 * Reads an XML settings file into a DOM and writes it back keeping much of its form: declaration,
 * encoding, UTF-8 byte-order mark, line ends, indentation unit and attribute order. Loading parses
 * the bytes and then records that form, because the DOM loses it. Callers change the tree through
 * ensureElement(), setAttribute() and setText(), and save() serializes it through Writer and swaps
 * the result into place. Files declared with a gb2312 or GBK name are decoded and encoded as GBK
 * on both ways. Small helpers create private folders and convert booleans and integers.
 */
#include "client/settings/SettingsXml.h"

#include "base/Logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>

namespace zam::settings {

namespace {

// An empty name counts as UTF-8, which is what XML assumes without a declared encoding.
bool isUtf8Name(const QString &encoding)
{
    return encoding.isEmpty() || encoding.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0 ||
           encoding.compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0;
}

// UTF-16 and UTF-32 files are rewritten as UTF-8 (declared so), which every reader takes without a byte-order mark.
bool isWideUnicodeName(const QString &encoding)
{
    // "utf-8" matches here too; Writer asks both tests together, and either answer means that no
    // legacy encoder is needed.
    return encoding.startsWith(QLatin1String("utf"), Qt::CaseInsensitive) ||
           encoding.startsWith(QLatin1String("ucs"), Qt::CaseInsensitive);
}

// gb2312 and GBK both name code page 936 on the desktop.
bool isGbkFamily(const QString &encoding)
{
    for (const char *name : {"gb2312", "gbk", "gb_2312-80", "cp936", "x-gbk", "csgb2312"}) {
        if (encoding.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// gb2312 files written on the desktop really hold code page 936, so they are written with its superset.
QByteArray encoderName(const QString &encoding)
{
    if (isGbkFamily(encoding))
        return QByteArrayLiteral("GBK");
    return encoding.toLatin1();
}

// The encoding named by the declaration of a document whose ASCII bytes are plain (every code page we read).
QString declaredEncoding(const QByteArray &bytes)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*<\?xml\s[^?]*encoding\s*=\s*["']([^"']+)["'])"));
    // The pattern would not match past a byte-order mark, so it is cut off. Latin-1 maps each byte
    // to one character and cannot fail while the encoding is still unknown. UTF-16 bytes do not
    // match and give an empty name.
    const QByteArray head = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3, 256) : bytes.left(256);
    return re.match(QString::fromLatin1(head)).captured(1);
}

// Characters XML 1.0 cannot hold at all, not even as references: a value with one would make the file unreadable.
bool isXmlChar(char32_t c)
{
    // Surrogates (D800 to DFFF), FFFE and FFFF fall between the ranges. escape() passes single
    // UTF-16 units after sorting out surrogates, so the last range does not come up there.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Collects the document as one string and encodes it at the end in bytes(). The decoder serves
// escape() alone, to test whether a character survives the file's encoding.
class Writer
{
public:
    Writer(const QString &encoding, const QString &indent, const QByteArray &newline)
        : m_indent(indent)
        , m_newline(QString::fromLatin1(newline))
    {
        // An encoding name Qt does not know leaves the encoder invalid; legacy() is then false,
        // the bytes go out as UTF-8 and serialize() declares UTF-8 to match.
        if (!isUtf8Name(encoding) && !isWideUnicodeName(encoding)) {
            m_encoder = QStringEncoder(encoderName(encoding).constData());
            m_decoder = QStringDecoder(encoderName(encoding).constData());
        }
    }

    bool legacy() const { return m_encoder.isValid(); }

    // A character the file's encoding cannot hold is written as a character reference.
    QString escape(const QString &text, bool attribute)
    {
        QString out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            switch (c.unicode()) {
            case '&':
                out += QLatin1String("&amp;");
                continue;
            case '<':
                out += QLatin1String("&lt;");
                continue;
            case '>':
                out += QLatin1String("&gt;");
                continue;
            case '"':
                // Attribute values are written between double quotes, so a quote inside would end
                // them early; in element text it can stand as it is.
                out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
                continue;
            case '\t':
            case '\n':
            case '\r':
                // A reader turns a raw tab or line break in an attribute into a space; as a
                // reference the character comes back unchanged.
                if (attribute) {
                    out += QStringLiteral("&#%1;").arg(c.unicode());
                    continue;
                }
                break;
            default:
                break;
            }
            // What no XML reader takes (control characters, broken surrogate pairs) is left out.
            if (c.isSurrogate()) {
                // A high half must be followed by a low half. A lone half is counted and left out,
                // whichever half it is.
                if (!c.isHighSurrogate() || i + 1 >= text.size() || !text[i + 1].isLowSurrogate()) {
                    ++m_dropped;
                    continue;
                }
            } else if (!isXmlChar(c.unicode())) {
                ++m_dropped;
                continue;
            }
            // The short path: ASCII needs no encoding test, and UTF-8 output holds the other
            // non-surrogate characters directly.
            if (c.unicode() < 0x80 || (!legacy() && !c.isSurrogate())) {
                out += c;
                continue;
            }
            QString one(c);
            // The pair is taken as one character, and the index moves past its second half so that
            // it is not met again as a lone one.
            if (c.isHighSurrogate())
                one += text[++i];
            if (!legacy()) {
                out += one;
                continue;
            }
            // The encoder puts a substitute for what it cannot hold, so a round trip that changes
            // the text reveals it. In an iso-8859-1 file "é" stays one byte, while "張" becomes a
            // reference to its decimal code 24373.
            if (m_decoder.decode(m_encoder.encode(one)) == one)
                out += one;
            else
                out += QStringLiteral("&#%1;").arg(one.toUcs4().value(0));
        }
        return out;
    }

    // Writes one node and its children, one indentation unit deeper per level. The caller supplies
    // the attribute order because the DOM has none to offer.
    void node(const QDomNode &n, int depth, const std::function<QStringList(const QDomElement &)> &order)
    {
        const QString pad = m_indent.repeated(depth);
        if (n.isElement()) {
            const QDomElement e = n.toElement();
            m_out += pad + QLatin1Char('<') + e.tagName();
            const QDomNamedNodeMap attrs = e.attributes();
            for (const QString &name : order(e)) {
                m_out +=
                    QLatin1Char(' ') + name + QLatin1String("=\"") + escape(e.attribute(name), true) + QLatin1Char('"');
            }
            const QDomNodeList kids = e.childNodes();
            if (kids.isEmpty()) {
                m_out += QLatin1String("/>") + m_newline;
                return;
            }
            // A single text child stays on the line of its tags, since a line break or indentation
            // would become part of the value. setText() leaves at most one child, so values set
            // through it take this path or the empty one above.
            if (kids.size() == 1 && (kids.at(0).isText() || kids.at(0).isCDATASection())) {
                m_out += QLatin1Char('>') + inlineText(kids.at(0)) + QLatin1String("</") + e.tagName() +
                         QLatin1Char('>') + m_newline;
                return;
            }
            m_out += QLatin1Char('>') + m_newline;
            for (int i = 0; i < kids.size(); ++i)
                node(kids.at(i), depth + 1, order);
            m_out += pad + QLatin1String("</") + e.tagName() + QLatin1Char('>') + m_newline;
        } else if (n.isText() || n.isCDATASection()) {
            m_out += pad + inlineText(n) + m_newline;
        } else if (n.isComment()) {
            m_out += pad + QLatin1String("<!--") + n.toComment().data() + QLatin1String("-->") + m_newline;
        } else if (n.isProcessingInstruction()) {
            const QDomProcessingInstruction pi = n.toProcessingInstruction();
            m_out += pad + QLatin1String("<?") + pi.target() + QLatin1Char(' ') + pi.data() + QLatin1String("?>") +
                     m_newline;
        }
    }

    void raw(const QString &text) { m_out += text; }
    QString &text() { return m_out; }

    QByteArray bytes()
    {
        if (!legacy())
            return m_out.toUtf8();
        return m_encoder.encode(m_out);
    }

private:
    QString inlineText(const QDomNode &n)
    {
        // CDATA is written as it is: references are not resolved inside it, so escaping would
        // change the value.
        if (n.isCDATASection())
            return QLatin1String("<![CDATA[") + n.toCDATASection().data() + QLatin1String("]]>");
        return escape(n.toText().data(), false);
    }

public:
    // Counted by escape() and read by serialize() for its warning.
    int m_dropped = 0;

private:
    QString m_indent;
    QString m_newline;
    QString m_out;
    QStringEncoder m_encoder;
    QStringDecoder m_decoder;
};

// Every element of the tree in document order, the order in which a stream reader meets their start tags.
void collectElements(const QDomNode &n, std::vector<QDomElement> &out)
{
    for (QDomNode c = n.firstChild(); !c.isNull(); c = c.nextSibling()) {
        if (c.isElement()) {
            out.push_back(c.toElement());
            collectElements(c, out);
        }
    }
}

} // namespace

// The path is kept even when opening fails, so a later save() without an argument still goes
// there.
bool SettingsXmlFile::load(const QString &path)
{
    m_path = path;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = f.errorString();
        return false;
    }
    return loadFromText(f.readAll(), path);
}

bool SettingsXmlFile::loadFromText(const QByteArray &bytes, const QString &path)
{
    m_path = path;
    // The recorded order holds handles to nodes of the earlier document, so it is dropped together
    // with that document.
    m_order.clear();
    m_doc = QDomDocument();
    QString message;
    int line = 0;
    int column = 0;
    // A file declared gb2312 is written with GBK (the desktop's code page 936), so it is read with GBK too: a strict
    // gb2312 reader refuses names such as "張三" that the file may well hold.
    const QString declared = declaredEncoding(bytes);
    bool parsed = false;
    if (isGbkFamily(declared)) {
        QStringDecoder gbk("GBK");
        const QString text = gbk.decode(bytes);
        // The text is already decoded, so the parser does not apply the declared gb2312 to it.
        // Bytes that are not GBK fail the load instead of coming in as replacement characters.
        parsed = !gbk.hasError() && m_doc.setContent(text, &message, &line, &column);
        if (gbk.hasError())
            message = QStringLiteral("not %1 text").arg(declared);
    } else {
        // From raw bytes the parser finds the encoding itself, by byte-order mark or declaration.
        parsed = m_doc.setContent(bytes, &message, &line, &column);
    }
    if (!parsed) {
        m_error = QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
        return false;
    }
    if (m_doc.documentElement().isNull()) {
        m_error = QStringLiteral("no root element");
        return false;
    }
    captureForm(bytes, isGbkFamily(declared));
    m_error.clear();
    return true;
}

// Runs after a successful parse, since it pairs the recorded attribute names with the elements of
// m_doc.
void SettingsXmlFile::captureForm(const QByteArray &bytes, bool gbk)
{
    static const QRegularExpression decl(QStringLiteral(R"(^\s*<\?xml\s([^?]*)\?>)"));
    static const QRegularExpression encodingRe(QStringLiteral(R"(encoding\s*=\s*["']([^"']+)["'])"));
    static const QRegularExpression standaloneRe(QStringLiteral(R"(standalone\s*=\s*["']([^"']+)["'])"));
    m_utf8Bom = bytes.startsWith("\xEF\xBB\xBF");
    // The form is read from the text; single-byte code pages and UTF-8 keep their ASCII bytes as they are.
    QString probe;
    // Recognises UTF-16 and UTF-32 by their byte-order mark; their ASCII characters are not single
    // bytes, so they must be decoded before the patterns below can match.
    const auto wide = QStringConverter::encodingForData(bytes);
    if (wide && *wide != QStringConverter::Utf8)
        probe = QStringDecoder(*wide).decode(bytes);
    else
        probe = QString::fromLatin1(m_utf8Bom ? bytes.mid(3) : bytes);
    if (probe.startsWith(QChar(0xFEFF)))
        probe.remove(0, 1);
    const QString head = probe.left(256);
    const QRegularExpressionMatch m = decl.match(head);
    m_hasDeclaration = m.hasMatch();
    m_encoding = m_hasDeclaration ? encodingRe.match(m.captured(1)).captured(1) : QString();
    m_standalone = m_hasDeclaration ? standaloneRe.match(m.captured(1)).captured(1) : QString();
    // One CRLF anywhere selects CRLF for the whole file, and so does a file without line breaks; a
    // file with bare line feeds keeps them.
    m_newline = probe.contains(QLatin1String("\r\n")) || !probe.contains(QLatin1Char('\n')) ? QByteArrayLiteral("\r\n")
                                                                                            : QByteArrayLiteral("\n");
    m_finalNewline = probe.endsWith(QLatin1Char('\n'));

    // The indentation unit: the leading white space of the first indented line.
    m_indent = QStringLiteral("\t");
    // The "<" ties the match to a line that begins with a tag or comment, so indented text does
    // not set the unit. Without such a line the tab stays.
    static const QRegularExpression indentRe(QStringLiteral("\n([ \t]+)<"));
    const QRegularExpressionMatch im = indentRe.match(probe);
    if (im.hasMatch())
        m_indent = im.captured(1);

    // Attribute order as written; the DOM does not keep it.
    std::vector<QDomElement> elements;
    // The second pass with a stream reader sees attributes as written. Its start tags come in the
    // same order as the collected elements, so the third tag belongs to elements[2].
    collectElements(m_doc, elements);
    QXmlStreamReader reader;
    // Decoded here for the same reason as in loadFromText(): the reader would otherwise go by the
    // declared name.
    if (gbk)
        reader.addData(QStringDecoder("GBK").decode(bytes));
    else
        reader.addData(bytes);
    size_t index = 0;
    while (!reader.atEnd() && index < elements.size()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        QStringList names;
        for (const QXmlStreamAttribute &a : reader.attributes())
            names << a.qualifiedName().toString();
        // QDomElement is a handle to a shared node, so later comparisons with == find this very
        // element, not one that merely looks alike.
        m_order.emplace_back(elements[index++], names);
    }
}

// Looks among the direct children of the root and gives the first match, or a null element.
QDomElement SettingsXmlFile::element(const QString &name) const
{
    return root().firstChildElement(name);
}

// A new element goes to the end of the root, so the existing ones keep their places.
QDomElement SettingsXmlFile::ensureElement(const QString &name)
{
    QDomElement e = element(name);
    if (e.isNull()) {
        e = m_doc.createElement(name);
        root().appendChild(e);
    }
    return e;
}

// The element is passed by value, but as a handle, so the change reaches the document. An existing
// attribute keeps its place; a new one is recorded last: Address added to Type and Port is written
// third, although sorting would put it first.
void SettingsXmlFile::setAttribute(QDomElement element, const QString &name, const QString &value)
{
    if (!element.hasAttribute(name)) {
        auto it = std::find_if(m_order.begin(), m_order.end(), [&](const auto &p) { return p.first == element; });
        if (it == m_order.end())
            m_order.emplace_back(element, QStringList{name});
        else
            it->second << name;
    }
    element.setAttribute(name, value);
}

// Removes whatever the element held, child elements and CDATA included. An empty text leaves no
// child, and the element is then written as a self-closing tag.
void SettingsXmlFile::setText(QDomElement element, const QString &text)
{
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    if (!text.isEmpty())
        element.appendChild(element.ownerDocument().createTextNode(text));
}

QStringList SettingsXmlFile::attributeOrder(const QDomElement &e) const
{
    QStringList names;
    auto it = std::find_if(m_order.begin(), m_order.end(), [&](const auto &p) { return p.first == e; });
    if (it != m_order.end()) {
        for (const QString &n : it->second) {
            // A recorded name may be gone from the element by now. One removed and set again is
            // recorded twice; its first place counts.
            if (e.hasAttribute(n) && !names.contains(n))
                names << n;
        }
    }
    // Attributes set through the DOM directly come last, in a stable order.
    QStringList rest;
    const QDomNamedNodeMap attrs = e.attributes();
    for (int i = 0; i < attrs.size(); ++i) {
        const QString n = attrs.item(i).nodeName();
        if (!names.contains(n))
            rest << n;
    }
    // The DOM's own order of attributes is not dependable, so without sorting an unchanged file
    // could be written differently from run to run.
    rest.sort();
    return names + rest;
}

QByteArray SettingsXmlFile::serialize() const
{
    Writer w(m_encoding, m_indent, m_newline);
    const QString nl = QString::fromLatin1(m_newline);
    if (m_hasDeclaration) {
        QString d = QStringLiteral("<?xml version=\"1.0\"");
        // The declared name stays when the bytes really follow it, so gb2312 remains gb2312. A
        // UTF-16 file is written as UTF-8 and declared so.
        if (!m_encoding.isEmpty())
            d += QStringLiteral(" encoding=\"%1\"")
                     .arg(w.legacy() || isUtf8Name(m_encoding) ? m_encoding : QStringLiteral("UTF-8"));
        if (!m_standalone.isEmpty())
            d += QStringLiteral(" standalone=\"%1\"").arg(m_standalone);
        w.raw(d + QStringLiteral("?>") + nl);
    }
    const auto order = [this](const QDomElement &e) { return attributeOrder(e); };
    for (QDomNode n = m_doc.firstChild(); !n.isNull(); n = n.nextSibling()) {
        // The DOM keeps the XML declaration as a processing instruction; it was written above and
        // would appear twice.
        if (n.isProcessingInstruction() && n.toProcessingInstruction().target() == QLatin1String("xml"))
            continue;
        w.node(n, 0, order);
    }
    // The writer ends the last node with a line break, which is taken off when the loaded file had
    // none.
    if (!m_finalNewline && w.text().endsWith(nl))
        w.text().chop(nl.size());
    if (w.m_dropped > 0)
        qCWarning(lcClient) << w.m_dropped << "characters that XML cannot hold left out of" << m_path;
    const QByteArray bytes = w.bytes();
    // The mark is put back for UTF-8 output alone; in a legacy code page its three bytes would be
    // stray characters.
    return m_utf8Bom && !w.legacy() ? QByteArrayLiteral("\xEF\xBB\xBF") + bytes : bytes;
}

// Creates the missing part of a path with owner-only rights; folders that exist already keep
// theirs.
bool makePrivatePath(const QString &folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    QStringList missing;
    QString at = clean;
    // Climbs to the nearest existing folder. With /a present and /a/b/c asked for, the list
    // becomes /a/b, /a/b/c, so parents are made before children.
    while (!at.isEmpty() && !QFileInfo::exists(at)) {
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        // The root is its own parent; without this stop the climb would not end.
        if (up == at)
            break;
        at = up;
    }
    for (const QString &dir : std::as_const(missing)) {
        // When mkdir fails but the folder is there, another process made it meanwhile, and that is
        // good enough.
        if (!QDir().mkdir(dir) && !QFileInfo(dir).isDir())
            return false;
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return true;
}

// Moves the file away under a time-stamped name and returns that name, or an empty text when the
// move failed and the file is still in place.
QString SettingsXmlFile::setAside(const QString &path)
{
    const QString aside =
        path + QStringLiteral(".unreadable-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    // QFile::rename does not overwrite, and the stamp counts whole seconds, so a second call
    // within one second would fail on the earlier copy.
    QFile::remove(aside);
    return QFile::rename(path, aside) ? aside : QString();
}

// Writes to the given path, or to the loaded one when it is empty. After success the target
// becomes the path for later saves.
bool SettingsXmlFile::save(const QString &path)
{
    const QString target = path.isEmpty() ? m_path : path;
    // The result is not needed: without the folder, opening the file below fails and sets the
    // error.
    makePrivatePath(QFileInfo(target).absolutePath());
    // A file marked read-only by an installer is still ours to rewrite.
    if (QFileInfo::exists(target)) {
        QFile::Permissions p = QFile::permissions(target);
        if (!(p & QFile::WriteOwner))
            QFile::setPermissions(target, p | QFile::WriteOwner);
    }
    // QSaveFile writes a temporary file and renames it at commit(), so a failure on the way leaves
    // the old settings whole.
    QSaveFile f(target);
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = f.errorString();
        return false;
    }
    // Set on the temporary file before a byte is written; the rename keeps it.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    f.write(serialize());
    // A failed write is remembered by QSaveFile and makes commit() return false, so this one check
    // covers both steps.
    if (!f.commit()) {
        m_error = f.errorString();
        return false;
    }
    m_path = target;
    return true;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Takes True and False in either case, 1, -1 and 0, with white space around them. Other text, an
// empty one included, gives false with *ok false, so a caller who must tell "False" from damage
// has to pass ok.
bool parseBool(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    if (ok)
        *ok = true;
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1") ||
        t.compare(QLatin1String("-1"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
        return false;
    if (ok)
        *ok = false;
    return false;
}

// A failure gives 0, the same as the text "0"; *ok tells them apart. " 42 " gives 42, while
// "3000000000" does not fit an int and fails.
int parseInt(const QString &text, bool *ok)
{
    bool good = false;
    const int v = text.trimmed().toInt(&good);
    if (ok)
        *ok = good;
    return good ? v : 0;
}

} // namespace zam::settings
