/*
 * Turns the autostart switch into a .desktop file in the user's autostart folder. The title,
 * passed through sanitizeFolderName, fixes the file's path, and both exists and apply work on that
 * one path. No on/off state is kept in the object: it is read from the disk at each call.
 */
#include "client/settings/AutostartEntry.h"

#include "base/Logging.h"
#include "base/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace zam::settings {

namespace {

// Inside a quoted Exec argument ", `, $ and \ take a backslash; then the value as a whole escapes \ once more, and a
// literal % is doubled so it is not read as a field code.
QString quoteExecArgument(const QString &arg)
{
    QString q;
    for (const QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            q += QLatin1Char('\\');
        q += c;
    }
    q.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    q.replace(QLatin1Char('%'), QLatin1String("%%"));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Values of a desktop entry are one line.
QString oneLine(QString text)
{
    // The backslash goes first, or the ones put in by the next three lines would be doubled.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return text;
}

} // namespace

AutostartEntry::AutostartEntry(QString title, QString programPath, QString folder)
    : m_title(std::move(title))
    , m_program(programPath.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(programPath))
    , m_folder(folder.isEmpty() ? defaultFolder() : std::move(folder))
{
}

QString AutostartEntry::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString AutostartEntry::filePath() const
{
    return QDir(m_folder).filePath(zam::paths::sanitizeFolderName(m_title) + QStringLiteral(".desktop"));
}

QString AutostartEntry::execLine() const
{
    return quoteExecArgument(m_program) + QStringLiteral(" -OSBOOT");
}

bool AutostartEntry::exists() const
{
    return QFile::exists(filePath());
}

bool AutostartEntry::apply(bool enabled)
{
    const QString path = filePath();
    if (!enabled) {
        // A missing entry already is the wanted state, so it counts as success.
        if (!QFile::exists(path))
            return true;
        const bool removed = QFile::remove(path);
        if (!removed)
            qCWarning(lcClient) << "cannot remove the autostart entry" << path;
        return removed;
    }
    QDir().mkpath(m_folder);
    // QSaveFile writes to a temporary file and replaces the entry in commit, so a failed write
    // leaves the old entry whole; commit also reports an error of the write before it.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        qCWarning(lcClient) << "cannot write the autostart entry" << path << f.errorString();
        return false;
    }
    // One arg call fills both places, so a %2 inside the title is not replaced.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(oneLine(m_title), execLine());
    f.write(text.toUtf8());
    return f.commit();
}

} // namespace zam::settings
