#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QStringList>

namespace zamtest {

// Runs tests/fakes/delay_proxy.py in front of a loopback port: a link made slow (one-way delay, rate), short (cut
// after N bytes) or lossy (whole frames of chosen codes dropped). extraArgs are the script's options.
class DelayProxyProcess
{
public:
    DelayProxyProcess(int targetPort, const QStringList &extraArgs);
    ~DelayProxyProcess();
    DelayProxyProcess(const DelayProxyProcess &) = delete;
    DelayProxyProcess &operator=(const DelayProxyProcess &) = delete;

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    // One command line and its answer ({"op":"stats"}, {"op":"config",...}); empty when none comes in time.
    QJsonObject command(const QJsonObject &cmd, int timeoutMs = 15000);

private:
    QProcess m_process;
    int m_port = 0;
};

} // namespace zamtest
