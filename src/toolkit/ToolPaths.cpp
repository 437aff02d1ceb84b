/*
 * Turns path texts into real paths below the installation folder, and places, lists, deletes and
 * starts files. The copying functions share placeCopy, which completes a temporary file beside the
 * target, gives it the mode chosen by PlacedFileMode and renames it over the target.
 * MoveFileIntoPlace tries a direct rename first and falls back to that copy between file systems.
 * Listing and clearing walk the tree recursively and treat a link to a folder as a link, not as a
 * folder to enter.
 */
#include "toolkit/ToolPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Logging.h"

namespace zam::tools {

QString AddBackslash(const QString &path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

QString GetFileNamePart(const QString &path, QChar separator)
{
    QString text = path;
    // The "?" part goes first so that a separator inside it is not taken for the last one:
    // "a/b.zip?x=c/d" gives "b.zip".
    const qsizetype q = text.indexOf(u'?');
    if (q >= 0)
        text.truncate(q);
    const qsizetype s = text.lastIndexOf(separator);
    return s < 0 ? text : text.mid(s + 1);
}

QString GetFolderPart(const QString &path, QChar separator)
{
    const qsizetype s = path.lastIndexOf(separator);
    return s < 0 ? QString() : path.left(s + 1);
}

QString FromWindowsPath(const QString &path)
{
    QString p = path;
    // Pairs must be replaced first; in the other order each doubled backslash would end up as two
    // slashes.
    p.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    p.replace(u'\\', u'/');
    return p;
}

QString ResolveInstallPath(const QString &root, const QString &relative, QString *reason)
{
    auto refuse = [&](const char *why) {
        if (reason)
            *reason = QString::fromUtf8(why);
        return QString();
    };
    QString rel = FromWindowsPath(relative.trimmed());
    if (rel.isEmpty())
        return refuse("empty path");
    // Backslashes are slashes by now, so a leading one is caught here as well. The colon test
    // refuses both "C:/x" and "C:x".
    if (rel.startsWith(u'/') || (rel.size() > 1 && rel[1] == u':'))
        return refuse("absolute path");
    // Must be noted before the split, which drops empty parts and with them the trailing
    // separator.
    const bool folder = rel.endsWith(u'/');
    const QStringList levels = rel.split(u'/', Qt::SkipEmptyParts);
    QString current = QDir::cleanPath(root);
    bool exists = QFileInfo(current).isDir();
    int depth = 0;
    for (const QString &level : levels) {
        if (level == QLatin1String(".."))
            return refuse("climbs out with ..");
        if (level == QLatin1String("."))
            continue;
        QString name = level;
        // Once a level is missing, the deeper ones cannot exist either and are taken as written.
        // With root "/opt/app" holding only a folder "data", "DATA\Map.ini" gives
        // "/opt/app/data/Map.ini".
        if (exists) {
            const QDir dir(current);
            // An exact spelling wins over one that differs in case. exists() is false for a link
            // whose target is gone, so links are tested separately; such a link keeps its name and
            // is refused below.
            if (!QFileInfo(dir.filePath(level)).exists() && !QFileInfo(dir.filePath(level)).isSymLink()) {
                const QStringList entries =
                    dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                for (const QString &e : entries)
                    if (e.compare(level, Qt::CaseInsensitive) == 0) {
                        name = e;
                        break;
                    }
            }
        }
        current += u'/' + name;
        ++depth;
        // Tested at every level, not just the last, because a link in the middle would lead the
        // rest of the path elsewhere.
        const QFileInfo info(current);
        if (info.isSymLink())
            return refuse("passes through a symbolic link");
        exists = exists && info.exists();
    }
    // Reached by texts such as "." or "./.", whose levels were all skipped.
    if (depth == 0)
        return refuse("names the installation folder itself");
    return folder ? current + u'/' : current;
}

bool IsExistingFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    // QFileInfo follows links: a link to a file counts as a file and a dangling link as missing.
    // Code that deletes therefore asks isSymLink as well.
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool IsExistingFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

qint64 GetFileLength(const QString &path)
{
    return IsExistingFile(path) ? QFileInfo(path).size() : -1;
}

void ForceDeleteFile(const QString &path)
{
    if (path.isEmpty())
        return;
    QFile::remove(path);
}

bool CreateFolderTree(const QString &path)
{
    if (path.isEmpty())
        return false;
    QDir().mkpath(path);
    return true;
}

int PlacedFileMode(const QString &target, int fd, int newMode)
{
    struct stat st
    {
    };
    // lstat looks at the target itself: a link there is replaced by the rename, so the mode of the
    // file it points to has no bearing. The mask keeps the set-id and sticky bits along with the
    // permissions.
    if (::lstat(QFile::encodeName(target).constData(), &st) == 0 && S_ISREG(st.st_mode))
        return int(st.st_mode & 07777);
    if (newMode >= 0)
        return newMode;
    // A new file is a program when it is one to the system: a native program or a script with its interpreter line.
    char head[4] = {};
    // pread reads from offset 0 and leaves the file position alone, which matters for a descriptor
    // that has just been written to its end. The count n guards the comparisons for files shorter
    // than the marks.
    const ssize_t n = fd >= 0 ? ::pread(fd, head, sizeof head, 0) : -1;
    // The literal is in two pieces because "E" is a hex digit and would otherwise be read as part
    // of the \x7f escape.
    const bool program = (n >= 4 && std::memcmp(head,
                                                "\x7f"
                                                "ELF",
                                                4) == 0) ||
                         (n >= 2 && head[0] == '#' && head[1] == '!');
    return program ? 0755 : 0644;
}

namespace {
bool placeCopy(const QString &source, const QString &target, int newMode, bool refuseEmpty)
{
    QFile in(source);
    if (!IsExistingFile(source) || !in.open(QIODevice::ReadOnly))
        return false;
    if (refuseEmpty && in.size() == 0)
        return false;
    const QString folder = QFileInfo(target).absolutePath();
    CreateFolderTree(folder);
    // The temporary file has to be in the target's own folder, since rename cannot cross file
    // systems. On every early return below its destructor removes it and the target stays
    // untouched.
    QTemporaryFile out(folder + QLatin1String("/.~") + QFileInfo(target).fileName() + QLatin1String(".XXXXXX"));
    if (!out.open())
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            return false;
    }
    // flush hands Qt's buffer to the system, which also lets PlacedFileMode read the first bytes;
    // fsync then puts the data on disk before the rename makes it visible under the target's name.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return false;
    ::fchmod(out.handle(), PlacedFileMode(target, out.handle(), newMode));
    const QByteArray from = QFile::encodeName(out.fileName());
    if (::rename(from.constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    // The rename has used up the temporary name, so there is nothing left for the destructor to
    // remove.
    out.setAutoRemove(false);
    return true;
}
} // namespace

bool CopyFileCreatingFolder(const QString &source, const QString &target, int newMode)
{
    return placeCopy(source, target, newMode, false);
}

bool CopyFileByContent(const QString &source, const QString &target)
{
    return placeCopy(source, target, -1, true);
}

bool ReplaceFileNowOrAtReboot(const QString &source, const QString &target)
{
    return placeCopy(source, target, -1, false);
}

bool MoveFileIntoPlace(const QString &source, const QString &target)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    struct stat st
    {
    };
    if (::lstat(from.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    CreateFolderTree(QFileInfo(target).absolutePath());
    // O_NOFOLLOW keeps the rule of the lstat test if a link has taken the file's place since. The
    // mode is set before the rename, so the file never appears at the target with its old one.
    const int fd = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::fchmod(fd, PlacedFileMode(target, fd, -1));
    ::close(fd);
    if (::rename(from.constData(), to.constData()) == 0)
        return true;
    // errno must be read before another call can change it. Any other error leaves source and
    // target in place.
    if (errno != EXDEV)
        return false;
    // Another file system: a copy beside the target, renamed over it; the source goes only once that is done.
    if (!placeCopy(source, target, -1, false))
        return false;
    QFile::remove(source);
    return true;
}

void DeleteAtReboot(const QString &path)
{
    qCInfo(lcTools) << "no deletion at restart on this system; left in place:" << path;
}

namespace {
void collect(const QString &folder, const QString &extension, QStringList &out)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    const QString base = AddBackslash(dir.path());
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &f : files) {
        // Exactly three characters are compared, so "ini" matches "SETUP.INI" while ".ini" matches
        // nothing.
        if (extension == QLatin1String("*") || f.fileName().right(3).compare(extension, Qt::CaseInsensitive) == 0)
            out.append((base + f.fileName()).trimmed());
    }
    // The Dirs filter also returns links to folders; skipping them below keeps a link to a parent
    // from causing endless recursion.
    const QFileInfoList subs = dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &s : subs)
        if (!s.isSymLink())
            collect(base + s.fileName(), extension, out);
}

void removeTree(const QString &folder)
{
    QDir dir(folder);
    // The System filter is needed to list dangling links too, which would otherwise keep rmdir
    // from succeeding.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries) {
        // isDir follows links, so the second test is what sends a link to a folder to the plain
        // removal. Contents go first because rmdir takes only empty folders.
        if (e.isDir() && !e.isSymLink()) {
            removeTree(e.filePath());
            QDir().rmdir(e.filePath());
        } else {
            QFile::remove(e.filePath());
        }
    }
}
} // namespace

