#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include "toolkit/Processes.h"
#include "toolkit/Services.h"

// Stopping the programs of an installation before their files are replaced or deleted.
namespace zam::tools {

// (service name, program) pairs that a stop routine stopped, for starting them again afterwards.
using StoppedServices = QList<QPair<QString, QString>>;

// Stops the service whose program is the file (first, so the service manager does not start it again), then every
// process of the file (TERM, then KILL). True when nothing of it runs any more, and for a file that does not exist.
// A symbolic link is never followed: nothing is stopped for it (true).
bool StopProgramAndServices(ProcessControl &processes, ServiceControl &services, const QString &program,
                            StoppedServices *stopped = nullptr);

// Stops every program that runs from a file below folder, except the file `except` (the running tool itself).
void KillProcessesInFolder(ProcessControl &processes, ServiceControl &services, const QString &folder,
                           const QString &except, StoppedServices *stopped = nullptr);

// Overwrites the file's bytes with zeros (its length unchanged) and deletes it; errors are ignored. Nothing for an
// empty or missing file. A symbolic link is deleted without touching what it points to.
void WipeAndDeleteFile(const QString &path);

} // namespace zam::tools
