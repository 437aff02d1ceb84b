/*
 * Runs the client's login session, from opening the server link to the reply and the listeners for
 * peer links. Login, AutoLogin and Reconnect fill in the same login fields and meet in startLogin,
 * which starts a connect thread or, on a live link, sends the login frame at once. That thread
 * tries the configured servers and follows a redirect, while the frame handlers answer the
 * server's hello and take in its result. Both sides share the job objects, the redirect target and
 * the client's login flags. Each job must be marked terminated before its thread is joined, and
 * the flags are changed on the main thread when an attempt ends.
 */
#include "client/core/ZamtrelLogin.h"
#include "client/core/ZamtrelLoginJobs.h"

#include "base/Digests.h"
#include "base/Exception.h"
#include "base/IniFile.h"
#include "base/Logging.h"
#include "base/MachineIdentity.h"
#include "base/MainThread.h"
#include "base/Paths.h"
#include "base/SystemInfo.h"
#include "base/TickClock.h"
#include "client/core/PtoPBox.h"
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

using namespace zam;

namespace {

// Milliseconds between two looks at the job and link state, so a cancelled attempt is noticed
// after about 10 ms instead of after the full connect timeout.
constexpr uint32_t PollMs = 10;

QString inProgressText()
{
    return QStringLiteral("正在登录过程中...");
}
QString registeringText()
{
    return QStringLiteral("正在注册过程中...");
}

} // namespace

TZamtrelLogin::TZamtrelLogin(TZamtrelClient &owner)
    : TZamtrelClientPart(owner)
{
    // The handlers capture this object, so their registrations are kept in m_frameHandlers, a
    // member of the same object.
    CommandIndex &index = client.Commands();
    m_frameHandlers += index.Register(cmd::ServerRedirect, [this](const QByteArray &p) { handleServerRedirect(p); });
    m_frameHandlers += index.Register(cmd::ServerHello, [this](const QByteArray &p) { handleServerHello(p); });
    m_frameHandlers += index.Register(cmd::LoginResult, [this](const QByteArray &p) { handleLoginResult(p); });
    m_frameHandlers += index.Register(cmd::Dropped, [this](const QByteArray &p) { handleDropped(p); });
}

TZamtrelLogin::~TZamtrelLogin()
{
    // The job threads call back into this object, so they are joined before the listeners and the
    // members go away.
    ClientDestroying();
    closeListeners();
}

// Can run more than once: the first call empties both job lists, so a later one, such as that from
// the destructor, finds nothing to join.
void TZamtrelLogin::ClientDestroying()
{
    {
        std::lock_guard lock(m_jobMutex);
        for (auto &job : m_connectJobs)
            job->terminated = true;
        for (auto &job : m_reconnectJobs)
            job->terminated = true;
    }
    reapThreads(true);
}

// Joins the threads of finished jobs, or of all jobs when the client goes away. It must not be
// called on a job's own thread, which would then join itself.
void TZamtrelLogin::reapThreads(bool all)
{
    // The handles are moved out under the lock and joined after it is released. A thread on its
    // way out still needs m_jobMutex through connectThreadEnded, so joining under the lock could
    // deadlock.
    std::vector<std::thread> toJoin;
    {
        std::lock_guard lock(m_jobMutex);
        auto take = [&](auto &jobs) {
            for (auto it = jobs.begin(); it != jobs.end();) {
                if (all || (*it)->finished) {
                    if ((*it)->thread.joinable())
                        toJoin.push_back(std::move((*it)->thread));
                    it = jobs.erase(it);
                } else {
                    ++it;
                }
            }
        };
        take(m_connectJobs);
        take(m_reconnectJobs);
    }
    for (auto &t : toJoin)
        t.join();
}

QString TZamtrelLogin::RedirectAddress() const
{
    std::lock_guard lock(m_redirectMutex);
    return m_redirectAddress;
}

int TZamtrelLogin::RedirectPort() const
{
    std::lock_guard lock(m_redirectMutex);
    return m_redirectPort;
}

