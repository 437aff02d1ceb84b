/*
 * Starts the configured scanner on one file after checking that both exist, passing an absolute
 * path that needs no working directory.
 */
#include "app/chat/files/VirusScanner.h"

#include <QFileInfo>
#include <QProcess>

namespace zam::app::files {

bool StartVirusScan(bool enabled, const QString &program, const QString &file)
{
    if (!enabled || program.isEmpty() || !QFileInfo(program).isFile() || !QFileInfo::exists(file))
        return false;
    return QProcess::startDetached(program, {QFileInfo(file).absoluteFilePath()});
}

} // namespace zam::app::files
