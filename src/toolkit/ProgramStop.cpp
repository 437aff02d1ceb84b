#include "toolkit/ProgramStop.h"

#include <QFile>
#include <QFileInfo>

#include "toolkit/ToolPaths.h"

namespace zam::tools {

bool StopProgramAndServices(ProcessControl &processes, ServiceControl &services, const QString &program,
                            StoppedServices *stopped)
{
    if (!IsExistingFile(program))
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
    const qint64 n = GetFileLength(path);
    if (n <= 0)
        return;
    QFile f(path);
    if (f.open(QIODevice::ReadWrite)) {
        const QByteArray zeros(64 * 1024, '\0');
        for (qint64 done = 0; done < n;) {
            const qint64 chunk = qMin<qint64>(zeros.size(), n - done);
            if (f.write(zeros.constData(), chunk) != chunk)
                break;
            done += chunk;
        }
        f.close();
    }
    ForceDeleteFile(path);
}

} // namespace zam::tools