// The user's setting counts only until openListeners fails to open the port. m_port80Off then
// overrides it without changing the saved setting.
bool TZamtrelLogin::UsePort80() const
{
    return client.Settings().UsePort80() && !m_port80Off;
}
bool TZamtrelLogin::UsePort443() const
{
    return client.Settings().UsePort443() && !m_port443Off;
}

// SendLogin reads the GUID from this file and handleLoginResult writes the one the server
// returned, so both must use the same path.
QString TZamtrelLogin::MachineGuidFile()
{
    return QDir(paths::dataRoot()).filePath(QStringLiteral("Pranto/UserData/guid.ini"));
}

// --- operations -----------------------------------------------------------------------------------------------------

void TZamtrelLogin::Login(const QString &ALoginName, const QString &APassword, int ALoginState,
                          const QString &ALeaveMessage, bool ARememberPassword, bool AKeepSavedPassword,
                          bool APasswordIsDigest)
{
    // Errors the caller can correct are thrown before any field changes. Failures from startLogin
    // onward arrive through OnLoginFailed instead.
    if (client.LoggingIn)
        throw Exception(inProgressText());
    if (client.Registering)
        throw Exception(registeringText());
    // Only the name is trimmed. Spaces in a password are part of it, so a password made of spaces
    // passes the check below.
    const QString name = ALoginName.trimmed();
    if (name.isEmpty() || APassword.isEmpty())
        throw Exception(QStringLiteral("用户名和密码均不能为空"));
    if (!AKeepSavedPassword && client.Settings().HasSavedPassword())
        client.Settings().ClearSavedPassword();
    client.Settings().ForgetHasSavedPassword();
    client.assign(client.LoginName, name);
    client.assign(client.OwnLoginName, name);
    Password = APassword;
    LoginState = ALoginState;
    // The message is kept for states 2 and 3 only, the same two for which SendLogin writes the
    // field. For state 1, for example, it is dropped here.
    LeaveMessage = (ALoginState == 2 || ALoginState == 3) ? ALeaveMessage.trimmed() : QString();
    RememberPassword = ARememberPassword;
    KeepSavedPassword = AKeepSavedPassword;
    PasswordIsDigest = APasswordIsDigest;
    IsReconnect = false;
    SentLoginState = LoginState;
    SentLeaveMessage = LeaveMessage;
    startLogin(false);
}

void TZamtrelLogin::AutoLogin()
{
    if (client.LoggingIn)
        throw Exception(inProgressText());
    if (client.Registering)
        throw Exception(registeringText());
    auto &settings = client.Settings();
    if (!settings.HasSavedPassword())
        throw Exception(QStringLiteral("并未保存登录密码，不能自动登录"));
    // A saved password that cannot be read here (keyring locked, key file gone) is reported, and the settings stay as
    // they are: sending the digest of an empty password would only get the login refused and automatic login off.
    const settings::SavedPasswordResult saved = settings.ReadSavedPassword();
    if (saved.status == settings::SavedPasswordResult::NoPassword)
        throw Exception(QStringLiteral("并未保存登录密码，不能自动登录"));
    if (!saved.ok())
        throw Exception(settings::savedPasswordUnreadableText());
    client.assign(client.LoginName, settings.LoginName().trimmed());
    client.assign(client.OwnLoginName, client.LoginName);
    Password = saved.password;
    IsReconnect = false;
    RememberPassword = false;
    KeepSavedPassword = false;
    // The saved password is treated as plain text, so both this flag and KeepSavedPassword must be
    // false for SendLogin to hash it.
    PasswordIsDigest = false;
    LoginState = settings.LoginState();
    LeaveMessage = (LoginState == 2 || LoginState == 3) ? settings.LeaveMessage() : QString();
    SentLoginState = LoginState;
    SentLeaveMessage = LeaveMessage;
    startLogin(true);
}

