/*
 * Runs a script as a child process and talks to it in JSON lines over its standard input and
 * output. A failed start leaves the port list empty, which is how ok() reports it.
 */
#include "PyFake.h"

#include "common/TestUtil.h"

#include <QJsonDocument>

namespace zamtest {

PyFake::PyFake(const QString &script)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(ZAM_PYTHON), {sourceDir() + QStringLiteral("/tests/fakes/disk/") + script});
    if (!m_process.waitForStarted(10000))
        return;
    // Output may arrive in pieces, so this waits for a whole line and gives up after 10 seconds
    // without new data.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
    }
    // The ready line of the fakes' contract: {"ready": true, "port": N} and, for the disk server, "httpPort".
    const QJsonObject ready = QJsonDocument::fromJson(m_process.readLine()).object();
    if (!ready.value(QStringLiteral("ready")).toBool())
        return;
    for (const char *key : {"port", "httpPort"}) {
        if (ready.value(QLatin1String(key)).toInt() > 0)
            m_ports << ready.value(QLatin1String(key)).toInt();
    }
}

PyFake::~PyFake()
{
    // The script sees end of input and can exit by itself; it is killed after 3 seconds.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QJsonObject PyFake::command(const QJsonObject &cmd, int timeoutMs)
{
    m_process.write(QJsonDocument(cmd).toJson(QJsonDocument::Compact) + '\n');
    m_process.waitForBytesWritten(timeoutMs);
    while (!m_process.canReadLine()) {
        // The timeout starts again with each piece received; failure yields an empty object.
        if (!m_process.waitForReadyRead(timeoutMs))
            return {};
    }
    return QJsonDocument::fromJson(m_process.readLine()).object();
}

} // namespace zamtest
