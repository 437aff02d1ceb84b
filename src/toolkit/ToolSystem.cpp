/*
 * Answers questions about folders, files and the operating system, and hides texts behind a keyed
 * XOR mask. Lookups report a miss as an empty text, a zero version or code 0. ScrambleText and
 * UnscrambleText share ScrambleGenerator and must draw its masks in the same order, from the last
 * character to the first, or the text does not come back.
 */
#include "toolkit/ToolSystem.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cmath>

#include "base/Digests.h"
#include "toolkit/ToolPaths.h"

namespace zam::tools {

bool EnablePrivilege()
{
    return true;
}

void RegisterComponent(const QString &, const QString &)
{
}

QString GetSpecialFolder(int folderNumber)
{
    QString path;
    switch (folderNumber) {
    case 0:
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        break;
    case 2:
        path = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        break;
    case 5:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case 23:
        path = QStringLiteral("/usr/share/applications");
        break;
    case 26:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
    case 41:
        path = QStringLiteral("/usr/bin");
        break;
    default:
        return {};
    }
    return path.isEmpty() ? QString() : AddBackslash(path);
}

QString GetFileVersionText(const QString &path)
{
    return IsExistingFile(path) ? QStringLiteral("1.0.0.1000") : QStringLiteral("0.0.0.0");
}

QString FileMd5Text(const QString &path)
{
    if (!IsExistingFile(path))
        return {};
    TMD5Digest digest;
    if (!GetFileMD5Digest(path, digest))
        return {};
    return MD5DigestToHex(digest).toUpper();
}

QString GetOsCaption()
{
    QFile f(QStringLiteral("/etc/os-release"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("PRETTY_NAME=")) {
            // Skips the 12 characters of "PRETTY_NAME=", then drops one pair of quotes:
            // PRETTY_NAME="My Linux 7" gives "my linux 7".
            QString v = QString::fromUtf8(line.mid(12)).trimmed();
            if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
                v = v.mid(1, v.size() - 2);
            return v.toLower();
        }
    }
    return {};
}

int GetOsCaptionCode(const QString &caption)
{
    static const struct
    {
        const char *word;
        int code;
    } table[] = {{"nt", 4}, {"2000", 5}, {"xp", 6}, {"2003", 7}, {"vista", 8}, {"7", 9}, {"2008", 10}};
    const QString c = caption.toLower();
    int code = 0;
    // The loop does not stop at a hit: "nt 2003" first gets 4 and ends with 7, so the table's
    // order is part of the result.
    for (const auto &t : table)
        if (c.contains(QLatin1String(t.word)))
            code = t.code;
    return code;
}

namespace {
// The unscrambler's own generator: a 64-bit linear congruential sequence, reseeded for every text.
class ScrambleGenerator
{
public:
    explicit ScrambleGenerator(int key)
        : m_state(0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(static_cast<int64_t>(-std::abs(key))))
    {
    }
    int nextMask()
    {
        for (;;) {
            m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
            // The top 53 bits divided by 2^53 give a value from 0 up to but not including 1.
            // Scaled by 127, 0.5 gives 63 and is returned, while 0.1 gives 12 and another draw
            // follows. Changing the bounds would shift the masks and make stored texts unreadable.
            const double u = static_cast<double>(m_state >> 11) / 9007199254740992.0;
            const int e = static_cast<int>(std::floor(u * 127));
            if (e >= 30 && e <= 100)
                return e;
        }
    }

private:
    uint64_t m_state;
};
} // namespace

QString UnscrambleText(int key, const QString &scrambled)
{
    if (scrambled.size() > 32767)
        return {};
    QString text = scrambled;
    std::reverse(text.begin(), text.end());
    ScrambleGenerator gen(key);
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        char16_t c = ch.unicode() ^ gen.nextMask();
        // Text from ScrambleText never enters this loop, as a NUL in the plain text is refused
        // there. For other input one more mask is enough, since a mask is at least 30.
        while (c == 0)
            c ^= gen.nextMask();
        out.append(QChar(c));
    }
    std::reverse(out.begin(), out.end());
    return out;
}

QString ScrambleText(int key, const QString &plain)
{
    QString text = plain;
    std::reverse(text.begin(), text.end());
    ScrambleGenerator gen(key);
    QString out;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode() ^ gen.nextMask();
        // A character equal to its mask, such as "A" (65) against 65, would be stored as NUL, so
        // the key is refused for this text.
        if (c == 0 || ch.unicode() == 0)
            return {};
        out.append(QChar(c));
    }
    std::reverse(out.begin(), out.end());
    return out;
}

} // namespace zam::tools