void TZamtrelLogin::Reconnect()
{
    if (client.LoggingIn)
        throw Exception(inProgressText());
    if (client.Registering)
        throw Exception(registeringText());
    {
        std::lock_guard lock(m_jobMutex);
        // Setting Seconds to zero makes the remaining time that AbortAttempt reports start again
        // from the full interval.
        if (m_reconnectJob)
            m_reconnectJob->Seconds = 0;
    }
    // Name, password, state and PasswordIsDigest stay as the last login left them. The password
    // and its digest flag belong together, so changing one here without the other would send a
    // wrong password field.
    IsReconnect = true;
    RememberPassword = false;
    startLogin(false);
}

// Common end of the three entry points. It sets LoggingIn before any work, and on an exception
// clears both flags and fires OnLoginFailed, so nothing is thrown to the caller from the connect
// or send step.
void TZamtrelLogin::startLogin(bool autoLoginAttempt)
{
    // In a reconnect the link is down, so Logout is skipped and LoggedIn stays true.
    // Reconnecting() depends on that, and handleLoginResult uses it to set FirstLogin.
    if (client.LoggedIn && client.Connected())
        Logout();
    AutoLoginAttempt = autoLoginAttempt;
    client.setLoginFlag(TZamtrelClient::LoginFlag::LoggingIn, true);
    client.fire(client.OnLoginStateChanged);
    try {
        if (client.Connected()) {
            SendLogin();
        } else {
            StartConnectThread(cpLogin);
        }
    } catch (const std::exception &e) {
        client.setLoginFlag(TZamtrelClient::LoginFlag::LoggingIn, false);
        client.setLoginFlag(TZamtrelClient::LoginFlag::LoggedIn, false);
        client.fire(client.OnLoginFailed, e);
    }
}

void TZamtrelLogin::AbortAttempt()
{
    client.setLoginFlag(TZamtrelClient::LoginFlag::LoggingIn, false);
    client.setLoginFlag(TZamtrelClient::LoginFlag::Registering, false);
    // The job is marked before the link is closed. The other way round, the thread could take the
    // closed link for a drop and report a failure for an attempt the user cancelled.
    terminateConnectThread();
    // Also ends a direct connect still waiting for its server, so the next attempt need not wait for it.
    client.ServerLink().Disconnect();
    if (Reconnecting()) {
        int seconds = 0;
        {
            std::lock_guard lock(m_jobMutex);
            if (m_reconnectJob)
                seconds = m_reconnectJob->Seconds;
        }
        // The event gets the seconds still to wait: with an interval of 30 and Seconds at 12 it
        // receives 18.
        client.fire(client.OnReConnectExecute, client.Settings().AutoConnectInterval() - seconds);
    } else {
        client.fire(client.OnLoginStateChanged);
    }
}

void TZamtrelLogin::CancelLogin()
{
    if (client.LoggingIn)
        AbortAttempt();
}

void TZamtrelLogin::CancelReconnect()
{
    terminateReconnectThread();
    client.setLoginFlag(TZamtrelClient::LoginFlag::LoggedIn, false);
    client.fire(client.OnLoginStateChanged);
}

void TZamtrelLogin::Logout()
{
    // The loop walks a copy of the list, so a part that changes m_parts while logging out cannot
    // invalidate the iteration. An exception from one part is logged and the others still get
    // their call.
    for (TZamtrelClientPart *part : std::vector<TZamtrelClientPart *>(client.m_parts)) {
        try {
            part->LoggingOut();
        } catch (const std::exception &e) {
            qCWarning(lcClient) << "logging out:" << e.what();
        }
    }
    client.Transmitters().Clear();
    client.setLoginFlag(TZamtrelClient::LoginFlag::LoggedIn, false);
    client.assign(client.FirstLogin, true);
    client.ServerLink().Disconnect();
}

bool TZamtrelLogin::Reconnecting() const
{
    std::lock_guard lock(m_jobMutex);
    // A reconnect job alone is not enough. CancelReconnect and a final failure clear LoggedIn, and
    // from then on this returns false.
    return m_reconnectJob && client.LoggedIn;
}

