/*
 * Runs a Python proxy script as a child process and exchanges single lines of JSON with it over
 * its standard input and output. The constructor must first consume the ready line, which carries
 * the port; after that each command writes one line and takes the next line as its reply.
 */
#include "DelayProxyProcess.h"

#include <QDeadlineTimer>
#include <QJsonDocument>

namespace zamtest {

DelayProxyProcess::DelayProxyProcess(int targetPort, const QStringList &extraArgs)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(ZAM_PYTHON),
                    QStringList{QStringLiteral(ZAM_FAKES_DIR "/delay_proxy.py"), QStringLiteral("--target"),
                                QStringLiteral("127.0.0.1:%1").arg(targetPort)} +
                        extraArgs);
    if (!m_process.waitForStarted(15000))
        return;
    QDeadlineTimer deadline(15000);
    while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(100);
    // The ready line of the fakes' contract: {"ready": true, "port": N}.
    const QJsonObject ready = QJsonDocument::fromJson(m_process.readLine()).object();
    // A missing, unreadable or negative ready line leaves the port at 0, as an empty JSON object
    // has no true "ready" value.
    m_port = ready.value(QStringLiteral("ready")).toBool() ? ready.value(QStringLiteral("port")).toInt() : 0;
}

DelayProxyProcess::~DelayProxyProcess()
{
    m_process.closeWriteChannel();
    // Killing doesn't depend on the script noticing its closed input.
    m_process.kill();
    m_process.waitForFinished(5000);
}

QJsonObject DelayProxyProcess::command(const QJsonObject &cmd, int timeoutMs)
{
    m_process.write(QJsonDocument(cmd).toJson(QJsonDocument::Compact) + '\n');
    QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(100);
    return QJsonDocument::fromJson(m_process.readLine()).object();
}

} // namespace zamtest
