/*
 * Parses a language file once into a list of sections with their key and value pairs, then answers
 * reads from memory. The file constructor and fromBytes() both end in parse(); a file that fails
 * the checks leaves the list empty. Lookups scan linearly from the front, so the order of the
 * lists decides which duplicate counts.
 */
#include "controls/language/LanguageIni.h"

#include "base/Gbk.h"
#include "gfx/TColor.h"

#include <QFile>
#include <QFileInfo>

namespace zam {

namespace {
// Language files are a few kilobytes; anything this large is not one.
constexpr qint64 kMaxFileSize = 8 * 1024 * 1024;
} // namespace

LanguageIni::LanguageIni(const QString &fileName)
{
    QFile f(fileName);
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || f.size() > kMaxFileSize || !f.open(QIODevice::ReadOnly))
        return;
    parse(f.readAll());
}

LanguageIni LanguageIni::fromBytes(const QByteArray &bytes)
{
    LanguageIni ini;
    ini.parse(bytes);
    return ini;
}

void LanguageIni::parse(const QByteArray &bytes)
{
    // Files saved by newer editors may carry a UTF-8 signature; everything else is GBK.
    const QString text = bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3)) : gbkDecode(bytes);
    // Points to the section that receives entries; null until the first header, so keys before it
    // are dropped.
    Section *current = nullptr;
    for (QStringView raw : QStringView(text).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed().toString();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype end = line.indexOf(QLatin1Char(']'));
            // "[Main]" has its bracket at 5 and yields the 4 characters "Main"; without a closing
            // bracket the rest of the line is the name.
            const QString name = line.mid(1, end < 0 ? -1 : end - 1).trimmed();
            current = nullptr;
            // A section name that appears again continues the earlier section, so its new keys are
            // found as well.
            for (Section &s : m_sections) {
                if (s.name.compare(name, Qt::CaseInsensitive) == 0) {
                    current = &s;
                    break;
                }
            }
            if (!current) {
                m_sections.append(Section{name, {}});
                // Taken after the append, which may move the sections in memory and leave older
                // pointers dangling.
                current = &m_sections.last();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" and lines with nothing before it.
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // The quotes go after trimming, so blanks inside them survive. The length check keeps a
        // lone quote character from counting as both ends of a pair.
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        current->entries.append({key, value});
    }
}

const LanguageIni::Section *LanguageIni::find(const QString &section) const
{
    for (const Section &s : m_sections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

QString LanguageIni::ReadString(const QString &section, const QString &key, const QString &def) const
{
    if (const Section *s = find(section)) {
        for (const auto &[k, v] : s->entries)
            if (k.compare(key, Qt::CaseInsensitive) == 0)
                return v;
    }
    return def;
}

int LanguageIni::ReadInteger(const QString &section, const QString &key, int def) const
{
    const QString text = ReadString(section, key, QString());
    qint32 v = 0;
    return StrToInt(text, &v) ? v : def;
}

} // namespace zam