bool TZamtrelLogin::ConnectThreadRunning() const
{
    std::lock_guard lock(m_jobMutex);
    return m_connectJob != nullptr;
}

void TZamtrelLogin::terminateConnectThread()
{
    std::lock_guard lock(m_jobMutex);
    // The job is only marked, not released: ConnectThreadRunning() stays true until the thread has
    // left and connectThreadEnded resets the pointer.
    if (m_connectJob)
        m_connectJob->terminated = true;
}

void TZamtrelLogin::terminateReconnectThread()
{
    std::lock_guard lock(m_jobMutex);
    if (m_reconnectJob) {
        m_reconnectJob->terminated = true;
        // Unlike the connect job, this one is let go at once, so Reconnecting() turns false
        // immediately. The thread handle remains in m_reconnectJobs for reapThreads.
        m_reconnectJob.reset();
    }
}

// --- connect thread -------------------------------------------------------------------------------------------------

void TZamtrelLogin::StartConnectThread(TConnectPurpose purpose)
{
    reapThreads(false);
    ConnectPurpose = purpose;
    {
        // A target left from an earlier attempt would make the first wait of the new thread return
        // Redirect at once.
        std::lock_guard lock(m_redirectMutex);
        m_redirectAddress.clear();
        m_redirectPort = 0;
    }
    auto job = std::make_shared<ConnectJob>();
    // Splitting gives at least one entry even for an empty setting, so the random start index in
    // runConnect has a range above zero.
    job->servers = client.Settings().LoginServerAddress().split(QLatin1Char(','));
    job->port = client.Settings().LoginServerPort();
    // The lock is held until the thread handle is stored in the job, so reapThreads cannot meet a
    // listed job whose handle is still being assigned.
    std::lock_guard lock(m_jobMutex);
    if (m_connectJob)
        m_connectJob->terminated = true;
    // An attempt that was told to stop may still be inside Connect() (a proxy handshake reads the link's host): the
    // new one takes the link over only after it left.
    for (const auto &earlier : m_connectJobs) {
        if (!earlier->finished)
            job->previous = earlier; // the latest one that still runs; it waits for those before it
    }
    m_connectJob = job;
    m_connectJobs.push_back(job);
    job->thread = std::thread([this, job] { runConnect(job); });
}

