#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real proxy daemon that a test starts on a free loopback port with a configuration file of its own and stops at
// the end.
class ProxyProcess
{
public:
    ProxyProcess() = default;
    ~ProxyProcess();
    ProxyProcess(const ProxyProcess &) = delete;
    ProxyProcess &operator=(const ProxyProcess &) = delete;

    // A loopback port nobody listens on at the moment.
    static int freePort();
    // The full path of a program (also from sbin), empty when it is not installed.
    static QString locate(const QString &program);
    static bool available(const QString &program) { return !locate(program).isEmpty(); }

    // Writes config (with "%PORT%" and "%DIR%" replaced) to dir/configName, starts program with the arguments (the
    // same placeholders, plus "%CONFIG%") and waits until the port accepts connections.
    bool start(const QString &program, const QStringList &arguments, const QString &configName, QString config,
               int timeoutMs = 20000);

    int port() const { return m_port; }
    QString dir() const { return m_dir.path(); }
    QString output();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// Runs a command and gives its exit code (-1 when it could not run).
int runCommand(const QString &program, const QStringList &arguments, const QByteArray &input = {});
