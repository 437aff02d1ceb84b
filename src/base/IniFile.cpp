/*
 * Turns INI bytes into a list of lines and back, and serves reads and edits from that list.
 * loadFromData settles the encoding before it parses a line, because parse and later edits convert
 * text by it. A lookup takes two steps: findSection gives the header's index, then findKey
 * searches the lines up to sectionEnd. The typed readers and writers go through readString and
 * writeString. Edits change the list alone and set m_modified; the disk is touched by save and
 * saveAs. A line index is good only until the next insertion or removal.
 */
#include "base/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "base/Gbk.h"

namespace zam {

namespace {
const QByteArray kBom("\xEF\xBB\xBF");

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A "]" would end the header early: "a]b" would be read back as "a". A line break would split the
// header in two.
bool validSection(const QString &section)
{
    const QString s = section.trimmed();
    return !s.isEmpty() && !s.contains(u']') && !s.contains(u'\n') && !s.contains(u'\r');
}

QString unquote(QString v)
{
    v = v.trimmed();
    // The length check keeps a lone quote from counting as its own pair. Blanks inside the quotes
    // survive, since trimming happens before they are removed.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}
} // namespace

IniFile::IniFile(const QString &fileName)
{
    load(fileName);
}

bool IniFile::load(const QString &fileName)
{
    m_fileName = fileName;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        // The file name is already stored and the list is emptied, so a later save() can create
        // the file and no lines of an earlier file remain.
        loadFromData({});
        return false;
    }
    loadFromData(f.readAll());
    return true;
}

QByteArray IniFile::encode(const QString &text) const
{
    return m_utf8 ? text.toUtf8() : gbkEncode(text);
}

QString IniFile::decode(const QByteArray &bytes) const
{
    return m_utf8 ? QString::fromUtf8(bytes) : gbkDecode(bytes);
}

// Classifies one line. Whatever fits neither a header nor a key stays Kind::Other with its raw
// bytes, which is how toData can write it back unchanged.
IniFile::Line IniFile::parse(const QByteArray &raw) const
{
    Line line;
    line.raw = raw;
    const QString text = decode(raw).trimmed();
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close > 0) {
            line.kind = Kind::Section;
            line.name = text.mid(1, close - 1).trimmed();
        }
        return line;
    }
    if (text.startsWith(u';'))
        return line;
    const qsizetype eq = text.indexOf(u'=');
    // Covers both a line without "=" and one that begins with it, which has no key. Only the first
    // "=" divides: "a=b=c" gives key "a" and value "b=c".
    if (eq <= 0)
        return line;
    line.name = text.left(eq).trimmed();
    if (line.name.isEmpty())
        return line;
    line.kind = Kind::Value;
    line.value = unquote(text.mid(eq + 1));
    return line;
}

void IniFile::loadFromData(const QByteArray &input)
{
    m_lines.clear();
    m_modified = false;
    QByteArray data = input;
    m_utf8 = data.startsWith(kBom);
    if (m_utf8)
        data.remove(0, kBom.size());
    const qsizetype firstLf = data.indexOf('\n');
    // The first line feed decides the ending that toData puts after lines; data without a line
    // feed gets "\n".
    m_eol = firstLf > 0 && data[firstLf - 1] == '\r' ? QByteArray("\r\n") : QByteArray("\n");
    // Remembered because the list itself cannot show it: "a=1" and "a=1\n" both give one line.
    m_endsWithEol = data.isEmpty() || data.endsWith('\n');
    qsizetype pos = 0;
    while (pos < data.size()) {
        qsizetype lf = data.indexOf('\n', pos);
        // A last line without a line feed runs to the end of the data; pos then passes the size
        // and the loop stops.
        if (lf < 0)
            lf = data.size();
        QByteArray raw = data.mid(pos, lf - pos);
        if (raw.endsWith('\r'))
            raw.chop(1);
        m_lines.append(parse(raw));
        pos = lf + 1;
    }
}

QByteArray IniFile::toData() const
{
    QByteArray out;
    if (m_utf8)
        out += kBom;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        out += m_lines[i].raw;
        // Between lines the ending is needed in any case; after the last one it depends on how the
        // data ended.
        if (i + 1 < m_lines.size() || m_endsWithEol)
            out += m_eol;
    }
    return out;
}

bool IniFile::save() const
{
    if (m_fileName.isEmpty())
        return false;
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = toData();
    // Returning before commit() drops the temporary file, so a short write leaves the old file as
    // it was.
    if (f.write(data) != data.size())
        return false;
    return f.commit();
}

bool IniFile::saveAs(const QString &fileName)
{
    // The new name stays in force even when the save fails.
    m_fileName = fileName;
    return save();
}

qsizetype IniFile::findSection(const QString &section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Kind::Section && sameName(m_lines[i].name, section))
            return i;
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype start) const
{
    qsizetype i = start + 1;
    while (i < m_lines.size() && m_lines[i].kind != Kind::Section)
        ++i;
    return i;
}

qsizetype IniFile::findKey(qsizetype sectionStart, const QString &key) const
{
    const qsizetype end = sectionEnd(sectionStart);
    // Stopping at the next header keeps a key of the same name in another section from being
    // found.
    for (qsizetype i = sectionStart + 1; i < end; ++i)
        if (m_lines[i].kind == Kind::Value && sameName(m_lines[i].name, key))
            return i;
    return -1;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Line &l : m_lines)
        if (l.kind == Kind::Section && !out.contains(l.name, Qt::CaseInsensitive))
            out.append(l.name);
    return out;
}

