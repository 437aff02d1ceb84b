/*
 * Starts the Python web server as a child process and talks to it in lines of JSON over its
 * standard input and output. The constructor blocks until the ready line has come and the ports
 * are read; ok() must be checked before base() or command() is used, since a failed start leaves
 * both ports 0.
 */
#pragma once

// Drives tests/fakes/web_server.py: its ready line gives the two sites' ports; each JSON command gets one line back.

#include "common/TestUtil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace zam::test {

class WebFake
{
public:
    WebFake()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(ZAM_PYTHON),
                        {zamtest::sourceDir() + QStringLiteral("/tests/fakes/web_server.py")});
        if (!m_process.waitForStarted(10000))
            return;
        // Returned data may hold only part of a line, so the wait goes on until a whole one is
        // there or 20 seconds pass without any.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(20000)) {
        }
        const QJsonObject ready = QJsonDocument::fromJson(m_process.readLine()).object();
        if (ready.value(QStringLiteral("ready")).toBool()) {
            port = ready.value(QStringLiteral("port")).toInt();
            otherPort = ready.value(QStringLiteral("otherPort")).toInt();
        }
    }
    ~WebFake()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    bool ok() const { return port > 0 && otherPort > 0; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
    // One command at a time: the next line read is taken as its answer. Silence gives an empty
    // object.
    QJsonObject command(const QJsonObject &cmd)
    {
        m_process.write(QJsonDocument(cmd).toJson(QJsonDocument::Compact) + '\n');
        m_process.waitForBytesWritten(10000);
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(20000))
                return {};
        return QJsonDocument::fromJson(m_process.readLine()).object();
    }

    int port = 0;
    int otherPort = 0;

private:
    QProcess m_process;
};

} // namespace zam::test