QStringList ListFilesInFolder(const QString &folder, const QString &extension)
{
    QStringList out;
    if (!QFileInfo(folder).isSymLink())
        collect(folder, extension, out);
    return out;
}

void DeleteFilesAndFolder(const QStringList &files, const QString &folder, bool removeFolder)
{
    if (files.isEmpty())
        return;
    for (const QString &f : files)
        if (IsExistingFile(f) || QFileInfo(f).isSymLink())
            QFile::remove(f);
    // A folder that is a link is left alone, though the listed files have already been deleted.
    if (folder.isEmpty() || QFileInfo(folder).isSymLink())
        return;
    removeTree(folder);
    if (removeFolder)
        QDir().rmdir(folder);
}

void RemoveFolderContents(const QString &folder)
{
    if (folder.isEmpty() || QFileInfo(folder).isSymLink() || !QFileInfo(folder).isDir())
        return;
    removeTree(folder);
}

qint64 ShellOpenFile(const QString &path, const QStringList &arguments)
{
    const QFileInfo info(path);
    if (!IsExistingFile(path) || !info.isExecutable())
        return 0;
    qint64 pid = 0;
    if (!QProcess::startDetached(path, arguments, info.absolutePath(), &pid))
        return 0;
    return pid;
}

qint64 ShellOpenFile(const QString &path, const QString &parameters)
{
    // Quotes group words, so -a "b c" gives the two arguments -a and b c. The program's path is
    // passed separately and needs no quoting.
    return ShellOpenFile(path, QProcess::splitCommand(parameters));
}

} // namespace zam::tools
