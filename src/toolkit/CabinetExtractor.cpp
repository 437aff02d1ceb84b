/*
 * Unpacks cabinet members through libmspack, which is given a table of callbacks so that its file
 * access goes through plain POSIX descriptors. Each chosen member is written to a temporary file
 * beside its target, synced, given its mode and renamed into place, so a failed write leaves an
 * existing target as it was. CabSystem carries the one permitted output from the extracting loop
 * to the open callback, and must be set before each extract call.
 */
#include "toolkit/CabinetExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <mspack.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Gbk.h"
#include "base/Logging.h"
#include "toolkit/ToolPaths.h"

namespace zam::tools {

namespace {

// libmspack opens its files by name. Its own file system would open the temporary name with fopen(..., "wb"), which
// follows a link someone planted there; ours hands it the descriptor of the new file we made ourselves, and opens
// every other name read-only.
struct CabFile
{
    int fd = -1;
};

struct CabSystem
{
    // Must stay the first member: cabOpen turns the library's mspack_system pointer back into a
    // CabSystem by a plain cast.
    mspack_system base{};
    QByteArray writeName; // the one name that may be written, and its open descriptor
    int writeFd = -1;
};

mspack_file *cabOpen(mspack_system *self, const char *filename, int mode)
{
    auto *sys = reinterpret_cast<CabSystem *>(self);
    int fd = -1;
    if (mode == MSPACK_SYS_OPEN_READ) {
        fd = ::open(filename, O_RDONLY | O_CLOEXEC);
    } else if (mode == MSPACK_SYS_OPEN_WRITE && sys->writeFd >= 0 && sys->writeName == filename) {
        // The duplicate lets cabClose close the library's copy while Extract still needs its own
        // descriptor for the sync and the mode. Both share one file offset, hence the truncation
        // and rewind.
        fd = ::dup(sys->writeFd);
        if (fd >= 0 && (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return nullptr;
    auto *f = new CabFile;
    f->fd = fd;
    return reinterpret_cast<mspack_file *>(f);
}

void cabClose(mspack_file *file)
{
    auto *f = reinterpret_cast<CabFile *>(file);
    if (f) {
        ::close(f->fd);
        delete f;
    }
}

int cabRead(mspack_file *file, void *buffer, int bytes)
{
    auto *f = reinterpret_cast<CabFile *>(file);
    if (!f || bytes < 0)
        return -1;
    for (;;) {
        const ssize_t n = ::read(f->fd, buffer, size_t(bytes));
        if (n < 0 && errno == EINTR)
            continue;
        return int(n);
    }
}

int cabWrite(mspack_file *file, void *buffer, int bytes)
{
    auto *f = reinterpret_cast<CabFile *>(file);
    if (!f || bytes < 0)
        return -1;
    // A short write continues where it stopped: 3000 of 8000 bytes written leave 5000 for the next
    // round. A result of zero counts as failure, since the loop might otherwise never end.
    int done = 0;
    while (done < bytes) {
        const ssize_t n = ::write(f->fd, static_cast<char *>(buffer) + done, size_t(bytes - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += int(n);
    }
    return done;
}

int cabSeek(mspack_file *file, off_t offset, int mode)
{
    auto *f = reinterpret_cast<CabFile *>(file);
    const int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR : SEEK_END;
    // lseek returns the new position, but libmspack expects 0 for success.
    return f && ::lseek(f->fd, offset, whence) >= 0 ? 0 : -1;
}

off_t cabTell(mspack_file *file)
{
    auto *f = reinterpret_cast<CabFile *>(file);
    return f ? ::lseek(f->fd, 0, SEEK_CUR) : -1;
}

void cabMessage(mspack_file *, const char *, ...)
{
}

void *cabAlloc(mspack_system *, size_t bytes)
{
    return std::malloc(bytes);
}

void cabFree(void *p)
{
    std::free(p);
}

void cabCopy(void *src, void *dest, size_t bytes)
{
    // libmspack passes the source first, memmove takes the destination first.
    std::memmove(dest, src, bytes);
}

// A new file beside the target under a random name: created here (O_EXCL), never opened through a link or an old
// file. Returns its descriptor and sets name; -1 when none could be made.
int createTemporary(const QString &target, QByteArray *name)
{
    // The target's own folder keeps the later rename within one file system, where it replaces the
    // target in one step.
    const QString folder = QFileInfo(target).absolutePath();
    const QString base = QFileInfo(target).fileName();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::system()->generate64(), 36);
        *name = QFile::encodeName(folder + QLatin1String("/.~") + base + u'.' + suffix + QLatin1String(".cabpart"));
        const int fd = ::open(name->constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a name already taken is worth another random suffix; any other error returns at
        // once, with errno left for the caller's log.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}
} // namespace

// True means that no chosen member failed, so a FileToExtract that matches nothing also gives
// true. After a refused member the loop goes on; a failure to create, write or rename ends it, and
// members placed before that stay.
bool CabinetExtractor::Extract(const QString &FileToExtract, const QString &OutputPath, const QString &OutputFile)
{
    m_refused.clear();
    m_extracted.clear();
    if (GetFileLength(CabinetFile) <= 0)
        return false;
    CabSystem sys;
    sys.base.open = cabOpen;
    sys.base.close = cabClose;
    sys.base.read = cabRead;
    sys.base.write = cabWrite;
    sys.base.seek = cabSeek;
    sys.base.tell = cabTell;
    sys.base.message = cabMessage;
    sys.base.alloc = cabAlloc;
    sys.base.free = cabFree;
    sys.base.copy = cabCopy;
    mscab_decompressor *cabd = mspack_create_cab_decompressor(&sys.base);
    if (!cabd)
        return false;
    const QByteArray cabName = QFile::encodeName(CabinetFile);
    mscabd_cabinet *cab = cabd->open(cabd, const_cast<char *>(cabName.constData()));
    if (!cab) {
        mspack_destroy_cab_decompressor(cabd);
        return false;
    }
    const QString folder = OutputPath.isEmpty() ? QFileInfo(CabinetFile).absolutePath() : OutputPath;
    CreateFolderTree(folder);
    bool ok = true;
    for (mscabd_file *file = cab->files; file; file = file->next) {
        const QByteArray raw(file->filename);
        const QString name = (file->attribs & MSCAB_ATTRIB_UTF_NAME) ? QString::fromUtf8(raw) : gbkDecode(raw);
        if (!FileToExtract.isEmpty() && name.compare(FileToExtract, Qt::CaseInsensitive) != 0)
            continue;
        // A veto by the callback skips the member without turning the result false.
        if (BeforeExtract && !BeforeExtract(name))
            continue;
        QString why;
        // With OutputFile set, each chosen member resolves to that same target, so a later one
        // replaces an earlier one.
        const QString target = ResolveInstallPath(folder, OutputFile.isEmpty() ? name : OutputFile, &why);
        if (target.isEmpty() || target.endsWith(u'/')) {
            m_refused.append(name + QLatin1String(": ") + (why.isEmpty() ? QStringLiteral("not a file") : why));
            qCWarning(lcTools) << "cabinet member refused" << name << why;
            ok = false;
            continue;
        }
        CreateFolderTree(QFileInfo(target).absolutePath());
        QByteArray tempName;
        const int fd = createTemporary(target, &tempName);
        if (fd < 0) {
            qCWarning(lcTools) << "no temporary file beside" << target << std::strerror(errno);
            ok = false;
            break;
        }
        sys.writeName = tempName;
        sys.writeFd = fd;
        // The sync comes before the rename, so that a crash does not leave the target's name on
        // data that never reached the disk.
        const bool written =
            cabd->extract(cabd, file, const_cast<char *>(tempName.constData())) == MSPACK_ERR_OK && ::fsync(fd) == 0;
        // Withdrawn before fd is closed: the number may be reused, and cabOpen must not duplicate
        // a stale descriptor.
        sys.writeFd = -1;
        if (written)
            ::fchmod(fd, PlacedFileMode(target, fd));
        ::close(fd);
        if (!written || ::rename(tempName.constData(), QFile::encodeName(target).constData()) != 0) {
            ::unlink(tempName.constData());
            ok = false;
            break;
        }
        m_extracted.append(target);
        if (FileExtracted)
            FileExtracted(target);
    }
    cabd->close(cabd, cab);
    mspack_destroy_cab_decompressor(cabd);
    return ok;
}

} // namespace zam::tools
