// Stopping the programs and services that hold the files of the installation, the watch list and process tasks.
#include <QDir>
#include <QFileInfo>

#include <stdexcept>

#include "online/StringTable.h"
#include "online/UpdateEngine.h"
#include "toolkit/ProgramStop.h"
#include "toolkit/ToolPaths.h"

namespace zam::online {

using namespace zam::tools;

// Hands m_stoppedServices to the toolkit call, the list that cleanUpAndRestart walks at the end of
// the run to start services again. A false result means the program could not be stopped; some
// callers turn that into a report.
bool UpdateEngine::stopProgramAndServices(const QString &program)
{
    return StopProgramAndServices(*m_env.processes, *m_env.services, program, &m_stoppedServices);
}

void UpdateEngine::killProcessesInFolder(const QString &folder)
{
    KillProcessesInFolder(*m_env.processes, *m_env.services, folder, m_env.programFile, &m_stoppedServices);
}

// Compares absolute paths without regard to case, so a program enters the list once. The engine's
// own file is kept out, because watchTick would otherwise stop the running engine.
void UpdateEngine::addWatchedProgram(const QString &program)
{
    const QString path = QFileInfo(program).absoluteFilePath();
    if (path.compare(QFileInfo(m_env.programFile).absoluteFilePath(), Qt::CaseInsensitive) == 0)
        return;
    for (const QString &p : std::as_const(m_watchList))
        if (p.compare(path, Qt::CaseInsensitive) == 0)
            return;
    m_watchList.append(path);
}

void UpdateEngine::watchTick()
{
    // pause() tests this flag before it calls watchTick, so a pause reached from inside a tick
    // cannot start a second one.
    m_inWatchTick = true;
    // Walks a copy, so a change to m_watchList during a stop cannot upset the loop.
    for (const QString &program : QStringList(m_watchList))
        if (m_env.processes->isRunning(program))
            stopProgramAndServices(program);
    m_inWatchTick = false;
}

void UpdateEngine::deleteFolderTree(const QString &folder)
{
    killProcessesInFolder(folder);
    DeleteFilesAndFolder(ListFilesInFolder(folder), folder, true);
    // A folder that held no files (only empty subfolders, or nothing) goes too.
    if (IsExistingFolder(folder) && !QFileInfo(QDir::cleanPath(folder)).isSymLink()) {
        // Reached for a real folder only: cleanPath drops the trailing slash, so a symbolic link
        // is seen as a link and its target is not emptied.
        RemoveFolderContents(folder);
        QDir().rmdir(folder);
    }
}

// An entry reads kind|path|argument and comes from a task's Ubf field (before its download) or Uaf
// field (after it is in place). "Run|bin/tool|/s" starts bin/tool with "/s" and waits for it; an
// unknown kind is ignored.
void UpdateEngine::runProcessTask(int taskIndex, const QString &entry)
{
    const QStringList f = entry.split(u'|');
    // A task without its argument field is a fault of the feature file: the task is abandoned and the run reports it.
    if (f.size() < 3)
        throw std::runtime_error(QStringLiteral("进程任务格式错误(%1)").arg(entry).toStdString());
    const QString kind = f[0].trimmed();
    const bool tmn = kind.compare(QLatin1String("Tmn"), Qt::CaseInsensitive) == 0;
    const bool run = kind.compare(QLatin1String("Run"), Qt::CaseInsensitive) == 0;
    const bool del = kind.compare(QLatin1String("Del"), Qt::CaseInsensitive) == 0;
    if (!tmn && !run && !del)
        return;
    const QString path = insidePath(f[1], QStringLiteral("进程任务"));
    if (path.isEmpty() || path.endsWith(u'/'))
        return;
    const QString exeName = GetFileNamePart(path);
    const QString taskPath = taskIndex >= 0 && taskIndex < m_tasks.size() ? m_tasks[taskIndex].Path : QString();
    if (tmn) {
        if (m_env.processes->isRunning(path)) {
            // Only a program found running is watched, so cleanUpAndRestart does not start one
            // that this task found idle.
            addWatchedProgram(path);
            pause(500);
            if (!stopProgramAndServices(path)) {
                m_taskStatus += QStringLiteral("E5");
                sendReport(QStringLiteral("关闭进程失败(标识:2,进程:") + exeName + QStringLiteral(",对象:") + taskPath +
                           u')');
            }
        }
    } else if (run) {
        ShellOpenFile(path, f[2]);
        pause(50);
        // 180 rounds of 500 ms give the program about 90 s before it is stopped.
        for (int round = 0; m_env.processes->isRunning(path);) {
            pause(500);
            if (++round >= 180) {
                stopProgramAndServices(path);
                break;
            }
        }
    } else {
        if (path.endsWith(StringTable(kProgramExtension), Qt::CaseInsensitive) && m_env.processes->isRunning(path) &&
            !stopProgramAndServices(path)) {
            m_taskStatus += QStringLiteral("E6");
            sendReport(QStringLiteral("关闭进程失败(标识:3,进程:") + exeName + QStringLiteral(",对象:") + taskPath +
                       u')');
        }
        ForceDeleteFile(path);
        if (!f[2].trimmed().isEmpty()) {
            // The argument of a Del task names a folder to remove as well; it passes insidePath
            // too, and a refused path deletes nothing.
            const QString folder =
                insidePath(AddBackslash(FromWindowsPath(f[2].trimmed())), QStringLiteral("进程任务"));
            if (!folder.isEmpty())
                deleteFolderTree(folder);
        }
    }
}

} // namespace zam::online