QList<QPair<QString, QString>> IniFile::sectionValues(const QString &section) const
{
    QList<QPair<QString, QString>> out;
    const qsizetype s = findSection(section);
    if (s < 0)
        return out;
    const qsizetype end = sectionEnd(s);
    QStringList seen;
    for (qsizetype i = s + 1; i < end; ++i) {
        const Line &l = m_lines[i];
        // Repeated keys are skipped so that the list agrees with readString, which also takes the
        // first occurrence.
        if (l.kind == Kind::Value && !seen.contains(l.name, Qt::CaseInsensitive)) {
            seen.append(l.name);
            out.append({l.name, l.value});
        }
    }
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    for (const auto &kv : sectionValues(section))
        out.append(kv.first);
    return out;
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section) >= 0;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    const qsizetype s = findSection(section);
    return s >= 0 && findKey(s, key) >= 0;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const qsizetype s = findSection(section);
    if (s < 0)
        return defaultValue;
    const qsizetype k = findKey(s, key);
    return k < 0 ? defaultValue : m_lines[k].value;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const QString v = readString(section, key);
    bool ok = false;
    // "$1F" and "0x1F" both give 31. An empty value, trailing text or a number beyond int leaves
    // ok false and so yields the default.
    int n = v.startsWith(u'$')                                       ? v.mid(1).toInt(&ok, 16)
            : v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? v.mid(2).toInt(&ok, 16)
                                                                     : v.toInt(&ok, 10);
    return ok ? n : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Written as 1 and 0; other numbers count as true, text that is no number keeps the default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QString IniFile::readProfileString(const QString &section, const QString &key, const QString &defaultValue) const
{
    // The profile routines hand over at most 2047 bytes of a value.
    const QString v = gbkCut(readString(section, key), 2047).trimmed();
    return v.isEmpty() || v == QLatin1String("Unknown") ? defaultValue : v;
}

bool IniFile::readProfileBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Read with an empty default, so an empty result here means missing, empty or "Unknown". After
    // that, "0.5" is true, while "0" and "yes" are false.
    const QString v = readProfileString(section, key);
    if (v.isEmpty())
        return defaultValue;
    if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double n = v.toDouble(&ok);
    return ok && n != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString cleanKey = key.trimmed();
    // A key that could not be read back as the same key (or would start a section or a comment) is not written.
    if (cleanKey.isEmpty() || cleanKey.contains(u'=') || cleanKey.contains(u'\n') || cleanKey.contains(u'\r') ||
        cleanKey.startsWith(u'[') || cleanKey.startsWith(u';') || !validSection(section))
        return;
    // A value cannot span lines in this format.
    QString v = value;
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    qsizetype s = findSection(section);
    if (s < 0) {
        addSection(section);
        s = findSection(section);
    }
    const qsizetype k = findKey(s, cleanKey);
    if (k >= 0) {
        Line &l = m_lines[k];
        // The raw bytes are compared too: when the line holds k="x", writing x finds an equal
        // value but still rewrites the line as k=x.
        if (l.value == v && l.raw == encode(l.name + u'=' + v))
            return;
        // The key keeps the spelling it has in the file, not the caller's letter case. Blanks
        // around "=" are not kept.
        l.raw = encode(l.name + u'=' + v);
        // Unquoted as parse would do it, so a read gives the same value now as after a reload.
        l.value = unquote(v);
        m_modified = true;
        return;
    }
    // After the section's last key, before the blank lines that separate it from the next one.
    qsizetype at = sectionEnd(s);
    // The bound s + 1 keeps the new line below the header. With the header at 0, keys at 1 and 2,
    // a blank at 3 and the next header at 4, the key goes in at 3.
    while (at > s + 1 && decode(m_lines[at - 1].raw).trimmed().isEmpty())
        --at;
    // Going through encode and parse gives the new line the same form as a loaded one.
    m_lines.insert(at, parse(encode(cleanKey + u'=' + v)));
    m_modified = true;
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::addSection(const QString &section)
{
    if (!validSection(section) || findSection(section) >= 0)
        return;
    // One blank line sets the new header apart, unless the list is empty or already ends with a
    // blank line.
    if (!m_lines.isEmpty() && !decode(m_lines.back().raw).trimmed().isEmpty())
        m_lines.append(parse({}));
    m_lines.append(parse(encode(u'[' + section.trimmed() + u']')));
    m_endsWithEol = true;
    m_modified = true;
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    const qsizetype s = findSection(section);
    if (s < 0)
        return;
    // Removes repeated keys as well; otherwise the next duplicate would become the visible value.
    // Only the first section of that name is searched.
    for (qsizetype k = findKey(s, key); k >= 0; k = findKey(s, key)) {
        m_lines.removeAt(k);
        m_modified = true;
    }
}

// Removes each section of that name, with its comments and blank lines up to the next header. The
// search starts afresh after a removal because the indexes have shifted.
void IniFile::eraseSection(const QString &section)
{
    for (qsizetype s = findSection(section); s >= 0; s = findSection(section)) {
        m_lines.remove(s, sectionEnd(s) - s);
        m_modified = true;
    }
}

} // namespace zam
