#include "toolkit/ProgramStop.h"

#include <QFile>
#include <QFileInfo>

#include "toolkit/ToolPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zam::tools {

bool StopProgramAndServices(ProcessControl &processes, ServiceControl &services, const QString &program,
                            StoppedServices *stopped)
{
    // The program is this very file: a link in its place stands for another program, which is not ours to stop.
    if (!IsExistingFile(program) || QFileInfo(program).isSymLink())
        return true;
    const QString service = services.serviceOf(program);
    if (!service.isEmpty()) {
        services.stopService(service);
        if (stopped && !stopped->contains(qMakePair(service, program)))
            stopped->append(qMakePair(service, program));
    }
    processes.stopProgram(program);
    return !processes.isRunning(program);
}

void KillProcessesInFolder(ProcessControl &processes, ServiceControl &services, const QString &folder,
                           const QString &except, StoppedServices *stopped)
{
    if (!IsExistingFolder(folder))
        return;
    const QString self = QFileInfo(except).canonicalFilePath();
    for (const QString &program : processes.programsBelow(folder))
        if (program != self)
            StopProgramAndServices(processes, services, program, stopped);
}

void WipeAndDeleteFile(const QString &path)
{
    // The zeros go into this very file: a symbolic link is opened without following it (the open fails and the
    // link alone is deleted), so a link that points out of the installation never has its target wiped.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st
        {
        };
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            const QByteArray zeros(64 * 1024, '\0');
            for (qint64 done = 0; done < st.st_size;) {
                const qint64 chunk = qMin<qint64>(zeros.size(), st.st_size - done);
                if (::write(fd, zeros.constData(), size_t(chunk)) != chunk)
                    break;
                done += chunk;
            }
            ::fsync(fd);
        }
        ::close(fd);
    } else if (!QFileInfo(path).isSymLink()) {
        return;
    }
    if (QFileInfo(path).isSymLink() || GetFileLength(path) > 0)
        ForceDeleteFile(path);
}

} // namespace zam::tools
