/*
 * Finds running programs by their executable path under /proc and stops them. The three public
 * queries scan the process ids and compare what ProcessExecutable gives with a canonical path,
 * leaving out the calling process. Stopping goes through a pidfd, which stays bound to one process
 * even if its id is used again.
 */
#include "toolkit/Processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/Logging.h"

namespace zam::tools {

namespace {
int pidfdOpen(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int pidfdSignal(int fd, int sig)
{
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0));
}

// True when the process behind the pidfd has ended within ms.
bool waitEnded(int fd, int ms)
{
    // A pidfd becomes readable when its process ends. A timeout gives 0, and an interrupted wait
    // starts again with the full time.
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

QString canonical(const QString &path)
{
    // A missing file has no canonical path; the cleaned absolute one still lets a deleted program
    // be matched.
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}

QList<qint64> allPids()
{
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        bool ok = false;
        // Only the numeric names in /proc are processes.
        const qint64 pid = e.toLongLong(&ok);
        if (ok && pid > 0)
            pids.append(pid);
    }
    return pids;
}
} // namespace

QString ProcessExecutable(qint64 pid)
{
    QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    // The kernel adds these 10 characters once the running file was removed or replaced; without
    // them the path still matches the program.
    if (exe.endsWith(QLatin1String(" (deleted)")))
        exe.chop(10);
    return exe;
}

QList<qint64> ProcProcessControl::processesOf(const QString &program)
{
    QList<qint64> out;
    const QString target = canonical(program);
    const qint64 self = ::getpid();
    // A script runs under its interpreter's executable, so it is not found by its own path.
    for (const qint64 pid : allPids())
        if (pid != self && ProcessExecutable(pid) == target)
            out.append(pid);
    return out;
}

bool ProcProcessControl::stopProgram(const QString &program, int termWaitMs)
{
    const QString target = canonical(program);
    for (const qint64 pid : processesOf(program)) {
        const int fd = pidfdOpen(static_cast<pid_t>(pid));
        // The process may have ended since the scan. The rescan at the end decides the result, so
        // skipping it here hides nothing.
        if (fd < 0)
            continue;
        // The id could have been given to another process between the scan and the open: look again through the
        // open handle's process before signalling it.
        if (ProcessExecutable(pid) == target) {
            qCInfo(lcTools) << "stopping" << pid << target;
            // SIGKILL follows only if SIGTERM was delivered and the wait ran out. Processes are
            // handled in turn, so termWaitMs applies to each one.
            if (pidfdSignal(fd, SIGTERM) == 0 && !waitEnded(fd, termWaitMs)) {
                pidfdSignal(fd, SIGKILL);
                // Gives the killed process time to disappear before the final scan.
                waitEnded(fd, 2000);
            }
        }
        ::close(fd);
    }
    // A zombie child has no executable any more, so it no longer counts.
    return processesOf(program).isEmpty();
}

QStringList ProcProcessControl::programsBelow(const QString &folder)
{
    QString base = canonical(folder);
    // The slash keeps /opt/app2 out of the results for /opt/app.
    if (!base.endsWith(u'/'))
        base += u'/';
    QStringList out;
    const qint64 self = ::getpid();
    for (const qint64 pid : allPids()) {
        if (pid == self)
            continue;
        const QString exe = ProcessExecutable(pid);
        // Several processes of one program give a single entry.
        if (exe.startsWith(base) && !out.contains(exe))
            out.append(exe);
    }
    return out;
}

} // namespace zam::tools
