#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Processes of the installation's programs. A program is named by its file's full path; a process belongs to it only
// when the process's executable is that very file (a script run by an interpreter does not count, and no process is
// matched by name alone). A process whose file was replaced after it started still belongs to the path.
namespace zam::tools {

class ProcessControl
{
public:
    virtual ~ProcessControl() = default;
    // Ids of the processes whose executable is the file.
    virtual QList<qint64> processesOf(const QString &program) = 0;
    bool isRunning(const QString &program) { return !processesOf(program).isEmpty(); }
    // Ends every process of the file: TERM, up to termWaitMs for it to end, then KILL (each through a pidfd, so a
    // reused process id is never hit). True when none is left.
    virtual bool stopProgram(const QString &program, int termWaitMs = 3000) = 0;
    // Executables of running processes whose file lies below folder (a folder path), each once.
    virtual QStringList programsBelow(const QString &folder) = 0;
};

// The real one, through /proc and pidfd.
class ProcProcessControl final : public ProcessControl
{
public:
    QList<qint64> processesOf(const QString &program) override;
    bool stopProgram(const QString &program, int termWaitMs = 3000) override;
    QStringList programsBelow(const QString &folder) override;
};

// The executable of a process as /proc shows it, without the mark of a deleted file; empty when unknown.
QString ProcessExecutable(qint64 pid);

} // namespace zam::tools