void TZamtrelLogin::runConnect(std::shared_ptr<ConnectJob> job)
{
    // Taking the pointer out of the job frees the older job after the wait. With A running, B
    // waits for A and C for B, so the link is used by one thread at a time.
    if (std::shared_ptr<ConnectJob> previous = std::exchange(job->previous, nullptr)) {
        // Even a cancelled attempt waits: one after it would otherwise take the link from under the old one.
        while (!previous->finished)
            std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
    }
    TBlockingTCPClient &link = client.ServerLink();
    const SyncGate &gate = client.Gate();
    const QStringList &servers = job->servers;
    const int port = job->port;
    const int count = int(servers.size());
    const int start = int(QRandomGenerator::securelySeeded().bounded(count));

    // Both flags are cleared when the attempt is cancelled or answered, which ends the wait even
    // if the job itself was not marked.
    auto attemptOver = [this] { return !client.LoggingIn && !client.Registering; };
    enum class WaitEnd { Done, Redirect, Dropped, TimedOut };
    auto wait = [&](bool redirectExit) {
        // The clock starts after Connect() has returned, so each server gets the whole
        // ConnectTimeout to answer.
        const uint32_t begin = GetTickCount();
        for (;;) {
            if (job->terminated)
                return WaitEnd::Done;
            // A drop is looked at before the flags: the link-lost handling clears them, and the user must still
            // hear that the link went.
            if (!link.Connected())
                return WaitEnd::Dropped;
            if (attemptOver())
                return WaitEnd::Done;
            if (tickDiff(begin, GetTickCount()) >= TZamtrelClient::ConnectTimeout)
                return WaitEnd::TimedOut;
            if (redirectExit) {
                std::lock_guard lock(m_redirectMutex);
                if (!m_redirectAddress.isEmpty() && m_redirectPort > 0)
                    return WaitEnd::Redirect;
            }
            tickClock().sleep(PollMs);
        }
    };
    auto report = [&](const std::exception &error) {
        // Copy the text: the exception object lives on this thread's stack.
        const QString text = exceptionText(error);
        // The exception is rebuilt on the main thread as one of two types, so the failure events
        // can still tell a socket error from other errors.
        const bool socketError = dynamic_cast<const TSocketException *>(&error) != nullptr;
        runOnMainThreadBlocking(gate, [this, job, text, socketError] {
            if (socketError)
                reportConnectFailure(job, TSocketException(text));
            else
                reportConnectFailure(job, Exception(text));
        });
    };
    auto finish = [&] {
        runOnMainThreadBlocking(gate, [this, job] { connectThreadEnded(job); });
        // Set last, after the main thread has cleared the flags: from here on the next attempt may
        // use the link and reapThreads may join this thread.
        job->finished = true;
    };

    // The main thread reads the link's host and port: they change there too.
    auto setTarget = [&](const QString &host, int toPort) {
        // An exception must not escape on the main thread. It is carried back and thrown again
        // here, where the caller's catch treats it like a failed Connect().
        std::exception_ptr error;
        runOnMainThreadBlocking(gate, [&] {
            try {
                link.SetHost(host);
                link.SetPort(toPort);
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (error)
            std::rethrow_exception(error);
    };

    WaitEnd end = WaitEnd::Dropped;
    for (int i = 0; i < count && !job->terminated; ++i) {
        // Starts at a random server and wraps round, which spreads clients over the list. With 3
        // servers and start 2 the order is 2, 0, 1.
        const QString server = servers[(start + i) % count];
        // The server that timed out is abandoned here, on the main thread, where the link-lost handling runs.
        if (link.Connected() && !runOnMainThreadBlocking(gate, [&link] { link.Disconnect(); })) {
            // The call did not run on the main thread, so finish(), which needs that thread too,
            // is skipped and only the mark is set.
            job->finished = true;
            return;
        }
        try {
            setTarget(server, port);
            link.Connect();
        } catch (const std::exception &e) {
            // Only the failure of the last server tried is reported. With three servers, the first
            // two errors just move on to the next.
            if (i == count - 1) {
                report(e);
                finish();
                return;
            }
            continue;
        }
        // A timeout or a drop falls through to the next server. The last value of end decides
        // which message is reported after the loop.
        end = wait(true);
        if (end == WaitEnd::Done) {
            finish();
            return;
        }
        if (end == WaitEnd::Redirect)
            break;
    }
    if (end == WaitEnd::Redirect && !job->terminated) {
        QString address;
        int redirectPort;
        {
            // Address and port are copied under one lock, so they come from the same redirect
            // frame.
            std::lock_guard lock(m_redirectMutex);
            address = m_redirectAddress;
            redirectPort = m_redirectPort;
        }
        // The old connection ends on purpose: its drop is no lost link.
        m_switchingServer = true;
        runOnMainThreadBlocking(gate, [&] { link.Disconnect(); });
        try {
            setTarget(address, redirectPort);
            link.Connect();
        } catch (const std::exception &e) {
            m_switchingServer = false;
            report(e);
            finish();
            return;
        }
        m_switchingServer = false;
        // The redirect target is still set, so looking at it again would end this wait at once. A
        // second redirect is therefore not followed.
        end = wait(false);
        if (end == WaitEnd::Done) {
            finish();
            return;
        }
    }
    if (job->terminated) {
        finish();
        return;
    }
    // After a timeout the link is still open. It is closed before the report, so the failure
    // handler finds no half-finished connection.
    runOnMainThreadBlocking(gate, [&link] {
        if (link.Connected())
            link.Disconnect();
    });
    report(end == WaitEnd::TimedOut ? Exception(QStringLiteral("等待服务器响应超时"))
                                    : Exception(QStringLiteral("连接已断开")));
    finish();
}

void TZamtrelLogin::reportConnectFailure(const std::shared_ptr<ConnectJob> &job, const std::exception &error)
{
    // A cancelled or already answered attempt stays silent. When the server refuses a login,
    // OnLoginResult has told the user and the closing link must not add a second failure.
    if (job->terminated)
        return;
    if (ConnectPurpose == cpLogin) {
        {
            std::lock_guard lock(m_jobMutex);
            // The reconnect thread tries again: intermediate failures stay silent.
            if (m_reconnectJob && m_reconnectJob->Attempts < m_reconnectJob->times)
                return;
        }
        client.setLoginFlag(TZamtrelClient::LoginFlag::LoggingIn, false);
        client.setLoginFlag(TZamtrelClient::LoginFlag::LoggedIn, false);
        client.fire(client.OnLoginFailed, error);
    } else {
        client.setLoginFlag(TZamtrelClient::LoginFlag::Registering, false);
        client.fireOnRegFailed(error);
    }
}

void TZamtrelLogin::connectThreadEnded(const std::shared_ptr<ConnectJob> &job)
{
    std::lock_guard lock(m_jobMutex);
    // A newer attempt keeps its flags.
    if (m_connectJob != job)
        return;
    m_connectJob.reset();
    client.setLoginFlag(TZamtrelClient::LoginFlag::LoggingIn, false);
    client.setLoginFlag(TZamtrelClient::LoginFlag::Registering, false);
}

// --- frames ---------------------------------------------------------------------------------------------------------

void TZamtrelLogin::LinkConnected()
{
}

void TZamtrelLogin::handleServerRedirect(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const QString address = r.ipv4();
    const int port = r.u16();
    // Both fields change under one lock, so the polling thread never pairs a new address with an
    // old port.
    std::lock_guard lock(m_redirectMutex);
    m_redirectAddress = address;
    m_redirectPort = port;
}

// Nothing is sent when the link comes up; this frame starts the exchange. It installs the key
// first and then sends the login or the registration request, depending on ConnectPurpose.
void TZamtrelLogin::handleServerHello(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    r.skip(4);
    client.assign(client.ServerWorkMode, r.u8());
    const QByteArray key = r.bytes(8);
    std::copy(key.begin(), key.end(), HelloKey.begin());
    {
        std::lock_guard lock(client.m_scramblerMutex);
        if (!client.m_scrambler)
            client.m_scrambler = std::make_unique<TBotEncrypty>();
        // Each hello sets the key again, so after a redirect the key of the second server replaces
        // that of the first.
        client.m_scrambler->SetKey(HelloKey.data());
    }
    if (ConnectPurpose == cpLogin)
        SendLogin();
    else
        client.Registration().SendGetRegisterCode();
}

void TZamtrelLogin::SendLogin()
{
    const QString computer = GetComputerNameText();
    const QString localIP = GetLocalIPText();
    const QString mac = GetMacAddressText();
    const QString os = GetOSVersionText();
    const QString guid =
        IniFile(MachineGuidFile()).readString(QStringLiteral("main"), QStringLiteral("guid")).trimmed();

    // A password that is already a digest, or one kept from the saved settings, goes out
    // unchanged; hashing it again would give a different value. Otherwise the MD5 hex text is
    // sent.
    const QString passwordField = (PasswordIsDigest || KeepSavedPassword) ? Password : StringToMD5Hex(Password);
    MessageFrameWriter w(cmd::Login);
    w.u32(client.InternalVersion);
    w.s8(client.LoginName);
    w.s8(passwordField);
    w.u8(uint8_t(SentLoginState));
    // The field is left out completely for other states, so the position of all later fields
    // depends on the state written just before it.
    if (SentLoginState == 2 || SentLoginState == 3)
        w.s8(SentLeaveMessage);
    w.s8(mac);
    w.s8(localIP);
    w.s8(computer);
    w.s8(os);
    w.s8(guid);
    client.SendFrame(w);
}

void TZamtrelLogin::SendGetFriendList()
{
    client.SendFrame(MessageFrameWriter(cmd::GetFriendList));
}

void TZamtrelLogin::handleLoginResult(const QByteArray &payload)
{
    // Both jobs are stopped before the reply is read, so neither a new attempt nor a connect
    // failure can follow an answer that has already arrived.
    terminateReconnectThread();
    terminateConnectThread();

    MessageFrameReader r(payload);
    const auto result = TZamtrelLoginResultType(r.u8());
    QString message;
    // rtCanUpdate is a successful login with an update on offer, while rtMustUpdate is a refusal.
    const bool loggedIn = result == rtLoginOK || result == rtCanUpdate;
    if (loggedIn) {
        // The fields have no tags, so they must be read in exactly this order, including those
        // used only later. For rtCanUpdate, rest() below takes what remains after them as the
        // message.
        HeadImageUrl = r.s8();
        ServerUrlText = r.s8();
        NetDiskAddress = r.ipv4();
        NetDiskPort = r.u16();
        client.assign(client.OwnLoginName, r.s8());
        ServerID = r.s8();
        DomainPrefix = r.s8();
        MaxSendFileSizeMB = r.u32();
        OfflineFileKeepDays = r.u8();
        WebServerUrl = r.s8();
        ServerText3 = r.s8();
        ShowMiniPage = r.boolean();
        ServerOption2 = r.boolean();
        // One line only: the text goes into an INI file.
        MachineGuid = r.s8().remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        ServerText4 = r.s8();
        const QString guidFile = MachineGuidFile();
        settings::makePrivatePath(QFileInfo(guidFile).absolutePath());
        IniFile ini(guidFile);
        ini.writeString(QStringLiteral("main"), QStringLiteral("guid"), MachineGuid);
        if (!ini.save())
            qCWarning(lcClient) << "machine GUID file not written:" << guidFile;
    }
    if (result == rtCanUpdate || result == rtMustUpdate || result == rtOther)
        message = r.rest();

    auto &settings = client.Settings();
    if (loggedIn) {
        {
            std::lock_guard lock(m_jobMutex);
            if (m_connectJob)
                m_connectJob->loggedIn = true;
        }
        // Must come before LoggedIn is set. After a lost link LoggedIn is still true, so a
        // reconnect gives false here and a fresh login gives true.
        client.assign(client.FirstLogin, !client.LoggedIn);
        client.setLoginFlag(TZamtrelClient::LoginFlag::LoggedIn, true);
        TZamtrelClientFolders::SetCurrentLoginName(client.OwnLoginName);
        client.setUserContext(client.OwnLoginName);
        openListeners();
        try {
            client.SendFrame(MessageFrameWriter(cmd::GetRelayPort).u8(1)); // 1: ask for the relay port
            // The work mode came with the hello: mode 0 asks for the friend list directly, the
            // others ask for the user's branches.
            if (client.ServerWorkMode == 0)
                SendGetFriendList();
            else
                client.SendFrame(MessageFrameWriter(cmd::GetUserBranches));
        } catch (const std::exception &e) {
            // The login stands even if these requests or the saving of the settings fail, so such
            // errors are logged and OnLoginResult still fires.
            qCWarning(lcClient) << "requests after login not sent:" << e.what();
        }
        settings::LoginSaveRequest save;
        save.LoginName = client.LoginName;
        save.Password = Password;
        save.LoginState = LoginState;
        save.LeaveMessage = LeaveMessage;
        save.RememberPassword = RememberPassword;
        save.AutoLoginAttempt = AutoLoginAttempt;
        save.IsReconnect = IsReconnect;
        save.KeepSavedPassword = KeepSavedPassword;
        save.PasswordIsDigest = PasswordIsDigest;
        try {
            settings.SaveLoginSettings(save);
        } catch (const std::exception &e) {
            qCWarning(lcClient) << "login settings not saved:" << e.what();
        }
    } else {
        client.setLoginFlag(TZamtrelClient::LoginFlag::LoggedIn, false);
        RememberPassword = false;
        try {
            // A refused login switches automatic login off, so the same refused data is not sent
            // again at the next start.
            settings.SetAutoLogin(false);
            settings::LoginSaveRequest save;
            save.LoginName = client.LoginName;
            save.Password = Password;
            save.LoginState = LoginState;
            save.LeaveMessage = LeaveMessage;
            save.AutoLoginAttempt = AutoLoginAttempt;
            save.IsReconnect = IsReconnect;
            save.KeepSavedPassword = KeepSavedPassword;
            save.PasswordIsDigest = PasswordIsDigest;
            settings.SaveLoginSettings(save);
        } catch (const std::exception &e) {
            qCWarning(lcClient) << "login settings not saved:" << e.what();
        }
        client.setLoginFlag(TZamtrelClient::LoginFlag::LoggingIn, false);
        client.ServerLink().Disconnect();
    }
    client.setLoginFlag(TZamtrelClient::LoginFlag::LoggingIn, false);
    IsReconnect = false;
    client.fire(client.OnLoginResult, result, message);
}

void TZamtrelLogin::handleDropped(const QByteArray &payload)
{
    // The reason is delivered after Logout, so a handler of OnBeDropped already sees the client
    // logged out. A failing logout is only logged and does not hold the event back.
    const QString reason = MessageFrameReader(payload).rest();
    try {
        Logout();
    } catch (const std::exception &e) {
        qCWarning(lcClient) << "logout after a drop:" << e.what();
    }
    client.fire(client.OnBeDropped, reason);
}

// --- peer-link listeners --------------------------------------------------------------------------------------------

bool TZamtrelLogin::openListener(int port, const QString &key)
{
    auto listener = std::make_unique<TBlockingTCPServer>();
    listener->SetReceiveBufferSize(TZamtrelPtoPBox::LinkReceiveBuffer);
    try {
        listener->Open(port);
    } catch (const std::exception &e) {
        qCDebug(lcClient) << "peer-link listener not opened on" << port << ":" << e.what();
        return false;
    }
    listener->OnClientConnect = [](TBlockingTCPServer *, TRecvThread *) {};
    TBlockingTCPServer &ref = *listener;
    // The map owns the listener from here on and the reference stays valid after the move, since
    // only the pointer changes hands. A listener that failed to open is destroyed on return
    // instead.
    m_listeners[key] = std::move(listener);
    client.bindPeerListener(ref);
    return true;
}

void TZamtrelLogin::openListeners()
{
    const int first = client.Settings().MainListenPort();
    // Takes the first port that opens, at most 100 up from the setting: if 5000 is taken, 5001 is
    // tried. From 65500 the search ends after 65535. A port already in the map counts as success,
    // so a later login keeps its listener.
    for (int i = 0; i < 100; ++i) {
        const int port = first + i;
        if (port <= 0 || port > 65535)
            break;
        const QString key = QString::number(port);
        if (m_listeners.count(key) || openListener(port, key))
            break;
    }
    // Ports below 1024 need privileges that a desktop user does not have: the option goes off for this run.
    if (UsePort80() && !m_listeners.count(QStringLiteral("80")) && !openListener(80, QStringLiteral("80")))
        m_port80Off = true;
    if (UsePort443() && !m_listeners.count(QStringLiteral("443")) && !openListener(443, QStringLiteral("443")))
        m_port443Off = true;
}

void TZamtrelLogin::closeListeners()
{
    for (auto &[key, listener] : m_listeners) {
        // The callbacks are removed before Close(), so closing a listener does not call into parts
        // that are being destroyed.
        listener->OnReceive = nullptr;
        listener->OnClientConnect = nullptr;
        listener->OnClientDisconnect = nullptr;
        listener->Close();
    }
    m_listeners.clear();
}
