// The lost link and the reconnect thread of the login part: the countdown, its attempts and their end.
#include "base/Digests.h"
#include "base/Exception.h"
#include "base/IniFile.h"
#include "base/Logging.h"
#include "base/MachineIdentity.h"
#include "base/MainThread.h"
#include "base/Paths.h"
#include "base/SystemInfo.h"
#include "base/TickClock.h"
#include "client/core/ZamtrelLogin.h"
#include "client/core/ZamtrelLoginJobs.h"
#include "client/core/ZamtrelRegistration.h"
#include "client/net/BlockingTCPClient.h"
#include "client/net/BlockingTCPServer.h"
#include "client/net/SocketException.h"
#include "client/protocol/CommandCodes.h"
#include "client/settings/ClientFolders.h"
#include "client/settings/ClientSettings.h"
#include "client/settings/SettingsXml.h"
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <chrono>

#include <chrono>

using namespace zam;

// --- link lost and reconnection -------------------------------------------------------------------------------------

void TZamtrelLogin::FreeConnection()
{
    closeListeners();
}

void TZamtrelLogin::LinkLost()
{
    if (m_switchingServer)
        return;
    // A connect thread whose login has already succeeded only winds down (it notices at its next poll); a link lost
    // in that moment must still be reconnected, so that thread is told to stop and no longer counts as running.
    {
        std::lock_guard lock(m_jobMutex);
        if (m_connectJob && m_connectJob->loggedIn) {
            m_connectJob->terminated = true;
            m_connectJob.reset();
        }
    }
    client.setLoginFlag(TZamtrelClient::LoginFlag::LoggingIn, false);
    client.setLoginFlag(TZamtrelClient::LoginFlag::Registering, false);
    client.Registration().ClearRegistrationState();
    try {
        client.fire(client.OnDisconnected);
    } catch (const std::exception &e) {
        qCWarning(lcClient) << "disconnect event:" << e.what();
    }
    client.teardownConnection();

    if (!ConnectThreadRunning() && client.LoggedIn && client.Settings().AutoConnect()) {
        bool exists;
        {
            std::lock_guard lock(m_jobMutex);
            exists = m_reconnectJob != nullptr;
        }
        if (exists)
            client.setLoginFlag(TZamtrelClient::LoginFlag::LoggedIn, false);
        else
            startReconnectThread();
    }
    client.fire(client.OnLoginStateChanged);
}

void TZamtrelLogin::startReconnectThread()
{
    reapThreads(false);
    auto job = std::make_shared<ReconnectJob>();
    job->times = client.Settings().AutoConnectTimes();
    job->interval = client.Settings().AutoConnectInterval();
    std::lock_guard lock(m_jobMutex);
    m_reconnectJob = job;
    m_reconnectJobs.push_back(job);
    job->thread = std::thread([this, job] { runReconnect(job); });
}

void TZamtrelLogin::runReconnect(std::shared_ptr<ReconnectJob> job)
{
    const SyncGate &gate = client.Gate();
    const int times = job->times;
    const int interval = job->interval;
    auto isCurrent = [this, &job] {
        std::lock_guard lock(m_jobMutex);
        return m_reconnectJob == job;
    };
    try {
        while (job->Attempts < times && !job->terminated) {
            if (!isCurrent() || (client.Connected() && client.LoggedIn))
                break;
            int waited = 0;
            while (ConnectThreadRunning() && !job->terminated) {
                job->Seconds = 0;
                tickClock().sleep(100);
                waited += 100;
                if (waited > int(2 * TZamtrelClient::ConnectTimeout)) {
                    // A connect thread that hangs is given up.
                    std::lock_guard lock(m_jobMutex);
                    if (m_connectJob) {
                        m_connectJob->terminated = true;
                        m_connectJob.reset();
                    }
                }
            }
            if (job->terminated)
                break;
            if (job->Seconds == interval) {
                job->Seconds = 0;
                ++job->Attempts;
                QString failure;
                const bool ran = runOnMainThreadBlocking(gate, [&] {
                    if (job->terminated || ConnectThreadRunning())
                        return;
                    try {
                        Reconnect();
                    } catch (const std::exception &e) {
                        failure = exceptionText(e);
                    }
                });
                if (!ran)
                    break;
                if (!failure.isEmpty())
                    throw Exception(failure);
            }
            bool counted = false;
            const bool ran = runOnMainThreadBlocking(gate, [&] {
                if (job->terminated || ConnectThreadRunning())
                    return;
                client.fire(client.OnReConnectExecute, interval - job->Seconds);
                counted = true;
            });
            if (!ran)
                break;
            // While an attempt runs the count stands still, so every countdown starts from the full interval; the
            // second counts only when it was shown, else an attempt ending in between would skip the first number.
            if (counted)
                ++job->Seconds;
            tickClock().sleep(1000);
        }
    } catch (const std::exception &e) {
        qCWarning(lcClient) << "reconnection ended:" << e.what();
        runOnMainThreadBlocking(gate, [this] {
            if (!client.Connected() && client.LoggedIn) {
                client.setLoginFlag(TZamtrelClient::LoginFlag::LoggedIn, false);
                client.fire(client.OnLoginStateChanged);
            }
        });
    }
    {
        std::lock_guard lock(m_jobMutex);
        if (m_reconnectJob == job)
            m_reconnectJob.reset();
    }
    job->finished = true;
}
