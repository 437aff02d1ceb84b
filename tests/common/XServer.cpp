/*
 * Starts Xvfb and blocks until it reports its display number, then stops it on destruction.
 */
#include "common/XServer.h"

#include <QStandardPaths>

namespace zamtest {

XServer::XServer(const QString &screen)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        return;
    // Descriptor 1 is standard output: what Xvfb writes to standard error must not mix into the
    // number.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", screen});
    if (!process.waitForStarted(5000))
        return;
    QByteArray out;
    while (!out.contains('\n') && process.waitForReadyRead(10000))
        out += process.readAllStandardOutput();
    // A line "99" becomes ":99".
    if (!out.trimmed().isEmpty())
        display = ":" + QString::fromLatin1(out.trimmed());
}

XServer::~XServer()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    process.waitForFinished(5000);
}

} // namespace zamtest
