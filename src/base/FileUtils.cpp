#include "base/FileUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "base/Exception.h"

namespace zam {

namespace {
QString slashes(const QString &path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
}

qint64 folderSize(const QString &dir)
{
    qint64 sum = 0;
    const auto entries = QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : entries) {
        if (fi.isSymLink())
            continue;
        if (fi.isDir())
            sum += folderSize(fi.filePath());
        else
            sum += fi.size();
    }
    return sum;
}

bool removeTree(const QString &path)
{
    const QFileInfo fi(path);
    // A link (to a file or a folder) goes, its target stays.
    if (fi.isSymLink() || !fi.isDir())
        return QFile::remove(path);
    bool ok = true;
    const auto entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries)
        ok = removeTree(e.filePath()) && ok;
    return QDir().rmdir(path) && ok;
}
} // namespace

bool CreateFolderPath(const QString &path)
{
    const QString p = slashes(path);
    if (p.isEmpty())
        return false;
    QDir().mkpath(p);
    return QFileInfo(p).isDir();
}

qint64 GetFileSizeByMapping(const QString &fileName)
{
    QFile f(slashes(fileName));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.size();
}

qint64 GetFileSizeByName(const QString &fileName)
{
    QFile f(slashes(fileName));
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("I/O error: %1").arg(f.errorString()));
    return f.size();
}

qint64 GetFolderSize(const QString &path)
{
    return folderSize(slashes(path));
}

QString GetFileTimeText(const QString &fileName, int kind)
{
    const QFileInfo fi(slashes(fileName));
    if (!fi.exists() || fi.isDir())
        return {};
    QDateTime t;
    switch (kind) {
    case 1:
        t = fi.birthTime();
        // Not every file system records creation; the last write is the closest time known.
        if (!t.isValid())
            t = fi.lastModified();
        break;
    case 2:
        t = fi.lastModified();
        break;
    case 3:
        t = fi.lastRead();
        break;
    default:
        return {};
    }
    if (!t.isValid())
        return {};
    t = t.toLocalTime();
    // Two-second resolution, as file times were kept on the systems these texts were first shown on.
    const QTime tm = t.time();
    t.setTime(QTime(tm.hour(), tm.minute(), tm.second() - tm.second() % 2));
    const QLocale loc = QLocale::system();
    // The long time format without a time-zone name.
    QString timeFormat = loc.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    return loc.toString(t.date(), QLocale::ShortFormat) + u' ' + loc.toString(t.time(), timeFormat.trimmed());
}

int GetWordDocumentPageCount(const QString &)
{
    return 0;
}

bool DeleteFileOrFolder(const QString &path, const QString &name)
{
    // The name must stay inside path: ".", ".." and empty names would delete path itself or its parent.
    const QStringList parts = slashes(name).split(u'/', Qt::SkipEmptyParts);
    bool named = false;
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return false;
        if (part != QLatin1String("."))
            named = true;
    }
    if (!named)
        return false;
    QString base = slashes(path);
    if (!base.isEmpty() && !base.endsWith(u'/'))
        base += u'/';
    const QString target = base + slashes(name);
    const QFileInfo fi(target);
    if (!fi.exists() && !fi.isSymLink())
        return false;
    return removeTree(target);
}

} // namespace zam
