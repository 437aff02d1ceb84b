/*
 * Reads the program out of a desktop entry and tells whether a path lies below a folder. The entry
 * is read line by line while the current group is tracked, and the Exec value goes through
 * firstWord; the folder test compares two paths as text after realPath has resolved them. The two
 * share no state.
 */
#include "toolkit/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zam::tools {

namespace {
// The first word of an Exec value: quoted words keep their blanks and lose the backslash escapes.
QString firstWord(const QString &exec)
{
    const QString text = exec.trimmed();
    if (!text.startsWith(u'"'))
        return text.section(u' ', 0, 0);
    QString word;
    // A quote that never closes gives an empty word. The value "/opt/My App/run" -x gives /opt/My
    // App/run.
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < text.size()) {
            word += text.at(++i);
            continue;
        }
        if (c == u'"')
            return word;
        word += c;
    }
    return {};
}

QString realPath(const QString &path)
{
    const QFileInfo info(path);
    const QString c = info.canonicalFilePath();
    if (!c.isEmpty())
        return c;
    // A path that does not exist: resolve its nearest existing folder so that links above it are seen.
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    return parent.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : parent + u'/' + info.fileName();
}
} // namespace

QString DesktopEntryProgram(const QString &desktopFile, const QString &group)
{
    QFile f(desktopFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    bool inEntry = false;
    bool seenEntry = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Each header decides anew, so an Exec line under another group is passed over.
            inEntry = line == u'[' + group + u']';
            seenEntry = seenEntry || inEntry;
            continue;
        }
        if (!inEntry || !line.startsWith(QLatin1String("Exec")))
            continue;
        // The prefix test also lets a key such as ExecReload through; comparing the whole trimmed
        // key rejects it.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || line.left(eq).trimmed() != QLatin1String("Exec"))
            continue;
        const QString program = firstWord(line.mid(eq + 1));
        return QDir::isAbsolutePath(program) ? QDir::cleanPath(program) : QString();
    }
    return {};
}

bool IsPathInside(const QString &folder, const QString &path)
{
    if (folder.isEmpty() || path.isEmpty())
        return false;
    QString root = realPath(folder);
    // Without the closing slash, /opt/app2 would count as inside /opt/app.
    if (!root.endsWith(u'/'))
        root += u'/';
    const QString p = realPath(path);
    // The length test matters when folder is "/": path "/" would pass the prefix test alone.
    return p.startsWith(root) && p.size() > root.size();
}

} // namespace zam::tools
