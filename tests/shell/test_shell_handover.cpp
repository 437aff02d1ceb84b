// The real program, started three times on one private session bus (the test runs under dbus-run-session) against
// the messaging fake: a second start for a user who already runs hands over to that instance and ends; a start for
// another user runs beside it. The programs run on the offscreen platform; what they did is read from their logs.
#include "FakeServer.h"
#include "app/shell/ShellBus.h"
#include "common/TestUtil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One run of Zamtrel logging in as a user, with its data in a folder of its own.
class Instance
{
public:
    Instance(int port, const QString &login, const QString &password)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "zamtrel.shell.info=true");
        env.insert("ZAM_DATA_DIR", m_data.path() + "/data");
        env.insert("ZAM_CONFIG_DIR", m_data.path() + "/config");
        env.insert("ZAM_ASSET_DIR", zamtest::sourceDir() + "/assets");
        // The password goes by the environment, never on the command line.
        env.insert("ZAMTREL_PASSWORD", password);
        m_process.setProcessEnvironment(env);
        m_process.start(QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/apps/zamtrel/Zamtrel",
                        {QStringLiteral("--server=127.0.0.1:%1").arg(port), "--login=" + login});
        m_process.waitForStarted(10000);
    }
    ~Instance()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
        }
    }
    bool logged(const QByteArray &what)
    {
        m_log += m_process.readAllStandardError();
        return m_log.contains(what);
    }
    QString log()
    {
        m_log += m_process.readAllStandardError();
        return QString::fromUtf8(m_log);
    }
    QProcess &process() { return m_process; }

private:
    QTemporaryDir m_data;
    QProcess m_process;
    QByteArray m_log;
};

void addUser(zamtest::FakeServer &server, const QString &login, const QString &password)
{
    server.command({{"cmd", "add_user"}, {"login", login}, {"password", password}, {"display_name", login}});
}

} // namespace

TEST(ZamtrelInstances, ASecondStartForTheSameUserHandsOverAndAnotherUserRuns)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    zamtest::FakeServer fake;
    ASSERT_TRUE(fake.isRunning());
    addUser(fake, "alice", "pw-alice");
    addUser(fake, "bob", "pw-bob");

    Instance first(fake.port(), "alice", "pw-alice");
    ASSERT_TRUE(zamtest::waitFor([&] { return first.logged("work area shown for"); }, 30000))
        << first.log().toStdString();
    ASSERT_TRUE(zamtest::waitFor(
        [&] { return bus.interface()->isServiceRegistered(zam::app::LoginBusName("alice")).value(); }, 15000));

    Instance second(fake.port(), "alice", "pw-alice");
    ASSERT_TRUE(second.process().waitForFinished(30000)) << "the second start ends by itself";
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_TRUE(second.log().contains("handed over to the running instance of")) << second.log().toStdString();
    EXPECT_FALSE(second.log().contains("work area shown")) << "it never logged in";

    Instance other(fake.port(), "bob", "pw-bob");
    ASSERT_TRUE(zamtest::waitFor([&] { return other.logged("work area shown for"); }, 30000))
        << other.log().toStdString();
    EXPECT_EQ(first.process().state(), QProcess::Running);
    EXPECT_EQ(other.process().state(), QProcess::Running);

    zam::app::ShellBus::BroadcastQuit(bus);
    EXPECT_TRUE(first.process().waitForFinished(15000));
    EXPECT_TRUE(other.process().waitForFinished(15000));
}
