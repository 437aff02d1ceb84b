/*
 * Runs the node group server as a child process and drives it with JSON lines, one request on
 * stdin and one answer on stdout. The constructor checks the prerequisites, launches the script
 * and takes both ports from its ready line. The wrappers then go through command(), which waits
 * with waitFor(). Further methods act on the process itself with signals, to imitate a crashed or
 * a hung host.
 */
#include "GroupServer.h"

#include "common/TestUtil.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

#include <functional>

#include <signal.h>

namespace zamtest {

namespace {
QString fakeDir()
{
    return QStringLiteral(ZAM_GROUP_FAKE_DIR);
}
} // namespace

QString GroupServer::missingReason()
{
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        return QStringLiteral("node is not installed (run scripts/setup)");
    if (!QFileInfo::exists(fakeDir() + QStringLiteral("/node_modules/socket.io/package.json")))
        return QStringLiteral("socket.io is not installed in tests/fakes/group (run scripts/setup)");
    return {};
}

GroupServer::GroupServer()
    : GroupServer(Options{})
{
}

GroupServer::GroupServer(const Options &options)
{
    // Returning here leaves m_port at 0, so isRunning() is false and command() gives empty
    // objects.
    if (!missingReason().isEmpty())
        return;
    m_process.setProgram(QStandardPaths::findExecutable(QStringLiteral("node")));
    m_process.setArguments({fakeDir() + QStringLiteral("/group_server.js"), QStringLiteral("--port"),
                            QString::number(options.port), QStringLiteral("--image-port"),
                            QString::number(options.imagePort), QStringLiteral("--heartbeat"),
                            QString::number(options.heartbeatSeconds)});
    // At 0 the option is not passed at all, which leaves the choice to the script.
    if (options.heartbeatTimeoutSeconds > 0)
        m_process.setArguments(m_process.arguments() << QStringLiteral("--heartbeat-timeout")
                                                     << QString::number(options.heartbeatTimeoutSeconds));
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return;
    // The process state is part of the condition so that a script that fails at startup ends the
    // wait at once, not after 20 s.
    waitFor([&] { return m_process.canReadLine() || m_process.state() != QProcess::Running; }, 20000);
    const QJsonObject ready = QJsonDocument::fromJson(m_process.readLine()).object();
    if (ready.value(QStringLiteral("ready")).toBool()) {
        m_port = ready.value(QStringLiteral("port")).toInt();
        m_imagePort = ready.value(QStringLiteral("imagePort")).toInt();
    }
}

GroupServer::~GroupServer()
{
    // A paused process cannot read the quit request; it is killed after 3 s, as SIGKILL also works
    // on a stopped process.
    if (m_process.state() == QProcess::Running) {
        m_process.write("{\"cmd\":\"quit\"}\n");
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

QJsonObject GroupServer::command(const QJsonObject &cmd, int timeoutMs)
{
    if (m_process.state() != QProcess::Running)
        return {};
    m_process.write(QJsonDocument(cmd).toJson(QJsonDocument::Compact) + '\n');
    // Also true when the process ends during the wait; the line read is then empty and so is the
    // returned object.
    if (!waitFor([&] { return m_process.canReadLine() || m_process.state() != QProcess::Running; }, timeoutMs))
        return {};
    return QJsonDocument::fromJson(m_process.readLine()).object();
}

bool GroupServer::seed(const QJsonArray &groups)
{
    return command({{"cmd", "seed"}, {"groups", groups}}).value(QStringLiteral("ok")).toBool();
}

bool GroupServer::emitTo(const QString &login, const QString &name, const QJsonObject &args)
{
    return command({{"cmd", "emit"}, {"user", login}, {"name", name}, {"args", args}})
        .value(QStringLiteral("ok"))
        .toBool();
}

bool GroupServer::raw(const QString &login, const QString &text, int pad)
{
    return command({{"cmd", "raw"}, {"user", login}, {"text", text}, {"pad", pad}})
        .value(QStringLiteral("ok"))
        .toBool();
}

QJsonArray GroupServer::received(const QString &login, const QString &name, int min, int timeoutSeconds)
{
    // The server waits up to timeoutSeconds, and command() 10 s longer, so a late answer is still
    // read: 10 s gives 20000 ms.
    return command({{"cmd", "received"}, {"user", login}, {"name", name}, {"min", min}, {"timeout", timeoutSeconds}},
                   (timeoutSeconds + 10) * 1000)
        .value(QStringLiteral("events"))
        .toArray();
}

QStringList GroupServer::logins()
{
    QStringList list;
    for (const QJsonValue &v : command({{"cmd", "sockets"}}).value(QStringLiteral("logins")).toArray())
        list.append(v.toString());
    return list;
}

QJsonObject GroupServer::group(const QString &id)
{
    // An answer without a "group" object gives an empty one.
    return command({{"cmd", "group"}, {"id", id}}).value(QStringLiteral("group")).toObject();
}

void GroupServer::kill()
{
    m_process.kill();
    // Once the end is seen, isRunning() is false, but port() and imagePort() keep their values, so
    // a new server can be started on the same ports.
    m_process.waitForFinished(3000);
}

void GroupServer::pause()
{
    // A process id of 0 would make ::kill() signal the test's own process group, hence the check.
    // The :: is needed because the member kill() hides the system call. A stopped process still
    // counts as Running, so command() waits its full timeout until resume().
    if (m_process.processId() > 0)
        ::kill(pid_t(m_process.processId()), SIGSTOP);
}

void GroupServer::resume()
{
    if (m_process.processId() > 0)
        ::kill(pid_t(m_process.processId()), SIGCONT);
}

QString GroupServer::log()
{
    // Takes the text out of the buffer, so a second call returns only newer output.
    return QString::fromUtf8(m_process.readAllStandardError());
}

} // namespace zamtest
