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

// The proxy daemons of the tests on free loopback ports; each returns false when the daemon does not come up.
// danted as a SOCKS5 proxy; method is its socksmethod ("none" or "username", checked against system accounts).
bool startDanted(ProxyProcess &proxy, const QString &method);
// tinyproxy as an HTTP CONNECT proxy with Basic authentication.
bool startTinyproxy(ProxyProcess &proxy, const QString &user, const QString &password);
// squid as an HTTP CONNECT proxy that requires NTLM, checked by squid's fake NTLM helper (any user and password).
QString squidNtlmHelper();
bool startSquidNtlm(ProxyProcess &proxy);
