#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

namespace zamtest {

// Runs one of the Python fakes in tests/fakes/disk: its first output line lists its ports; afterwards every JSON
// command line written to it gets one JSON line back.
class PyFake
{
public:
    explicit PyFake(const QString &script);
    ~PyFake();
    PyFake(const PyFake &) = delete;
    PyFake &operator=(const PyFake &) = delete;

    bool ok() const { return !m_ports.isEmpty(); }
    int port(int i = 0) const { return m_ports.value(i); }
    QJsonObject command(const QJsonObject &cmd, int timeoutMs = 60000);

private:
    QProcess m_process;
    QList<int> m_ports;
};

} // namespace zamtest
