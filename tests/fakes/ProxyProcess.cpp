/*
 * Starts real proxy daemons for tests and stops them again. ProxyProcess::start() picks a free
 * port, fills it into the configuration and the arguments, launches the daemon and polls the port
 * until a connection succeeds. The startDanted(), startTinyproxy() and startSquidNtlm() helpers
 * supply just a configuration template and a command line. The daemons have to stay in the
 * foreground, because QProcess can watch and stop only the process it launched itself.
 */
#include "ProxyProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Tells whether a TCP connection to the loopback port succeeds. The connection is closed at once,
// so the daemon sees a client that sends nothing.
bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

} // namespace

ProxyProcess::~ProxyProcess()
{
    // SIGTERM first, so the daemon can clean up, and SIGKILL after 5 s. Waiting for the end here
    // matters: m_dir is destroyed after this body and removes the files the daemon was using.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

// Binds to port 0 (sin_port is zeroed), which makes the kernel choose a free port, and reads the
// choice back with getsockname(). The socket is closed before returning, so the port is not
// reserved; start() copes with that by trying again.
int ProxyProcess::freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

QString ProxyProcess::locate(const QString &program)
{
    // An existing path is returned as it is, before PATH is searched.
    if (QFile::exists(program))
        return program;
    QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) // daemons live in sbin, which a user's PATH may lack
        path = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

bool ProxyProcess::start(const QString &program, const QStringList &arguments, const QString &configName,
                         QString config, int timeoutMs)
{
    if (!m_dir.isValid())
        return false;
    // Daemons that drop their privileges still write their logs and pid files here.
    QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7777));
    const QString configPath = m_dir.path() + QLatin1Char('/') + configName;
    // Each attempt takes a new port and rewrites the configuration, since the port is part of it.
    // A file that cannot be opened or a program that cannot be launched ends the loop at once, as
    // another port would not help.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = freePort();
        // Takes its text by value, so the templates keep their placeholders for the next attempt.
        // m_port is read at the time of the call and so is the current attempt's port.
        auto fill = [&](QString s) {
            return s.replace(QStringLiteral("%PORT%"), QString::number(m_port))
                .replace(QStringLiteral("%DIR%"), m_dir.path())
                .replace(QStringLiteral("%CONFIG%"), configPath);
        };
        QFile f(configPath);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        f.write(fill(config).toUtf8());
        f.close();
        QStringList args;
        for (const QString &a : arguments)
            args << fill(a);
        // Both channels go into one stream, so output() also returns what the daemon writes to
        // stderr.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(locate(program), args);
        if (!m_process.waitForStarted(5000))
            return false;
        QDeadlineTimer deadline(timeoutMs);
        // Ends early when the daemon exits, for example because it could not bind its port,
        // instead of using up timeoutMs.
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            if (accepts(m_port))
                return true;
            QThread::msleep(20);
        }
        // The port may have been taken meanwhile: try another.
        m_process.kill();
        // QProcess does not start a program while the previous one is still running, so its end is
        // awaited before the next attempt.
        m_process.waitForFinished(3000);
    }
    return false;
}

QString ProxyProcess::output()
{
    return QString::fromLocal8Bit(m_process.readAll());
}

int runCommand(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted(5000))
        return -1;
    if (!input.isEmpty())
        p.write(input);
    // Gives the command end-of-file on stdin once the input is written; a program that reads to
    // the end would otherwise hang until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(20000))
        return -1;
    // After a crash exitCode() means nothing, so that case also gives -1.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

namespace {

const char *DantedConfig = R"(logoutput: stderr
internal: 127.0.0.1 port = %PORT%
external: 127.0.0.1
socksmethod: %METHOD%
clientmethod: none
user.privileged: root
user.unprivileged: nobody
client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }
socks block { from: 0.0.0.0/0 to: 127.0.0.3/32 }
socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 command: connect udpassociate bindreply udpreply }
)";

} // namespace

bool startDanted(ProxyProcess &proxy, const QString &method)
{
    // start() does not know %METHOD%, so it is replaced here; the other placeholders are left for
    // start().
    const QString config = QString::fromLatin1(DantedConfig).replace(QStringLiteral("%METHOD%"), method);
    return proxy.start(QStringLiteral("danted"), {"-f", "%CONFIG%", "-p", "%DIR%/danted.pid", "-N", "1"},
                       QStringLiteral("danted.conf"), config);
}

bool startTinyproxy(ProxyProcess &proxy, const QString &user, const QString &password)
{
    // The two-argument arg() replaces both markers in one pass, so a "%2" inside the user name is
    // not replaced by the password. %PORT% is no arg() marker and survives for start().
    const QString config = QStringLiteral("Port %PORT%\nListen 127.0.0.1\nTimeout 60\nAllow 127.0.0.1\n"
                                          "BasicAuth %1 %2\nLogLevel Info\nMaxClients 20\n")
                               .arg(user, password);
    return proxy.start(QStringLiteral("tinyproxy"), {"-d", "-c", "%CONFIG%"}, QStringLiteral("tinyproxy.conf"), config);
}

QString squidNtlmHelper()
{
    return QStringLiteral("/usr/lib/squid/ntlm_fake_auth");
}

bool startSquidNtlm(ProxyProcess &proxy)
{
    // The zero shutdown_lifetime keeps squid from waiting for open clients when the destructor
    // terminates it. Access needs both a local client and a login; the last rule refuses the rest.
    const QString config = QStringLiteral("http_port 127.0.0.1:%PORT%\n"
                                          "pid_filename %DIR%/squid.pid\n"
                                          "cache_log %DIR%/cache.log\n"
                                          "access_log none\n"
                                          "cache deny all\n"
                                          "cache_mem 8 MB\n"
                                          "coredump_dir %DIR%\n"
                                          "pinger_enable off\n"
                                          "shutdown_lifetime 0 seconds\n"
                                          "cache_effective_user proxy\n"
                                          "auth_param ntlm program ") +
                           squidNtlmHelper() +
                           QStringLiteral("\nauth_param ntlm children 2\n"
                                          "acl authed proxy_auth REQUIRED\n"
                                          "http_access allow localhost authed\n"
                                          "http_access deny all\n");
    return proxy.start(QStringLiteral("squid"), {"-N", "-f", "%CONFIG%"}, QStringLiteral("squid.conf"), config);
}
